// Loading a song and playing it, with the real player back end, the real
// mpg123, the real beat tracker plugin and the real timeline.
#include "BeatList.h"
#include "Choreography.h"
#include "LcdPicture.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "WaveData.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <phonon/MediaSource>

namespace {

// A message handler is a plain function without an object, so its catch is kept in a global. A
// load that reaches mpg123 adds two lines; init() empties the list before each test and each data
// row.
QStringList g_decoderLines;
// Needed twice: to pass messages on, and to put the old handler back in cleanupTestCase().
QtMessageHandler g_previousHandler = nullptr;

// Picks messages by their opening words, whatever their type, and hands all of them on, so the
// handler installed before still sees the complete output.
void collectDecoderLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("calling with")) ||
        text.startsWith(QLatin1String("work dir:")))
        g_decoderLines << text;
    g_previousHandler(type, context, text);
}

// True only if the file opened and took all the bytes. An existing file is truncated first. The
// file closes on return, so callers can pass the name straight on.
bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array. A caller that compares contents
// must therefore check for emptiness first, as failedLoadReturnsToLoadedSong() does.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 2 KB of noise in the middle of an MP3, where mpg123 gives up resyncing.
QByteArray withGarbageInMiddle(const QString &mp3)
{
    QByteArray bytes = readFile(mp3);
    QByteArray garbage(2048, Qt::Uninitialized);
    // A fixed seed gives the same noise on each run, so the decoder meets the same damage each
    // time.
    quint32 state = 4711;
    for (char &c : garbage) {
        // A linear congruential step; the unsigned product wraps at 32 bits by definition. From
        // 4711 the first state is 1749903380.
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. The state 1749903380 gives the byte 104.
        c = char(state >> 24);
    }
    // Inserted, not written over: both halves of the song keep their bytes and the file grows by
    // 2048. Whatever tags stand at the start stay readable.
    bytes.insert(bytes.size() / 2, garbage);
    return bytes;
}

// How a bad song fails: the dialogs after the file dialog, and whether the
// decoder is out of reach.
enum class Failure
{
    // The player itself rejects the file and shows one box, answered with Ok; mpg123 is never
    // called.
    NotMp3,
    // Decoding stops early and the question whether to go on is answered with Cancel.
    DamagedCancelled,
    // The file is good, but PATH leads to an empty folder while it loads. One box, answered with
    // Ok.
    DecoderMissing,
    // Decoding works and the tracker finds nothing. No box follows the file dialog, so no button
    // is queued.
    NoBeats
};

// Chooses `file` in "&Load MP3" and answers the boxes its failure shows.
bool loadFailing(testDrop &window, const QString &file, Failure failure)
{
    // The answers are queued in the order the dialogs appear: the file first, then the button for
    // the failure's box.
    ModalDriver driver;
    driver.thenFile(file);
    if (failure == Failure::DamagedCancelled)
        driver.thenButton(QMessageBox::Cancel);
    else if (failure != Failure::NoBeats)
        driver.thenButton(QMessageBox::Ok);
    // Kept so that PATH can be put back below. There is no return in between, so later tests find
    // mpg123 again even if the wait here fails.
    const QByteArray path = qgetenv("PATH");
    // Must outlive the load, since PATH names this folder until then.
    QTemporaryDir emptyBin;
    if (failure == Failure::DecoderMissing)
        qputenv("PATH", emptyBin.path().toLocal8Bit());
    // The player gives up on a file that is not an MP3 only after a while,
    // and the metadata pass never runs.
    bool passOver = false;
    if (failure == Failure::NotMp3) {
        testDropProbe probe(window);
        probe.loadMp3()->trigger();
        // Both conditions are needed. newSong() is also false when no load is under way, so it
        // tells nothing until the queued answers are used up; those alone do not show that the
        // load was given up.
        passOver =
            QTest::qWaitFor([&] { return driver.pending() == 0 && !probe.newSong(); }, 20000);
    } else {
        // The driver is waited for only if the load itself came to its end. With NoBeats the file
        // dialog's answer is the one thing queued.
        passOver = TestWindow::triggerLoad(window) &&
                   QTest::qWaitFor([&driver] { return driver.pending() == 0; }, 20000);
    }
    qputenv("PATH", path);
    return passOver;
}

} // namespace

