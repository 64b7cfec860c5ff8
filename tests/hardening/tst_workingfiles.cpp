// Working files under fixed names are made new, never written through a link
// standing at their name, and two editors never share one working folder.
#include "ChoreographyRecovery.h"
#include "ClickTrack.h"
#include "FreshFile.h"
#include "ModalDriver.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "WorkingFolderLock.h"
#include "testDropProbe.h"

#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in the file a planted link points at, so finding it unchanged shows that a write did not
// follow the link.
const QByteArray VictimBytes("not yours to overwrite");

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened reads as empty, so comparing against non-empty bytes fails for
    // a missing file too.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A regular file, not a link.
bool isPlainFile(const QString &fileName)
{
    // isFile() follows links, so a link to a regular file would pass it; isSymLink() looks at the
    // name itself and has to be asked as well.
    const QFileInfo info(fileName);
    return !info.isSymLink() && info.isFile();
}

} // namespace

class WorkingFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void freshFile_data();
    void freshFile();
    void noWriteThroughLinks_data();
    void noWriteThroughLinks();
    void oneEditorPerFolder();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Restored in cleanupTestCase(), so the process has left m_dir before that folder is deleted
    // with the object.
    QString m_previousDir;
    QString m_song;
};

void WorkingFilesTest::initTestCase()
{
    // Moves Qt's standard locations to test folders, so it has to come before any code asks for
    // one.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    // The window writes its working files under relative names; with m_dir current they land where
    // noWriteThroughLinks() plants its links.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("song"), 12, QStringLiteral("Song"),
                                 QStringLiteral("Artist"));
    QVERIFY(!m_song.isEmpty());
}

void WorkingFilesTest::cleanupTestCase()
{
    QDir(ChoreographyRecovery::defaultFolder()).removeRecursively();
    QDir::setCurrent(m_previousDir);
}

void WorkingFilesTest::freshFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("standing");
    QTest::addColumn<bool>("made");
    // Three ways times four things standing at the name give twelve rows that must succeed; the
    // two folder rows below must be refused.
    for (const char *how : {"open", "create", "replace"}) {
        QTest::addRow("%s over a link", how) << how << "link" << true;
        QTest::addRow("%s over a dangling link", how) << how << "dangling" << true;
        QTest::addRow("%s over a file", how) << how << "file" << true;
        QTest::addRow("%s over nothing", how) << how << "nothing" << true;
    }
    QTest::addRow("open over a folder") << "open"
                                        << "folder" << false;
    QTest::addRow("create over a folder") << "create"
                                          << "folder" << false;
}

void WorkingFilesTest::freshFile()
{
    QFETCH(QString, how);
    QFETCH(QString, standing);
    QFETCH(bool, made);
    // A new folder for each row, so nothing left at work.wav by one row can stand in the way of
    // the next.
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QString name = dir.filePath(QStringLiteral("work.wav"));
    QVERIFY(writeFile(victim, VictimBytes));
    if (standing == QLatin1String("link"))
        QVERIFY(QFile::link(victim, name));
    else if (standing == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), name));
    else if (standing == QLatin1String("file"))
        QVERIFY(writeFile(name, "old"));
    else if (standing == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(name));

    const QByteArray bytes("new content");
    QString error;
    bool ok = false;
    if (how == QLatin1String("open")) {
        QFile file(name);
        ok = FreshFile::open(file, &error) && file.write(bytes) == bytes.size();
    } else if (how == QLatin1String("create")) {
        // create() leaves an empty place that writeFile() opens again by name. That second open
        // follows links, so a link still standing would send the bytes to its target.
        ok = FreshFile::create(name, &error) && writeFile(name, bytes);
    } else {
        ok = FreshFile::replace(name, bytes, &error);
    }
    QCOMPARE(ok, made);
    QCOMPARE(readFile(victim), VictimBytes);
    // Writing through the dangling link would create its target, which the victim's bytes cannot
    // show.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    if (made) {
        QVERIFY(isPlainFile(name));
        QCOMPARE(readFile(name), bytes);
    } else {
        QVERIFY2(!error.isEmpty(), "a refusal says why");
    }
}

void WorkingFilesTest::noWriteThroughLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("decoded song") << "temp.wav";
    QTest::newRow("dance WAV for lame") << "mp3temp.wav";
    QTest::newRow("metronome") << "metronome.wav";
    QTest::newRow("recovery copy") << "unsaved.zmb";
    QTest::newRow("recovery song note") << "song.txt";
}

