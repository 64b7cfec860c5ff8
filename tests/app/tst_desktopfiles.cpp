/*
 * Loads songs and choreographies into a window by each route and reads the outcome back through
 * testDropProbe, the window's title and status bar, and RecentFiles. initTestCase makes one song
 * in a temporary folder, and the tests share it. commandLineSong measures that song, and
 * choreography() writes the measurements into the file the next test opens, so the order of these
 * two slots matters. Loading goes on in the event loop after the call that starts it, so the tests
 * wait with waitForSong before they check a loaded song. Each test has its own window and stops
 * the player before a window with a loaded song goes away.
 */
#include "FileArguments.h"
#include "RecentFiles.h"
#include "RecentFilesMenu.h"
#include "TestWindow.h"

#include <QDataStream>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// The real window opening files from its command line, from drops and from
// File > "Open Recent", with the real player, decoder and tracker.
class TestDesktopFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_song;
    // The loaded song's slots and length, for a choreography made for it.
    qint32 m_slots = 0;
    // Both stay 0 until commandLineSong has passed its checks. Run alone,
    // commandLineSongAndChoreography would write a choreography with 0 slots and length 0.
    qint32 m_length = 0;

    // Waits until the window shows the song's analysis (or gave up on it).
    static bool waitForSong(testDrop &window)
    {
        testDropProbe probe(window);
        // Keeps processing events between polls, which the loading needs, and returns false after
        // 60 seconds so that the caller's QVERIFY fails instead of hanging.
        return QTest::qWaitFor(
            [&probe] {
                // An empty label means no result yet and "Extracting..." means work in progress.
                // Any other text counts as finished, a failure message included, so callers check
                // the title or slots themselves.
                const QString label = probe.beatsLabel()->text();
                return !label.isEmpty() && label != QLatin1String("Extracting...") &&
                       !probe.newSong();
            },
            60000);
    }

    // An empty choreography for the test song, as the editor writes one.
    QString choreography(const QString &name)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Set before the first write, because the stream version governs how Qt types are encoded.
        out.setVersion(QDataStream::Qt_4_6);
        // The order is the format: artist, title, slots, length, then for each of the two
        // primitive types its name and a count, here 0. The counts are cast to qint32 to fix their
        // width at four bytes.
        out << QStringLiteral("Desk Artist") << QStringLiteral("Desk Song") << m_slots << m_length
            << QStringLiteral("application/x-motorPrimitive") << qint32(0)
            << QStringLiteral("application/x-ledPrimitive") << qint32(0);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A failed open or short write gives an empty path, which the caller checks. The file is
        // closed when the function returns, before a window reads it.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // Set before any test creates a window or a RecentFiles, so that configuration looked up
        // through this variable lands in the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        QDir::setCurrent(m_dir.path());
        m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("desk song"), 12,
                                     QStringLiteral("Desk Song"), QStringLiteral("Desk Artist"));
        // A failure in initTestCase makes Qt Test skip the test functions, so they can rely on
        // m_song being set.
        QVERIFY(!m_song.isEmpty());
    }

    void commandLineSong()
    {
        testDrop window;
        window.show();
        window.openFiles(FileArguments::fromPaths({m_song}));
        QVERIFY(waitForSong(window));
        testDropProbe probe(window);
        QCOMPARE(probe.songLabel()->text(), QStringLiteral("Desk Song"));
        QVERIFY(probe.bars()->slotCount() > 2);
        // Taken only after the analysis is done and the slot count has been checked.
        m_slots = qint32(probe.bars()->slotCount());
        m_length = qint32(probe.bars()->songLength());
        // The song just opened must come first in the list. value(0) gives an empty string for an
        // empty list, so the comparison fails without an out-of-range access.
        QCOMPARE(RecentFiles().files(RecentFiles::Kind::Song).value(0), m_song);
        QVERIFY(TestWindow::stopPlayer(probe.mediaObject()));
    }

    void commandLineSongAndChoreography()
    {
        const QString dance = choreography(QStringLiteral("desk dance.zmb"));
        QVERIFY(!dance.isEmpty());
        testDrop window;
        window.show();
        // In either order, as a file manager may hand them.
        window.openFiles(FileArguments::fromPaths({dance, m_song}));
        QVERIFY(waitForSong(window));
        // The choreography gets a wait of its own, because waitForSong looks only at the song's
        // state.
        QTRY_VERIFY_WITH_TIMEOUT(window.windowTitle().contains(QLatin1String("desk dance.zmb")),
                                 10000);
        QCOMPARE(RecentFiles().files(RecentFiles::Kind::Choreography).value(0), dance);
        QVERIFY(TestWindow::stopPlayer(testDropProbe(window).mediaObject()));
    }

    void badPathsSayWhy_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString missing = m_dir.filePath(QStringLiteral("missing.mp3"));
        const QString missingDance = m_dir.filePath(QStringLiteral("missing.zmb"));
        QTest::newRow("no such song")
            << QStringList{missing} << "Error opening files"
            << QDir::toNativeSeparators(missing) + ": There is no such file.";
        // The song in this row exists, yet the test expects no song to be loaded: one missing file
        // stops the whole request. The box title also differs from the row above.
        QTest::newRow("no such choreography")
            << QStringList{m_song, missingDance} << "Dance Load Error"
            << QDir::toNativeSeparators(missingDance) + ": There is no such file.";
    }

    void badPathsSayWhy()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, title);
        QFETCH(QString, text);
        testDrop window;
        window.show();
        // Prepared before openFiles, since a modal message box would hold up that call until it is
        // answered.
        ModalDriver driver;
        driver.thenButton(QMessageBox::Ok);
        window.openFiles(FileArguments::fromPaths(paths));
        // Comparing whole lists also catches a missing box or a second one.
        QCOMPARE(driver.titles, QStringList{title});
        QCOMPARE(driver.texts, QStringList{text});
        // Nothing was loaded.
        QVERIFY(testDropProbe(window).songLabel()->text().isEmpty());
    }

    void droppedSongLoads()
    {
        testDrop window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *track = testDropProbe(window).bars();
        // The events keep only a pointer to this data, so it has to outlive both of them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_song)});
        const QPoint at = track->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the accepted flag can be read on the next line. The enter
        // event goes first, as in a real drag.
        QApplication::sendEvent(track, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &drop);
        QVERIFY(drop.isAccepted());
        // An accepted drop doesn't mean a loaded song, so this waits until the new-song flag is
        // clear and the title is shown.
        QVERIFY(QTest::qWaitFor(
            [&window] {
                return !testDropProbe(window).newSong() &&
                       testDropProbe(window).songLabel()->text() == QLatin1String("Desk Song");
            },
            60000));
        QVERIFY(waitForSong(window));
        QVERIFY(TestWindow::stopPlayer(testDropProbe(window).mediaObject()));
    }

    void openRecentListsAndForgets()
    {
        testDrop window;
        window.show();
        auto *menu = window.findChild<RecentFilesMenu *>();
        QVERIFY(menu);
        // A copy of the song, opened from Open Recent, then gone.
        const QString copy = m_dir.filePath(QStringLiteral("copy.mp3"));
        // A copy is used because the file gets deleted below, while m_song is shared with the
        // other tests.
        QVERIFY(QFile::copy(m_song, copy));
        RecentFiles().add(RecentFiles::Kind::Song, copy);
        // The entry was added through a separate RecentFiles object after the window was built, so
        // the menu is refreshed before it is read.
        menu->refresh();
        QAction *entry = menu->actions().value(0);
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("copy.mp3"));
        entry->trigger();
        QVERIFY(waitForSong(window));
        QCOMPARE(testDropProbe(window).songLabel()->text(), QStringLiteral("Desk Song"));
        QVERIFY(TestWindow::stopPlayer(testDropProbe(window).mediaObject()));

        QVERIFY(QFile::remove(copy));
        // This refresh finds the file gone, drops its entry from the stored list and reports the
        // path in the status bar.
        menu->refresh();
        QVERIFY(!RecentFiles().files(RecentFiles::Kind::Song).contains(copy));
        QVERIFY2(window.statusBar()->currentMessage().contains(QDir::toNativeSeparators(copy)),
                 qPrintable(window.statusBar()->currentMessage()));
        QVERIFY(window.statusBar()->currentMessage().startsWith(QLatin1String("No longer found")));
    }
};

QTEST_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
