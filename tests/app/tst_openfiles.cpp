/*
 * Runs songs and choreographies through the steps between a raw path and an open file.
 * FileArguments sorts paths into one song, one choreography or an error, and that value is what
 * FileDropFilter announces and FileOpener acts on. RecentFiles keeps its list in a settings file,
 * and RecentFilesMenu turns the list into actions and signals. The opener talks to callbacks that
 * only log, and drops are synthetic events sent to a plain widget. The tests share one temporary
 * folder, so the recent-file tests each use a settings file of their own.
 */
#include "FileArguments.h"
#include "FileDropFilter.h"
#include "FileOpener.h"
#include "ModalDriver.h"
#include "RecentFiles.h"
#include "RecentFilesMenu.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

// Lets a FileArguments travel inside a QVariant. The data columns, QFETCH and the argument read
// back from the filesDropped spy all depend on it. It has to stand at global scope, ahead of the
// first such use.
Q_DECLARE_METATYPE(FileArguments)

namespace {

// Stands for a track: takes its own kind of drag only.
class PrimitiveTarget : public QWidget
{
public:
    explicit PrimitiveTarget(QWidget *parent) : QWidget(parent) { setAcceptDrops(true); }
    int primitivesTaken = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // A drag of files lacks this format, so the event stays ignored and Qt offers it to the
        // parent widget next. That is how a file drag over the track can come to the window.
        if (event->mimeData()->hasFormat(QStringLiteral("application/x-ledPrimitive")))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        // Counts without looking at the format, so a file drop that wrongly ended up here would
        // show as a count other than 0.
        ++primitivesTaken;
        event->acceptProposedAction();
    }
};

// The caller owns the result; drag and drop events only point to their mime data. A string with
// "://" is kept as the URL it is, while a plain path becomes a file URL, so one list can describe
// both web addresses and local files.
QMimeData *urls(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> list;
    for (const QString &path : paths)
        list << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(list);
    return data;
}

// Creates the file empty, or empties it if it exists; the QFile destructor closes it. The tests
// that use it need the file to exist, not to hold anything playable.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The window's commands as the opener sees them: each call is written down,
// the questions answered as the test says.
struct CommandLog
{
    // One entry for each command in the order it came, so comparing the whole list checks the
    // sequence as well as the arguments.
    QStringList calls;
    bool songShown = false;
    bool answer = true;
    QString chosenSong;

    // The order of the lambdas must match the order of the members in FileOpener::Commands. They
    // capture this and read the fields when called, so a test can change answer or songShown after
    // building the opener, but the log has to outlive it. Asking whether a song is shown leaves no
    // entry in calls.
    FileOpener::Commands commands()
    {
        return {[this] {
                    calls << QStringLiteral("confirm song");
                    return answer;
                },
                [this] {
                    calls << QStringLiteral("confirm choreography");
                    return answer;
                },
                [this](const QString &song) { calls << QStringLiteral("song ") + song; },
                [this](const QString &dance) { calls << QStringLiteral("choreography ") + dance; },
                [this] { return songShown; },
                [this] {
                    calls << QStringLiteral("choose song");
                    return chosenSong;
                }};
    }
};

} // namespace

