#ifndef ZUMBO_TIMELINEFIXTURE_H
#define ZUMBO_TIMELINEFIXTURE_H

// Small helpers shared by the timeline tests: beat lists, drag payloads and
// the drag-and-drop events a real drag delivers to a bar.

#include "BeatList.h"
#include "Constants.h"
#include "DragPayload.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "TimerBar.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <QList>

#include <memory>

namespace Fixture {

constexpr int Rate = 44100;
// At 20 pixels per second a beat every half second lies every 10 pixels.
constexpr int HalfSecond = Rate / 2;
constexpr int BeatPixels = 10;

inline std::unique_ptr<BeatList> beats(int rate, int length, const QList<int> &positions)
{
    auto list = std::make_unique<BeatList>(2000);
    list->setSampleRate(rate);
    list->setLength(length);
    for (int p : positions)
        list->addBeat(p);
    return list;
}

// A song of `intervals` half seconds with a beat at every inner half second:
// boundary b (b >= 1) lies at column 10 * (b - 1), beat interval k covers
// columns 10 * (k - 1) to 10 * k - 1, the last boundary is intervals + 1.
inline std::unique_ptr<BeatList> evenBeats(int intervals)
{
    QList<int> positions;
    for (int k = 1; k < intervals; ++k)
        positions.append(k * HalfSecond);
    return beats(Rate, intervals * HalfSecond, positions);
}

// Column where beat interval k starts on an even song.
inline int intervalColumn(int k)
{
    return BeatPixels * (k - 1);
}

inline QMimeData *ledPayload(const QPoint &hotSpot, int width, int kind = LedRecord::Blink,
                             double frequency = 0.5, qint16 mask = 0x0005)
{
    LedPrimitive preview(nullptr, width, 30);
    preview.setType(kind);
    preview.setFrequency(frequency);
    preview.setLedMask(mask);
    return DragPayload::create(Zumbo::LedMimeType, hotSpot, preview);
}

inline QMimeData *motorPayload(const QPoint &hotSpot, int width, int kind = MotorRecord::Spin,
                               double frequency = 1.0, qint16 vel = 40, qint16 velRight = -20)
{
    MotorPrimitive preview(nullptr, width, 30);
    preview.setType(kind);
    preview.setFrequency(frequency);
    preview.setVel(vel);
    preview.setVelRight(velRight);
    return DragPayload::create(Zumbo::MotorMimeType, hotSpot, preview);
}

struct DragOutcome
{
    bool entered = false;
    bool moveAccepted = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Delivers enter, move and drop at `pos` as the toolkit does during a drag.
inline DragOutcome dragTo(QWidget *target, const QMimeData *data, const QPoint &pos,
                          Qt::DropActions actions = Qt::CopyAction)
{
    DragOutcome outcome;
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    outcome.entered = enter.isAccepted();
    if (!outcome.entered)
        return outcome;
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    outcome.moveAccepted = move.isAccepted();
    QDropEvent drop(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    outcome.dropped = drop.isAccepted();
    outcome.action = outcome.dropped ? drop.dropAction() : Qt::IgnoreAction;
    return outcome;
}

// Drops an LED primitive of the given width whose left side lands on `left`.
inline DragOutcome dropLed(QWidget *bar, int left, int width, int kind = LedRecord::Blink,
                           double frequency = 0.5, qint16 mask = 0x0005)
{
    const QPoint hotSpot(12, 7);
    std::unique_ptr<QMimeData> data(ledPayload(hotSpot, width, kind, frequency, mask));
    return dragTo(bar, data.get(), QPoint(left + hotSpot.x(), 20));
}

inline DragOutcome dropMotor(QWidget *bar, int left, int width, int kind = MotorRecord::Spin)
{
    const QPoint hotSpot(12, 7);
    std::unique_ptr<QMimeData> data(motorPayload(hotSpot, width, kind));
    return dragTo(bar, data.get(), QPoint(left + hotSpot.x(), 20));
}

// Primitives still alive among the bar's children, once closed ones are gone.
template <class T> int livePrimitives(QWidget *bar)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return bar->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly).size();
}

// A timer bar whose drag of a placed primitive is played out by the test: no
// window system runs a real drag here, so the drag's enter, move and drop go
// to `dropTarget` at `dropAt` like the toolkit's nested loop would send them.
template <class T> class DrivenBar : public TimerBar<T>
{
public:
    using TimerBar<T>::TimerBar;

    QWidget *dropTarget = nullptr;
    QPoint dropAt;
    Qt::DropAction offered = Qt::IgnoreAction;
    QByteArray payload;
    QByteArray savedDuringDrag;

protected:
    Qt::DropAction execDrag(QDrag *drag, Qt::DropAction action) override
    {
        offered = action;
        payload = drag->mimeData()->data(QString::fromLatin1(TimerBar<T>::mimeType()));
        QDataStream out(&savedDuringDrag, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        this->save(out);
        DragOutcome outcome;
        if (dropTarget)
            outcome = dragTo(dropTarget, drag->mimeData(), dropAt, action);
        drag->deleteLater();
        return outcome.action;
    }
};

} // namespace Fixture

#endif
