// The save question: a name typed without an extension gets the dialog's
// own, a name with one stays as typed, and an existing file is replaced only
// after the user agreed; a start name is offered selected.
#include "ModalDriver.h"
#include "SaveFileDialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// Runs the save question with a scripted user: each test queues steps on a ModalDriver, calls
// SaveFileDialog::ask(), and compares the returned path with the expected one. The steps must be
// queued first, because ask() returns only once its dialogs are finished. The two data-driven
// tests take their names and answers from the matching _data() tables and work in a fresh
// temporary folder for every row. After each call, a pending count of 0 shows that the script was
// used up.
class TestSaveFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void typedNames_data();
    void typedNames();
    void replacingAsks_data();
    void replacingAsks();
    void startNameIsSelected();
    void cancelGivesNoName();
};

void TestSaveFileDialog::typedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "mydance"
                                  << "dat"
                                  << "mydance.dat";
    QTest::newRow("own extension") << "mydance.dat"
                                   << "dat"
                                   << "mydance.dat";
    QTest::newRow("capital extension kept") << "mydance.DAT"
                                            << "dat"
                                            << "mydance.DAT";
    // Any extension counts, not just the dialog's own: "my.dance" already ends in "dance", so
    // "dat" is not appended.
    QTest::newRow("another extension kept") << "my.dance"
                                            << "dat"
                                            << "my.dance";
    QTest::newRow("dance MP3") << "dance"
                               << "mp3"
                               << "dance.mp3";
    QTest::newRow("label file") << "beats"
                                << "txt"
                                << "beats.txt";
    // Only the last part of the path is searched for an extension; the dot in "with.dot" must not
    // stop "mydance" from getting ".dat".
    QTest::newRow("folder with a dot") << "with.dot/mydance"
                                       << "dat"
                                       << "with.dot/mydance.dat";
    // A leading dot marks a hidden file rather than an extension, so the suffix is still added.
    QTest::newRow("hidden name") << ".hidden"
                                 << "dat"
                                 << ".hidden.dat";
}

void TestSaveFileDialog::typedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, suffix);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("with.dot")));
    ModalDriver driver;
    driver.thenFile(dir.filePath(typed));
    // The filter's "*.x" matches no row's suffix, so an added extension can only come from the
    // suffix argument.
    const QString chosen =
        SaveFileDialog::ask(nullptr, QStringLiteral("Save"), QStringLiteral("Files (*.x)"), suffix);
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(chosen, dir.filePath(saved));
    // The naming rule called directly must agree with the path that came through the dialog.
    QCOMPARE(SaveFileDialog::withSuffix(dir.filePath(typed), suffix), dir.filePath(saved));
}

void TestSaveFileDialog::replacingAsks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    // No in the file dialog's own question leaves the dialog open, to be
    // cancelled; after the dialog has closed, No is a cancel.
    QTest::addColumn<bool>("dialogStaysOpen");
    QTest::newRow("suffix added, Yes") << "mydance"
                                       << "mydance.dat" << int(QMessageBox::Yes) << true << false;
    QTest::newRow("suffix added, No") << "mydance"
                                      << "mydance.dat" << int(QMessageBox::No) << false << true;
    QTest::newRow("folder with a dot, Yes")
        << "with.dot/mydance"
        << "with.dot/mydance.dat" << int(QMessageBox::Yes) << true << false;
    // Here the question comes after the file dialog has closed, so No ends the whole call with an
    // empty name and there is nothing left to cancel.
    QTest::newRow("folder with a dot, No")
        << "with.dot/mydance"
        << "with.dot/mydance.dat" << int(QMessageBox::No) << false << false;
}

// Typing "mydance" over an existing "mydance.dat" asks first, as typing the
// whole name does.
void TestSaveFileDialog::replacingAsks()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    QFETCH(bool, dialogStaysOpen);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("with.dot")));
    // An empty file is enough: the question depends on the name being taken, not on the content.
    QFile file(dir.filePath(existing));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ModalDriver driver;
    driver.thenFile(dir.filePath(typed));
    driver.then([answer, dialogStaysOpen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // If something other than the question appears, closing it lets ask() return, and the
        // checks below fail instead of the test hanging.
        if (!box) {
            w->close();
            return;
        }
        // The parent is looked up before the click, which may end the box. The QPointer turns null
        // if the dialog is destroyed meanwhile, and the zero timer delays the cancel until control
        // is back in the event loop.
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(box->parentWidget());
        box->button(QMessageBox::StandardButton(answer))->click();
        // Back in the file dialog: the user cancels it.
        if (dialogStaysOpen && dialog)
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    });
    const QString chosen = SaveFileDialog::ask(nullptr, QStringLiteral("Save"),
                                               QStringLiteral("Files (*.dat)"), "dat");
    QCOMPARE(driver.pending(), 0);
    // Two windows in order: the file dialog at index 0, the question at index 1.
    QCOMPARE(driver.texts.size(), 2);
    QVERIFY2(driver.texts.at(1).contains(QStringLiteral("already exists")),
             qPrintable(driver.texts.at(1)));
    QCOMPARE(chosen, replaced ? dir.filePath(existing) : QString());
}

void TestSaveFileDialog::startNameIsSelected()
{
    QTemporaryDir dir;
    // This file is never created, so accepting the name raises no replace question and one step is
    // enough.
    const QString current = dir.filePath(QStringLiteral("current.dat"));
    ModalDriver driver;
    QString offered;
    QString selected;
    QString directory;
    driver.then([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        // Finds the name field by its object name in Qt's own file dialog. If it is missing, the
        // three strings stay empty and the comparisons below fail.
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (dialog && edit) {
            offered = edit->text();
            selected = edit->selectedText();
            directory = dialog->directory().absolutePath();
        }
        // Enter: saves to the offered name.
        static_cast<QDialog *>(w)->accept();
    });
    const QString chosen = SaveFileDialog::ask(nullptr, QStringLiteral("Save As"),
                                               QStringLiteral("Files (*.dat)"), "dat", current);
    QCOMPARE(offered, QStringLiteral("current.dat"));
    QCOMPARE(selected, QStringLiteral("current.dat"));
    QCOMPARE(directory, QDir(dir.path()).absolutePath());
    QCOMPARE(chosen, current);
    QCOMPARE(driver.pending(), 0);
}

void TestSaveFileDialog::cancelGivesNoName()
{
    ModalDriver driver;
    driver.thenCancel();
    QVERIFY(
        SaveFileDialog::ask(nullptr, QStringLiteral("Save"), QStringLiteral("Files (*.dat)"), "dat")
            .isEmpty());
    QCOMPARE(driver.pending(), 0);
}

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