// What the user opens from outside the menus: the files on the command line
// or dropped on the window, and the list of recent files.
class TestOpenFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Only builds a name inside the temporary folder; a test that needs the file to exist calls
    // touch() on it.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test runs the test below once for each row. None of the files named here is created, so
    // the sorting has to work from the names alone.
    void sortsSongAndChoreography_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<FileArguments>("files");
        const QString song = path(QStringLiteral("a song.mp3"));
        const QString dance = path(QStringLiteral("dance.zmb"));
        QTest::newRow("nothing") << QStringList() << FileArguments();
        QTest::newRow("song") << QStringList{song} << FileArguments{song, QString(), QString()};
        QTest::newRow("song and choreography")
            << QStringList{song, dance} << FileArguments{song, dance, QString()};
        QTest::newRow("either order")
            << QStringList{dance, song} << FileArguments{song, dance, QString()};
        QTest::newRow("upper-case suffix, old choreography name")
            << QStringList{path("B.MP3"), path("old.dat")}
            << FileArguments{path("B.MP3"), path("old.dat"), QString()};
        QTest::newRow("choreography alone")
            << QStringList{dance} << FileArguments{QString(), dance, QString()};
        QTest::newRow("relative to the current folder")
            << QStringList{QStringLiteral("x.mp3")}
            << FileArguments{QDir::current().absoluteFilePath(QStringLiteral("x.mp3")), QString(),
                             QString()};
        // With an error, both paths come back empty, even those that would have been fine: song,
        // dance.zmb and c.zmb together give no song either.
        const QString twice = QStringLiteral("Give one song (an MP3 file) and at most one "
                                             "choreography.");
        QTest::newRow("two songs")
            << QStringList{song, path("b.mp3")} << FileArguments{QString(), QString(), twice};
        QTest::newRow("two choreographies") << QStringList{song, dance, path("c.zmb")}
                                            << FileArguments{QString(), QString(), twice};
    }

    void sortsSongAndChoreography()
    {
        QFETCH(QStringList, paths);
        QFETCH(FileArguments, files);
        const FileArguments sorted = FileArguments::fromPaths(paths);
        QCOMPARE(sorted.song, files.song);
        QCOMPARE(sorted.choreography, files.choreography);
        QCOMPARE(sorted.error, files.error);
    }

    void recentListKeepsTheLastEight()
    {
        const QString settings = path(QStringLiteral("recent-eight.ini"));
        RecentFiles recent(settings);
        QStringList songs;
        // Prepending puts the newest first, so songs runs from song9 down to song0. The list
        // should hold song9 to song2; song1 and song0 fall off the end.
        for (int i = 0; i < 10; ++i) {
            songs.prepend(path(QStringLiteral("song%1.mp3").arg(i)));
            QVERIFY(touch(songs.first()));
            recent.add(RecentFiles::Kind::Song, songs.first());
        }
        QCOMPARE(recent.files(RecentFiles::Kind::Song), songs.mid(0, 8));
        // Opening one again moves it to the top, without a second entry.
        recent.add(RecentFiles::Kind::Song, songs[5]);
        QStringList expected = songs.mid(0, 8);
        // songs[5] is song4, so the order becomes song4, 9, 8, 7, 6, 5, 3, 2: still eight entries,
        // and nothing else is pushed out.
        expected.move(5, 0);
        QCOMPARE(recent.files(RecentFiles::Kind::Song), expected);
        QVERIFY(recent.files(RecentFiles::Kind::Choreography).isEmpty());
        // It is in the settings file, for the next run.
        QCOMPARE(RecentFiles(settings).files(RecentFiles::Kind::Song), expected);
    }

    void recentListDropsFilesThatAreGone()
    {
        RecentFiles recent(path(QStringLiteral("recent-gone.ini")));
        const QString kept = path(QStringLiteral("kept.mp3"));
        const QString gone = path(QStringLiteral("gone.mp3"));
        const QString dance = path(QStringLiteral("gone.zmb"));
        QVERIFY(touch(kept) && touch(gone) && touch(dance));
        recent.add(RecentFiles::Kind::Song, kept);
        recent.add(RecentFiles::Kind::Song, gone);
        recent.add(RecentFiles::Kind::Choreography, dance);
        // The files go only after they were added, so the list really holds entries whose files
        // have vanished.
        QVERIFY(QFile::remove(gone) && QFile::remove(dance));

        QWidget window;
        RecentFilesMenu menu(recent, &window);
        // The spy can be attached only once the menu exists, so the one signal expected below has
        // to come from refresh(), not from the constructor.
        QSignalSpy goneSpy(&menu, &RecentFilesMenu::filesGone);
        menu.refresh();
        QCOMPARE(goneSpy.count(), 1);
        // One signal carries everything that vanished, songs before choreographies, rather than
        // one signal for each file or kind.
        QCOMPARE(goneSpy.first().first().toStringList(), (QStringList{gone, dance}));
        QCOMPARE(recent.files(RecentFiles::Kind::Song), QStringList{kept});
        QVERIFY(recent.files(RecentFiles::Kind::Choreography).isEmpty());
        // With only one kind left there is no separator either, just the song itself, shown by its
        // file name without the folder.
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("kept.mp3"));
        // Said once: the next look finds nothing more gone.
        menu.refresh();
        QCOMPARE(goneSpy.count(), 1);
    }

    void recentMenuOpensWhatIsChosen()
    {
        RecentFiles recent(path(QStringLiteral("recent-menu.ini")));
        const QString song = path(QStringLiteral("menu.mp3"));
        const QString dance = path(QStringLiteral("menu.zmb"));
        QVERIFY(touch(song) && touch(dance));
        recent.add(RecentFiles::Kind::Song, song);
        recent.add(RecentFiles::Kind::Choreography, dance);
        QWidget window;
        RecentFilesMenu menu(recent, &window);
        QCOMPARE(menu.title(), QStringLiteral("Open &Recent"));
        QSignalSpy songs(&menu, &RecentFilesMenu::songChosen);
        QSignalSpy dances(&menu, &RecentFilesMenu::choreographyChosen);
        QList<QAction *> entries = menu.actions();
        QCOMPARE(entries.size(), 3); // song, separator, choreography
        QVERIFY(entries[1]->isSeparator());
        // A choreography needs a song to open onto.
        QVERIFY(entries[0]->isEnabled());
        QVERIFY(!entries[2]->isEnabled());
        menu.setChoreographiesEnabled(true);
        // Fetched again so that the test does not rely on the menu keeping the same QAction
        // objects when choreographies are enabled.
        entries = menu.actions();
        QVERIFY(entries[2]->isEnabled());
        // QAction::trigger() does nothing on a disabled action, so the choreography can be
        // triggered only after the switch above.
        entries[0]->trigger();
        entries[2]->trigger();
        QCOMPARE(songs.count(), 1);
        QCOMPARE(songs.first().first().toString(), song);
        QCOMPARE(dances.count(), 1);
        QCOMPARE(dances.first().first().toString(), dance);

        RecentFilesMenu empty(RecentFiles(path(QStringLiteral("recent-none.ini"))), &window);
        // An empty list still gives one entry, disabled, so the menu has something to show but
        // nothing to choose.
        QCOMPARE(empty.actions().size(), 1);
        QVERIFY(!empty.actions().first()->isEnabled());
    }

    void opensSongThenChoreography()
    {
        const QString song = path(QStringLiteral("open.mp3"));
        const QString dance = path(QStringLiteral("open.zmb"));
        QVERIFY(touch(song) && touch(dance));
        QWidget window;
        CommandLog log;
        FileOpener opener(&window, log.commands());

        // Song and choreography: one question, the song, then the
        // choreography once that song is shown.
        opener.open(FileArguments{song, dance, QString()});
        QCOMPARE(log.calls, (QStringList{"confirm song", "song " + song}));
        // A different song being shown must not release the waiting choreography: the log stays at
        // its two entries.
        opener.songShown(path(QStringLiteral("another.mp3")));
        QCOMPARE(log.calls.size(), 2);
        opener.open(FileArguments{song, dance, QString()});
        opener.songShown(song);
        QCOMPARE(log.calls.mid(2),
                 (QStringList{"confirm song", "song " + song, "choreography " + dance}));
        // The choreography is opened once only. Hearing of the same song again leaves the log at
        // five entries: two from the first open, three from the second.
        opener.songShown(song);
        QCOMPARE(log.calls.size(), 5);

        // A song that fails takes its choreography with it.
        log.calls.clear();
        opener.open(FileArguments{song, dance, QString()});
        opener.songFailed();
        // Reporting the song as shown after the failure proves that the waiting choreography was
        // forgotten, not merely delayed.
        opener.songShown(song);
        QCOMPARE(log.calls, (QStringList{"confirm song", "song " + song}));

        // Cancel in the question: nothing is opened.
        log.calls.clear();
        log.answer = false;
        opener.open(FileArguments{song, dance, QString()});
        opener.songShown(song);
        QCOMPARE(log.calls, QStringList{"confirm song"});
        log.answer = true;

        // A choreography alone opens onto the song shown, after its own question.
        log.calls.clear();
        log.songShown = true;
        opener.open(FileArguments{QString(), dance, QString()});
        QCOMPARE(log.calls, (QStringList{"confirm choreography", "choreography " + dance}));

        // With no song shown, the user chooses its song first.
        log.calls.clear();
        log.songShown = false;
        log.chosenSong = song;
        opener.open(FileArguments{QString(), dance, QString()});
        opener.songShown(song);
        // The question comes before the chooser, so a user who cancels is not made to pick a song
        // first. The choreography again waits for songShown().
        QCOMPARE(log.calls, (QStringList{"confirm song", "choose song", "song " + song,
                                         "choreography " + dance}));
    }

    void badPathsAreRefusedWithABox_data()
    {
        QTest::addColumn<FileArguments>("files");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString song = path(QStringLiteral("there.mp3"));
        const QString missing = path(QStringLiteral("missing.mp3"));
        const QString dance = path(QStringLiteral("missing.zmb"));
        QTest::newRow("no such song")
            << FileArguments{missing, QString(), QString()} << "Error opening files"
            << QDir::toNativeSeparators(missing) + ": There is no such file.";
        // The folder exists, so a check for existence alone would let it through; it gets a text
        // of its own.
        QTest::newRow("song is a folder")
            << FileArguments{m_dir.path(), QString(), QString()} << "Error opening files"
            << QDir::toNativeSeparators(m_dir.path()) + ": This is no file.";
        // The title follows the file at fault: the song is there, so the box speaks of the dance.
        QTest::newRow("no such choreography")
            << FileArguments{song, dance, QString()} << "Dance Load Error"
            << QDir::toNativeSeparators(dance) + ": There is no such file.";
        QTest::newRow("choreography alone, no such file")
            << FileArguments{QString(), dance, QString()} << "Dance Load Error"
            << QDir::toNativeSeparators(dance) + ": There is no such file.";
        // The same path twice still counts as two songs. The error text set by fromPaths() appears
        // in the box unchanged.
        QTest::newRow("two songs")
            << FileArguments::fromPaths({song, song}) << "Error opening files"
            << "Give one song (an MP3 file) and at most one choreography.";
    }

    void badPathsAreRefusedWithABox()
    {
        QFETCH(FileArguments, files);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(touch(path(QStringLiteral("there.mp3"))));
        QWidget window;
        CommandLog log;
        // With a song shown, a choreography alone needs no song to be chosen first, so its row
        // tests just the missing file.
        log.songShown = true;
        FileOpener opener(&window, log.commands());
        ModalDriver driver;
        // The answer is set up before open(), because a modal box holds that call until someone
        // closes it.
        driver.thenButton(QMessageBox::Ok);
        opener.open(files);
        QCOMPARE(driver.titles, QStringList{title});
        QCOMPARE(driver.texts, QStringList{text});
        QCOMPARE(driver.parents, QList<QWidget *>{&window});
        // Nothing was asked or opened.
        QCOMPARE(log.calls, QStringList());
    }

    // The files are not created, so the filter judges by names and number. The web address ends in
    // .mp3 and is still refused, since it is no local file.
    void dropsOfFilesReachTheWindow_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("choreography");
        QTest::newRow("a song") << QStringList{path("d.mp3")} << true << path("d.mp3") << QString();
        QTest::newRow("a choreography")
            << QStringList{path("d.zmb")} << true << QString() << path("d.zmb");
        QTest::newRow("both") << QStringList{path("d.zmb"), path("d.mp3")} << true << path("d.mp3")
                              << path("d.zmb");
        QTest::newRow("two songs")
            << QStringList{path("d.mp3"), path("e.mp3")} << false << QString() << QString();
        QTest::newRow("three files")
            << QStringList{path("a"), path("b"), path("c.mp3")} << false << QString() << QString();
        QTest::newRow("a web address")
            << QStringList{QStringLiteral("https://example.org/song.mp3")} << false << QString()
            << QString();
    }

    void dropsOfFilesReachTheWindow()
    {
        QFETCH(QStringList, paths);
        QFETCH(bool, taken);
        QFETCH(QString, song);
        QFETCH(QString, choreography);
        QWidget window;
        auto *track = new PrimitiveTarget(&window);
        (new QVBoxLayout(&window))->addWidget(track);
        // The window owns both the track and the filter, so neither is deleted here.
        auto *filter = new FileDropFilter(&window);
        QSignalSpy dropped(filter, &FileDropFilter::filesDropped);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Dropped on the track, which takes no files: the window does.
        const std::unique_ptr<QMimeData> data(urls(paths));
        const QPoint at = track->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        // The drop follows the enter event as in a real drag, since Qt hands a drop to the widget
        // that accepted the enter.
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(track->primitivesTaken, 0);
        // Announced once the drop has ended.
        QCOMPARE(dropped.count(), 0);
        // sendEvent() returns only after the event is handled, so the count of 0 above shows that
        // the signal is not sent from within the drop. wait() then runs the event loop that lets
        // it through.
        if (taken) {
            QVERIFY(dropped.wait(5000));
            const auto files = dropped.first().first().value<FileArguments>();
            QCOMPARE(files.song, song);
            QCOMPARE(files.choreography, choreography);
        } else {
            // Absence can be shown only by waiting, so each refused row spends the full 200 ms
            // here.
            QVERIFY(!dropped.wait(200));
        }

        // The track still takes its primitives.
        QMimeData primitive;
        // The track looks at the format only, so the content of the bytes does not matter to this
        // test.
        primitive.setData(QStringLiteral("application/x-ledPrimitive"), QByteArray(26, '\0'));
        QDragEnterEvent enterTrack(at, Qt::CopyAction, &primitive, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &enterTrack);
        QDropEvent dropOnTrack(at, Qt::CopyAction, &primitive, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &dropOnTrack);
        QCOMPARE(track->primitivesTaken, 1);
    }
};

// Creates the QApplication that the widgets need before the tests run.
QTEST_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