// The songs are made once and shared, while each test builds its own window and so starts with no
// song loaded. QtTest runs initTestCase() first, init() before each test or data row, and
// cleanupTestCase() last. The tests share one working directory, so temp.wav is common ground that
// init() has to clear.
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
    void failedLoadReturnsToLoadedSong_data();
    void failedLoadReturnsToLoadedSong();
    void failedFirstLoadLeavesNoSource_data();
    void failedFirstLoadLeavesNoSource();

private:
    // Holds the songs and is also the working directory, so the decoder's "./temp.wav" lands here.
    // It is deleted together with the test object.
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_tagged;
    QString m_untagged;
    // Has tags, "Quiet" as its title, but no beats to find.
    QString m_silent;
    // 4096 times the letter x under an .mp3 name: a file the player cannot open.
    QString m_broken;
    // A beat song with noise in its middle, so decoding starts well and breaks off.
    QString m_damaged;
};

void SongLoadingTest::initTestCase()
{
    // The window's files for the user (the copy of unsaved work) go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    // Checked before the folder is used: with an invalid one the songs and the working directory
    // would have nowhere to go.
    QVERIFY(m_dir.isValid());
    // Each test program decodes into its own working directory.
    m_previousDir = QDir::currentPath();
    // The tests name temp.wav without a path, so they depend on this directory. A failed QVERIFY
    // here makes QtTest skip all the tests.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_tagged = TestSongs::beatSong(m_dir.path(), QStringLiteral("tagged"), 16,
                                   QStringLiteral("Test Beat"), QStringLiteral("Test Artist"));
    // The song helpers report failure by an empty name.
    QVERIFY(!m_tagged.isEmpty());
    m_untagged =
        TestSongs::beatSong(m_dir.path(), QStringLiteral("untagged"), 16, QString(), QString());
    QVERIFY(!m_untagged.isEmpty());
    m_silent = TestSongs::silentSong(m_dir.path(), QStringLiteral("silent"), 3.0);
    QVERIFY(!m_silent.isEmpty());
    m_broken = QDir(m_dir.path()).filePath(QStringLiteral("notmp3.mp3"));
    QVERIFY(writeFile(m_broken, QByteArray(4096, 'x')));
    // 20 s with garbage in its middle: mpg123 stops there, and the user is
    // asked whether to go on with the first half.
    const QString whole = TestSongs::beatSong(m_dir.path(), QStringLiteral("long"), 40,
                                              QStringLiteral("Long"), QStringLiteral("Damaged"));
    QVERIFY(!whole.isEmpty());
    m_damaged = QDir(m_dir.path()).filePath(QStringLiteral("damaged.mp3"));
    QVERIFY(writeFile(m_damaged, withGarbageInMiddle(whole)));
    g_previousHandler = qInstallMessageHandler(collectDecoderLines);
}

void SongLoadingTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    // Leaves the temporary folder before it is deleted with the test object; some platforms refuse
    // to remove a current directory.
    QDir::setCurrent(m_previousDir);
}

// Runs before each data row too. A temp.wav left by an earlier row would spoil the checks that a
// failed load leaves none, and old decoder lines would spoil the counts. remove() just returns
// false if there is no file.
void SongLoadingTest::init()
{
    g_decoderLines.clear();
    QFile::remove(QStringLiteral("temp.wav"));
}

