// Saving and loading the choreography, the confirm boxes, leaving the program
// and the dance-file command, on a song loaded through the real parts.
#include "Constants.h"
#include "DanceWrittenBox.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "WaveData.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// A file that can't be opened gives the same empty array as an empty file, so callers also check
// the size or the content.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A choreography file with the given header and two empty sections.
void writeHeader(const QString &fileName, const QString &artist, const QString &title,
                 qint32 slotCount, qint32 length)
{
    // The file is closed when this function returns, so its bytes are on disk before the window
    // reads them.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    Zumbo::setStreamFormat(out);
    out << artist << title << slotCount << length;
    // Each section is a type tag followed by a record count. With a count of 0 no records follow,
    // and the next tag comes at once.
    out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(0);
    out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(0);
}

} // namespace

class FileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test function and again before each data row, so a row never sees
    // primitives, undo steps or file names left in the window by another.
    void init();
    void cleanup();
    void saveWithNothingPlaced();
    void headerAndSections();
    void saveAndLoadRoundTrip();
    void titleAndModifiedMark();
    void editInPlace();
    void editShortcuts();
    void paletteClicksKeepTheSelection();
    void selectAllTakesBothTracks();
    void mismatchedHeaderLoadsNothing_data();
    void mismatchedHeaderLoadsNothing();
    void loadAsksBeforeReplacing_data();
    void loadAsksBeforeReplacing();
    void leavingAsksFirst_data();
    void leavingAsksFirst();
    void failedSaveKeepsOldFileAndTells();
    void cancelledDanceFileStillStopsAndResets();
    void typedNameGetsTheExtension_data();
    void typedNameGetsTheExtension();
    void saveAsOffersTheCurrentName();
    void generateSaysWhereItWrote();

private:
    // A window with the test song loaded.
    void openWindow();

    // Shared by all the cases, unlike the window: a file written by one case or row is still there
    // for the next unless it is removed.
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
    // Created by openWindow() and destroyed in cleanup(), also when the case has already closed
    // it.
    std::unique_ptr<testDrop> m_window;
};

void FileCommandsTest::initTestCase()
{
    // The window's files for the user (the copy of unsaved work) go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // 16 beats at 120 per minute last 8 s, the length that the dance-file case expects to read in
    // its box.
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("song"), 16,
                                 QStringLiteral("File Song"), QStringLiteral("File Artist"));
    QVERIFY(!m_song.isEmpty());
}

void FileCommandsTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

void FileCommandsTest::init()
{
    openWindow();
}

void FileCommandsTest::cleanup()
{
    m_window.reset();
}

void FileCommandsTest::openWindow()
{
    m_window = std::make_unique<testDrop>();
    m_window->show();
    // A failed check here returns from this helper and marks init() as failed, so the test
    // function itself is then not run.
    QVERIFY(TestWindow::loadSong(*m_window, m_song));
    // The shortcut case pastes at slotCount() - 6, which needs more than six slots to stay above
    // slot 0.
    QVERIFY(testDropProbe(*m_window).bars()->slotCount() > 6);
    // The song loads zoomed to fit; the spans the cases expect are those a
    // dropped preview covers at 20 px/s.
    testDropProbe(*m_window).zoomReset()->trigger();
}

void FileCommandsTest::saveWithNothingPlaced()
{
    testDropProbe probe(*m_window);
    ModalDriver driver;
    driver.thenButton(QMessageBox::Ok);
    probe.saveDance()->trigger();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(driver.titles, QStringList({"Nothing to do..."}));
    QCOMPARE(driver.texts, QStringList({"Please Excuse"}));
    QCOMPARE(driver.informativeTexts, QStringList({"There is nothing to save."}));
    // The box is expected to have no parent widget.
    QCOMPARE(driver.parents.first(), nullptr);
    // Leaves time for a second box or a file dialog to turn up; the list of titles must still hold
    // just the one.
    QTest::qWait(200);
    QCOMPARE(driver.titles.size(), 1);
}

