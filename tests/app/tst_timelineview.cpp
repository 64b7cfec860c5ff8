#include "BeatGridActions.h"
#include "Constants.h"
#include "DragPayload.h"
#include "FloorView.h"
#include "LcdPicture.h"
#include "RobotTopView.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "TimeRuler.h"
#include "WaveData.h"
#include "WaveformLane.h"

#include <QDockWidget>
#include <QLCDNumber>
#include <QLayout>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {
constexpr int SongBeats = 60;       // 30 s at 120 beats per minute
constexpr int LongSongBeats = 1440; // 12 minutes
constexpr int CentralMargin = 5;

// Rows [top, bottom] of the lane image that hold the waveform's colour.
QPair<int, int> waveformRows(const QImage &image)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 160 && c.green() > 150) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

// The narrowest run of ink (dark against the display's commonest colour)
// across the row at `y`, inside the frame: the thickness of the segments.
int thinnestStroke(const QImage &image, int y, int frame)
{
    QMap<QRgb, int> counts;
    for (int x = 0; x < image.width(); ++x)
        ++counts[image.pixel(x, y)];
    QRgb background = counts.firstKey();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const int backgroundLightness = QColor(background).lightness();
    int thinnest = image.width();
    int run = 0;
    for (int x = frame; x < image.width() - frame; ++x) {
        if (QColor(image.pixel(x, y)).lightness() < backgroundLightness / 2) {
            ++run;
        } else if (run > 0) {
            thinnest = std::min(thinnest, run);
            run = 0;
        }
    }
    return thinnest;
}

QByteArray choreographyBytes(BarsContainer *bars)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    bars->save(out);
    return bytes;
}

// Widgets whose rectangles (in window coordinates) must not overlap.
QList<QRect> windowRects(const QList<QWidget *> &widgets, QWidget *window)
{
    QList<QRect> rects;
    for (QWidget *w : widgets)
        rects << QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return rects;
}
} // namespace

class TimelineViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hintBeforeTheFirstSong();
    void layoutWithPreview_data();
    void layoutWithPreview();
    void zoomKeepsDropsOnTheirBeats_data();
    void zoomKeepsDropsOnTheirBeats();
    void zoomKeysAndWheel();
    void wheelScrollsSideways();
    void emptyTracksInviteDrops();
    void viewFollowsTheCursor_data();
    void viewFollowsTheCursor();
    void statusAfterGenerate();
    void cursorShowsOverPrimitives();
    void seekWhilePausedMovesCursor();
    void songLoadsWholeAndTall_data();
    void songLoadsWholeAndTall();
    void positionAndTempo_data();
    void positionAndTempo();

private:
    QString songNamed(const QString &kind) const;

    bool loadSong(testDrop &window);
    void lookAtEveryKind(testDrop &window, const QString &shots);

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
    // A quiet song (a tenth of full level) and a 12-minute one, both 120 BPM.
    QString m_quietSong;
    QString m_longSong;
};

void TimelineViewTest::initTestCase()
{
    // The window's files for the user (the copy of unsaved work) go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("beats"), SongBeats,
                                 QStringLiteral("Preview Song"), QStringLiteral("Tester"));
    QVERIFY(!m_song.isEmpty());
    m_quietSong = TestSongs::beatSong(m_dir.path(), QStringLiteral("quiet"), SongBeats,
                                      QStringLiteral("Quiet Song"), QStringLiteral("Tester"), 0.1);
    QVERIFY(!m_quietSong.isEmpty());
    m_longSong = TestSongs::beatSong(m_dir.path(), QStringLiteral("long"), LongSongBeats,
                                     QStringLiteral("Long Song"), QStringLiteral("Tester"));
    QVERIFY(!m_longSong.isEmpty());
}

QString TimelineViewTest::songNamed(const QString &kind) const
{
    if (kind == QLatin1String("quiet"))
        return m_quietSong;
    return kind == QLatin1String("long") ? m_longSong : m_song;
}

void TimelineViewTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

bool TimelineViewTest::loadSong(testDrop &window)
{
    return TestWindow::loadSong(window, m_song) && testDropProbe(window).bars()->slotCount() > 0;
}

void TimelineViewTest::hintBeforeTheFirstSong()
{
    testDrop window;
    window.show();
    testDropProbe probe(window);
    QVERIFY(probe.bars()->emptyHintShown());
    QCOMPARE(probe.bars()->emptyHint(),
             QStringLiteral("Load an MP3 song to start: File > Load MP3 (Ctrl+M)"));
    QVERIFY(probe.preview()->isHidden());
    QCOMPARE(probe.bars()->motorLabel()->text(), QStringLiteral("Wheels"));
    QCOMPARE(probe.bars()->ledLabel()->text(), QStringLiteral("LEDs"));
    const QString shots = qEnvironmentVariable("ZUMBO_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        window.resize(1024, 580);
        QTest::qWait(200);
        window.grab().save(QDir(shots).filePath(QStringLiteral("window-empty.png")));
    }
}

void TimelineViewTest::layoutWithPreview_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x580") << QSize(1024, 580);
    QTest::newRow("1024x600") << QSize(1024, 600);
    QTest::newRow("1600x1000") << QSize(1600, 1000);
}

// With a song, primitives and playback: palettes, both tracks with their
// labels and the preview all show without overlap, inside the window, none
// squeezed below its minimum size.
void TimelineViewTest::layoutWithPreview()
{
    QFETCH(QSize, size);
    testDrop window;
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadSong(window));
    testDropProbe probe(window);
    QVERIFY(!probe.bars()->emptyHintShown());
    QVERIFY(TestWindow::dropMotor(window, 3));
    QVERIFY(TestWindow::dropLed(window, 5));
    QTRY_VERIFY(probe.preview()->isVisible());
    QCOMPARE(probe.preview()->windowTitle(), QStringLiteral("Robot Preview"));
    window.resize(size);
    QTRY_COMPARE(window.size(), size);

    probe.mediaObject()->play();
    QTRY_VERIFY_WITH_TIMEOUT(probe.mediaObject()->currentTime() > 1500, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(probe.preview()->shownSample() > 44100, 20000);

    // For a look at the window: ZUMBO_SCREENSHOT_DIR names a folder for a picture.
    const QString shots = qEnvironmentVariable("ZUMBO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        window.grab().save(QDir(shots).filePath(
            QStringLiteral("window-%1x%2.png").arg(size.width()).arg(size.height())));
    BarsContainer *bars = probe.bars();
    const QList<QWidget *> parts{probe.motorBox(), probe.ledBox(), bars, probe.preview()->topView(),
                                 probe.preview()->floorView()};
    const QList<QRect> rects = windowRects(parts, &window);
    const QRect inside = window.rect();
    for (int i = 0; i < parts.size(); ++i) {
        QVERIFY2(inside.contains(rects[i]), qPrintable(parts[i]->metaObject()->className()));
        // The palettes keep their minimum sizes (their spacing may shrink a
        // little at 580 pixels); the preview's views are never squeezed.
        const QSize least = i >= 3 ? parts[i]->minimumSizeHint() : parts[i]->minimumSize();
        QVERIFY2(parts[i]->width() >= least.width() && parts[i]->height() >= least.height(),
                 qPrintable(QStringLiteral("%1 %2x%3")
                                .arg(parts[i]->metaObject()->className())
                                .arg(parts[i]->width())
                                .arg(parts[i]->height())));
        for (int j = i + 1; j < parts.size(); ++j)
            QVERIFY2(!rects[i].intersects(rects[j]),
                     qPrintable(QStringLiteral("%1 overlaps %2")
                                    .arg(parts[i]->metaObject()->className(),
                                         parts[j]->metaObject()->className())));
    }
    // Both tracks show in the timeline's view, their labels beside them.
    for (QWidget *track :
         {static_cast<QWidget *>(bars->motorBar()), static_cast<QWidget *>(bars->ledBar())}) {
        const QRect inView(track->mapTo(bars->viewport(), QPoint(0, 0)), track->size());
        QVERIFY(bars->viewport()->rect().contains(
                    QRect(inView.left(), inView.top(), 1, inView.height())) ||
                inView.left() < 0);
        QVERIFY(inView.bottom() < bars->viewport()->height());
    }
    QVERIFY(bars->motorLabel()->geometry().right() < bars->viewport()->geometry().left());
    QCOMPARE(bars->motorLabel()->y(), bars->motorBar()->mapTo(bars, QPoint(0, 0)).y());
    QCOMPARE(bars->ledLabel()->y(), bars->ledBar()->mapTo(bars, QPoint(0, 0)).y());

    QCOMPARE(probe.preview()->features(), QDockWidget::NoDockWidgetFeatures);

    probe.mediaObject()->stop();
    if (!shots.isEmpty())
        lookAtEveryKind(window, shots);
}