// QtTest calls this after initTestCase(), so the song paths are already set. The values of a row
// must follow the order of the columns.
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
    // Set up before the load, since a spy records only what is emitted after it was created.
    QSignalSpy grids(probe.choreography(), &Choreography::gridChanged);
    QVERIFY(TestWindow::loadSong(window, file));

    QCOMPARE(probe.songLabel()->text(), title);
    // The new song's grid is announced once, and it is the tracker's.
    QCOMPARE(grids.count(), 1);
    QCOMPARE(probe.choreography()->grid(), BeatGrid::fromBeatList(*probe.beatList()));
    QCOMPARE(probe.artistLabel()->text(), artist);
    QCOMPARE(probe.songFile(), file);
    // Compares the whole list, so a second run of the decoder or a different argument fails here,
    // as does a missing line.
    QCOMPARE(g_decoderLines,
             QStringList({QStringLiteral("calling with (\"-w\", \"./temp.wav\", \"%1\")").arg(file),
                          QStringLiteral("work dir: \"\"")}));
    // Beats found: the timeline is built on them and editing is open.
    QVERIFY(probe.beatList());
    // A loose bound, half of the 16 passed to beatSong(), because the exact number is up to the
    // tracker.
    QVERIFY(probe.beatList()->count() >= 8);
    QCOMPARE(probe.beatList()->sampleRate(), 44100);
    QCOMPARE(probe.bars()->motorBar()->choreography().grid(),
             BeatGrid::fromBeatList(*probe.beatList()));
    QCOMPARE(probe.bars()->ledBar()->choreography().grid(),
             BeatGrid::fromBeatList(*probe.beatList()));
    // The label shows the number of timeline slots, which is not the number of beats.
    QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
    // There is at least one slot more than there are beats: 12 beats need 13 slots or more.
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
    // The back end changes state on its own time, after the load has been reported as over, so the
    // state is waited for instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!probe.stop()->isEnabled(), TestSongs::PlayerWaitMs);
    QVERIFY(probe.play()->isEnabled());
    QVERIFY(!probe.pause()->isEnabled());
    // Later reports for the decoded file run no second pass.
    QTest::qWait(500);
    // A second pass would have raised the count to 4.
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
    // Kept as a pointer: the check below asks for the very same list, not for one with equal
    // beats.
    BeatList *beats = probe.beatList();

    ModalDriver driver;
    driver.thenCancel();
    probe.loadMp3()->trigger();
    // Shows that the file dialog did appear and was cancelled; otherwise the checks below would
    // prove nothing.
    QCOMPARE(driver.pending(), 0);
    QTest::qWait(300);
    // songFile() follows the last choice, not the loaded song: it is empty after the cancel
    // although the labels, the beats and the player keep the song.
    QVERIFY(probe.songFile().isEmpty());
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Test Beat"));
    QCOMPARE(probe.beatsLabel()->text(), slotText);
    QCOMPARE(probe.beatList(), beats);
    QVERIFY(probe.mediaObject()->currentSource().fileName().endsWith(QLatin1String("temp.wav")));
    // Both lines come from the first load.
    QCOMPARE(g_decoderLines.size(), 2);
}

void SongLoadingTest::songWithoutBeatsLeavesEditingDisabled()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    // True means that the pass is over, not that beats were found, so this load succeeds as a
    // call.
    QVERIFY(TestWindow::loadSong(window, m_silent));
    QCOMPARE(probe.beatsLabel()->text(), QStringLiteral("No beats found or canceled"));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Quiet"));
    // No earlier song has built a timeline in this window, so there are no slots. After a loaded
    // song the old slots would stay, as primitivesStayUntilNewBeatsArrive() shows.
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
    // The button travels as an int, which QtTest can store without registering a type, and is cast
    // back in the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("songLoaded");
    // Cancel ends the command at the question: the file dialog is not reached.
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
    // One primitive makes the timeline non-empty, which is what brings up the question.
    QVERIFY(TestWindow::dropLed(window, 2));
    // Drops the two lines of the first load, so that in the cancel row a single line is proof of a
    // decoder run.
    g_decoderLines.clear();

    ModalDriver driver;
    driver.thenButton(QMessageBox::StandardButton(answer));
    // Must be queued between the other two. For Save the driver answers with Save, then a
    // cancelled save dialog, then the file.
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
    // The question has no parent, unlike the error boxes, which belong to the window.
    QCOMPARE(driver.parents.first(), nullptr);
    if (songLoaded) {
        // Either half could hold too early: newSong() is false before the load begins, and the
        // label can change before the pass has ended. The untagged song shows its path as the
        // title.
        QTRY_VERIFY_WITH_TIMEOUT(probe.songLabel()->text() == m_untagged && !probe.newSong(),
                                 60000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.bars()->isEmpty(), TestSongs::PlayerWaitMs);
    } else {
        // Leaves time for a load started by mistake to show up in the decoder lines.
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
    // The list and both counts are taken before the failing load, to compare with afterwards.
    BeatList *beats = probe.beatList();
    const unsigned slotTotal = probe.bars()->slotCount();
    const int beatCount = int(beats->count());

    // A song without beats: the old timeline, its primitives and its beat
    // list all stay.
    QVERIFY(TestWindow::loadSong(window, m_silent, QMessageBox::Discard));
    // The label reports the failed song while the timeline still shows the old one, so here the
    // label no longer matches slotCount().
    QCOMPARE(probe.beatsLabel()->text(), QStringLiteral("No beats found or canceled"));
    QVERIFY(probe.bars()->ledBar()->primitiveAt(2));
    QVERIFY(probe.bars()->motorBar()->primitiveAt(3));
    QCOMPARE(probe.bars()->slotCount(), slotTotal);
    QCOMPARE(probe.beatList(), beats);
    QCOMPARE(probe.bars()->motorBar()->choreography().grid(), BeatGrid::fromBeatList(*beats));
    // Reads through the old pointer, so a list changed in place would be noticed as well as a
    // replaced one.
    QCOMPARE(int(beats->count()), beatCount);

    // A song with beats replaces them.
    QVERIFY(TestWindow::loadSong(window, m_untagged, QMessageBox::Discard));
    QVERIFY(probe.bars()->isEmpty());
    // The list is fetched again through the probe, because the load has put a new one in place of
    // `beats`.
    QCOMPARE(probe.bars()->motorBar()->choreography().grid(),
             BeatGrid::fromBeatList(*probe.beatList()));
    QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
}

