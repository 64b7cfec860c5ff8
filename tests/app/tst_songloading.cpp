// Loading a song and playing it, with the real player back end, the real
// mpg123, the real beat tracker plugin and the real timeline.
#include "BeatList.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "WaveData.h"

#include <QTemporaryDir>
#include <QtTest>
#include <phonon/MediaSource>

namespace {

QStringList g_decoderLines;
QtMessageHandler g_previousHandler = nullptr;

void collectDecoderLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("calling with")) ||
        text.startsWith(QLatin1String("work dir:")))
        g_decoderLines << text;
    g_previousHandler(type, context, text);
}

// What the time display shows, as pixels.
QImage lcdShowing(const QLCDNumber *like, const QString &text)
{
    QLCDNumber reference(like->digitCount());
    reference.setPalette(like->palette());
    reference.resize(like->size());
    reference.display(text);
    return reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage lcdImage(QLCDNumber *lcd)
{
    return lcd->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class SongLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void loadsSong_data();
    void loadsSong();
    void cancelledDialogKeepsSong();
    void songWithoutBeatsLeavesEditingDisabled();
    void confirmBeforeDroppingChoreography_data();
    void confirmBeforeDroppingChoreography();
    void primitivesStayUntilNewBeatsArrive();
    void missingDecoderIsReported();
    void unplayableFileShowsPlayerError();
    void playPauseStopThroughBackEnd();

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_tagged;
    QString m_untagged;
    QString m_silent;
};

void SongLoadingTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Each test program decodes into its own working directory.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_tagged = TestSongs::beatSong(m_dir.path(), QStringLiteral("tagged"), 16,
                                   QStringLiteral("Test Beat"), QStringLiteral("Test Artist"));
    QVERIFY(!m_tagged.isEmpty());
    m_untagged =
        TestSongs::beatSong(m_dir.path(), QStringLiteral("untagged"), 16, QString(), QString());
    QVERIFY(!m_untagged.isEmpty());
    m_silent = TestSongs::silentSong(m_dir.path(), QStringLiteral("silent"), 3.0);
    QVERIFY(!m_silent.isEmpty());
    g_previousHandler = qInstallMessageHandler(collectDecoderLines);
}

void SongLoadingTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    QDir::setCurrent(m_previousDir);
}

void SongLoadingTest::init()
{
    g_decoderLines.clear();
    QFile::remove(QStringLiteral("temp.wav"));
}

void SongLoadingTest::loadsSong_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::newRow("tagged") << m_tagged << "Test Beat"
                            << "Test Artist";
    // Without tags the title is the full path and the artist stays empty.
    QTest::newRow("untagged") << m_untagged << m_untagged << "";
}

void SongLoadingTest::loadsSong()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, artist);

    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(TestWindow::loadSong(window, file));

    QCOMPARE(probe.songLabel()->text(), title);
    QCOMPARE(probe.artistLabel()->text(), artist);
    QCOMPARE(probe.currentFile(), file);
    QCOMPARE(g_decoderLines,
             QStringList({QStringLiteral("calling with (\"-w\", \"./temp.wav\", \"%1\")").arg(file),
                          QStringLiteral("work dir: \"\"")}));
    // Beats found: the timeline is built on them and editing is open.
    QVERIFY(probe.beatList());
    QVERIFY(probe.beatList()->count() >= 8);
    QCOMPARE(probe.beatList()->sampleRate(), 44100);
    QCOMPARE(probe.bars()->motorBar()->beatList(), probe.beatList());
    QCOMPARE(probe.bars()->ledBar()->beatList(), probe.beatList());
    QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
    QVERIFY(probe.bars()->slotCount() >= probe.beatList()->count() + 1);
    QVERIFY(probe.motorBox()->isEnabled());
    QVERIFY(probe.ledBox()->isEnabled());
    QVERIFY(probe.saveDance()->isEnabled());
    QVERIFY(probe.loadDance()->isEnabled());
    QVERIFY(probe.generate()->isEnabled());
    QCOMPARE(probe.wave()->frequency(), 44100);
    // The player now holds the decoded file and waits, stopped.
    QCOMPARE(QFileInfo(probe.mediaObject()->currentSource().fileName()).canonicalFilePath(),
             QFileInfo(QStringLiteral("temp.wav")).canonicalFilePath());
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!probe.stop()->isEnabled(), TestSongs::PlayerWaitMs);
    QVERIFY(probe.play()->isEnabled());
    QVERIFY(!probe.pause()->isEnabled());
    // Later reports for the decoded file run no second pass.
    QTest::qWait(500);
    QCOMPARE(g_decoderLines.size(), 2);
    QVERIFY(!probe.newSong());
}