void FileCommandsTest::headerAndSections()
{
    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::dropMotor(*m_window, 2));
    // The LED primitives are dropped out of order, slot 6 before slot 2; the file must count both.
    QVERIFY(TestWindow::dropLed(*m_window, 6));
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    // Tags set on the choreography must reach the labels at once, and the header bytes checked
    // below.
    probe.choreography()->setTags(QStringLiteral("T"), QStringLiteral("A"));
    QCOMPARE(probe.artistLabel()->text(), QStringLiteral("A"));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("T"));

    const QString fileName = m_dir.filePath(QStringLiteral("header.dat"));
    ModalDriver driver;
    driver.thenFile(fileName);
    probe.saveDance()->trigger();
    QCOMPARE(driver.titles, QStringList({"Select Filename to Save"}));
    QCOMPARE(driver.filters, QStringList({"Zumbo File (*.dat *.DAT)"}));
    QCOMPARE(probe.saveFile(), fileName);

    const QByteArray bytes = readAll(fileName);
    // QDataStream writes a QString as its length in bytes, big-endian, and then its UTF-16 units.
    // "A" is 00000002 0041 and "T" is 00000002 0054, six bytes each, so the artist comes first and
    // the two fill 12 bytes.
    QCOMPARE(bytes.left(12), QByteArray::fromHex("000000020041"
                                                 "000000020054"));
    // Goes on right behind the two texts, with the same stream settings that the file was written
    // with.
    QDataStream in(bytes.mid(12));
    Zumbo::setStreamFormat(in);
    qint32 fileSlots = 0;
    qint32 length = 0;
    QString motorTag;
    qint32 motorCount = 0;
    in >> fileSlots >> length >> motorTag >> motorCount;
    QCOMPARE(fileSlots, qint32(probe.bars()->slotCount()));
    QCOMPARE(length, probe.bars()->songLength());
    QCOMPARE(length, probe.beatList()->length());
    QCOMPARE(motorTag, QString::fromLatin1(Zumbo::MotorMimeType));
    QCOMPARE(motorCount, 1);
    // Steps over the one motor record. Were its size not 29 bytes, the LED tag below would be read
    // from the wrong place and fail to match.
    in.skipRawData(29);
    QString ledTag;
    qint32 ledCount = 0;
    in >> ledTag >> ledCount;
    QCOMPARE(ledTag, QString::fromLatin1(Zumbo::LedMimeType));
    QCOMPARE(ledCount, 2);
    // The two LED records take 60 bytes together. skipRawData() returns how many bytes it really
    // skipped, so a shorter file fails here and a longer one fails at the atEnd() check.
    QCOMPARE(in.skipRawData(60), 60);
    QVERIFY(in.atEnd());
}

void FileCommandsTest::saveAndLoadRoundTrip()
{
    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::dropMotor(*m_window, 3));
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    auto *motorBar = probe.bars()->motorBar();
    auto *ledBar = probe.bars()->ledBar();
    // Noted before the load so that the primitives read back from the file can be compared with
    // what was placed.
    const int motorSpan = motorBar->primitiveAt(3)->span();
    const int ledSpan = ledBar->primitiveAt(2)->span();
    const int motorKind = motorBar->primitiveAt(3)->type();
    const qint16 ledMask = ledBar->primitiveAt(2)->ledMask();

    // Saved under other labels: the file's artist and title never replace the song's.
    probe.artistLabel()->setText(QStringLiteral("Saved Artist"));
    probe.songLabel()->setText(QStringLiteral("Saved Title"));
    const QString fileName = m_dir.filePath(QStringLiteral("round.dat"));
    ModalDriver saving;
    saving.thenFile(fileName);
    probe.saveDance()->trigger();
    QCOMPARE(saving.pending(), 0);
    // The song's own labels are put back before the load. If loading took the texts from the file,
    // the labels would change to "Saved Artist" and "Saved Title" and the checks at the end would
    // fail.
    probe.artistLabel()->setText(QStringLiteral("File Artist"));
    probe.songLabel()->setText(QStringLiteral("File Song"));

    ModalDriver loading;
    // The question comes even though the save has just succeeded: it depends on whether anything
    // is placed, not on unsaved changes.
    loading.thenButton(QMessageBox::Discard);
    loading.thenFile(fileName);
    probe.loadDance()->trigger();
    QCOMPARE(loading.pending(), 0);
    QCOMPARE(loading.titles, QStringList({"Confirm Dialog", "Select Zumbo to Load"}));
    QCOMPARE(loading.filters.last(), QStringLiteral("Zumbo File (*.dat *.DAT)"));
    QVERIFY(motorBar->primitiveAt(3));
    QVERIFY(ledBar->primitiveAt(2));
    QCOMPARE(motorBar->primitiveAt(3)->span(), motorSpan);
    QCOMPARE(ledBar->primitiveAt(2)->span(), ledSpan);
    QCOMPARE(motorBar->primitiveAt(3)->type(), motorKind);
    QCOMPARE(ledBar->primitiveAt(2)->ledMask(), ledMask);
    QCOMPARE(probe.artistLabel()->text(), QStringLiteral("File Artist"));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("File Song"));
    QCOMPARE(probe.loadFile(), fileName);
}

