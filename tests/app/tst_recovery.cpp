#include "ChoreographyRecovery.h"
#include "TestSongs.h"
#include "TestWindow.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

// A crash or a power cut loses at most the last moments of a choreography:
// the window keeps a copy of unsaved work and offers it at the next start.
class RecoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void crashedSessionIsRestored();
    void savingOrDroppingRemovesTheCopy();
    void copyWhoseSongIsGone();
    void cancelledCopySurvivesTheNextRun();
    void copyLoadedByHandStaysUnsaved();
    void runningEditorsCopyIsNotOffered();
    void copyThatCannotBeRestored_data();
    void copyThatCannotBeRestored();
    void recoveryFolderThatCannotBeWritten();

private:
    std::unique_ptr<testDrop> openWindow();
    static bool waitForCopy(bool present);
    static bool waitForCopies(int count);
    // Every copy of unsaved work on disk, whichever editor wrote it.
    static QStringList copiesOnDisk();
    // A copy left by an editor that crashed after placing two primitives.
    QString crashedCopy();
    static QByteArray readFile(const QString &fileName);

    QTemporaryDir m_home;
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
};

void RecoveryTest::initTestCase()
{
    // The copies go to a test folder, never to the user's. Qt's test folders
    // lie under the home folder; a home of this run's own keeps two runs at
    // once (two builds on one machine) from taking or blocking each other's
    // copies. The caches stay where they are.
    QVERIFY(m_home.isValid());
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
        qputenv("XDG_CACHE_HOME",
                QFile::encodeName(QDir::home().filePath(QStringLiteral(".cache"))));
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("song"), 16,
                                 QStringLiteral("Kept Song"), QStringLiteral("Kept Artist"));
    QVERIFY(!m_song.isEmpty());
}

void RecoveryTest::cleanupTestCase()
{
    QDir(ChoreographyRecovery::defaultFolder()).removeRecursively();
    QDir::setCurrent(m_previousDir);
}

void RecoveryTest::init()
{
    QDir(ChoreographyRecovery::defaultFolder()).removeRecursively();
}

std::unique_ptr<testDrop> RecoveryTest::openWindow()
{
    auto window = std::make_unique<testDrop>();
    window->show();
    if (!TestWindow::loadSong(*window, m_song))
        return nullptr;
    return window;
}

