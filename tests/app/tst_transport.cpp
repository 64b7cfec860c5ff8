// Stop and Play on a real window with the real player: one press stops the
// song, also when it comes in the middle of a seek or a switch of the
// player's file, and a Play right after a click plays from there.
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

QTEST_MAIN(TransportTest)
#include "tst_transport.moc"