void SongLoadingTest::cancelledDialogKeepsSong()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(TestWindow::loadSong(window, m_tagged));
    const QString slotText = probe.beatsLabel()->text();
    BeatList *beats = probe.beatList();

    ModalDriver driver;
    driver.thenCancel();
    probe.loadMp3()->trigger();
    QCOMPARE(driver.pending(), 0);
    QTest::qWait(300);
    QVERIFY(probe.currentFile().isEmpty());
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Test Beat"));
    QCOMPARE(probe.beatsLabel()->text(), slotText);
    QCOMPARE(probe.beatList(), beats);
    QVERIFY(probe.mediaObject()->currentSource().fileName().endsWith(QLatin1String("temp.wav")));
    QCOMPARE(g_decoderLines.size(), 2);
}

void SongLoadingTest::songWithoutBeatsLeavesEditingDisabled()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(TestWindow::loadSong(window, m_silent));
    QCOMPARE(probe.beatsLabel()->text(), QStringLiteral("No beats found or canceled"));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Quiet"));
    QCOMPARE(probe.bars()->slotCount(), 0u);
    QVERIFY(!probe.motorBox()->isEnabled());
    QVERIFY(!probe.ledBox()->isEnabled());
    QVERIFY(!probe.saveDance()->isEnabled());
    QVERIFY(!probe.loadDance()->isEnabled());
    QVERIFY(!probe.generate()->isEnabled());
    // The player keeps the MP3 itself, ready to play.
    QCOMPARE(probe.mediaObject()->currentSource().fileName(), m_silent);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(probe.play()->isEnabled(), TestSongs::PlayerWaitMs);
}

void SongLoadingTest::confirmBeforeDroppingChoreography_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("songLoaded");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringList({"Confirm Dialog"}) << false;
    QTest::newRow("discard") << int(QMessageBox::Discard)
                             << QStringList({"Confirm Dialog", "Select MP3 File"}) << true;
    // Save runs the save command first; its cancelled dialog does not stop the load.
    QTest::newRow("save") << int(QMessageBox::Save)
                          << QStringList(
                                 {"Confirm Dialog", "Select Filename to Save", "Select MP3 File"})
                          << true;
}

void SongLoadingTest::confirmBeforeDroppingChoreography()
{
    QFETCH(int, answer);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, songLoaded);

    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(TestWindow::loadSong(window, m_tagged));
    QVERIFY(TestWindow::dropLed(window, 2));
    g_decoderLines.clear();

    ModalDriver driver;
    driver.thenButton(QMessageBox::StandardButton(answer));
    if (answer == QMessageBox::Save)
        driver.thenCancel();
    if (songLoaded)
        driver.thenFile(m_untagged);
    probe.loadMp3()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(driver.pending(), 0, TestSongs::PlayerWaitMs);
    QCOMPARE(driver.titles, dialogs);
    QCOMPARE(driver.texts.first(), QStringLiteral("Confirm"));
    QCOMPARE(driver.informativeTexts.first(),
             QStringLiteral("Do you want to save or discard your choreography?"));
    QCOMPARE(driver.parents.first(), nullptr);
    if (songLoaded) {
        QTRY_VERIFY_WITH_TIMEOUT(probe.songLabel()->text() == m_untagged && !probe.newSong(),
                                 60000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.bars()->isEmpty(), TestSongs::PlayerWaitMs);
    } else {
        QTest::qWait(300);
        QVERIFY(g_decoderLines.isEmpty());
        QVERIFY(!probe.bars()->isEmpty());
    }
}

void SongLoadingTest::primitivesStayUntilNewBeatsArrive()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(TestWindow::loadSong(window, m_tagged));
    QVERIFY(TestWindow::dropLed(window, 2));
    QVERIFY(TestWindow::dropMotor(window, 3));
    BeatList *beats = probe.beatList();
    const unsigned slotTotal = probe.bars()->slotCount();
    const int beatCount = int(beats->count());

    // A song without beats: the old timeline, its primitives and its beat
    // list all stay.
    QVERIFY(TestWindow::loadSong(window, m_silent, QMessageBox::Discard));
    QCOMPARE(probe.beatsLabel()->text(), QStringLiteral("No beats found or canceled"));
    QVERIFY(probe.bars()->ledBar()->primitiveAt(2));
    QVERIFY(probe.bars()->motorBar()->primitiveAt(3));
    QCOMPARE(probe.bars()->slotCount(), slotTotal);
    QCOMPARE(probe.beatList(), beats);
    QCOMPARE(probe.bars()->motorBar()->beatList(), beats);
    QCOMPARE(int(beats->count()), beatCount);

    // A song with beats replaces them.
    QVERIFY(TestWindow::loadSong(window, m_untagged, QMessageBox::Discard));
    QVERIFY(probe.bars()->isEmpty());
    QCOMPARE(probe.bars()->motorBar()->beatList(), probe.beatList());
    QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
}