// The title names the choreography file; the modified mark follows the undo
// stack's clean state, set by a save and by a load.
void FileCommandsTest::titleAndModifiedMark()
{
    testDropProbe probe(*m_window);
    const QString fixed = QStringLiteral("Zumbo Choreography Editor");
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as it stands, so
    // the expected titles carry it whether or not the window is modified.
    QCOMPARE(m_window->windowTitle(), fixed + QStringLiteral("[*]"));
    // Loading a song and resetting the zoom, both done by openWindow(), leave the window
    // unmodified.
    QVERIFY(!m_window->isWindowModified());
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    QVERIFY(m_window->isWindowModified());
    // The step is named after the primitive that the untouched LED palette offers.
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Drop Knight Rider"));

    const QString fileName = m_dir.filePath(QStringLiteral("titled.dat"));
    {
        ModalDriver saving;
        saving.thenFile(fileName);
        probe.saveDance()->trigger();
        QCOMPARE(saving.pending(), 0);
    }
    QCOMPARE(m_window->windowTitle(), fixed + QStringLiteral(" - titled.dat[*]"));
    QVERIFY(!m_window->isWindowModified());

    // Selected directly on the bar, since this case is about the undo stack and not about mouse
    // handling.
    probe.bars()->ledBar()->setSelection({2});
    probe.editor()->deleteAction()->trigger();
    QVERIFY(probe.bars()->isEmpty());
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Delete Knight Rider"));
    probe.undo()->trigger();
    QVERIFY(!probe.bars()->isEmpty());
    // Undoing the delete returns the stack to the point of the save, so the mark goes away without
    // another save. The redo below moves off that point and brings it back.
    QVERIFY(!m_window->isWindowModified());
    probe.redo()->trigger();
    QVERIFY(m_window->isWindowModified());
    // Ctrl+Y redoes too; undoing and redoing clear the status bar's message,
    // which spoke of the step before.
    m_window->statusBar()->showMessage(QStringLiteral("about the deleted primitive"));
    probe.undo()->trigger();
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    QVERIFY(!probe.bars()->isEmpty());
    // QKeySequence::Redo stands for the platform's own redo keys, which need not be Ctrl+Y, so
    // both are looked for.
    QVERIFY(probe.redo()->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
    QVERIFY(probe.redo()->shortcuts().contains(QKeySequence(QKeySequence::Redo)));
    probe.redo()->trigger();
    QVERIFY(probe.bars()->isEmpty());
    QVERIFY(m_window->isWindowModified());

    // A load is clean and one step away from the choreography before it.
    ModalDriver loading;
    // No answer for a confirm box is queued: the window is modified, but the timeline is empty, so
    // nothing is asked.
    loading.thenFile(fileName);
    probe.loadDance()->trigger();
    QCOMPARE(loading.pending(), 0);
    QVERIFY(!m_window->isWindowModified());
    QVERIFY(probe.bars()->ledBar()->primitiveAt(2));
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Load Choreography"));
    probe.undo()->trigger();
    QVERIFY(probe.bars()->isEmpty());
    // Undoing the load steps back from the clean point, so the empty timeline counts as modified
    // against the file just loaded.
    QVERIFY(m_window->isWindowModified());
}

namespace {

// Looks at radio buttons alone and compares the whole label. The text has to match exactly, since
// the result is null otherwise.
QRadioButton *radio(QWidget *palette, const QString &text)
{
    for (QRadioButton *button : palette->findChildren<QRadioButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// A selected primitive shows in its palette; each change of the palette is
// one undoable step on it, a slider drag one step as a whole; the preview
// still drags new primitives.
void FileCommandsTest::editInPlace()
{
    testDropProbe probe(*m_window);
    MotorBox *motorBox = probe.motorBox();
    auto *motorBar = probe.bars()->motorBar();
    QVERIFY(TestWindow::dropMotor(*m_window, 3));
    QCOMPARE(motorBar->primitiveAt(3)->type(), int(MotorRecord::Twist));
    radio(motorBox, QStringLiteral("Drive Custom"))->click();
    // With Twist unchecked here, finding it checked after the click below proves that the
    // selection set it.
    QVERIFY(!radio(motorBox, QStringLiteral("Twist"))->isChecked());
    // The palette's own change reaches no primitive while none is selected.
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Drop Twist"));

    // Selecting shows the primitive in the palette.
    QTest::mouseClick(motorBar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(motorBar->boundaryPixel(3)) + 2, 20));
    QCOMPARE(motorBar->selection(), std::vector<int>{3});
    QVERIFY(radio(motorBox, QStringLiteral("Twist"))->isChecked());
    QCOMPARE(motorBox->preview()->type(), int(MotorRecord::Twist));

    // Read after the drop and the selection, so the difference further down counts just the
    // palette changes.
    const int steps = probe.undoStack()->count();
    radio(motorBox, QStringLiteral("Spin"))->click();
    QCOMPARE(motorBar->primitiveAt(3)->type(), int(MotorRecord::Spin));
    QVERIFY(motorBar->primitiveAt(3)->isSelected());
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Change Spin"));

    auto *slider = motorBox->findChild<QSlider *>(QStringLiteral("velSlider"));
    QVERIFY(slider);
    // Marks the slider as held, as during a drag. The values 10, 20 and 30 set before the release
    // are to become one undo step that ends at 30.
    slider->setSliderDown(true);
    for (int value : {10, 20, 30})
        slider->setValue(value);
    slider->setSliderDown(false);
    QCOMPARE(motorBar->primitiveAt(3)->vel(), qint16(30));
    // One step for Spin and one for the whole drag. A step for each slider value would make the
    // difference 4.
    QCOMPARE(probe.undoStack()->count(), steps + 2);

    probe.undo()->trigger();
    // A single undo goes from 30 straight back to 50, the speed before the drag, without stopping
    // at 20 or 10, and the slider follows.
    QCOMPARE(motorBar->primitiveAt(3)->vel(), qint16(50));
    QCOMPARE(slider->value(), 50);
    probe.undo()->trigger();
    QCOMPARE(motorBar->primitiveAt(3)->type(), int(MotorRecord::Twist));
    // The palette follows an undo as well: it shows Twist again because the selected primitive is
    // a Twist again.
    QVERIFY(radio(motorBox, QStringLiteral("Twist"))->isChecked());

    // LEDs: a check box is one step.
    auto *ledBar = probe.bars()->ledBar();
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    QTest::mouseClick(ledBar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(ledBar->boundaryPixel(2)) + 2, 20));
    // Selecting on the LED track clears the selection on the motor track, so a palette change
    // can't reach a primitive on each.
    QVERIFY(motorBar->selection().empty());
    radio(probe.ledBox(), QStringLiteral("Constant"))->click();
    probe.ledBox()->findChild<QCheckBox *>(QStringLiteral("led1"))->click();
    QCOMPARE(ledBar->primitiveAt(2)->type(), int(LedRecord::Constant));
    // Clicking "led1" clears bit 0 and leaves the other seven bits set: 0xFF without 0x01 is 0xFE.
    QCOMPARE(ledBar->primitiveAt(2)->ledMask(), qint16(0xFE));
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Change Constant"));

    // The preview is still what a drag places.
    QVERIFY(TestWindow::dropLed(*m_window, 12));
    // The palette's preview kept the edited look, so a new drop carries the same mask as the
    // primitive edited before.
    QCOMPARE(ledBar->primitiveAt(12)->ledMask(), qint16(0xFE));
}

// With the window active, a click on a palette control takes the focus from
// the track; the placed primitive stays selected, so the click edits it. A
// click on the other track still deselects it.
void FileCommandsTest::paletteClicksKeepTheSelection()
{
    testDropProbe probe(*m_window);
    m_window->activateWindow();
    // Keyboard focus moves between widgets in an active window alone, and this case is about
    // losing that focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *ledBar = probe.bars()->ledBar();
    auto *motorBar = probe.bars()->motorBar();
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    QTest::mouseClick(ledBar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(ledBar->boundaryPixel(2)) + 2, 20));
    QVERIFY(ledBar->hasFocus());
    QCOMPARE(ledBar->selection(), std::vector<int>{2});

    QRadioButton *constant = radio(probe.ledBox(), QStringLiteral("Constant"));
    // A real mouse click, since click() would not move the focus. It aims four pixels from the
    // left edge, at the round indicator: a radio button ignores clicks in the empty space to the
    // right of its text.
    QTest::mouseClick(constant, Qt::LeftButton, Qt::NoModifier, QPoint(4, constant->height() / 2));
    // The focus really has left the track. Without this check the selection could have survived
    // simply because nothing took the focus away.
    QVERIFY(!ledBar->hasFocus());
    QCOMPARE(ledBar->selection(), std::vector<int>{2});
    QVERIFY(ledBar->primitiveAt(2)->isSelected());
    QCOMPARE(ledBar->primitiveAt(2)->type(), int(LedRecord::Constant));
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Change Constant"));

    auto *led1 = probe.ledBox()->findChild<QCheckBox *>(QStringLiteral("led1"));
    QVERIFY(led1);
    const qint16 mask = ledBar->primitiveAt(2)->ledMask();
    QTest::mouseClick(led1, Qt::LeftButton, Qt::NoModifier, QPoint(4, led1->height() / 2));
    // The exclusive or expects bit 0, and no other, to flip, whatever the mask was before.
    QCOMPARE(ledBar->primitiveAt(2)->ledMask(), qint16(mask ^ 0x01));
    QCOMPARE(ledBar->selection(), std::vector<int>{2});

    // Slot 5 of the motor track is empty, so the click selects nothing there; moving to the other
    // track is enough to clear the LED selection.
    QTest::mouseClick(motorBar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(motorBar->boundaryPixel(5)) + 2, 20));
    QVERIFY(motorBar->hasFocus());
    QVERIFY(ledBar->selection().empty());
    QVERIFY(!ledBar->primitiveAt(2)->isSelected());
}

