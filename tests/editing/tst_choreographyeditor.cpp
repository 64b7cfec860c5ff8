// Undo and redo of every edit of the timeline, through the real tracks, the
// real editor and a real undo stack: each step must give back exactly the
// track sections (the saved bytes) from before and after it.

#include "BarsContainer.h"
#include "ChoreographyEditor.h"
#include "TimelineFixture.h"
#include "TrackEditCommand.h"
#include "TrackEditor.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace Fixture;

namespace {

// Intervals are numbered from 1, so 40 is the last one and a primitive may end at boundary 41 at
// the latest. An interval is half a second and ten columns wide: a primitive 40 columns long holds
// four intervals, one of 10 columns a single one.
constexpr int Intervals = 40;
constexpr int Limit = 500;

// Both tracks go into one byte array, so an edit that touches the wrong track is noticed as well.
// The tests compare the hex form, which stays readable when a comparison fails.
QByteArray saved(BarsContainer &bars)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    bars.save(out);
    return bytes;
}

// sendEvent() delivers the key press straight to the widget and returns when it has been handled,
// so the result can be checked on the next line.
void sendKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Hands a driven bar's gestures to a real stack as the editor does.
class StackEditor : public TrackEditor
{
public:
    explicit StackEditor(QUndoStack &stack) : m_stack(stack) {}
    void submit(TrackModel *track, const QString &text, const TrackChange &change) override
    {
        // push() takes ownership of the command and calls its redo() at once; submit() does not
        // apply the change itself.
        m_stack.push(new TrackEditCommand(track, text, change));
    }
    // Menus and selection changes are ignored here: gestures() looks at the bar and the stack
    // alone.
    void contextMenuRequested(TrackModel *, const QPoint &) override {}
    void selectionChanged(TrackModel *) override {}

private:
    // Not owned. The stack has to outlive this editor, so gestures() declares it first.
    QUndoStack &m_stack;
};

} // namespace

class ChoreographyEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void undoRedo_data();
    void undoRedo();
    void refused_data();
    void refused();
    void gestures_data();
    void gestures();
    void stackLimit();
    void selecting_data();
    void selecting();
    void contextMenu();
    void pasteSeveral();
    void selectAllTakesBothTracks_data();
    void selectAllTakesBothTracks();

private:
    // The declaration order matters: the bars use the beats, and the editor uses the bars and the
    // stack. Members are destroyed from the last to the first, so a user goes before what it
    // points to.
    std::unique_ptr<BeatList> m_beats;
    std::unique_ptr<BarsContainer> m_bars;
    std::unique_ptr<QUndoStack> m_stack;
    std::unique_ptr<ChoreographyEditor> m_editor;
};

// QTest calls this before each test and each row of its table, so a row starts from the same three
// primitives and an empty clipboard is not assumed.
void ChoreographyEditorTest::init()
{
    // The beats of the row before are freed here. That is possible because cleanup() has already
    // destroyed the bars that pointed to them.
    m_beats = evenBeats(Intervals);
    m_bars = std::make_unique<BarsContainer>(nullptr);
    m_bars->setBeats(m_beats.get());
    m_stack = std::make_unique<QUndoStack>();
    // QUndoStack accepts a limit only while it is empty, so this comes before the first drop.
    m_stack->setUndoLimit(Limit);
    m_editor = std::make_unique<ChoreographyEditor>(m_bars.get(), m_stack.get(), nullptr);
    // A motor primitive on intervals 2-5, LED primitives on 2-5 and 10-13.
    QVERIFY(dropMotor(m_bars->motorBar(), intervalColumn(2), 40).dropped);
    QVERIFY(dropLed(m_bars->ledBar(), intervalColumn(2), 40).dropped);
    QVERIFY(dropLed(m_bars->ledBar(), intervalColumn(10), 40, LedRecord::Constant).dropped);
    // The three drops are steps themselves. Tests therefore compare with the count they read at
    // their start, not with zero.
    QCOMPARE(m_stack->count(), 3);
    QCOMPARE(m_stack->undoText(), QStringLiteral("Drop Constant"));
}

void ChoreographyEditorTest::cleanup()
{
    // The editor goes first, then the stack, whose commands refer to the tracks, and the bars
    // last.
    m_editor.reset();
    m_stack.reset();
    m_bars.reset();
}