QStringList RecoveryTest::copiesOnDisk()
{
    QStringList found;
    QDirIterator it(ChoreographyRecovery::defaultFolder(), {QStringLiteral("unsaved.zmb")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

bool RecoveryTest::waitForCopies(int count)
{
    return QTest::qWaitFor([count] { return copiesOnDisk().size() == count; },
                           4 * ChoreographyRecovery::DelayMs + TestSongs::PlayerWaitMs);
}

bool RecoveryTest::waitForCopy(bool present)
{
    return waitForCopies(present ? 1 : 0);
}

QByteArray RecoveryTest::readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString RecoveryTest::crashedCopy()
{
    auto crashed = openWindow();
    if (!crashed || !TestWindow::dropLed(*crashed, 2) || !TestWindow::dropMotor(*crashed, 4) ||
        !waitForCopy(true))
        return QString();
    // Gone without a close: no question, no save, as in a crash.
    crashed.reset();
    const QStringList copies = copiesOnDisk();
    return copies.size() == 1 ? copies.first() : QString();
}

void RecoveryTest::crashedSessionIsRestored()
{
    auto crashed = openWindow();
    QVERIFY(crashed);
    QVERIFY(TestWindow::dropLed(*crashed, 2));
    QVERIFY(TestWindow::dropMotor(*crashed, 4));
    QVERIFY(waitForCopy(true));
    QCOMPARE(ChoreographyRecovery::songOf(copiesOnDisk().first()), m_song);
    // Gone without a close: no question, no save, as in a crash.
    crashed.reset();

    testDrop window;
    window.show();
    testDropProbe probe(window);
    ModalDriver driver;
    driver.thenButton(QMessageBox::Yes);
    window.offerRecovery();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(driver.titles, QStringList({"Recover Choreography"}));
    QVERIFY(driver.informativeTexts.first().contains(QLatin1String("song.mp3")));
    QVERIFY(QTest::qWaitFor([&probe] { return probe.bars()->ledBar()->primitiveAt(2); },
                            6 * TestSongs::PlayerWaitMs));
    QVERIFY(probe.bars()->motorBar()->primitiveAt(4));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Kept Song"));
    // Restored, not saved: the work still needs a file, and the step undoes.
    QVERIFY(window.isWindowModified());
    QCOMPARE(probe.undoStack()->undoText(), QStringLiteral("Restore Choreography"));
    probe.undoStack()->undo();
    QVERIFY(probe.bars()->isEmpty());
}

void RecoveryTest::savingOrDroppingRemovesTheCopy()
{
    auto window = openWindow();
    QVERIFY(window);
    testDropProbe probe(*window);
    QVERIFY(TestWindow::dropLed(*window, 2));
    QVERIFY(TestWindow::dropMotor(*window, 4));
    QVERIFY(waitForCopy(true));
    {
        ModalDriver driver;
        driver.thenFile(QDir(m_dir.path()).filePath(QStringLiteral("saved.zmb")));
        probe.saveDance()->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    QVERIFY(copiesOnDisk().isEmpty());
    // Moving away from the saved state makes a copy; coming back drops it.
    probe.undoStack()->undo();
    QVERIFY(waitForCopy(true));
    probe.undoStack()->redo();
    QVERIFY(waitForCopy(false));

    // Leaving: a save the user cancels keeps the copy for the next start,
    // Discard drops it; either way the window closes.
    QVERIFY(TestWindow::dropLed(*window, 6));
    {
        ModalDriver driver;
        driver.thenButton(QMessageBox::Save);
        driver.thenCancel();
        QVERIFY(window->close());
        QCOMPARE(driver.pending(), 0);
    }
    QCOMPARE(copiesOnDisk().size(), 1);
    window->show();
    {
        ModalDriver driver;
        driver.thenButton(QMessageBox::Discard);
        QVERIFY(window->close());
        QCOMPARE(driver.pending(), 0);
    }
    QVERIFY(copiesOnDisk().isEmpty());

    // Nothing left: the next start asks nothing.
    testDrop next;
    ModalDriver driver;
    next.offerRecovery();
    QTest::qWait(100);
    QVERIFY(driver.titles.isEmpty());
}

void RecoveryTest::copyWhoseSongIsGone()
{
    QString copy;
    {
        ChoreographyRecovery recovery;
        recovery.setSong(QDir(m_dir.path()).filePath(QStringLiteral("moved.mp3")));
        QVERIFY(recovery.write(QByteArrayLiteral("unsaved")));
        copy = recovery.copyFile();
        // Its editor ends here; the copy stays.
    }
    QVERIFY(QFile::exists(copy));

    testDrop window;
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Discard}) {
        ModalDriver driver;
        driver.thenButton(answer);
        window.offerRecovery();
        QCOMPARE(driver.pending(), 0);
        QVERIFY(driver.informativeTexts.first().contains(QLatin1String("moved.mp3")));
        QVERIFY(driver.informativeTexts.first().contains(QDir::toNativeSeparators(copy)));
        // Kept until the user drops it.
        QCOMPARE(QFile::exists(copy), answer == QMessageBox::Cancel);
    }

    // A folder that cannot be made is said, not ignored.
    QFile blocker(QDir(m_dir.path()).filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ChoreographyRecovery nowhere(QDir(blocker.fileName()).filePath(QStringLiteral("recovery")),
                                 nullptr);
    QString reason;
    QVERIFY(!nowhere.write(QByteArrayLiteral("unsaved"), &reason));
    QVERIFY(!reason.isEmpty());
}

// Cancel keeps a copy for a later start, whatever this run does meanwhile.
void RecoveryTest::cancelledCopySurvivesTheNextRun()
{
    const QString copy = crashedCopy();
    QVERIFY(!copy.isEmpty());
    const QByteArray kept = readFile(copy);

    auto window = openWindow();
    QVERIFY(window);
    testDropProbe probe(*window);
    {
        ModalDriver driver;
        driver.thenButton(QMessageBox::Cancel);
        window->offerRecovery();
        QCOMPARE(driver.titles, QStringList({"Recover Choreography"}));
    }
    // This run's own work makes a copy of its own, and a save drops only that one.
    QVERIFY(TestWindow::dropLed(*window, 6));
    QVERIFY(waitForCopies(2));
    {
        ModalDriver driver;
        driver.thenFile(QDir(m_dir.path()).filePath(QStringLiteral("other.zmb")));
        probe.saveDance()->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    QCOMPARE(copiesOnDisk(), QStringList({copy}));
    QCOMPARE(readFile(copy), kept);
    QCOMPARE(ChoreographyRecovery::songOf(copy), m_song);
    window.reset();

    // The next start asks again.
    testDrop next;
    ModalDriver driver;
    driver.thenButton(QMessageBox::Cancel);
    next.offerRecovery();
    QCOMPARE(driver.titles, QStringList({"Recover Choreography"}));
    QCOMPARE(readFile(copy), kept);
}

// A copy loaded with "Load Choreography" is unsaved work without a file name;
// the copy goes only when the work is saved elsewhere.
void RecoveryTest::copyLoadedByHandStaysUnsaved()
{
    const QString copy = crashedCopy();
    QVERIFY(!copy.isEmpty());

    auto window = openWindow();
    QVERIFY(window);
    testDropProbe probe(*window);
    const QString untitled = window->windowTitle();
    {
        ModalDriver driver;
        driver.thenFile(copy);
        probe.loadDance()->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    QVERIFY(probe.bars()->ledBar()->primitiveAt(2));
    QVERIFY(probe.bars()->motorBar()->primitiveAt(4));
    QVERIFY(window->isWindowModified());
    QCOMPARE(window->windowTitle(), untitled);
    // Still there after the delay in which a copy is written: a crash now loses nothing.
    QTest::qWait(2 * ChoreographyRecovery::DelayMs);
    QCOMPARE(copiesOnDisk(), QStringList({copy}));
    QVERIFY(!readFile(copy).isEmpty());
    {
        ModalDriver driver;
        driver.thenFile(QDir(m_dir.path()).filePath(QStringLiteral("elsewhere.zmb")));
        probe.saveDance()->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    QVERIFY(copiesOnDisk().isEmpty());
    QVERIFY(!window->isWindowModified());
}

// A copy belongs to the editor that writes it; only an editor that is gone
// leaves one to offer.
void RecoveryTest::runningEditorsCopyIsNotOffered()
{
    auto running = openWindow();
    QVERIFY(running);
    QVERIFY(TestWindow::dropLed(*running, 2));
    QVERIFY(waitForCopy(true));
    const QString copy = copiesOnDisk().first();
    {
        testDrop second;
        ModalDriver driver;
        driver.thenButton(QMessageBox::Discard);
        second.offerRecovery();
        QTest::qWait(100);
        QVERIFY(driver.titles.isEmpty());
    }
    QVERIFY(QFile::exists(copy));
    running.reset();

    testDrop third;
    ModalDriver driver;
    driver.thenButton(QMessageBox::Cancel);
    third.offerRecovery();
    QCOMPARE(driver.titles, QStringList({"Recover Choreography"}));
    QVERIFY(QFile::exists(copy));
}

// What cannot be restored is never offered; an unknown song is said as such.
void RecoveryTest::copyThatCannotBeRestored_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("told");
    QTest::newRow("a folder in place of the copy") << "folder" << false << QString();
    QTest::newRow("a link in place of the copy") << "link" << false << QString();
    QTest::newRow("a copy without its song")
        << "nosong" << true << "song it was made for is not known";
}

void RecoveryTest::copyThatCannotBeRestored()
{
    QFETCH(QString, kind);
    QFETCH(bool, offered);
    QFETCH(QString, told);
    const QDir slot(QDir(ChoreographyRecovery::defaultFolder()).filePath("editor-test01"));
    QVERIFY(QDir().mkpath(slot.path()));
    const QString copy = slot.filePath(QStringLiteral("unsaved.zmb"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(copy));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(m_song, copy));
    } else {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("unsaved");
    }
    if (kind != QLatin1String("nosong")) {
        QFile song(slot.filePath(QStringLiteral("song.txt")));
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.write(m_song.toUtf8());
    }
    for (int start = 0; start < 2; ++start) {
        testDrop window;
        ModalDriver driver;
        driver.thenButton(QMessageBox::Cancel);
        window.offerRecovery();
        QTest::qWait(50);
        QCOMPARE(driver.titles.size(), offered ? 1 : 0);
        if (offered) {
            QVERIFY2(driver.informativeTexts.first().contains(told),
                     qPrintable(driver.informativeTexts.first()));
            QVERIFY(!driver.informativeTexts.first().contains(QLatin1String(" at .")));
        }
    }
}

// A copy that cannot be written is said once, in the window.
void RecoveryTest::recoveryFolderThatCannotBeWritten()
{
    const QString root = ChoreographyRecovery::defaultFolder();
    QVERIFY(QDir().mkpath(QFileInfo(root).absolutePath()));
    QFile blocker(root);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(TestWindow::dropLed(*window, 2));
    QVERIFY(QTest::qWaitFor(
        [&window] {
            return window->statusBar()->currentMessage().contains(
                QLatin1String("cannot be kept safe"));
        },
        4 * ChoreographyRecovery::DelayMs));
    QVERIFY(window->statusBar()->currentMessage().contains(QDir::toNativeSeparators(root)));
    // Once: a later change does not say it again.
    window->statusBar()->clearMessage();
    QVERIFY(TestWindow::dropLed(*window, 6));
    QTest::qWait(2 * ChoreographyRecovery::DelayMs);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
    QVERIFY(QFile::remove(root));
}

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