void SongLoadingTest::missingDecoderIsReported()
{
    // A decoded file of an earlier song lies in the working directory.
    QVERIFY(TestSongs::run(QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-w"),
                                                      QStringLiteral("./temp.wav"), m_tagged}));
    QVERIFY(QFile::exists(QStringLiteral("temp.wav")));

    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyBin;
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    testDrop window;
    testDropProbe probe(window);
    window.show();
    ModalDriver driver;
    driver.thenFile(m_tagged);
    driver.thenButton(QMessageBox::Ok);
    const bool loaded = TestWindow::triggerLoad(window);
    qputenv("PATH", path);
    QVERIFY(loaded);

    QCOMPARE(driver.titles.size(), 2);
    QVERIFY(driver.texts.last().contains(QLatin1String("mpg123")));
    QVERIFY(driver.texts.last().contains(QLatin1String("installed")));
    QCOMPARE(driver.parents.last(), static_cast<QWidget *>(&window));
    // The leftover file was not taken for the new song.
    QVERIFY(!QFile::exists(QStringLiteral("temp.wav")));
    QCOMPARE(probe.beatsLabel()->text(), QStringLiteral("No beats found or canceled"));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Test Beat"));
    QCOMPARE(probe.bars()->slotCount(), 0u);
    QVERIFY(!probe.beatList());
    QVERIFY(!probe.saveDance()->isEnabled());
    QVERIFY(!probe.ledBox()->isEnabled());
}

void SongLoadingTest::unplayableFileShowsPlayerError()
{
    QFile broken(QStringLiteral("broken.mp3"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    const QString path = QFileInfo(broken).absoluteFilePath();

    testDrop window;
    testDropProbe probe(window);
    window.show();
    ModalDriver driver;
    driver.thenFile(path);
    driver.thenButton(QMessageBox::Ok);
    probe.loadMp3()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(driver.pending(), 0, 20000);
    QCOMPARE(driver.titles.at(1), QStringLiteral("Error opening files"));
    QVERIFY(driver.texts.at(1).contains(path));
    QCOMPARE(driver.parents.at(1), static_cast<QWidget *>(&window));
    QTest::qWait(300);
    // The pass never ran: nothing was decoded, and the next file gets its own pass.
    QVERIFY(g_decoderLines.isEmpty());
    QVERIFY(probe.beatsLabel()->text().isEmpty());
    QVERIFY(!probe.newSong());
    QVERIFY(TestWindow::loadSong(window, m_tagged));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Test Beat"));
}

void SongLoadingTest::playPauseStopThroughBackEnd()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(TestWindow::loadSong(window, m_tagged));
    QTRY_VERIFY_WITH_TIMEOUT(probe.play()->isEnabled(), TestSongs::PlayerWaitMs);
    const QImage stopped = lcdShowing(probe.timeLcd(), QStringLiteral("00:00:0"));
    QCOMPARE(lcdImage(probe.timeLcd()), stopped);

    // Space plays; shortcuts need the window active again after the dialogs.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PlayingState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(probe.pause()->isEnabled(), TestSongs::PlayerWaitMs);
    QVERIFY(!probe.play()->isEnabled());
    QCOMPARE(probe.play()->shortcut(), QKeySequence(Qt::Key_Print));
    QVERIFY(probe.pause()->isEnabled());
    QCOMPARE(probe.pause()->shortcut(), QKeySequence(Qt::Key_Space));
    QVERIFY(probe.stop()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(probe.bars()->motorBar()->position() > 0.3, TestSongs::PlayerWaitMs);
    QVERIFY(lcdImage(probe.timeLcd()) != stopped);
    QCOMPARE(probe.bars()->ledBar()->position(), probe.bars()->motorBar()->position());

    // Space again pauses; display and cursor hold still.
    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PausedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(probe.play()->isEnabled(), TestSongs::PlayerWaitMs);
    QCOMPARE(probe.play()->shortcut(), QKeySequence(Qt::Key_Space));
    QVERIFY(!probe.pause()->isEnabled());
    QVERIFY(probe.stop()->isEnabled());
    const double pausedAt = probe.bars()->motorBar()->position();
    const QImage paused = lcdImage(probe.timeLcd());
    QTest::qWait(400);
    QCOMPARE(probe.bars()->motorBar()->position(), pausedAt);
    QCOMPARE(lcdImage(probe.timeLcd()), paused);
    // The Print key sits on the disabled Pause: it does nothing.
    QTest::keyClick(&window, Qt::Key_Print);
    QTest::qWait(200);
    QCOMPARE(probe.mediaObject()->state(), Phonon::PausedState);

    // Space resumes from the same point.
    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PlayingState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(probe.bars()->motorBar()->position() > pausedAt,
                             TestSongs::PlayerWaitMs);
    QVERIFY(probe.bars()->motorBar()->position() < pausedAt + 2.0);

    // X stops: display and cursor go back to the start.
    QTest::keyClick(&window, Qt::Key_X);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!probe.stop()->isEnabled(), TestSongs::PlayerWaitMs);
    QCOMPARE(lcdImage(probe.timeLcd()), stopped);
    QCOMPARE(probe.bars()->motorBar()->position(), 0.0);
    QCOMPARE(probe.bars()->ledBar()->position(), 0.0);
    QVERIFY(probe.play()->isEnabled());
    QVERIFY(!probe.pause()->isEnabled());
    QVERIFY(!probe.stop()->isEnabled());
}

QTEST_MAIN(SongLoadingTest)
#include "tst_songloading.moc"