// A row selects primitives by their first interval, runs one operation and names the step and the
// LED track it must leave. LED pairs are given even for a motor edit, to show that the other track
// stays as it was.
void ChoreographyEditorTest::undoRedo_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QList<int>>("selected"); // LED starts; motor when negative
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ledAfter"); // start, span pairs

    QTest::newRow("delete") << "delete" << QList<int>{2} << "Delete Blink" << QList<int>{10, 4};
    QTest::newRow("cut") << "cut" << QList<int>{10} << "Cut Constant" << QList<int>{2, 4};
    QTest::newRow("copy and paste at the cursor")
        << "paste" << QList<int>{10} << "Paste Constant" << QList<int>{2, 4, 10, 4, 21, 4};
    // The copy starts where the original ends: 2 + 4 = 6.
    QTest::newRow("duplicate right after")
        << "duplicate" << QList<int>{2} << "Duplicate Blink" << QList<int>{2, 4, 6, 4, 10, 4};
    // The two are copied as one block. It reaches from interval 2 to 13, twelve intervals, so the
    // copies start at 2 + 12 = 14 and 10 + 12 = 22 and keep the gap between them.
    QTest::newRow("duplicate two") << "duplicate" << QList<int>{2, 10} << "Duplicate 2 Primitives"
                                   << QList<int>{2, 4, 10, 4, 14, 4, 22, 4};
    QTest::newRow("lengthen") << "lengthen" << QList<int>{2} << "Lengthen Blink"
                              << QList<int>{2, 5, 10, 4};
    QTest::newRow("shorten two") << "shorten" << QList<int>{2, 10} << "Shorten 2 Primitives"
                                 << QList<int>{2, 3, 10, 3};
    // The key shortens by a beat, as the action does: span 4 becomes 3.
    QTest::newRow("key Left") << "Left" << QList<int>{10} << "Shorten Constant"
                              << QList<int>{2, 4, 10, 3};
    QTest::newRow("key Delete") << "Delete" << QList<int>{2} << "Delete Blink" << QList<int>{10, 4};
    QTest::newRow("select all, delete")
        << "selectAll" << QList<int>{} << "Delete 2 Primitives" << QList<int>{};
    QTest::newRow("drop") << "drop" << QList<int>{} << "Drop Alternate"
                          << QList<int>{2, 4, 10, 4, 30, 4};
    QTest::newRow("load replaces both tracks")
        << "load" << QList<int>{} << "Load Choreography" << QList<int>{7, 2};
    // Start and span stay the same here; the change is in the records, so the saved bytes are what
    // shows it.
    QTest::newRow("parameter edit of two")
        << "change" << QList<int>{2, 10} << "Change 2 Primitives" << QList<int>{2, 4, 10, 4};
    QTest::newRow("motor delete") << "delete" << QList<int>{-2} << "Delete Spin"
                                  << QList<int>{2, 4, 10, 4};
}