// The Edit menu's standard shortcuts and the track's own keys, as a user
// types them with a placed primitive selected.
void FileCommandsTest::editShortcuts()
{
    testDropProbe probe(*m_window);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *ledBar = probe.bars()->ledBar();
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    // The span at the drop is the base for the lengthening, the shortening and the place of the
    // duplicate below.
    const int span = ledBar->primitiveAt(2)->span();
    QTest::mouseClick(ledBar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(ledBar->boundaryPixel(2)) + 2, 20));
    QVERIFY(ledBar->hasFocus());
    QCOMPARE(ledBar->selection(), std::vector<int>{2});

    QTest::keyClick(ledBar, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(
        QApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(Zumbo::LedMimeType)));
    // Paste lands at the play cursor, on the LED track.
    const unsigned target = probe.bars()->slotCount() - 6;
    // Turns the slot's first sample into milliseconds. The division rounds down, which can fall
    // just before the boundary: at 44100 Hz, sample 132301 gives 3000 ms, which is sample 132300.
    // Adding 1 ms puts the cursor inside the target slot. The 64-bit product also holds for songs
    // in which samples times 1000 would pass the 32-bit range.
    probe.tick(qint64(ledBar->boundarySample(target)) * 1000 / probe.beatList()->sampleRate() + 1);
    QTest::keyClick(ledBar, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Paste Knight Rider"));
    QVERIFY(ledBar->primitiveAt(target));

    // The arrow keys still act on the primitive at slot 2 after the paste. Right adds one slot;
    // the two Lefts below first undo that and then take one more, which leaves span - 1.
    QTest::keyClick(ledBar, Qt::Key_Right);
    QCOMPARE(ledBar->primitiveAt(2)->span(), span + 1);
    QTest::keyClick(ledBar, Qt::Key_Left);
    QTest::keyClick(ledBar, Qt::Key_Left);
    QCOMPARE(ledBar->primitiveAt(2)->span(), span - 1);
    QTest::keyClick(ledBar, Qt::Key_Delete);
    QVERIFY(!ledBar->primitiveAt(2));
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Delete Knight Rider"));
    // Ctrl+Z four times: the delete, both shortenings and the lengthening.
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(ledBar, Qt::Key_Z, Qt::ControlModifier);
    // Back at the dropped length with the paste as the next step to undo, so each key press was a
    // step of its own.
    QCOMPARE(ledBar->primitiveAt(2)->span(), span);
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Paste Knight Rider"));
    // What an undo brings back is selected, so Ctrl+D acts on it.
    QCOMPARE(ledBar->selection(), std::vector<int>{2});
    QTest::keyClick(ledBar, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Duplicate Knight Rider"));
    // The copy starts in the slot right after the original's last one: a primitive at slot 2 that
    // spans 4 slots is duplicated at slot 6.
    QVERIFY(ledBar->primitiveAt(unsigned(2 + span)));
}

// Ctrl+A in the window selects both tracks; the Delete key then takes both
// away as one step, and Ctrl+Z brings both back.
void FileCommandsTest::selectAllTakesBothTracks()
{
    testDropProbe probe(*m_window);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *ledBar = probe.bars()->ledBar();
    auto *motorBar = probe.bars()->motorBar();
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    QVERIFY(TestWindow::dropMotor(*m_window, 3));
    QTest::mouseClick(ledBar, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(ledBar->boundaryPixel(2)) + 2, 20));
    QVERIFY(ledBar->hasFocus());
    // The motor primitive is not selected yet, so the check after Ctrl+A shows that the key
    // reached the track without the focus.
    QVERIFY(motorBar->selection().empty());

    QTest::keyClick(ledBar, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ledBar->selection(), std::vector<int>{2});
    QCOMPARE(motorBar->selection(), std::vector<int>{3});
    // The key goes to the LED track alone, yet the motor primitive has to disappear with it.
    QTest::keyClick(ledBar, Qt::Key_Delete);
    QVERIFY(probe.bars()->isEmpty());
    QCOMPARE(probe.undo()->text(), QStringLiteral("&Undo Delete 2 Primitives"));
    // One undo must bring back both primitives, since the delete was recorded as a single step.
    QTest::keyClick(ledBar, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(ledBar->primitiveAt(2));
    QVERIFY(motorBar->primitiveAt(3));
}

void FileCommandsTest::mismatchedHeaderLoadsNothing_data()
{
    // The deltas are added to the open song's real values, so each of the first two rows has
    // exactly one wrong field: a slot too many, or a length short by one.
    QTest::addColumn<int>("slotDelta");
    QTest::addColumn<int>("lengthDelta");
    QTest::addColumn<bool>("truncated");
    QTest::newRow("slot count") << 1 << 0 << false;
    QTest::newRow("song length") << 0 << -1 << false;
    // Shorter than the header: empty texts and zeros.
    QTest::newRow("empty file") << 0 << 0 << true;
}

void FileCommandsTest::mismatchedHeaderLoadsNothing()
{
    QFETCH(int, slotDelta);
    QFETCH(int, lengthDelta);
    QFETCH(bool, truncated);

    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    const QString fileName = m_dir.filePath(QStringLiteral("other.dat"));
    QString artist = QStringLiteral("Other Artist");
    QString title = QStringLiteral("Other Title");
    if (truncated) {
        // Opening for writing cuts the file to zero bytes. That matters because the rows before
        // this one have left an "other.dat" with a full header in the shared folder.
        QFile empty(fileName);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // The error box quotes the texts read from the file. None can be read from an empty one,
        // so empty texts are expected in the message.
        artist.clear();
        title.clear();
    } else {
        writeHeader(fileName, artist, title, qint32(probe.bars()->slotCount()) + slotDelta,
                    probe.bars()->songLength() + lengthDelta);
    }

    ModalDriver driver;
    // Three dialogs in a row: the question about the placed primitive, the file dialog, and the
    // error box. Discard is only the answer to the question; the primitive must survive because
    // the header is refused.
    driver.thenButton(QMessageBox::Discard);
    driver.thenFile(fileName);
    driver.thenButton(QMessageBox::Ok);
    probe.loadDance()->trigger();
    QCOMPARE(driver.pending(), 0);
    // The error box has the same title as the question before it, so the text below is what tells
    // the two apart.
    QCOMPARE(driver.titles.last(), QStringLiteral("Confirm Dialog"));
    QCOMPARE(driver.texts.last(),
             QStringLiteral("Dance Load Error, this file is for\n Artist: %1\n Title: %2")
                 .arg(artist, title));
    // A file cut inside its header names no song; the details say why.
    QCOMPARE(driver.informativeTexts.last().contains(QLatin1String("ends inside its header")),
             truncated);
    QCOMPARE(driver.parents.last(), nullptr);
    // The current choreography is still in place.
    QVERIFY(probe.bars()->ledBar()->primitiveAt(2));
}

void FileCommandsTest::loadAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("dialogs");
    // NoButton stands for a row in which no confirm box is expected; the test then queues no
    // answer for one.
    QTest::newRow("nothing placed: no question")
        << false << int(QMessageBox::NoButton) << QStringList({"Select Zumbo to Load"});
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << QStringList({"Confirm Dialog"});
    QTest::newRow("discard") << true << int(QMessageBox::Discard)
                             << QStringList({"Confirm Dialog", "Select Zumbo to Load"});
    // Save leads to a save dialog. The test cancels it, and the load dialog is expected all the
    // same.
    QTest::newRow("save") << true << int(QMessageBox::Save)
                          << QStringList({"Confirm Dialog", "Select Filename to Save",
                                          "Select Zumbo to Load"});
}

