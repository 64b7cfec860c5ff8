/*
 * Fills the tracks of a loaded song with generated dances, once by calling suggest() directly and
 * once through the dialog, and then lets the checker look for problems in a dance. A test first
 * loads the song with showWithSong(), because the commands are disabled until there is a timeline.
 * It then takes a snapshot of the tracks with tracksOf() and compares it with later ones after a
 * suggestion, an undo or a redo. The dialog is modal, so runDialog() arranges for its answer
 * before it opens it.
 */
#include "TestWindow.h"

#include "Constants.h"
#include "DanceSuggestion.h"
#include "SuggestDanceDialog.h"
#include "TimeRuler.h"

#include <QDataStream>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoStack>

// "Suggest Dance..." in the window on a real song, tracker and timeline: the
// suggestion fills the tracks as one step that Undo takes back byte for byte.
class SuggestDanceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void suggestionIsOneUndoableStep();
    void selectedSlotsAndTracks();
    void dialogShowsAndCancelTakesBack();
    void dialogOkKeepsOneStep();
    void checkDanceListsProblems();

private:
    // Shows the window and loads the test song into it.
    bool showWithSong(testDrop &window);

    QTemporaryDir m_dir;
    // Restored at the end, so that the process has left m_dir before the directory is removed.
    QString m_previousDir;
    QString m_song;
};

namespace {

// Long enough for the drive in checkDanceListsProblems(), which takes up the slots from 5 to 25.
constexpr int SongBeats = 40;

// The choreography's track sections as the file holds them.
QByteArray tracksOf(testDrop &window)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    testDropProbe(window).bars()->save(out);
    return bytes;
}

// Opens the "Suggest Dance" dialog and answers it with `handle` once it is up.
void runDialog(testDrop &window, std::function<void(SuggestDanceDialog *)> handle)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The timer is started before the command is triggered and fires inside the dialog's own event
    // loop. Until a dialog of the right type is the active modal widget, it simply tries again 20
    // ms later.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        auto *dialog = qobject_cast<SuggestDanceDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, so that it cannot fire again while `handle` is at work. It is deleted
        // later, not here, because this function belongs to the timer and is still running.
        timer->stop();
        timer->deleteLater();
        handle(dialog);
    });
    timer->start();
    testDropProbe(window).suggestion()->action()->trigger();
}

} // namespace

void SuggestDanceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    // The decoder writes its file to the working directory, so this keeps it out of the directory
    // the test was started from.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("suggest"), SongBeats,
                                 QStringLiteral("Suggest Song"), QStringLiteral("Tester"));
    QVERIFY(!m_song.isEmpty());
}

void SuggestDanceTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

bool SuggestDanceTest::showWithSong(testDrop &window)
{
    window.show();
    // A load also succeeds for a song in which no beats were found, so the number of slots is
    // checked as well; the tests place primitives on a real timeline.
    return TestWindow::loadSong(window, m_song) && testDropProbe(window).bars()->slotCount() > 8;
}