// Checks one operation in four ways: it adds exactly one step, the step has the right name, the
// primitives lie where expected, and undo and redo give back the exact bytes from before and
// after.
void ChoreographyEditorTest::undoRedo()
{
    QFETCH(QString, op);
    QFETCH(QList<int>, selected);
    QFETCH(QString, text);
    QFETCH(QList<int>, ledAfter);

    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    std::vector<int> ledStarts;
    std::vector<int> motorStarts;
    // The sign picks the track and abs() gives the start: -2 is the motor primitive on interval 2.
    for (int s : selected)
        (s > 0 ? ledStarts : motorStarts).push_back(std::abs(s));
    led->setSelection(ledStarts);
    // Selecting on one track clears the other, so the motor track is touched only when the row
    // names a motor start.
    if (!motorStarts.empty())
        m_bars->motorBar()->setSelection(motorStarts);
    // Taken after selecting, so that the comparison covers the operation alone.
    const QByteArray before = saved(*m_bars);
    const int steps = m_stack->count();

    if (op == QLatin1String("delete"))
        m_editor->deleteAction()->trigger();
    else if (op == QLatin1String("cut"))
        m_editor->cutAction()->trigger();
    else if (op == QLatin1String("paste")) {
        // Copying must add no step of its own: the count below allows one step for copy and paste
        // together.
        m_editor->copyAction()->trigger();
        m_bars->setPosition(10.2); // column 204, in interval 21
        m_editor->pasteAction()->trigger();
    } else if (op == QLatin1String("duplicate"))
        m_editor->duplicateAction()->trigger();
    else if (op == QLatin1String("lengthen"))
        m_editor->lengthenAction()->trigger();
    else if (op == QLatin1String("shorten"))
        m_editor->shortenAction()->trigger();
    else if (op == QLatin1String("Left"))
        sendKey(led, Qt::Key_Left);
    else if (op == QLatin1String("Delete"))
        sendKey(led, Qt::Key_Delete);
    else if (op == QLatin1String("selectAll")) {
        led->setFocus();
        // This is the LED track's own selectAll(), so the motor primitive survives and the step
        // names two primitives. The editor's Select All action takes both tracks and has its own
        // test.
        m_bars->ledBar()->selectAll();
        m_editor->deleteAction()->trigger();
    } else if (op == QLatin1String("drop"))
        QVERIFY(dropLed(led, intervalColumn(30), 40, LedRecord::Alternate).dropped);
    else if (op == QLatin1String("change")) {
        // This primitive is on no track. It just carries a type and a mask, which are written in
        // the form of a drag payload and handed to the editor for the whole selection.
        LedPrimitive p(nullptr, 5, 30);
        p.setType(LedRecord::Alternate);
        p.setLedMask(0x0F);
        QByteArray record;
        QDataStream out(&record, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        p.writeDragRecord(out);
        m_editor->editLedSelection(record, false);
        // The primitives stay selected, so the palette keeps acting on them.
        QCOMPARE(led->selection(), (std::vector<int>{2, 10}));
    } else if (op == QLatin1String("load")) {
        // The first list, for the motor track, is empty, so loading clears that track; the LED
        // track gets one primitive on intervals 7 and 8.
        LedPrimitive p(nullptr, 5, 30);
        m_editor->replaceChoreography(QStringLiteral("Load Choreography"), {},
                                      {TrackPlacement{7, 2, TrackRecord(p.record())}});
    }

    // Edits of several primitives must still be a single step, so that one Undo takes them back.
    QCOMPARE(m_stack->count(), steps + 1);
    QCOMPARE(m_stack->undoText(), text);
    QList<int> ledNow;
    for (const TrackPlacement &item : led->placements())
        ledNow << item.start << item.span;
    QCOMPARE(ledNow, ledAfter);
    const QByteArray after = saved(*m_bars);
    // Without a real change the undo comparison below would pass even if undo did nothing.
    QVERIFY(after != before);
    m_stack->undo();
    QCOMPARE(saved(*m_bars).toHex(), before.toHex());
    m_stack->redo();
    QCOMPARE(saved(*m_bars).toHex(), after.toHex());
    // The undo action names the step.
    QUndoStack &stack = *m_stack;
    // The action is created without a parent, so the pointer here has to free it.
    std::unique_ptr<QAction> undoAction(stack.createUndoAction(nullptr, tr("&Undo")));
    QCOMPARE(undoAction->text(), QStringLiteral("&Undo %1").arg(text));
}

// Operations that must leave both the tracks and the undo stack untouched. The names tell
// undoRedo's operations from those that need a special track first.
void ChoreographyEditorTest::refused_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("paste on a held column") << "paste" << QList<int>{2};
    QTest::newRow("lengthen into a neighbour") << "lengthen" << QList<int>{2, 10};
    QTest::newRow("shorten a one-beat primitive") << "shorten1" << QList<int>{2};
    QTest::newRow("duplicate past the song's end") << "duplicateEnd" << QList<int>{10};
    QTest::newRow("nothing selected") << "delete" << QList<int>{};
}