void FileCommandsTest::loadAsksBeforeReplacing()
{
    QFETCH(bool, placed);
    QFETCH(int, answer);
    QFETCH(QStringList, dialogs);

    testDropProbe probe(*m_window);
    if (placed)
        QVERIFY(TestWindow::dropMotor(*m_window, 2));
    ModalDriver driver;
    // The answers are queued in the order in which the dialogs open: the confirm box, then the
    // save dialog if Save was chosen, then the load dialog if the row expects one.
    if (answer != QMessageBox::NoButton)
        driver.thenButton(QMessageBox::StandardButton(answer));
    if (answer == QMessageBox::Save)
        driver.thenCancel();
    if (dialogs.last() == QLatin1String("Select Zumbo to Load"))
        driver.thenCancel();
    probe.loadDance()->trigger();
    QCOMPARE(driver.pending(), 0);
    // Gives an unexpected further dialog time to appear before the complete list of titles is
    // compared.
    QTest::qWait(100);
    QCOMPARE(driver.titles, dialogs);
    if (placed) {
        QCOMPARE(driver.texts.first(), QStringLiteral("Confirm"));
        QCOMPARE(driver.informativeTexts.first(),
                 QStringLiteral("Do you want to save or discard your existing choreography?"));
        // The file dialogs in these rows are all cancelled, so the primitive stays even after
        // Discard: that answer alone empties nothing.
        QVERIFY(probe.bars()->motorBar()->primitiveAt(2));
    }
}

