#ifndef ZUMBO_TESTS_TESTWINDOW_H
#define ZUMBO_TESTS_TESTWINDOW_H

#include "BarsContainer.h"
#include "LedBox.h"
#include "LedPrimitive.h"
#include "ModalDriver.h"
#include "MotorBox.h"
#include "MotorPrimitive.h"
#include "PlayerSeek.h"
#include "TestSongs.h"
#include "TimerBar.h"
#include "testDrop.h"
#include "testDropProbe.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <phonon/MediaObject>

// Steps a user takes in the window, driven the way the window is driven:
// through its actions, its dialogs and drag-and-drop events.
namespace TestWindow {

// Triggers "&Load MP3" and waits until the metadata pass is over; the
// caller's driver answers the dialogs.
inline bool triggerLoad(testDrop &window)
{
    testDropProbe probe(window);
    probe.beatsLabel()->clear();
    probe.loadMp3()->trigger();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        const QString label = probe.beatsLabel()->text();
        if (!label.isEmpty() && label != QLatin1String("Extracting...") && !probe.newSong())
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Chooses the MP3 in the "&Load MP3" dialog (answering a confirm box first
// when `confirm` is not NoButton) and waits until the metadata pass is over.
inline bool loadSong(testDrop &window, const QString &mp3,
                     QMessageBox::StandardButton confirm = QMessageBox::NoButton)
{
    ModalDriver driver;
    if (confirm != QMessageBox::NoButton)
        driver.thenButton(confirm);
    driver.thenFile(mp3);
    return triggerLoad(window);
}

// Stops the player the way the window's Stop does (asking again until the
// back end has stopped) and waits until it has.
inline bool stopPlayer(Phonon::MediaObject *media)
{
    auto *seek = media->parent() ? media->parent()->findChild<PlayerSeek *>() : nullptr;
    if (!seek)
        return false;
    seek->stop();
    return QTest::qWaitFor(
        [media, seek] { return media->state() == Phonon::StoppedState && !seek->isStopping(); },
        TestSongs::PlayerWaitMs);
}

// The point in the palette where the user grabs the preview.
inline QPoint grabPoint(QWidget *preview)
{
    return preview->pos() + QPoint(5, 5);
}

// Drops the palette's preview so that its left side lands on `boundary`.
template <class T>
bool dropOn(TimerBar<T> *bar, QMimeData *mime, const QPoint &hotSpot, unsigned boundary)
{
    std::unique_ptr<QMimeData> owned(mime);
    const QPoint at(int(bar->boundaryPixel(boundary)) + hotSpot.x() + 1, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    return drop.isAccepted() && bar->primitiveAt(boundary);
}

inline bool dropLed(testDrop &window, unsigned boundary)
{
    testDropProbe probe(window);
    LedBox *box = probe.ledBox();
    const QPoint grab = grabPoint(box->preview());
    return dropOn(probe.bars()->ledBar(), box->createDragData(grab), grab - box->preview()->pos(),
                  boundary);
}

inline bool dropMotor(testDrop &window, unsigned boundary)
{
    testDropProbe probe(window);
    MotorBox *box = probe.motorBox();
    const QPoint grab = grabPoint(box->preview());
    return dropOn(probe.bars()->motorBar(), box->createDragData(grab), grab - box->preview()->pos(),
                  boundary);
}

} // namespace TestWindow

#endif