void ChoreographyEditorTest::refused()
{
    QFETCH(QString, op);
    QFETCH(QList<int>, selected);
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    if (op == QLatin1String("lengthen")) {
        // Make the first touch the second.
        QVERIFY(dropLed(led, intervalColumn(6), 40).dropped);
    } else if (op == QLatin1String("shorten1")) {
        led->setSelection({2});
        // Three times shorter takes the span from 4 to 1. These steps are allowed; the fourth,
        // below, is the one to be refused.
        for (int k = 0; k < 3; ++k)
            m_editor->shortenAction()->trigger();
    } else if (op == QLatin1String("duplicateEnd")) {
        // A primitive of one interval on the last one, 40. Its duplicate would have to start at
        // 41, where the song has ended.
        QVERIFY(dropLed(led, intervalColumn(Intervals), 10).dropped);
        selected = {Intervals};
    }
    // Selection, bytes and step count are taken after the preparation above, whose own edits would
    // otherwise count as changes.
    led->setSelection(std::vector<int>(selected.begin(), selected.end()));
    const QByteArray before = saved(*m_bars);
    const int steps = m_stack->count();
    if (op == QLatin1String("paste")) {
        // The copy itself is allowed and changes no track; it is the paste onto intervals 2-5 that
        // must fail.
        m_editor->copyAction()->trigger();
        m_bars->setPosition(1.5); // column 30, inside the primitive on 2-5
        m_editor->pasteAction()->trigger();
    } else if (op == QLatin1String("lengthen")) {
        m_editor->lengthenAction()->trigger();
    } else if (op == QLatin1String("shorten1")) {
        m_editor->shortenAction()->trigger();
    } else if (op == QLatin1String("duplicateEnd")) {
        m_editor->duplicateAction()->trigger();
    } else {
        m_editor->deleteAction()->trigger();
    }
    // A refused edit must not leave an empty step behind, which Undo would then seem to do nothing
    // with.
    QCOMPARE(m_stack->count(), steps);
    QCOMPARE(saved(*m_bars).toHex(), before.toHex());
}

void ChoreographyEditorTest::gestures_data()
{
    QTest::addColumn<QString>("gesture");
    // For a move or copy, the column where the left edge of the grabbed primitive is dropped; for
    // an edge drag, the column of the pointer.
    QTest::addColumn<int>("dropLeft");
    // Empty when the gesture must be refused and add no step.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("after"); // start, span pairs

    QTest::newRow("move one") << "move" << intervalColumn(20) << "Move Blink"
                              << QList<int>{10, 4, 20, 4};
    QTest::newRow("copy one") << "copy" << intervalColumn(20) << "Copy Blink"
                              << QList<int>{2, 4, 10, 4, 20, 4};
    // The grabbed primitive goes from 2 to 20, and the other follows by the same 18 intervals,
    // from 10 to 28.
    QTest::newRow("move a selection of two")
        << "moveGroup" << intervalColumn(20) << "Move 2 Primitives" << QList<int>{20, 4, 28, 4};
    QTest::newRow("copy a selection of two")
        << "copyGroup" << intervalColumn(20) << "Copy 2 Primitives"
        << QList<int>{2, 4, 10, 4, 20, 4, 28, 4};
    // Five intervals on, the first copy would cover 7-10 and meet the original on 10. The second
    // copy is not made either.
    QTest::newRow("copy a selection onto itself: refused")
        << "copyGroup" << intervalColumn(7) << "" << QList<int>{2, 4, 10, 4};
    // The first would fit on 34-37, but the second would start at 42, beyond the last interval.
    // Both stay where they were.
    QTest::newRow("move a selection past the end: refused")
        << "moveGroup" << intervalColumn(34) << "" << QList<int>{2, 4, 10, 4};
    // Two columns past the start of interval 8 the nearest beat is that start, so the primitive
    // covers 2-7: span 6.
    QTest::newRow("edge drag lengthens to the nearest beat")
        << "edge" << intervalColumn(8) + 2 << "Resize Blink" << QList<int>{2, 6, 10, 4};
    // The pointer goes on to interval 15, but the primitive on 10 holds the edge at its start: 10
    // - 2 = 8 intervals.
    QTest::newRow("edge drag stops at the neighbour")
        << "edge" << intervalColumn(15) << "Resize Blink" << QList<int>{2, 8, 10, 4};
    // One column into interval 3 snaps back to its start, which leaves interval 2 alone: span 1.
    QTest::newRow("edge drag shortens")
        << "edge" << intervalColumn(3) + 1 << "Resize Blink" << QList<int>{2, 1, 10, 4};
}