// For the look only: every kind on both tracks, zoomed in, one selected.
void TimelineViewTest::lookAtEveryKind(testDrop &window, const QString &shots)
{
    testDropProbe probe(window);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(5);
    const qint16 velocities[] = {60, -70, 100, 50, 30};
    for (int kind = 0; kind < 5; ++kind) {
        MotorPrimitive p(nullptr, 40, 30);
        p.setType(kind);
        p.setVel(velocities[kind]);
        p.setStartBeat(2 + 4 * kind);
        p.setSpan(4);
        p.writeFileRecord(out);
    }
    out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(5);
    for (int kind = 0; kind < 5; ++kind) {
        LedPrimitive p(nullptr, 40, 30);
        p.setType(kind);
        p.setLedMask(0x5A);
        p.setStartBeat(3 + 4 * kind);
        p.setSpan(4);
        p.writeFileRecord(out);
    }
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    BarsContainer *bars = probe.bars();
    bars->load(in);
    bars->setTimeScale(TimeScale(60.0, 44100));
    QTest::mouseClick(bars->ledBar(), Qt::LeftButton, Qt::NoModifier,
                      bars->ledBar()->primitiveAt(7)->geometry().center());
    bars->setPosition(6.0);
    QTest::qWait(300);
    window.grab().save(QDir(shots).filePath(
        QStringLiteral("window-every-kind-%1x%2.png").arg(window.width()).arg(window.height())));
}

void TimelineViewTest::zoomKeepsDropsOnTheirBeats_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<int>("span"); // beats the 40-pixel palette preview covers
    QTest::newRow("5 px/s") << 5.0 << 16;
    QTest::newRow("10 px/s") << 10.0 << 8;
    QTest::newRow("20 px/s") << 20.0 << 4;
    QTest::newRow("40 px/s") << 40.0 << 2;
    QTest::newRow("80 px/s") << 80.0 << 1;
    QTest::newRow("160 px/s") << 160.0 << 1;
}