void SongLoadingTest::missingDecoderIsReported()
{
    // A decoded file of an earlier song lies in the working directory.
    QVERIFY(TestSongs::run(QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-w"),
                                                      QStringLiteral("./temp.wav"), m_tagged}));
    QVERIFY(QFile::exists(QStringLiteral("temp.wav")));

    // PATH is changed only after the run above, which needs mpg123 itself.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyBin;
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    testDrop window;
    testDropProbe probe(window);
    window.show();
    ModalDriver driver;
    driver.thenFile(m_tagged);
    driver.thenButton(QMessageBox::Ok);
    // The result is stored, not verified at once: a failing QVERIFY returns from the test and
    // would leave the later tests without a decoder.
    const bool loaded = TestWindow::triggerLoad(window);
    qputenv("PATH", path);
    QVERIFY(loaded);

    // The file dialog and the error box, nothing more.
    QCOMPARE(driver.titles.size(), 2);
    QVERIFY(driver.texts.last().contains(QLatin1String("mpg123")));
    QVERIFY(driver.texts.last().contains(QLatin1String("installed")));
    QCOMPARE(driver.parents.last(), static_cast<QWidget *>(&window));
    // The leftover file was not taken for the new song.
    QVERIFY(!QFile::exists(QStringLiteral("temp.wav")));
    QCOMPARE(probe.beatsLabel()->text(), QStringLiteral("No beats found or canceled"));
    // The title is there without any decoding: the tags come from the player, not from mpg123.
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
    // Closing writes out the buffered bytes before the player opens the file.
    broken.close();
    const QString path = QFileInfo(broken).absoluteFilePath();

    testDrop window;
    testDropProbe probe(window);
    window.show();
    ModalDriver driver;
    driver.thenFile(path);
    driver.thenButton(QMessageBox::Ok);
    probe.loadMp3()->trigger();
    // The player takes a while to give up, hence the long limit.
    QTRY_COMPARE_WITH_TIMEOUT(driver.pending(), 0, 20000);
    // Index 0 is the file dialog, index 1 the error box.
    QCOMPARE(driver.titles.at(1), QStringLiteral("Error opening files"));
    QVERIFY(driver.texts.at(1).contains(path));
    QCOMPARE(driver.parents.at(1), static_cast<QWidget *>(&window));
    QTest::qWait(300);
    // The pass never ran: nothing was decoded, and the next file gets its own pass.
    QVERIFY(g_decoderLines.isEmpty());
    // Neither a count nor the "No beats" text: the load failed before the tracker had its turn. A
    // missing decoder, in contrast, does leave that text.
    QVERIFY(probe.beatsLabel()->text().isEmpty());
    QVERIFY(!probe.newSong());
    // A flag left over from the failed load would show here, as the good file has to get a
    // complete pass.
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
    // The display is checked as a picture: the expected text is rendered for the same widget and
    // the images are compared. This one serves again after Stop.
    const QImage stopped = LcdPicture::showing(probe.timeLcd(), QStringLiteral("00:00:0"));
    QCOMPARE(LcdPicture::of(probe.timeLcd()), stopped);

    // Space plays; shortcuts need the window active again after the dialogs.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PlayingState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(probe.pause()->isEnabled(), TestSongs::PlayerWaitMs);
    QVERIFY(!probe.play()->isEnabled());
    // The shortcuts swap with the state: Space sits on the button that can be used, Print on the
    // other. One key thus toggles playing and pausing.
    QCOMPARE(probe.play()->shortcut(), QKeySequence(Qt::Key_Print));
    QVERIFY(probe.pause()->isEnabled());
    QCOMPARE(probe.pause()->shortcut(), QKeySequence(Qt::Key_Space));
    QVERIFY(probe.stop()->isEnabled());
    // Waits until the cursor has visibly moved, so that the display has something other than the
    // start to show.
    QTRY_VERIFY_WITH_TIMEOUT(probe.bars()->motorBar()->position() > 0.3, TestSongs::PlayerWaitMs);
    QVERIFY(LcdPicture::of(probe.timeLcd()) != stopped);
    QCOMPARE(probe.bars()->ledBar()->position(), probe.bars()->motorBar()->position());

    // Space again pauses; display and cursor hold still.
    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PausedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(probe.play()->isEnabled(), TestSongs::PlayerWaitMs);
    QCOMPARE(probe.play()->shortcut(), QKeySequence(Qt::Key_Space));
    QVERIFY(!probe.pause()->isEnabled());
    QVERIFY(probe.stop()->isEnabled());
    // Taken after the player has reported the pause and the buttons have followed, as the cursor
    // may still move until then.
    const double pausedAt = probe.bars()->motorBar()->position();
    const QImage paused = LcdPicture::of(probe.timeLcd());
    QTest::qWait(400);
    QCOMPARE(probe.bars()->motorBar()->position(), pausedAt);
    QCOMPARE(LcdPicture::of(probe.timeLcd()), paused);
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
    // The upper bound catches a jump ahead. Paused at 0.5, the cursor must be found above 0.5 and
    // below 2.5.
    QVERIFY(probe.bars()->motorBar()->position() < pausedAt + 2.0);

    // X stops: display and cursor go back to the start.
    QTest::keyClick(&window, Qt::Key_X);
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!probe.stop()->isEnabled(), TestSongs::PlayerWaitMs);
    QCOMPARE(LcdPicture::of(probe.timeLcd()), stopped);
    // QCOMPARE allows doubles a relative error, which is nil against 0.0, so the cursor must be
    // exactly at the start.
    QCOMPARE(probe.bars()->motorBar()->position(), 0.0);
    QCOMPARE(probe.bars()->ledBar()->position(), 0.0);
    QVERIFY(probe.play()->isEnabled());
    QVERIFY(!probe.pause()->isEnabled());
    QVERIFY(!probe.stop()->isEnabled());
}