// Works on a bar and a stack of its own and takes only the beats from init(). Mouse events are
// sent to the bar, which hands the finished gesture to the editor.
void ChoreographyEditorTest::gestures()
{
    QFETCH(QString, gesture);
    QFETCH(int, dropLeft);
    QFETCH(QString, text);
    QFETCH(QList<int>, after);

    QUndoStack stack;
    StackEditor editor(stack);
    DrivenBar<LedPrimitive> bar(nullptr, 40, 20);
    bar.setBeats(m_beats.get());
    bar.setEditor(&editor);
    QVERIFY(dropLed(&bar, intervalColumn(2), 40).dropped);
    QVERIFY(dropLed(&bar, intervalColumn(10), 40).dropped);
    // The lambda is called on the spot, so the bytes are those after the two drops and before the
    // gesture.
    const QByteArray before = [&bar] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        bar.save(out);
        return bytes;
    }();
    const int steps = stack.count();
    // Five columns inside the first primitive, away from its edges, so that the press grabs the
    // whole primitive.
    const QPoint press(intervalColumn(2) + 5, 20);
    if (gesture == QLatin1String("edge")) {
        // The right edge of the primitive on 2-5 ends at column 40.
        const QPoint edge(intervalColumn(6) - 2, 20);
        // The pointer first moves over the edge with no button held; the changed cursor shows that
        // the edge was recognised before it is pressed.
        QMouseEvent hover(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &hover);
        QCOMPARE(bar.cursor().shape(), Qt::SizeHorCursor);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, edge);
        // Built by hand so that it reports the left button as held, which makes it a drag and not
        // a hover.
        QMouseEvent move(QEvent::MouseMove, QPoint(dropLeft, 20), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(dropLeft, 20));
    } else {
        if (gesture.endsWith(QLatin1String("Group"))) {
            // A plain click selects the first primitive and a Control click adds the second. The
            // drag then starts on a selected primitive and has to carry both.
            QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, press);
            QTest::mouseClick(&bar, Qt::LeftButton, Qt::ControlModifier,
                              QPoint(intervalColumn(10) + 5, 20));
            QCOMPARE(bar.selection(), (std::vector<int>{2, 10}));
        }
        bar.dropTarget = &bar;
        // The pointer is dropped five columns right of the wanted left edge, the same distance at
        // which it grabbed the primitive. The target is set before the mouse events because the
        // drop happens while the move is handled; no release is sent.
        bar.dropAt = QPoint(dropLeft + 5, 20);
        // Control makes the drag a copy. The test is on the start of the name, so it holds for
        // copyGroup too.
        const Qt::KeyboardModifiers modifiers =
            gesture.startsWith(QLatin1String("copy")) ? Qt::ControlModifier : Qt::NoModifier;
        QTest::mousePress(&bar, Qt::LeftButton, modifiers, press);
        // Twenty columns from the press are enough to count as a drag and not as a click.
        QMouseEvent move(QEvent::MouseMove, press + QPoint(20, 0), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(&bar, &move);
    }
    QList<int> now;
    for (const TrackPlacement &item : bar.placements())
        now << item.start << item.span;
    QCOMPARE(now, after);
    // A gesture of one primitive or two adds one step, a refused one none.
    QCOMPARE(stack.count(), steps + (text.isEmpty() ? 0 : 1));
    if (text.isEmpty())
        return;
    QCOMPARE(stack.undoText(), text);
    // The same bytes as in `before`, but read again at each call, as they are needed after the
    // gesture, the undo and the redo.
    const auto sections = [&bar] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        bar.save(out);
        return bytes;
    };
    const QByteArray done = sections();
    stack.undo();
    QCOMPARE(sections().toHex(), before.toHex());
    stack.redo();
    QCOMPARE(sections().toHex(), done.toHex());
}

void ChoreographyEditorTest::stackLimit()
{
    // 600 edits on a stack of 500: undoing all it keeps gives back the state
    // after the first 100 (3 drops in init, then lengthen and shorten turns).
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    led->setSelection({2});
    QByteArray afterHundred;
    // k is the number of edits made so far, the three drops included. Odd numbers lengthen the
    // primitive from 4 to 5 beats and even ones shorten it again; interval 6 is free, so none is
    // refused.
    for (int k = 3; k < 600; ++k) {
        // Taken before edit number 101, when exactly 100 are done. Of 600 edits the stack keeps
        // the last 500, so this is as far back as undo can go.
        if (k == 100)
            afterHundred = saved(*m_bars);
        (k % 2 ? m_editor->lengthenAction() : m_editor->shortenAction())->trigger();
    }
    QCOMPARE(m_stack->count(), Limit);
    while (m_stack->canUndo())
        m_stack->undo();
    QCOMPARE(saved(*m_bars).toHex(), afterHundred.toHex());
}