void SuggestDanceTest::suggestionIsOneUndoableStep()
{
    testDrop window;
    window.show();
    testDropProbe probe(window);
    DanceSuggestion *suggestion = probe.suggestion();
    QVERIFY(!suggestion->action()->isEnabled());
    QVERIFY(showWithSong(window));
    QVERIFY(suggestion->action()->isEnabled());
    // The command sits in the Edit menu with its shortcut.
    QCOMPARE(suggestion->action()->text(), QStringLiteral("Su&ggest Dance..."));
    QCOMPARE(suggestion->action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+G")));
    const QMenu *edit = window.menuBar()->actions().at(1)->menu();
    QVERIFY(edit && edit->actions().contains(suggestion->action()));

    // One primitive of the user's on each track stays.
    QVERIFY(TestWindow::dropLed(window, 4));
    QVERIFY(TestWindow::dropMotor(window, 6));
    // Taken after the user's two primitives were dropped: undoing the suggestion must lead back to
    // this state, not to empty tracks.
    const QByteArray before = tracksOf(window);
    const auto ledBefore = probe.bars()->ledBar()->placements();
    const auto motorBefore = probe.bars()->motorBar()->placements();
    const int steps = probe.undoStack()->count();

    QVERIFY(probe.bars()->timeRuler()->sections().empty());
    DanceSuggestion::Request request;
    request.seed = 3;
    QVERIFY(suggestion->suggest(request));
    // Both tracks and the sections are filled, yet the stack grows by one step only.
    QCOMPARE(probe.undoStack()->count(), steps + 1);
    // The sections found lie on the ruler, end to end over the beats.
    const auto &bands = probe.bars()->timeRuler()->sections();
    QVERIFY(!bands.empty());
    QCOMPARE(bands.front().label, QStringLiteral("A"));
    QCOMPARE(bands.front().startSample, qint64(0));
    QCOMPARE(bands.back().endSample, qint64(probe.bars()->songLength()));
    // Starts at 1 to compare each section with the one before it. With the first at sample 0 and
    // the last at the song's length, this leaves neither gap nor overlap.
    for (size_t i = 1; i < bands.size(); ++i)
        QCOMPARE(bands[i].startSample, bands[i - 1].endSample);
    QCOMPARE(probe.undoStack()->undoText(), QStringLiteral("Suggest Dance"));
    const QByteArray after = tracksOf(window);
    QVERIFY(after != before);
    // Every slot of the LED track is covered, the user's pattern untouched.
    const auto leds = probe.bars()->ledBar()->placements();
    int covered = 0;
    for (const auto &p : leds)
        covered += p.span;
    // The spans add up to two less than the slot count: 42 slots would give 40 covered ones.
    QCOMPARE(covered, int(probe.bars()->slotCount()) - 2);
    QVERIFY(std::find(leds.begin(), leds.end(), ledBefore.front()) != leds.end());
    const auto motors = probe.bars()->motorBar()->placements();
    QVERIFY(motors.size() > motorBefore.size());
    QVERIFY(std::find(motors.begin(), motors.end(), motorBefore.front()) != motors.end());

    probe.undo()->trigger();
    QCOMPARE(tracksOf(window), before);
    probe.redo()->trigger();
    QCOMPARE(tracksOf(window), after);
    // The same seed gives the same dance, another seed another.
    probe.undo()->trigger();
    QVERIFY(suggestion->suggest(request));
    QCOMPARE(tracksOf(window), after);
    probe.undo()->trigger();
    request.seed = 4;
    // Now the user's primitives may be replaced too, unlike in the two suggestions before.
    request.fillEmptyOnly = false;
    QVERIFY(suggestion->suggest(request));
    QVERIFY(tracksOf(window) != after);
    // Replace on the whole song leaves nothing of the user's.
    QVERIFY(probe.bars()->ledBar()->placements().front() != ledBefore.front());
    probe.undo()->trigger();
    QCOMPARE(tracksOf(window), before);
}

void SuggestDanceTest::selectedSlotsAndTracks()
{
    testDrop window;
    testDropProbe probe(window);
    QVERIFY(showWithSong(window));
    QVERIFY(TestWindow::dropLed(window, 10));
    QVERIFY(TestWindow::dropLed(window, 20));
    auto *ledBar = probe.bars()->ledBar();
    const auto first = ledBar->placements().front();
    const auto last = ledBar->placements().back();
    // A selection is a list of start slots. selectedRange() turns it into one range, from the
    // first start to the end of the last primitive.
    ledBar->setSelection({first.start, last.start});
    const std::pair<int, int> range = probe.suggestion()->selectedRange();
    QCOMPARE(range.first, first.start);
    QCOMPARE(range.second, last.end());

    const QByteArray before = tracksOf(window);
    DanceSuggestion::Request request;
    request.tracks = SuggestDanceDialog::WheelsOnly;
    request.firstBoundary = range.first;
    request.endBoundary = range.second;
    QVERIFY(probe.suggestion()->suggest(request));
    // The LEDs stay as they were; the moves lie inside the range.
    QCOMPARE(ledBar->placements().size(), size_t(2));
    const auto motors = probe.bars()->motorBar()->placements();
    QVERIFY(!motors.empty());
    for (const auto &p : motors) {
        QVERIFY(p.start >= range.first);
        // The end is exclusive, so a move may end exactly where the range does.
        QVERIFY(p.end() <= range.second);
    }
    probe.undo()->trigger();
    QCOMPARE(tracksOf(window), before);
}

void SuggestDanceTest::dialogShowsAndCancelTakesBack()
{
    testDrop window;
    testDropProbe probe(window);
    QVERIFY(showWithSong(window));
    const QByteArray before = tracksOf(window);
    const int steps = probe.undoStack()->count();
    QByteArray shown;
    QByteArray another;
    // Starts as true, the opposite of what is expected, so the test also fails if the dialog's
    // answer never runs.
    bool rangeOffered = true;
    runDialog(window, [&](SuggestDanceDialog *dialog) {
        // The suggestion is on the tracks while the dialog is up.
        shown = tracksOf(window);
        rangeOffered = dialog->selectedRange()->isEnabled();
        const QString shots = qEnvironmentVariable("ZUMBO_SCREENSHOT_DIR");
        // Pictures are saved only if the variable names a directory; in an ordinary run it is
        // unset and the string is empty.
        if (!shots.isEmpty()) {
            dialog->grab().save(QDir(shots).filePath(QStringLiteral("suggest-dialog.png")));
            window.grab().save(QDir(shots).filePath(QStringLiteral("suggest-window.png")));
        }
        // The new suggestion takes the place of the one shown, so reject() has to take back the
        // second one and still reach the state from before the dialog.
        dialog->anotherButton()->click();
        another = tracksOf(window);
        dialog->reject();
    });
    QVERIFY(!rangeOffered); // nothing selected
    QVERIFY(shown != before);
    QVERIFY(another != before);
    QVERIFY(another != shown);
    QCOMPARE(tracksOf(window), before);
    // The index counts the steps in effect. A step taken back may stay on the stack for Redo, so
    // count() could differ here.
    QCOMPARE(probe.undoStack()->index(), steps);
}

void SuggestDanceTest::dialogOkKeepsOneStep()
{
    testDrop window;
    testDropProbe probe(window);
    QVERIFY(showWithSong(window));
    const QByteArray before = tracksOf(window);
    const int steps = probe.undoStack()->count();
    QByteArray calm;
    QByteArray wild;
    runDialog(window, [&](SuggestDanceDialog *dialog) {
        // The tracks follow the slider at once, so both ends of its range can be compared while
        // the dialog is open.
        dialog->livelinessSlider()->setValue(0);
        calm = tracksOf(window);
        dialog->livelinessSlider()->setValue(SuggestDanceDialog::LivelinessSteps);
        wild = tracksOf(window);
        dialog->accept();
    });
    QVERIFY(calm != wild);
    QCOMPARE(tracksOf(window), wild);
    // The suggestions tried on the way leave no steps of their own: one Undo leads back to the
    // tracks from before the dialog.
    QCOMPARE(probe.undoStack()->count(), steps + 1);
    probe.undo()->trigger();
    QCOMPARE(tracksOf(window), before);
}

void SuggestDanceTest::checkDanceListsProblems()
{
    testDrop window;
    window.show();
    testDropProbe probe(window);
    DanceChecker *checker = probe.checker();
    QVERIFY(!checker->action()->isEnabled());
    QVERIFY(showWithSong(window));
    QVERIFY(checker->action()->isEnabled());
    QCOMPARE(checker->action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+C")));

    // Straight ahead at full speed for 20 beats (10 s at 0.2 m/s): 2 m, off
    // the 2 m floor after 5 s and far from the start. The drag record as the
    // file format has it: kind, frequency, velocities.
    TrackPlacement drive;
    drive.start = 5;
    drive.span = 20;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    // Equal velocities on both sides make the robot go straight, so its direction does not change.
    // The fields must be written in this order and types, since the record is read back from the
    // bare bytes.
    out << qint32(0) << 1.0 << qint16(100) << qint16(100);
    drive.record = TrackRecord::fromDragBytes<MotorRecord>(bytes);
    probe.editor()->replaceChoreography(QStringLiteral("Drive"), {drive}, {});
    checker->action()->trigger();
    QListWidget *list = checker->list();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(": the robot leaves the floor")));
    // 10 s at 0.2 m/s are 200 cm, and a straight drive turns by 0 degrees.
    QVERIFY(
        list->item(1)->text().startsWith(QStringLiteral("The dance ends 200 cm and 0 degrees")));
    // Cleared first, so that the selection found below can only come from choosing the row. It
    // holds 5, the start slot of the drive.
    probe.bars()->motorBar()->clearSelection();
    list->setCurrentRow(0);
    QCOMPARE(probe.bars()->motorBar()->selection(), std::vector<int>{5});

    // A suggestion has nothing to list.
    probe.undo()->trigger();
    DanceSuggestion::Request request;
    request.liveliness = 1.0;
    QVERIFY(probe.suggestion()->suggest(request));
    checker->action()->trigger();
    // A second check fills the same list widget again instead of making a new one.
    QCOMPARE(checker->list(), list);
    // The one row is the message itself; problems() stays empty, so the number of rows does not
    // tell the number of problems.
    QCOMPARE(list->count(), 1);
    QVERIFY(list->item(0)->text().startsWith(QStringLiteral("No problems found")));
    QVERIFY(checker->problems().empty());
}

QTEST_MAIN(SuggestDanceTest)
#include "tst_suggestdance.moc"