// A drop lands on the beat under its left side at every zoom, a placed
// primitive keeps its beats through any zoom, and the choreography file is
// the same bytes at every zoom.
void TimelineViewTest::zoomKeepsDropsOnTheirBeats()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(int, span);
    testDrop window;
    window.show();
    QVERIFY(loadSong(window));
    testDropProbe probe(window);
    BarsContainer *bars = probe.bars();
    QVERIFY(TestWindow::dropMotor(window, 2)); // at the default zoom
    const QByteArray before = choreographyBytes(bars);

    bars->setTimeScale(TimeScale(pixelsPerSecond, 44100));
    QCOMPARE(bars->timeScale().pixelsPerSecond(), pixelsPerSecond);
    QCOMPARE(choreographyBytes(bars), before);
    MotorPrimitive *move = bars->motorBar()->primitiveAt(2);
    QVERIFY(move);
    QCOMPARE(move->x(), int(bars->motorBar()->boundaryPixel(2)));
    QCOMPARE(move->startBeat(), 2);

    for (unsigned boundary : {10u, 33u}) {
        QVERIFY(TestWindow::dropLed(window, boundary));
        LedPrimitive *pattern = bars->ledBar()->primitiveAt(boundary);
        QCOMPARE(pattern->startBeat(), int(boundary));
        QCOMPARE(pattern->span(), span);
        QCOMPARE(pattern->x(), int(bars->ledBar()->boundaryPixel(boundary)));
    }
    // A key lengthens by one beat at this zoom too.
    LedPrimitive *first = bars->ledBar()->primitiveAt(10);
    QTest::mouseClick(bars->ledBar(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(first->x() + 1, first->y() + 5));
    QCOMPARE(bars->ledBar()->selectedIndex(), 10);
    QTest::keyClick(bars->ledBar(), Qt::Key_Right);
    QCOMPARE(first->span(), span + 1);
    QCOMPARE(first->width(), int(bars->ledBar()->boundaryPixel(11 + unsigned(span)) -
                                 bars->ledBar()->boundaryPixel(10)) -
                                 1);
    // A placed primitive dragged elsewhere covers as many beats there (where
    // the song has room for it).
    if (span <= 4) {
        const QPoint hotSpot(2, 5);
        QVERIFY(TestWindow::dropOn(
            bars->ledBar(), DragPayload::create(Zumbo::LedMimeType, hotSpot, *first), hotSpot, 50));
        QCOMPARE(bars->ledBar()->primitiveAt(50)->span(), span + 1);
        QCOMPARE(bars->ledBar()->primitiveAt(50)->startBeat(), 50);
    }
    // What was placed at this zoom is saved as if placed at the default one.
    const QByteArray zoomed = choreographyBytes(bars);
    bars->setTimeScale(TimeScale(TimeScale::DefaultPixelsPerSecond, 44100));
    QCOMPARE(choreographyBytes(bars), zoomed);
    QCOMPARE(first->width(), int(bars->ledBar()->boundaryPixel(11 + unsigned(span)) -
                                 bars->ledBar()->boundaryPixel(10)) -
                                 1);
    QCOMPARE(first->recordWidth(), first->width());
}

// Ctrl+= / Ctrl+- / Ctrl+0 and Ctrl+wheel: the instant under the pointer (or
// the cursor) stays in place.
void TimelineViewTest::zoomKeysAndWheel()
{
    testDrop window;
    window.resize(1024, 580);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadSong(window));
    testDropProbe probe(window);
    BarsContainer *bars = probe.bars();
    // A song loads zoomed to fit; the steps below start from 20 px/s.
    probe.zoomReset()->trigger();
    QCOMPARE(probe.zoomIn()->shortcut(), QKeySequence(QStringLiteral("Ctrl+=")));
    QCOMPARE(probe.zoomOut()->shortcut(), QKeySequence(QStringLiteral("Ctrl+-")));
    QCOMPARE(probe.zoomReset()->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));
    probe.zoomIn()->trigger();
    QCOMPARE(bars->timeScale().pixelsPerSecond(), 25.0);
    probe.zoomOut()->trigger();
    probe.zoomOut()->trigger();
    QCOMPARE(bars->timeScale().pixelsPerSecond(), 16.0);
    probe.zoomReset()->trigger();
    QCOMPARE(bars->timeScale().pixelsPerSecond(), 20.0);

    bars->setTimeScale(TimeScale(80.0, 44100));
    bars->horizontalScrollBar()->setValue(500);
    const QPoint at(300, 20);
    const double under = bars->secondsAtViewportX(at.x());
    QWheelEvent wheel(at, bars->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bars->viewport(), &wheel);
    QCOMPARE(bars->timeScale().pixelsPerSecond(), 100.0);
    QVERIFY(std::abs(bars->secondsAtViewportX(at.x()) - under) < 0.02);
}