void ChoreographyEditorTest::selecting_data()
{
    QTest::addColumn<QString>("clicks"); // c: plain, C: Control, S: Shift, then the interval
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("click") << "c2" << QList<int>{2};
    QTest::newRow("click another") << "c2 c10" << QList<int>{10};
    QTest::newRow("Control adds") << "c2 C20" << QList<int>{2, 20};
    QTest::newRow("Control takes out") << "c2 C20 C2" << QList<int>{20};
    // The primitive on 10 lies between the two clicked ones and is selected with them.
    QTest::newRow("Shift extends") << "c2 S20" << QList<int>{2, 10, 20};
    QTest::newRow("free space clears") << "c2 C10 c30" << QList<int>{};
    // The band is drawn from right to left, from interval 30 to 9. It crosses the primitives on
    // 10-13 and 20-23 and stops short of the one on 2-5.
    QTest::newRow("band from free space over two") << "b30-9" << QList<int>{10, 20};
    // A band that meets nothing clears the selection made before it.
    QTest::newRow("band over nothing") << "c2 b30-35" << QList<int>{};
    // The right edge can be dragged, but a press and release there without a move must select as
    // anywhere else on the primitive.
    QTest::newRow("click on the right edge") << "e10" << QList<int>{10};
}

void ChoreographyEditorTest::selecting()
{
    QFETCH(QString, clicks);
    QFETCH(QList<int>, selected);
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    // A third primitive, on 20-23, gives the Shift and band rows something to reach for.
    QVERIFY(dropLed(led, intervalColumn(20), 40).dropped);
    for (const QString &click : clicks.split(QLatin1Char(' '))) {
        const QChar kind = click.at(0);
        if (kind == QLatin1Char('b')) {
            const QStringList ends = click.mid(1).split(QLatin1Char('-'));
            // The press has to lie on free space; on a primitive it would grab that one instead of
            // opening a band. Heights 2 and 38 make the band cross the track nearly from top to
            // bottom.
            const QPoint from(intervalColumn(ends[0].toInt()), 2);
            const QPoint to(intervalColumn(ends[1].toInt()), 38);
            QTest::mousePress(led, Qt::LeftButton, Qt::NoModifier, from);
            QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(led, &move);
            QTest::mouseRelease(led, Qt::LeftButton, Qt::NoModifier, to);
            continue;
        }
        if (kind == QLatin1Char('e')) {
            // The last column of the primitive, where its edge can be grabbed.
            QTest::mouseClick(led, Qt::LeftButton, Qt::NoModifier,
                              QPoint(intervalColumn(click.mid(1).toInt() + 4) - 2, 20));
            continue;
        }
        const Qt::KeyboardModifiers modifiers = kind == QLatin1Char('C')   ? Qt::ControlModifier
                                                : kind == QLatin1Char('S') ? Qt::ShiftModifier
                                                                           : Qt::NoModifier;
        // Three columns into the interval, clear of the edge where resizing starts.
        QTest::mouseClick(led, Qt::LeftButton, modifiers,
                          QPoint(intervalColumn(click.mid(1).toInt()) + 3, 20));
    }
    QCOMPARE(led->selection(), std::vector<int>(selected.begin(), selected.end()));
    // The selected flag of each primitive has to agree with the track's list of selected starts.
    for (const TrackPlacement &item : led->placements())
        QCOMPARE(led->primitiveAt(unsigned(item.start))->isSelected(),
                 selected.contains(item.start));
    // Selecting on one track clears the other.
    m_bars->motorBar()->setSelection({2});
    QVERIFY(led->selection().empty());
}