void SongLoadingTest::failedLoadReturnsToLoadedSong_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("failure");
    QTest::newRow("not an MP3") << m_broken << int(Failure::NotMp3);
    QTest::newRow("damaged, cancelled") << m_damaged << int(Failure::DamagedCancelled);
    // A good file, so the missing program is the one cause of the failure.
    QTest::newRow("mpg123 missing") << m_tagged << int(Failure::DecoderMissing);
    QTest::newRow("no beats") << m_silent << int(Failure::NoBeats);
}

void SongLoadingTest::failedLoadReturnsToLoadedSong()
{
    QFETCH(QString, file);
    QFETCH(int, failure);

    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(TestWindow::loadSong(window, m_untagged));
    // The bytes of the loaded song's decoded file, to show later that the failed load has left or
    // put back the same content.
    const QByteArray decoded = readFile(QStringLiteral("temp.wav"));
    QVERIFY(!decoded.isEmpty());
    // Length in milliseconds: 352800 samples at 44100 Hz give 8000. The cast comes before the
    // product, which would overflow a signed 32-bit number from 2147484 samples on, about 49 s.
    const qint64 songMs = qint64(probe.wave()->sampleCount()) * 1000 / probe.wave()->frequency();
    // Played a little, so that going back must also rewind.
    probe.play()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(probe.mediaObject()->currentTime() > 300, TestSongs::PlayerWaitMs);

    // `file` fails in its own way in each row, and PATH is back in place on return, so the good
    // load at the end can find mpg123.
    QVERIFY(loadFailing(window, file, Failure(failure)));
    // A file the player cannot open never reaches the decoder or the tracker.
    QCOMPARE(probe.beatsLabel()->text(), Failure(failure) == Failure::NotMp3
                                             ? QString::number(probe.bars()->slotCount())
                                             : QStringLiteral("No beats found or canceled"));
    // The untagged song shows its path, so a title of the failed song would stand out here.
    QCOMPARE(probe.songLabel()->text(), m_untagged);
    // The player holds the decoded file of the song the timeline shows, as it
    // was, stopped at its start; nothing of the failed song is left.
    QCOMPARE(QFileInfo(probe.mediaObject()->currentSource().fileName()).canonicalFilePath(),
             QFileInfo(QStringLiteral("temp.wav")).canonicalFilePath());
    QVERIFY(readFile(QStringLiteral("temp.wav")) == decoded);
    // LoadedSongCopy names the file in which the loaded song is put aside; none may remain once
    // the failed load is over.
    QVERIFY(!QFile::exists(QString::fromLatin1(SongLoader::LoadedSongCopy)));
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);
    QCOMPARE(probe.mediaObject()->currentTime(), qint64(0));
    QTRY_VERIFY_WITH_TIMEOUT(probe.play()->isEnabled(), TestSongs::PlayerWaitMs);

    // Play plays that song: its length, from its start.
    probe.play()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PlayingState,
                              TestSongs::PlayerWaitMs);
    // The length can be known later than the playing state, so it is waited for before it is
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(probe.mediaObject()->totalTime() > 0, TestSongs::PlayerWaitMs);
    // The player's length and the one from the sample count may differ by less than 200 ms. The
    // damaged half or the 3 s of silence would be far off.
    QVERIFY(qAbs(probe.mediaObject()->totalTime() - songMs) < 200);
    probe.stop()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);

    // A good song loads after it as ever, and puts nothing aside.
    QVERIFY(TestWindow::loadSong(window, m_tagged));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Test Beat"));
    QVERIFY(!QFile::exists(QString::fromLatin1(SongLoader::LoadedSongCopy)));
    // Equal bytes would mean that the earlier song's file was still in place.
    QVERIFY(readFile(QStringLiteral("temp.wav")) != decoded);
}