// Over any lane of the timeline, the wheel moves the view along the song:
// down or sideways to the right, up or sideways back, with Shift as well.
void TimelineViewTest::wheelScrollsSideways()
{
    testDrop window;
    window.resize(1024, 580);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadSong(window));
    BarsContainer *bars = testDropProbe(window).bars();
    bars->setTimeScale(TimeScale(80.0, 44100));
    QScrollBar *scroll = bars->horizontalScrollBar();
    QVERIFY(scroll->maximum() > 1000);
    // One notch moves as many pixels as the scroll bar's arrow does in the
    // lines one notch scrolls elsewhere.
    const int notch = scroll->singleStep() * QApplication::wheelScrollLines();
    QVERIFY(notch > 0);
    struct Case
    {
        const char *name;
        QWidget *target;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        int moved;
    };
    const Case cases[] = {
        {"viewport, down", bars->viewport(), {0, -120}, Qt::NoModifier, notch},
        {"motor track, down", bars->motorBar(), {0, -120}, Qt::NoModifier, notch},
        {"LED track, up", bars->ledBar(), {0, 120}, Qt::NoModifier, -notch},
        {"ruler, two notches down", bars->timeRuler(), {0, -240}, Qt::NoModifier, 2 * notch},
        {"waveform, Shift and down", bars->waveformLane(), {0, -120}, Qt::ShiftModifier, notch},
        {"motor track, Shift and up", bars->motorBar(), {0, 120}, Qt::ShiftModifier, -notch},
        {"LED track, sideways", bars->ledBar(), {-120, 0}, Qt::NoModifier, notch},
    };
    for (const Case &c : cases) {
        scroll->setValue(500);
        const QPoint at(c.target->width() / 2, c.target->height() / 2);
        QWheelEvent wheel(at, c.target->mapToGlobal(at), QPoint(), c.angle, Qt::NoButton,
                          c.modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(c.target, &wheel);
        QVERIFY2(
            scroll->value() == 500 + c.moved,
            qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name)).arg(scroll->value())));
        QCOMPARE(bars->timeScale().pixelsPerSecond(), 80.0);
    }
    // Ctrl and the wheel over a track zoom around the instant under the pointer.
    scroll->setValue(500);
    const QPoint on = bars->motorBar()->mapFrom(bars->viewport(), QPoint(300, 10));
    const double under = bars->secondsAtViewportX(300);
    QWheelEvent zoom(on, bars->motorBar()->mapToGlobal(on), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bars->motorBar(), &zoom);
    QCOMPARE(bars->timeScale().pixelsPerSecond(), 100.0);
    QVERIFY(std::abs(bars->secondsAtViewportX(300) - under) < 0.02);
}

// Once a song is loaded, a track without primitives says "Drag patterns
// here"; a drop on it hides the words, undoing the drop brings them back.
void TimelineViewTest::emptyTracksInviteDrops()
{
    testDrop window;
    window.resize(1024, 580);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BarsContainer *bars = testDropProbe(window).bars();
    QVERIFY(!bars->motorDropHint()->isVisible());
    QVERIFY(!bars->ledDropHint()->isVisible());
    QVERIFY(loadSong(window));
    for (QLabel *hint : {bars->motorDropHint(), bars->ledDropHint()}) {
        QTRY_VERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Drag patterns here"));
        QVERIFY(bars->viewport()->geometry().contains(hint->geometry()));
    }
    // Over its own track.
    const QRect motorTrack(bars->motorBar()->mapTo(bars, QPoint(0, 0)), bars->motorBar()->size());
    QVERIFY(motorTrack.contains(bars->motorDropHint()->geometry().center()));
    const QRect ledTrack(bars->ledBar()->mapTo(bars, QPoint(0, 0)), bars->ledBar()->size());
    QVERIFY(ledTrack.contains(bars->ledDropHint()->geometry().center()));

    QVERIFY(TestWindow::dropMotor(window, 2));
    QTRY_VERIFY(!bars->motorDropHint()->isVisible());
    QVERIFY(bars->ledDropHint()->isVisible());
    window.findChild<QUndoStack *>()->undo();
    QTRY_VERIFY(bars->motorDropHint()->isVisible());
}

