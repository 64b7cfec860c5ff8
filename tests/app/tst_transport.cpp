// Stop and Play on a real window with the real player: one press stops the
// song, also when it comes in the middle of a seek or a switch of the
// player's file, a Play right after a click plays from there, and of two
// quick seeks the player ends at the second.
#include "BeatGridActions.h"
#include "TestSongs.h"
#include "TestWindow.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oneStopStops_data();
    void oneStopStops();
    void playRightAfterAClickStartsThere_data();
    void playRightAfterAClickStartsThere();
    void theLastOfTwoSeeksHolds_data();
    void theLastOfTwoSeeksHolds();

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<testDrop> m_window;
};

void TransportTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const QString song = TestSongs::beatSong(m_dir.path(), QStringLiteral("song"), 40,
                                             QStringLiteral("Stop Song"), QStringLiteral("Artist"));
    QVERIFY(!song.isEmpty());
    m_window = std::make_unique<testDrop>();
    m_window->show();
    QVERIFY(TestWindow::loadSong(*m_window, song));
}

void TransportTest::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_previousDir);
}

void TransportTest::oneStopStops_data()
{
    // Whether the song plays when the user clicks a place, and how soon after
    // the click Stop comes (the back end is still seeking at first).
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("delayMs");
    for (int delay : {0, 5, 20, 60}) {
        QTest::addRow("playing, seek then stop after %d ms", delay) << true << delay;
        QTest::addRow("stopped, seek then stop after %d ms", delay) << false << delay;
    }
}

void TransportTest::oneStopStops()
{
    QFETCH(bool, playing);
    QFETCH(int, delayMs);
    testDropProbe probe(*m_window);
    Phonon::MediaObject *media = probe.mediaObject();
    for (int round = 0; round < 5; ++round) {
        probe.stop()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::StoppedState, 10000);
        if (playing) {
            probe.play()->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::PlayingState, 10000);
        }
        probe.beatActions()->seekToSample(44100 * (2 + round));
        if (delayMs > 0)
            QTest::qWait(delayMs);
        // A stopped player is readied for the seek first; Stop is offered once it is.
        QTRY_VERIFY_WITH_TIMEOUT(probe.stop()->isEnabled(), 10000);
        probe.stop()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::StoppedState, 10000);
        // Nothing still pending in the player (the seek, the pause that
        // readied it) may start it again; a pause on its way is stopped too.
        QVERIFY(!QTest::qWaitFor([media] { return media->state() == Phonon::PlayingState; }, 1500));
        QVERIFY(TestWindow::stopPlayer(media));
    }
}

void TransportTest::playRightAfterAClickStartsThere_data()
{
    // How soon after the click on a stopped song Play comes (the player is
    // still being readied for the seek at first).
    QTest::addColumn<int>("delayMs");
    for (int delay : {0, 20, 100})
        QTest::addRow("play %d ms after the click", delay) << delay;
}

void TransportTest::playRightAfterAClickStartsThere()
{
    QFETCH(int, delayMs);
    testDropProbe probe(*m_window);
    Phonon::MediaObject *media = probe.mediaObject();
    // Far enough into the 20 s song that playing from the start cannot get
    // there within the wait below.
    constexpr qint64 ClickMs = 15000;
    constexpr int ReachMs = 8000;
    for (int round = 0; round < 3; ++round) {
        QVERIFY(TestWindow::stopPlayer(media));
        probe.beatActions()->seekToSample(44100 * ClickMs / 1000);
        if (delayMs > 0)
            QTest::qWait(delayMs);
        probe.play()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::PlayingState, TestSongs::PlayerWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(media->currentTime() >= ClickMs - 200,
                                  qPrintable(QStringLiteral("at %1 ms in state %2")
                                                 .arg(media->currentTime())
                                                 .arg(int(media->state()))),
                                  ReachMs);
    }
    QVERIFY(TestWindow::stopPlayer(media));
}

void TransportTest::theLastOfTwoSeeksHolds_data()
{
    // Whether the song is paused or stopped when the user clicks twice (or
    // clicks and presses End), and how soon the second seek follows the first:
    // at first the back end is still readying the player or making the first.
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("delayMs");
    for (int delay : {0, 10, 30, 60, 120}) {
        QTest::addRow("paused, second seek after %d ms", delay) << true << delay;
        QTest::addRow("stopped, second seek after %d ms", delay) << false << delay;
    }
    // -1: the second seek comes the moment the stopped player is ready, just
    // after the first has been handed to the back end.
    QTest::addRow("stopped, second seek as the player gets ready") << false << -1;
}

void TransportTest::theLastOfTwoSeeksHolds()
{
    QFETCH(bool, paused);
    QFETCH(int, delayMs);
    testDropProbe probe(*m_window);
    Phonon::MediaObject *media = probe.mediaObject();
    for (int round = 0; round < 3; ++round) {
        QVERIFY(TestWindow::stopPlayer(media));
        if (paused) {
            probe.play()->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::PlayingState,
                                      TestSongs::PlayerWaitMs);
            probe.pause()->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::PausedState, TestSongs::PlayerWaitMs);
        }
        const qint64 firstMs = 3000 + 1000 * round;
        const qint64 secondMs = 20000 - 1000 * round;
        const auto seekSecond = [&] { probe.beatActions()->seekToSample(44100 * secondMs / 1000); };
        QMetaObject::Connection onReady;
        if (delayMs < 0)
            onReady =
                connect(media, &Phonon::MediaObject::stateChanged, this, [&](Phonon::State state) {
                    if (state == Phonon::PausedState) {
                        disconnect(onReady);
                        seekSecond();
                    }
                });
        probe.beatActions()->seekToSample(44100 * firstMs / 1000);
        if (delayMs > 0)
            QTest::qWait(delayMs);
        if (delayMs >= 0)
            seekSecond();
        const auto where = [&] {
            return QStringLiteral("round %1: player at %2 ms in state %3, want %4 ms")
                .arg(round)
                .arg(media->currentTime())
                .arg(int(media->state()))
                .arg(secondMs);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(media->state() == Phonon::PausedState &&
                                      std::abs(media->currentTime() - secondMs) < 200,
                                  qPrintable(where()), TestSongs::PlayerWaitMs);
        // Once there, the player stays: nothing left over from the first
        // seek takes it back.
        QVERIFY2(!QTest::qWaitFor([&] { return std::abs(media->currentTime() - secondMs) >= 200; },
                                  1000),
                 qPrintable(where()));
        QVERIFY(std::abs(probe.bars()->motorBar()->position() * 1000 - secondMs) < 200);
    }
    QVERIFY(TestWindow::stopPlayer(media));
}

QTEST_MAIN(TransportTest)
#include "tst_transport.moc"