void ChoreographyEditorTest::contextMenu()
{
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    QStringList entries;
    // The menu holds up sendEvent() below until it closes, so the code that reads, uses and closes
    // it is scheduled beforehand and runs while the menu is open.
    QTimer::singleShot(50, [&entries] {
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        for (QAction *action : popup->actions()) {
            entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
            // Triggered from inside the menu, to show that the entry acts on the primitive that
            // was clicked.
            if (action->text() == QLatin1String("&Delete"))
                action->trigger();
        }
        // Without this the menu would stay open and the test would wait in it.
        popup->close();
    });
    // A place on the primitive on interval 10, which nothing has selected explicitly; the menu has
    // to work on this one and leave the one on 2.
    const QPoint at(intervalColumn(10) + 3, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, led->mapToGlobal(at));
    QApplication::sendEvent(led, &event);
    QCOMPARE(entries, QStringList({"Cu&t", "&Copy", "&Paste", "D&uplicate", "&Delete", "|",
                                   "&Lengthen by a Beat", "S&horten by a Beat", "|"}));
    QCOMPARE(m_stack->undoText(), QStringLiteral("Delete Constant"));
    QVERIFY(!led->primitiveAt(10));
    QVERIFY(led->primitiveAt(2));
}

void ChoreographyEditorTest::pasteSeveral()
{
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    led->setSelection({2, 10});
    m_editor->copyAction()->trigger();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    // The first primitive's drag payload, as a drag carries it.
    QCOMPARE(data->data(QString::fromLatin1(Zumbo::LedMimeType)).size(), 4 * 2 + 4 + 14);
    m_bars->setPosition(10.0); // column 200, interval 21
    m_editor->pasteAction()->trigger();
    QCOMPARE(m_stack->undoText(), QStringLiteral("Paste 2 Primitives"));
    QList<int> starts;
    for (const TrackPlacement &item : led->placements())
        starts << item.start;
    // The first copy starts at the cursor's interval, 21, and the second keeps its distance of 8:
    // 29.
    QCOMPARE(starts, QList<int>({2, 10, 21, 29}));
    // Not enough room before the song's end: refused whole.
    const int steps = m_stack->count();
    // The first copy alone would fit, on 36-39; the second would start at 44. The clipboard still
    // holds the two from the copy above.
    m_bars->setPosition(17.6); // interval 36: the second would end past boundary 41
    m_editor->pasteAction()->trigger();
    QCOMPARE(m_stack->count(), steps);
}

namespace {
QList<int> startsOf(const std::vector<TrackPlacement> &placements)
{
    QList<int> starts;
    for (const TrackPlacement &item : placements)
        starts << item.start;
    return starts;
}
} // namespace

// Rows give the starts on both tracks after the operation. At the beginning the motor track has
// one primitive, on 2, and the LED track two, on 2 and 10: three in a step's name.
void ChoreographyEditorTest::selectAllTakesBothTracks_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("pasteAt"); // seconds; the cursor's interval is twice that plus one
    QTest::addColumn<QString>("text");   // the step's name, empty when refused
    QTest::addColumn<QList<int>>("motorAfter");
    QTest::addColumn<QList<int>>("ledAfter");

    QTest::newRow("delete") << "delete" << 0.0 << "Delete 3 Primitives" << QList<int>{}
                            << QList<int>{};
    QTest::newRow("cut") << "cut" << 0.0 << "Cut 3 Primitives" << QList<int>{} << QList<int>{};
    // The copies keep their places to each other on both tracks.
    QTest::newRow("copy, paste") << "paste" << 10.0 << "Paste 3 Primitives" << QList<int>{2, 21}
                                 << QList<int>{2, 10, 21, 29};
    // The cut has emptied both tracks, so the paste at 3 s meets nothing. The cursor is in
    // interval 7; the three primitives from 2, 2 and 10 go to 7, 7 and 15.
    QTest::newRow("cut, paste") << "cutPaste" << 3.0 << "Paste 3 Primitives" << QList<int>{7}
                                << QList<int>{7, 15};
    // The LED copies would run past the song's end: neither track takes any.
    QTest::newRow("paste that does not fit")
        << "paste" << 15.0 << "" << QList<int>{2} << QList<int>{2, 10};
    // 2 s is in interval 5, which the primitives on 2-5 hold on both tracks.
    QTest::newRow("paste onto a held beat")
        << "paste" << 2.0 << "" << QList<int>{2} << QList<int>{2, 10};
}