void TimelineViewTest::viewFollowsTheCursor_data()
{
    QTest::addColumn<double>("seconds");
    QTest::newRow("start") << 0.5;
    QTest::newRow("middle") << 14.0;
    QTest::newRow("end") << 29.5;
}

// During playback the view pages so that the cursor stays visible; the
// position slider shows the same position.
void TimelineViewTest::viewFollowsTheCursor()
{
    QFETCH(double, seconds);
    testDrop window;
    window.resize(1024, 580);
    window.show();
    QVERIFY(loadSong(window));
    testDropProbe probe(window);
    BarsContainer *bars = probe.bars();
    bars->setTimeScale(TimeScale(160.0, 44100)); // 4800 pixels of song
    bars->horizontalScrollBar()->setValue(seconds < 10 ? 3000 : 0);
    probe.stateChanged(Phonon::PlayingState);
    probe.tick(qint64(seconds * 1000));
    const int x = bars->contentX(seconds) - bars->horizontalScrollBar()->value();
    QVERIFY2(x >= 0 && x < bars->viewport()->width(), qPrintable(QString::number(x)));
    // Stopped, the view stays where the user put it.
    probe.stateChanged(Phonon::PausedState);
    bars->horizontalScrollBar()->setValue(0);
    bars->setPosition(29.0);
    QCOMPARE(bars->horizontalScrollBar()->value(), 0);
}

void TimelineViewTest::statusAfterGenerate()
{
    testDrop window;
    window.show();
    QVERIFY(loadSong(window));
    testDropProbe probe(window);
    QVERIFY(TestWindow::dropMotor(window, 2));
    const QString mp3 = m_dir.filePath(QStringLiteral("status-dance.mp3"));
    {
        ModalDriver driver;
        driver.thenFile(mp3);
        probe.generate()->trigger();
    }
    QVERIFY(QFile::exists(mp3));
    const qint64 seconds = probe.wave()->sampleCount() / probe.wave()->frequency();
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Dance file written: %1 (0:%2 min)")
                 .arg(QDir::toNativeSeparators(mp3))
                 .arg(seconds, 2, 10, QLatin1Char('0')));
}

// The play cursor runs over placed primitives, not behind them.
void TimelineViewTest::cursorShowsOverPrimitives()
{
    testDrop window;
    window.show();
    QVERIFY(loadSong(window));
    testDropProbe probe(window);
    // The columns below are those of 20 px/s, not of the fitted song.
    probe.zoomReset()->trigger();
    QVERIFY(TestWindow::dropLed(window, 4));
    auto *ledBar = probe.bars()->ledBar();
    LedPrimitive *pattern = ledBar->primitiveAt(4);
    const double seconds = double(ledBar->boundarySample(5)) / 44100 + 0.1;
    probe.bars()->setPosition(seconds);
    const int x = int(seconds * TimeScale::DefaultPixelsPerSecond);
    QVERIFY(pattern->geometry().contains(x, pattern->y() + 5));
    const QImage image = ledBar->grab().toImage();
    const QColor atCursor = image.pixelColor(x, pattern->y() + 5);
    QVERIFY2(atCursor.red() > 200 && atCursor.green() < 60 && atCursor.blue() < 60,
             qPrintable(atCursor.name()));
    // The pointer still reaches the primitive under the cursor.
    QCOMPARE(ledBar->childAt(x, pattern->y() + 5), static_cast<QWidget *>(pattern));
}