void WorkingFilesTest::noWriteThroughLinks()
{
    QFETCH(QString, name);
    const QString victim = path(QStringLiteral("victim-") + name);
    QVERIFY(writeFile(victim, VictimBytes));
    // The copy of unsaved work lives in a folder of a former editor taken over.
    const bool recovery = name == QLatin1String("unsaved.zmb") || name == "song.txt";
    const QDir slot(QDir(ChoreographyRecovery::defaultFolder()).filePath("editor-links"));
    const QString at = recovery ? slot.filePath(name) : path(name);
    // Clears what an earlier run may have left in the recovery folder, since QFile::link() fails
    // when the name is taken. For a link, the link itself goes and not its target.
    QFile::remove(at);
    QVERIFY(QDir().mkpath(slot.path()));
    QVERIFY(QFile::link(victim, at));

    if (name == QLatin1String("temp.wav") || name == QLatin1String("mp3temp.wav")) {
        testDrop window;
        window.show();
        QVERIFY(TestWindow::loadSong(window, m_song));
        if (name == QLatin1String("mp3temp.wav")) {
            ModalDriver driver;
            // The answer is queued before trigger(), because the export has to be complete when
            // trigger() returns: the next check already reads dance.mp3.
            driver.thenFile(path(QStringLiteral("dance.mp3")));
            testDropProbe(window).generate()->trigger();
            QVERIFY(QFileInfo(path(QStringLiteral("dance.mp3"))).size() > 0);
            // exists() follows links and is false for a dangling one, so isSymLink() is needed to
            // show that the name itself is gone.
            QVERIFY(!QFileInfo::exists(at) && !QFileInfo(at).isSymLink());
        } else {
            QVERIFY(isPlainFile(at));
            // A plain PCM WAV header takes 44 bytes, so a larger file holds samples too.
            QVERIFY(QFileInfo(at).size() > 44);
        }
    } else if (name == QLatin1String("metronome.wav")) {
        // Silence of 4410 samples, with the clicks at its start and at its middle, 2205.
        const std::vector<qint16> song(4410, 0);
        QString error;
        QVERIFY(ClickTrack::write(at, song.data(), quint32(song.size()), 44100, {0, 2205}, &error));
        QVERIFY(isPlainFile(at));
    } else {
        const QString copy = slot.filePath(QStringLiteral("unsaved.zmb"));
        // In the unsaved.zmb row the planted link already stands at the copy's name; in this row
        // the link is at song.txt, so adopt() needs a copy put there first.
        if (name == QLatin1String("song.txt"))
            QVERIFY(writeFile(copy, "unsaved"));
        // Hides the bool of the same name for the rest of this branch.
        ChoreographyRecovery recovery;
        QVERIFY(recovery.adopt(copy));
        recovery.setSong(m_song);
        QString error;
        QVERIFY2(recovery.write(QByteArrayLiteral("work"), &error), qPrintable(error));
        QVERIFY(isPlainFile(at));
        QCOMPARE(readFile(copy), QByteArrayLiteral("work"));
        // The song is read back by way of the copy's path, which shows that replacing the link at
        // song.txt did not lose the note.
        QCOMPARE(ChoreographyRecovery::songOf(copy), m_song);
        recovery.discard();
    }
    QCOMPARE(readFile(victim), VictimBytes);
}

void WorkingFilesTest::oneEditorPerFolder()
{
    QTemporaryDir folder;
    // lock() is given no path and works on the current folder, so changing folders here chooses
    // what is locked.
    QVERIFY(QDir::setCurrent(folder.path()));
    {
        WorkingFolderLock first;
        QVERIFY(first.lock());
        WorkingFolderLock second;
        // Both locks belong to this process, which is why the refusal below must name this
        // process's own id.
        QVERIFY(!second.lock());
        QVERIFY(second.refusal().contains(QLatin1String("Another Zumbo editor")));
        // Taken from currentPath() and not from folder.path(), as the two can differ when the
        // temporary folder is reached through a link.
        QVERIFY(second.refusal().contains(QDir::toNativeSeparators(QDir::currentPath())));
        QVERIFY(second.refusal().contains(QString::number(QCoreApplication::applicationPid())));
    }
    // The first one gone, the folder is free again.
    {
        WorkingFolderLock again;
        QVERIFY(again.lock());
    }
    // A lock left by an editor that crashed is taken over.
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted());
    // Read before waitForFinished(), since QProcess forgets the id once the process has ended.
    // Afterwards the id belongs to a process that is gone.
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    // The QLockFile layout: process id, application name and host name, a line each. The host must
    // be this one, because a process id can be judged dead just on its own machine.
    QVERIFY(writeFile(QStringLiteral("zumbo.lock"), QByteArray::number(pid) + "\nzumbo\n" +
                                                        QSysInfo::machineHostName().toUtf8() +
                                                        "\n"));
    {
        WorkingFolderLock afterCrash;
        QVERIFY2(afterCrash.lock(), qPrintable(afterCrash.refusal()));
    }
    // A folder that cannot be written holds no working files to share.
    QVERIFY(QDir::setCurrent(QStringLiteral("/proc")));
    WorkingFolderLock unwritable;
    QVERIFY(unwritable.lock());
    // Back to the folder the other tests expect to be current.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

// A full GUI application, since noWriteThroughLinks() shows an editor window.
QTEST_MAIN(WorkingFilesTest)
#include "tst_workingfiles.moc"
