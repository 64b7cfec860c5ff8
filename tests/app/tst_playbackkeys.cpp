#include "BeatGridActions.h"
#include "PlaybackKeys.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "TimeRuler.h"
#include "WaveData.h"
#include "WaveformLane.h"

#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

constexpr int SongBeats = 60; // 30 s at 120 beats per minute
constexpr int PlayerWaitMs = TestSongs::PlayerWaitMs;
// How far the shown cursor may be from where it was sent (ticks, rounding).
constexpr double CursorSlack = 0.2;

bool near(double a, double b)
{
    return std::abs(a - b) < CursorSlack;
}

} // namespace

// The keys and clicks that move the play position, through the real window
// and the real player.
class PlaybackKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void homeAndEnd_data();
    void homeAndEnd();
    void clickWhileStoppedMovesTheCursor_data();
    void clickWhileStoppedMovesTheCursor();
    void songEndShowsTheStart();
    void playSelectionLoopsUntilStop();

private:
    // Shows the window at 1024 x 600 and loads the test song into it.
    bool showWithSong(testDrop &window);
    // Seeks through the window's seeker and waits for the cursor to get there.
    bool seekTo(testDrop &window, double seconds);
    double songSeconds(testDrop &window) const;

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
};

void PlaybackKeysTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("beats"), SongBeats,
                                 QStringLiteral("Keys Song"), QStringLiteral("Tester"));
    QVERIFY(!m_song.isEmpty());
}

void PlaybackKeysTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

bool PlaybackKeysTest::showWithSong(testDrop &window)
{
    window.resize(1024, 600);
    window.show();
    return QTest::qWaitForWindowExposed(&window) && TestWindow::loadSong(window, m_song) &&
           testDropProbe(window).bars()->slotCount() > 0;
}

bool PlaybackKeysTest::seekTo(testDrop &window, double seconds)
{
    testDropProbe probe(window);
    probe.beatActions()->seekToSample(qint64(seconds * probe.wave()->frequency()));
    return QTest::qWaitFor(
        [&probe, seconds] { return near(probe.bars()->motorBar()->position(), seconds); },
        PlayerWaitMs);
}

double PlaybackKeysTest::songSeconds(testDrop &window) const
{
    testDropProbe probe(window);
    return double(probe.wave()->sampleCount()) / probe.wave()->frequency();
}

void PlaybackKeysTest::homeAndEnd_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("from");
    QTest::addColumn<bool>("toEnd");
    QTest::newRow("Home") << int(Qt::Key_Home) << 12.0 << false;
    QTest::newRow("End") << int(Qt::Key_End) << 3.0 << true;
}