// A seek while paused (the position slider, the ruler) moves the timeline's
// cursor and the preview to the same position.
void TimelineViewTest::seekWhilePausedMovesCursor()
{
    testDrop window;
    window.show();
    QVERIFY(loadSong(window));
    testDropProbe probe(window);
    probe.mediaObject()->pause();
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PausedState, 20000);
    // As the position slider does, seek once the player says it can.
    QTRY_VERIFY_WITH_TIMEOUT(probe.mediaObject()->isSeekable(), 20000);
    probe.mediaObject()->seek(12000);
    const auto where = [&probe] {
        return QStringLiteral("cursor at %1 s, player at %2 ms in state %3")
            .arg(probe.bars()->motorBar()->position())
            .arg(probe.mediaObject()->currentTime())
            .arg(int(probe.mediaObject()->state()));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(std::abs(probe.bars()->motorBar()->position() - 12.0) < 0.2,
                              qPrintable(where()), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(double(probe.preview()->shownSample()) / 44100 - 12.0) < 0.2,
                             20000);
}

void TimelineViewTest::songLoadsWholeAndTall_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("song");
    QTest::addColumn<int>("leastWaveform");
    QTest::newRow("30 s at 1024x580") << QSize(1024, 580) << "loud" << 24;
    QTest::newRow("quiet 30 s at 1024x600") << QSize(1024, 600) << "quiet" << 24;
    QTest::newRow("quiet 30 s at 1600x1000") << QSize(1600, 1000) << "quiet" << 240;
    QTest::newRow("12 minutes at 1024x600") << QSize(1024, 600) << "long" << 24;
    QTest::newRow("12 minutes at 1600x1000") << QSize(1600, 1000) << "long" << 240;
}

// A loaded song shows whole, filling the view's width; the timeline takes
// the window's spare height, which goes to the waveform, drawn to the song's
// own peak; Reset Zoom and Zoom to Fit go back and forth.
void TimelineViewTest::songLoadsWholeAndTall()
{
    QFETCH(QSize, size);
    QFETCH(QString, song);
    QFETCH(int, leastWaveform);
    testDrop window;
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.size(), size);
    QVERIFY(TestWindow::loadSong(window, songNamed(song)));
    testDropProbe probe(window);
    BarsContainer *bars = probe.bars();
    QVERIFY(bars->slotCount() > 0);

    const auto checkWhole = [bars] {
        QScrollBar *scroll = bars->horizontalScrollBar();
        QTRY_COMPARE(scroll->maximum(), 0);
        QCOMPARE(scroll->value(), 0);
        const QPoint end =
            bars->motorBar()->mapTo(bars->viewport(), QPoint(bars->motorBar()->width() - 1, 0));
        QVERIFY(bars->viewport()->rect().contains(end));
        QVERIFY2(end.x() > bars->viewport()->width() * 19 / 20,
                 qPrintable(QString::number(end.x())));
    };
    checkWhole();
    probe.zoomReset()->trigger();
    QCOMPARE(bars->timeScale().pixelsPerSecond(), TimeScale::DefaultPixelsPerSecond);
    QAction *fit = window.findChild<QAction *>(QStringLiteral("zoomFit"));
    QVERIFY(fit);
    QCOMPARE(fit->shortcut(), QKeySequence(QStringLiteral("Ctrl+9")));
    fit->trigger();
    checkWhole();

    // No empty band: the timeline reaches down to the layout's margin, its
    // content fills the view, and what the fixed lanes leave goes to the
    // waveform.
    QWidget *central = window.centralWidget();
    QCOMPARE(bars->geometry().bottom() + 1 + CentralMargin, central->height());
    QTRY_COMPARE(bars->widget()->height(), bars->viewport()->height());
    WaveformLane *waveform = bars->waveformLane();
    const int least = bars->widget()->layout()->minimumSize().height();
    QCOMPARE(waveform->height(), WaveformLane::LaneHeight + bars->widget()->height() - least);
    QVERIFY2(waveform->height() >= leastWaveform, qPrintable(QString::number(waveform->height())));
    const QMargins margins = bars->widget()->layout()->contentsMargins();
    QCOMPARE(bars->ledBar()->geometry().bottom() + 1 + margins.bottom(),
             bars->viewport()->height());

    // The song's loudest click reaches the lane's edges, quiet song or loud.
    const QPair<int, int> rows = waveformRows(waveform->grab().toImage());
    const int edge = waveform->height() / 10;
    QVERIFY2(rows.first >= 0 && rows.first <= edge && rows.second >= waveform->height() - 1 - edge,
             qPrintable(QStringLiteral("%1 to %2 of %3")
                            .arg(rows.first)
                            .arg(rows.second)
                            .arg(waveform->height())));
    const QString shots = qEnvironmentVariable("ZUMBO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        window.grab().save(QDir(shots).filePath(
            QStringLiteral("loaded-%1-%2x%3.png").arg(song).arg(size.width()).arg(size.height())));
}