// Edit > Select All selects every primitive of both tracks; Delete, Cut and
// Copy then act on both, each as one step that Undo takes back whole.
void ChoreographyEditorTest::selectAllTakesBothTracks()
{
    QFETCH(QString, op);
    QFETCH(double, pasteAt);
    QFETCH(QString, text);
    QFETCH(QList<int>, motorAfter);
    QFETCH(QList<int>, ledAfter);
    TimerBar<MotorPrimitive> *motor = m_bars->motorBar();
    TimerBar<LedPrimitive> *led = m_bars->ledBar();

    // The spies are set up after the drops of init(), so they count the signals of Select All
    // alone.
    QSignalSpy motorShown(m_editor.get(), &ChoreographyEditor::motorSelected);
    QSignalSpy ledShown(m_editor.get(), &ChoreographyEditor::ledSelected);
    m_editor->selectAllAction()->trigger();
    QCOMPARE(motor->selection(), std::vector<int>{2});
    QCOMPARE(led->selection(), (std::vector<int>{2, 10}));
    QVERIFY(motor->primitiveAt(2)->isSelected());
    QVERIFY(led->primitiveAt(10)->isSelected());
    // Each palette shows its track's first selected primitive.
    QCOMPARE(motorShown.count(), 1);
    // One signal for the LED track although two of its primitives were selected.
    QCOMPARE(ledShown.count(), 1);
    for (QAction *action :
         {m_editor->cutAction(), m_editor->copyAction(), m_editor->deleteAction()})
        QVERIFY(action->isEnabled());
    // Duplicating, lengthening and shortening are not offered while the selection covers both
    // tracks.
    for (QAction *action :
         {m_editor->duplicateAction(), m_editor->lengthenAction(), m_editor->shortenAction()})
        QVERIFY(!action->isEnabled());

    const QByteArray before = saved(*m_bars);
    const int steps = m_stack->count();
    if (op == QLatin1String("delete")) {
        m_editor->deleteAction()->trigger();
    } else if (op == QLatin1String("cut")) {
        m_editor->cutAction()->trigger();
    } else {
        if (op == QLatin1String("cutPaste")) {
            m_editor->cutAction()->trigger();
            QVERIFY(m_bars->isEmpty());
        } else {
            m_editor->copyAction()->trigger();
        }
        m_bars->setPosition(pasteAt);
        // After a cut this differs from `before`, so a refused paste is compared with the state
        // right in front of it.
        const QByteArray beforePaste = saved(*m_bars);
        const int pasteSteps = m_stack->count();
        m_editor->pasteAction()->trigger();
        // At 15 s, interval 31, the motor copy would fit on 31-34, but the second LED copy would
        // need 39-42. Neither the tracks nor the stack may change.
        if (text.isEmpty()) {
            QCOMPARE(m_stack->count(), pasteSteps);
            QCOMPARE(saved(*m_bars).toHex(), beforePaste.toHex());
        } else {
            QCOMPARE(m_stack->count(), pasteSteps + 1);
        }
    }

    QCOMPARE(startsOf(motor->placements()), motorAfter);
    QCOMPARE(startsOf(led->placements()), ledAfter);
    if (text.isEmpty())
        return;
    QCOMPARE(m_stack->undoText(), text);
    const QByteArray after = saved(*m_bars);
    const int stepsAfter = m_stack->count();
    // One Undo takes the step back on both tracks, one Redo does it again.
    m_stack->undo();
    // Cut and paste are two steps: the first Undo removes the pasted primitives and leaves the
    // empty tracks, the second brings the originals back.
    if (op == QLatin1String("cutPaste")) {
        QVERIFY(m_bars->isEmpty());
        m_stack->undo();
    }
    QCOMPARE(saved(*m_bars).toHex(), before.toHex());
    // index() and not count(), because undone steps stay on the stack, ready for Redo.
    QCOMPARE(m_stack->index(), steps);
    // Runs once for a single step and twice for cut and paste, up to the last step made.
    while (m_stack->index() < stepsAfter)
        m_stack->redo();
    QCOMPARE(saved(*m_bars).toHex(), after.toHex());
    // One cut puts the primitives of both tracks on the clipboard, under a format for each.
    if (op == QLatin1String("cut")) {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QString::fromLatin1(Zumbo::MotorMimeType)));
        QVERIFY(data->hasFormat(QString::fromLatin1(Zumbo::LedMimeType)));
    }
}

// Widgets, the clipboard and the popup menu need a full QApplication, which this macro creates.
QTEST_MAIN(ChoreographyEditorTest)
#include "tst_choreographyeditor.moc"