// Home and End move the cursor, the player and the view to the start and the
// end of the song, also with the focus on a track, which keeps its own keys.
void PlaybackKeysTest::homeAndEnd()
{
    QFETCH(int, key);
    QFETCH(double, from);
    QFETCH(bool, toEnd);
    testDrop window;
    QVERIFY(showWithSong(window));
    testDropProbe probe(window);
    BarsContainer *bars = probe.bars();
    bars->setTimeScale(TimeScale(160.0, 44100)); // wider than the view
    QScrollBar *scroll = bars->horizontalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    QVERIFY(seekTo(window, from));
    scroll->setValue(toEnd ? 0 : scroll->maximum());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    bars->motorBar()->setFocus();
    QTRY_VERIFY(bars->motorBar()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    const double target = toEnd ? songSeconds(window) : 0.0;
    const auto where = [&] {
        return QStringLiteral("cursor at %1 s, player at %2 ms in state %3, want %4 s")
            .arg(bars->motorBar()->position())
            .arg(probe.mediaObject()->currentTime())
            .arg(int(probe.mediaObject()->state()))
            .arg(target);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(near(bars->motorBar()->position(), target), qPrintable(where()),
                              PlayerWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(std::abs(probe.mediaObject()->currentTime() - target * 1000) < 200,
                              qPrintable(where()), PlayerWaitMs);
    QCOMPARE(scroll->value(), toEnd ? scroll->maximum() : scroll->minimum());
    QVERIFY(probe.mediaObject()->state() != Phonon::PlayingState);
    // A player paused at the song's end waits for the window to hear that
    // the song is about to finish; a window closed before it has holds the
    // back end up for half a minute.
    QVERIFY(TestWindow::stopPlayer(probe.mediaObject()));
}

void PlaybackKeysTest::clickWhileStoppedMovesTheCursor_data()
{
    QTest::addColumn<bool>("onRuler");
    QTest::newRow("ruler") << true;
    QTest::newRow("waveform") << false;
}

// A click on the ruler or the waveform of a stopped song moves the cursor and
// does not play; the next Play starts there.
void PlaybackKeysTest::clickWhileStoppedMovesTheCursor()
{
    QFETCH(bool, onRuler);
    testDrop window;
    QVERIFY(showWithSong(window));
    testDropProbe probe(window);
    BarsContainer *bars = probe.bars();
    QCOMPARE(probe.mediaObject()->state(), Phonon::StoppedState);
    QWidget *lane = onRuler ? static_cast<QWidget *>(bars->timeRuler())
                            : static_cast<QWidget *>(bars->waveformLane());
    QVERIFY2(lane->toolTip().startsWith(QStringLiteral("Click to move the cursor here")),
             qPrintable(lane->toolTip()));
    const double seconds = 10.25; // between two beats' ticks
    const QPoint at = lane->mapFrom(bars->widget(), QPoint(bars->contentX(seconds), 0));
    QTest::mouseClick(lane, Qt::LeftButton, Qt::NoModifier, QPoint(at.x(), lane->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(near(bars->motorBar()->position(), seconds), PlayerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PausedState, PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(near(probe.mediaObject()->currentTime() / 1000.0, seconds),
                             PlayerWaitMs);
    probe.play()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PlayingState, PlayerWaitMs);
    QVERIFY2(probe.mediaObject()->currentTime() >= qint64((seconds - CursorSlack) * 1000),
             qPrintable(QString::number(probe.mediaObject()->currentTime())));
    QVERIFY(TestWindow::stopPlayer(probe.mediaObject()));
}

// When the song plays to its end, the cursor and the view go back to the
// start.
void PlaybackKeysTest::songEndShowsTheStart()
{
    testDrop window;
    QVERIFY(showWithSong(window));
    testDropProbe probe(window);
    BarsContainer *bars = probe.bars();
    bars->setTimeScale(TimeScale(160.0, 44100));
    QScrollBar *scroll = bars->horizontalScrollBar();
    QVERIFY(seekTo(window, songSeconds(window) - 2.0));
    probe.play()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PlayingState, PlayerWaitMs);
    // Playing near the end, the view shows the end.
    const auto where = [&] {
        return QStringLiteral("view at %1 of %2, cursor at %3 s, player at %4 ms in state %5")
            .arg(scroll->value())
            .arg(scroll->maximum())
            .arg(bars->motorBar()->position())
            .arg(probe.mediaObject()->currentTime())
            .arg(int(probe.mediaObject()->state()));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(scroll->value() > scroll->maximum() / 2, qPrintable(where()),
                              PlayerWaitMs);
    // A busy back end may drop the seek and play the whole song.
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState, 2 * PlayerWaitMs);
    // The player's state is read live; the window hears of it a little later.
    QTRY_COMPARE_WITH_TIMEOUT(bars->motorBar()->position(), 0.0, PlayerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(scroll->value(), scroll->minimum(), PlayerWaitMs);
}

// "Play Selection" plays the span of the selected primitives over and over;
// Stop ends the loop and the next Play runs past it.
void PlaybackKeysTest::playSelectionLoopsUntilStop()
{
    testDrop window;
    QVERIFY(showWithSong(window));
    testDropProbe probe(window);
    auto *motorBar = probe.bars()->motorBar();
    QVERIFY(TestWindow::dropMotor(window, 6));
    QVERIFY(TestWindow::dropLed(window, 9));
    const std::vector<TrackPlacement> motors = motorBar->placements();
    const std::vector<TrackPlacement> leds = probe.bars()->ledBar()->placements();
    QCOMPARE(int(motors.size()), 1);
    QCOMPARE(int(leds.size()), 1);
    motorBar->setSelection({motors.front().start});
    probe.bars()->ledBar()->setSelection({leds.front().start});
    // The loop spans from the motor primitive's start to the LED one's end.
    const double rate = probe.wave()->frequency();
    const double start = motorBar->boundarySample(unsigned(motors.front().start)) / rate;
    const double end = motorBar->boundarySample(unsigned(leds.front().end())) / rate;
    QVERIFY2(end - start > 1.0, qPrintable(QStringLiteral("%1..%2").arg(start).arg(end)));

    QAction *playSelection = window.findChild<QAction *>(QStringLiteral("playSelection"));
    QVERIFY(playSelection);
    QCOMPARE(playSelection->shortcut(), QKeySequence(QStringLiteral("Shift+Space")));
    playSelection->trigger();
    Phonon::MediaObject *media = probe.mediaObject();
    QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::PlayingState, PlayerWaitMs);
    // Two turns: each time the player passes the end it comes back to the start.
    int turns = 0;
    qint64 last = media->currentTime();
    qint64 latest = last;
    QElapsedTimer clock;
    clock.start();
    while (turns < 2 && clock.elapsed() < PlayerWaitMs * 2) {
        QTest::qWait(20);
        const qint64 now = media->currentTime();
        latest = std::max(latest, now);
        if (now + 500 < last)
            ++turns;
        last = now;
    }
    QVERIFY2(turns == 2, qPrintable(QStringLiteral("%1 turns, player at %2 ms in state %3")
                                        .arg(turns)
                                        .arg(media->currentTime())
                                        .arg(int(media->state()))));
    QVERIFY2(latest < qint64((end + 0.5) * 1000),
             qPrintable(QStringLiteral("reached %1 ms, loop ends at %2 s").arg(latest).arg(end)));
    QVERIFY2(last >= qint64((start - CursorSlack) * 1000), qPrintable(QString::number(last)));

    probe.stop()->trigger();
    QVERIFY(TestWindow::stopPlayer(media));
    QCOMPARE(probe.playbackKeys()->loopEnd(), 0);
    QVERIFY(seekTo(window, start));
    probe.play()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(media->currentTime() > qint64((end + 1.0) * 1000), PlayerWaitMs * 2);
    QVERIFY(TestWindow::stopPlayer(media));
}

QTEST_MAIN(PlaybackKeysTest)
#include "tst_playbackkeys.moc"