void TimelineViewTest::positionAndTempo_data()
{
    QTest::addColumn<QString>("song");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("time");
    QTest::newRow("30 s song at 5.3 s") << "loud" << qint64(5350) << "00:05:3";
    QTest::newRow("12 minutes at 11:05.3") << "long" << qint64(665350) << "11:05:3";
    QTest::newRow("12 minutes at 10:00.0") << "long" << qint64(600000) << "10:00:0";
}

// The position display shows every digit in solid segments and the bar and
// beat reached; the song information gives the tempo.
void TimelineViewTest::positionAndTempo()
{
    QFETCH(QString, song);
    QFETCH(qint64, ms);
    QFETCH(QString, time);
    testDrop window;
    window.resize(1024, 580);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestWindow::loadSong(window, songNamed(song)));
    testDropProbe probe(window);
    probe.tick(ms);
    QLCDNumber *lcd = probe.timeLcd();
    QCOMPARE(LcdPicture::of(lcd), LcdPicture::showing(lcd, time));
    QVERIFY(LcdPicture::of(lcd) != LcdPicture::showing(lcd, time.mid(1)));
    // Solid segments: the strokes across the digits' upper half are at
    // least 3 pixels thick, not one-pixel outlines.
    const QImage image = lcd->grab().toImage();
    const int stroke = thinnestStroke(image, image.height() * 3 / 10, lcd->frameWidth() + 1);
    QVERIFY2(stroke >= 3 && stroke < image.width(), qPrintable(QString::number(stroke)));

    // Counted in the song's bars: the bar is the number of bar starts reached,
    // the beat counts from the last of them.
    const BeatGrid grid = probe.bars()->grid();
    const std::vector<qint32> &beats = grid.beats();
    const qint64 sample = ms * 44100 / 1000;
    const int reached = int(std::count_if(beats.begin(), beats.end(),
                                          [sample](qint32 beat) { return beat <= sample; }));
    QVERIFY(reached > 0);
    const std::vector<qint32> &downbeats = probe.choreography()->bars().downbeats();
    QVERIFY(!downbeats.empty() && downbeats.front() <= reached - 1);
    int bar = 0;
    while (bar < int(downbeats.size()) && downbeats[size_t(bar)] <= reached - 1)
        ++bar;
    auto *barBeat = window.findChild<QLabel *>(QStringLiteral("barBeat"));
    QVERIFY(barBeat);
    QCOMPARE(barBeat->text(),
             QStringLiteral("%1.%2").arg(bar).arg(reached - downbeats[size_t(bar - 1)]));
    QVERIFY(barBeat->isVisible());
    QVERIFY(barBeat->geometry().left() > lcd->geometry().right());
    // The songs click every half second.
    const QList<QLabel *> labels = window.findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->text() == QLatin1String("120.0 BPM") && label->isVisible();
    }));
}

QTEST_MAIN(TimelineViewTest)
#include "tst_timelineview.moc"