void FileCommandsTest::leavingAsksFirst_data()
{
    QTest::addColumn<bool>("throughFrame");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    // Closing the window by its frame and using the exit command must ask the same question and
    // obey the answer alike.
    for (bool frame : {false, true}) {
        const char *how = frame ? "frame" : "exit";
        QTest::addRow("%s, cancel", how) << frame << int(QMessageBox::Cancel) << false;
        QTest::addRow("%s, discard", how) << frame << int(QMessageBox::Discard) << true;
        // Save, then a cancelled save dialog: nothing saved, still closes.
        QTest::addRow("%s, save cancelled", how) << frame << int(QMessageBox::Save) << true;
    }
}

void FileCommandsTest::leavingAsksFirst()
{
    QFETCH(bool, throughFrame);
    QFETCH(int, answer);
    QFETCH(bool, closed);

    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    // The folder's list of files is compared again at the end to show that no answer wrote or
    // removed a file there.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    ModalDriver driver;
    driver.thenButton(QMessageBox::StandardButton(answer));
    // Save opens a file dialog, which needs an answer of its own.
    if (answer == QMessageBox::Save)
        driver.thenCancel();
    if (throughFrame)
        m_window->close();
    else
        probe.exit()->trigger();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(driver.titles.first(), QStringLiteral("Exit Dialog"));
    QCOMPARE(driver.texts.first(), QStringLiteral("Before leaving,"));
    QCOMPARE(driver.informativeTexts.first(),
             QStringLiteral("do you want to save or discard your existing choreography?"));
    QCOMPARE(driver.parents.first(), nullptr);
    // After Cancel the window must still be on screen; the other answers close it.
    QCOMPARE(m_window->isVisible(), !closed);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void FileCommandsTest::failedSaveKeepsOldFileAndTells()
{
    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    const QString fileName = m_dir.filePath(QStringLiteral("keep.dat"));
    ModalDriver first;
    first.thenFile(fileName);
    probe.saveDance()->trigger();
    const QByteArray saved = readAll(fileName);
    // Makes sure the first save really wrote something, since readAll() gives an empty array on
    // failure. It also puts the file well above the 16-byte limit set below.
    QVERIFY(saved.size() > 50);

    // More on the timeline, but the process may write only a few bytes to any
    // file while the save runs: the write fails. Nothing is logged meanwhile,
    // since the test log may be a file too.
    QVERIFY(TestWindow::dropMotor(*m_window, 6));
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Once it
    // is ignored, the write call returns an error instead, and the program can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit tiny = previous;
    // Lowers the soft limit and leaves the hard one as it was, so the process may raise the soft
    // limit again without special rights.
    tiny.rlim_cur = 16;
    // Drops all Qt messages until the former handler is put back. The lambda captures nothing, as
    // a plain function pointer is needed here.
    const QtMessageHandler logger =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    ModalDriver second;
    // The limit starts when the file dialog is already open, right before it is accepted, so it
    // covers little more than the save itself.
    second.then([&](QWidget *dialog) {
        setrlimit(RLIMIT_FSIZE, &tiny);
        ModalDriver::acceptFile(dialog, fileName);
    });
    // The file dialog asks before replacing the file.
    second.thenButton(QMessageBox::Yes);
    // The error box shows that the write has failed, so the limit is lifted here, before the box
    // is closed.
    second.then([&](QWidget *box) {
        setrlimit(RLIMIT_FSIZE, &previous);
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    probe.saveDance()->trigger();
    // Restores the limit once more in case the error box never came. This and the message handler
    // come before the checks, because a failed check returns from the function at once.
    setrlimit(RLIMIT_FSIZE, &previous);
    qInstallMessageHandler(logger);
    QCOMPARE(second.pending(), 0);
    // The file dialog, the question about replacing the file, and the error box.
    QCOMPARE(second.titles.size(), 3);
    QVERIFY(second.texts.last().contains(QLatin1String("could not be saved")));
    // The failed save must leave the earlier file byte for byte as it was, not cut short or empty.
    QCOMPARE(readAll(fileName), saved);

    // A folder that does not exist: told as well, nothing written.
    const QString nowhere = m_dir.filePath(QStringLiteral("missing/dance.dat"));
    ModalDriver third;
    third.thenFile(nowhere);
    third.thenButton(QMessageBox::Ok);
    probe.saveDance()->trigger();
    QCOMPARE(third.pending(), 0);
    // The chosen name is kept even though nothing could be written there.
    QCOMPARE(probe.saveFile(), nowhere);
    // One dialog fewer than above: there is no file to replace, so that question doesn't come.
    QCOMPARE(third.titles.size(), 2);
    QVERIFY(third.texts.last().contains(QLatin1String("could not be saved")));
    QVERIFY(!QFile::exists(nowhere));
}

void FileCommandsTest::typedNameGetsTheExtension_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("save, no extension") << false << "mydance"
                                        << "mydance.dat";
    QTest::newRow("save, own extension") << false << "kept.dat"
                                         << "kept.dat";
    QTest::newRow("save, capitals kept") << false << "kept.DAT"
                                         << "kept.DAT";
    // Any extension counts, not just the program's own: "my.dance" is not turned into
    // "my.dance.dat".
    QTest::newRow("save, other extension kept") << false << "my.dance"
                                                << "my.dance";
    QTest::newRow("save as, no extension") << true << "saved-as"
                                           << "saved-as.dat";
}

// A name typed without an extension is saved with ".dat", so the Load
// dialog's filter shows it; a name with one is kept as typed.
void FileCommandsTest::typedNameGetsTheExtension()
{
    QFETCH(bool, saveAs);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::dropMotor(*m_window, 2));
    QAction *command =
        saveAs ? m_window->findChild<QAction *>(QStringLiteral("saveAs")) : probe.saveDance();
    // Checked after the drop, and for null first, since findChild() returns null when no action
    // has that object name.
    QVERIFY(command && command->isEnabled());
    ModalDriver driver;
    driver.thenFile(m_dir.filePath(typed));
    command->trigger();
    QCOMPARE(driver.pending(), 0);
    QVERIFY(QFile::exists(m_dir.filePath(written)));
    // When the extension was added, the bare name must not exist next to the full one. In the
    // other rows both names are the same file, so the check would contradict the one above.
    if (typed != written)
        QVERIFY(!QFile::exists(m_dir.filePath(typed)));
    QCOMPARE(driver.filters.first(), QStringLiteral("Zumbo File (*.dat *.DAT)"));
    QVERIFY(m_window->windowTitle().contains(written));
    // Clears the way for the next row. Where file names ignore case, "kept.dat" and "kept.DAT" are
    // one file, and a leftover would bring up the question about replacing it.
    QFile::remove(m_dir.filePath(written));
}

// "Save As..." (Ctrl+Shift+S) offers the current file's name, selected; Enter
// saves there again. "Save Choreography" keeps its caption and empty name.
void FileCommandsTest::saveAsOffersTheCurrentName()
{
    testDropProbe probe(*m_window);
    QAction *saveAs = m_window->findChild<QAction *>(QStringLiteral("saveAs"));
    QVERIFY(saveAs);
    QCOMPARE(saveAs->text(), QStringLiteral("Save &As..."));
    QCOMPARE(saveAs->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QVERIFY(TestWindow::dropMotor(*m_window, 2));
    const QString first = m_dir.filePath(QStringLiteral("first.dat"));
    {
        ModalDriver driver;
        driver.thenFile(first);
        probe.saveDance()->trigger();
        QCOMPARE(driver.titles, QStringList({"Select Filename to Save"}));
    }
    // Opens the file anew at each call, so the second call sees what the second save has written.
    const auto fileBytes = [&first] {
        QFile file(first);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    QVERIFY(!before.isEmpty());
    QVERIFY(TestWindow::dropLed(*m_window, 3));
    // Filled from inside the file dialog and compared after it has closed, as a failed check in
    // the lambda would return from the lambda alone.
    QString offered;
    QString selected;
    ModalDriver driver;
    driver.then([&](QWidget *w) {
        // "fileNameEdit" is the object name of the name field in Qt's own file dialog. If the
        // field isn't found, both strings stay empty and the comparisons below fail.
        if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
            offered = edit->text();
            selected = edit->selectedText();
        }
        // Accepts the dialog without typing, as pressing Enter would, so the offered name is the
        // one used.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->accept();
    });
    // Accepting the offered name replaces the file after the usual question.
    driver.thenButton(QMessageBox::Yes);
    saveAs->trigger();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(driver.titles.first(), QStringLiteral("Save Choreography As"));
    QCOMPARE(offered, QStringLiteral("first.dat"));
    // The whole name is selected, extension included, so typing replaces it at once.
    QCOMPARE(selected, QStringLiteral("first.dat"));
    QVERIFY(!m_window->isWindowModified());
    // The LED primitive placed after the first save is in the file now.
    QVERIFY(fileBytes().size() > before.size());
    QVERIFY(probe.bars()->ledBar()->primitiveAt(3));
}

// After "Generate Dance File" a box (not modal) names the file, its folder and
// length, with "Open Folder"; a name typed without extension gets ".mp3".
void FileCommandsTest::generateSaysWhereItWrote()
{
    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::dropMotor(*m_window, 2));
    ModalDriver driver;
    driver.thenFile(m_dir.filePath(QStringLiteral("dance")));
    probe.generate()->trigger();
    // A single answer was queued, for the file dialog; the box that follows needs none, since it
    // isn't modal.
    QCOMPARE(driver.pending(), 0);
    const QString written = m_dir.filePath(QStringLiteral("dance.mp3"));
    QVERIFY(QFile::exists(written));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("dance"))));
    DanceWrittenBox *box = nullptr;
    // The box may appear after the command has returned, so the search is repeated until it is
    // found or the wait runs out. The assignment keeps the pointer for the checks below.
    QTRY_VERIFY((box = m_window->findChild<DanceWrittenBox *>()) != nullptr);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QVERIFY(box->informativeText().contains(QStringLiteral("dance.mp3")));
    // The folder is compared in the platform's own notation, with its native separators.
    QVERIFY(box->informativeText().contains(
        QDir::toNativeSeparators(QDir(m_dir.path()).absolutePath())));
    // The test song lasts 16 beats at 120 per minute: 8 s.
    QVERIFY2(box->informativeText().contains(QStringLiteral("0:08 min")),
             qPrintable(box->informativeText()));
    QCOMPARE(box->openFolderButton()->text(), QStringLiteral("Open Folder"));
    // The status bar must show the same summary that the box's class builds for the file's full
    // path and 8000 ms.
    QCOMPARE(m_window->statusBar()->currentMessage(), DanceWrittenBox::summary(written, 8000));
    box->close();
    QFile::remove(written);
}