// A song without beats is not among the rows, because as a first song it stays in the player, as
// songWithoutBeatsLeavesEditingDisabled() checks.
void SongLoadingTest::failedFirstLoadLeavesNoSource_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("failure");
    QTest::newRow("not an MP3") << m_broken << int(Failure::NotMp3);
    QTest::newRow("damaged, cancelled") << m_damaged << int(Failure::DamagedCancelled);
    QTest::newRow("mpg123 missing") << m_tagged << int(Failure::DecoderMissing);
}

void SongLoadingTest::failedFirstLoadLeavesNoSource()
{
    QFETCH(QString, file);
    QFETCH(int, failure);

    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(loadFailing(window, file, Failure(failure)));
    const Phonon::MediaSource::Type type = probe.mediaObject()->currentSource().type();
    // Either type counts as no source. On failure the message names the file the player still
    // holds.
    QVERIFY2(type == Phonon::MediaSource::Empty || type == Phonon::MediaSource::Invalid,
             qPrintable(probe.mediaObject()->currentSource().fileName()));
    // init() has removed any older file, so one found here would come from the failed load.
    QVERIFY(!QFile::exists(QStringLiteral("temp.wav")));
    QVERIFY(!probe.beatList());
    // Play has nothing to play.
    probe.play()->trigger();
    // Starting takes the back end a moment, so an unwanted start gets half a second to show.
    QTest::qWait(500);
    QVERIFY(probe.mediaObject()->state() != Phonon::PlayingState);
    QCOMPARE(probe.mediaObject()->currentTime(), qint64(0));
}

// The class with Q_OBJECT is declared in this .cpp file, so its moc output has to be included
// after it, or the program does not link.
QTEST_MAIN(SongLoadingTest)
#include "tst_songloading.moc"
