#include "ChoreographyRecovery.h"
#include "TestSongs.h"
#include "TestWindow.h"

#include <QStandardPaths>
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

private:
    std::unique_ptr<testDrop> openWindow();
    static bool waitForCopy(bool present);

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
};

void RecoveryTest::initTestCase()
{
    // The copies go to a test folder, never to the user's.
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
    ChoreographyRecovery().discard();
    QDir::setCurrent(m_previousDir);
}

void RecoveryTest::init()
{
    ChoreographyRecovery().discard();
}

std::unique_ptr<testDrop> RecoveryTest::openWindow()
{
    auto window = std::make_unique<testDrop>();
    window->show();
    if (!TestWindow::loadSong(*window, m_song))
        return nullptr;
    return window;
}

bool RecoveryTest::waitForCopy(bool present)
{
    return QTest::qWaitFor([present] { return ChoreographyRecovery().hasCopy() == present; },
                           4 * ChoreographyRecovery::DelayMs + TestSongs::PlayerWaitMs);
}

void RecoveryTest::crashedSessionIsRestored()
{
    auto crashed = openWindow();
    QVERIFY(crashed);
    QVERIFY(TestWindow::dropLed(*crashed, 2));
    QVERIFY(TestWindow::dropMotor(*crashed, 4));
    QVERIFY(waitForCopy(true));
    QCOMPARE(ChoreographyRecovery().songFile(), m_song);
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
    QVERIFY(!ChoreographyRecovery().hasCopy());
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
    QVERIFY(ChoreographyRecovery().hasCopy());
    window->show();
    {
        ModalDriver driver;
        driver.thenButton(QMessageBox::Discard);
        QVERIFY(window->close());
        QCOMPARE(driver.pending(), 0);
    }
    QVERIFY(!ChoreographyRecovery().hasCopy());

    // Nothing left: the next start asks nothing.
    testDrop next;
    ModalDriver driver;
    next.offerRecovery();
    QTest::qWait(100);
    QVERIFY(driver.titles.isEmpty());
}

void RecoveryTest::copyWhoseSongIsGone()
{
    ChoreographyRecovery recovery;
    recovery.setSong(QDir(m_dir.path()).filePath(QStringLiteral("moved.mp3")));
    QVERIFY(recovery.write(QByteArrayLiteral("unsaved")));

    testDrop window;
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Discard}) {
        ModalDriver driver;
        driver.thenButton(answer);
        window.offerRecovery();
        QCOMPARE(driver.pending(), 0);
        QVERIFY(driver.informativeTexts.first().contains(QLatin1String("moved.mp3")));
        QVERIFY(driver.informativeTexts.first().contains(
            QDir::toNativeSeparators(recovery.copyFile())));
        // Kept until the user drops it.
        QCOMPARE(recovery.hasCopy(), answer == QMessageBox::Cancel);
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

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