void FileCommandsTest::cancelledDanceFileStillStopsAndResets()
{
    testDropProbe probe(*m_window);
    probe.play()->trigger();
    // Playback starts with a delay, so the state is polled. The Stop command is waited for
    // separately, as it may be enabled a little later than the state changes.
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::PlayingState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(probe.stop()->isEnabled(), TestSongs::PlayerWaitMs);
    ModalDriver driver;
    // The user backs out of the file dialog, but playback must stop and the control signal must be
    // reset all the same.
    driver.thenCancel();
    probe.generate()->trigger();
    QCOMPARE(driver.titles, QStringList({"Select MP3 File to Save"}));
    QCOMPARE(driver.filters, QStringList({"MP3 Files (*.mp3 *.MP3)"}));
    QTRY_COMPARE_WITH_TIMEOUT(probe.mediaObject()->state(), Phonon::StoppedState,
                              TestSongs::PlayerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!probe.stop()->isEnabled(), TestSongs::PlayerWaitMs);
    // The cancelled dialog must leave no file name behind.
    QVERIFY(probe.exportFile().isEmpty());
    const qint16 *control = probe.wave()->control();
    QVERIFY(control);
    const quint32 count = probe.wave()->sampleCount();
    // More than one second of samples at 44100 Hz, so the count below can't match on an empty or
    // tiny buffer.
    QVERIFY(count > 44100);
    // Counts the matching samples and compares once at the end, which spares a test check for each
    // of several hundred thousand samples. The comparison adds 1 for each sample equal to 26214,
    // so the totals agree only if the entire signal holds that one value.
    quint32 idle = 0;
    for (quint32 i = 0; i < count; ++i)
        idle += control[i] == 26214;
    QCOMPARE(idle, count);
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code, necessary because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
