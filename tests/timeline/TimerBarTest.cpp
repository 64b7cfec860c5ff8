/*
 * Checks how a timer bar turns a song's beats into boundaries and pixel columns, places primitives
 * dropped on it, and answers mouse, keys, tool tip requests and the play position. Events are
 * built by hand and sent straight to the bar, and the outcome is read back through its accessors
 * and its live child widgets. Occupancy is compared as a list with one start boundary per beat
 * interval: coverage() reads it from the bar, run() writes out the expectation. A bar needs
 * setBeats() before it takes a drop. Moves and copies use DrivenBar, which plays the whole drag
 * inside the mouse move, so the lines after pressAndDrag() already see the finished result.
 */
#include "TimelineFixture.h"

#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace Fixture;

using LedBar = TimerBar<LedPrimitive>;
using MotorBar = TimerBar<MotorPrimitive>;

namespace {

// A placed primitive is 30 rows high and starts at row 5, so a bar of 40 leaves 5 free rows above
// and below it. Scale is in pixels per second and has to agree with BeatPixels in the fixture:
// half a second times 20 gives the 10 columns that intervalColumn() counts in.
constexpr int Height = 40;
constexpr unsigned Scale = 20;

// Delivers the event to the bar even where a primitive, a child widget, lies under the position,
// so the bar itself has to find out what is there. `buttons` is the state after the event, as Qt
// defines it: it contains the button on a press and no longer does on a release.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

void click(QWidget *w, const QPoint &pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Presses on `from` and moves far enough to start a drag of what lies there.
void pressAndDrag(QWidget *w, const QPoint &from, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The press carries no modifiers, only the move does. A Ctrl copy therefore depends on the key
    // being held when the drag starts, not when the button went down.
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // One pixel more than the platform's drag distance, so the move counts as a drag whatever that
    // setting is.
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 1, 0);
    sendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
}

bool sendKey(QWidget *w, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // Events start out accepted, which would make the result meaningless. Ignored first, the event
    // comes back accepted only if a handler accepted it.
    event.ignore();
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
}

// Start boundary held by each beat interval 1 .. last, 0 where it is free.
template <class T> QList<int> coverage(const TimerBar<T> &bar)
{
    QList<int> starts;
    // Written as k + 1 < count because the count is unsigned: on a bar without a song it is 0, and
    // count - 1 would wrap to a huge number. With 21 intervals' worth of boundaries, 0 to 21, the
    // loop visits... 1 to 20.
    for (unsigned k = 1; k + 1 < bar.boundaryCount(); ++k) {
        T *p = bar.primitiveAt(k);
        starts.append(p ? p->startBeat() : 0);
    }
    return starts;
}

// Coverage of an even song with one run of `span` intervals from `start`.
QList<int> run(int intervals, int start, int span, QList<int> base = QList<int>())
{
    // An omitted base means an empty track. Passing the result of another run() as the base puts
    // several primitives in one list, and a span of 0 leaves the list as it was, so run(20, 1, 0)
    // is a song with nothing placed.
    if (base.isEmpty()) {
        for (int k = 0; k < intervals; ++k)
            base.append(0);
    }
    // Interval numbers start at 1 and list positions at 0: run(20, 2, 4) writes the value 2 at
    // positions 1 to 4.
    for (int k = start; k < start + span; ++k)
        base[k - 1] = start;
    return base;
}

} // namespace

// Each slot ending in _data supplies the rows for the test of the same name, which runs once per
// row. Every test builds its own beat list and bars, so no state passes from one to the next.
class TimerBarTest : public QObject
{
    Q_OBJECT

private slots:
    void boundaryTable_data();
    void boundaryTable();
    void beforeAnySong();
    void newSongEmptiesTrack();
    void dropFitting_data();
    void dropFitting();
    void refusedDrops_data();
    void refusedDrops();
    void extremeHotSpot_data();
    void extremeHotSpot();
    void dropDebugLinesSayMotorOnBothTracks();
    void selection();
    void moveDrag_data();
    void moveDrag();
    void moveWithoutDropPutsPrimitiveBack();
    void moveKeepsItsSpanInBeats_data();
    void moveKeepsItsSpanInBeats();
    void controlCopy_data();
    void controlCopy();
    void keys_data();
    void keys();
    void focusMovesBetweenBars();
    void toolTips();
    void cursorColumn_data();
    void cursorColumn();
};

void TimerBarTest::boundaryTable_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("beats");
    // Expected sample and column of every boundary. Entry 0 is a placeholder at 0 and entry 1 the
    // song's start, which is why each list begins with two zeros; the last entry is the song's
    // end.
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<QList<int>>("pixels");

    QTest::newRow("boundaries added at both ends")
        << 44100 << 88200 << QList<int>{22050, 44100, 66150}
        << QList<int>{0, 0, 22050, 44100, 66150, 88200} << QList<int>{0, 0, 10, 20, 30, 40};
    // Beats that coincide with the song's start or end are not entered twice: these five beats
    // give the same six boundaries as the three inner beats of the row above.
    QTest::newRow("first beat at 0, last at the end")
        << 44100 << 88200 << QList<int>{0, 22050, 44100, 66150, 88200}
        << QList<int>{0, 0, 22050, 44100, 66150, 88200} << QList<int>{0, 0, 10, 20, 30, 40};
    QTest::newRow("first beat at 0 only")
        << 44100 << 88200 << QList<int>{0, 44100} << QList<int>{0, 0, 44100, 88200}
        << QList<int>{0, 0, 20, 40};
    // The smallest song with beats: its three boundaries enclose a single interval.
    QTest::newRow("one beat at the end")
        << 44100 << 88200 << QList<int>{88200} << QList<int>{0, 0, 88200} << QList<int>{0, 0, 40};
    // 30000 / 48000 * 20 = 12.5 and 100000 / 48000 * 20 = 41.67: columns truncate.
    QTest::newRow("columns truncate")
        << 48000 << 100000 << QList<int>{30000, 70000} << QList<int>{0, 0, 30000, 70000, 100000}
        << QList<int>{0, 0, 12, 29, 41};
}

void TimerBarTest::boundaryTable()
{
    QFETCH(int, rate);
    QFETCH(int, length);
    QFETCH(QList<int>, beats);
    QFETCH(QList<int>, samples);
    QFETCH(QList<int>, pixels);

    auto list = Fixture::beats(rate, length, beats);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());

    QCOMPARE(bar.boundaryCount(), unsigned(samples.size()));
    QList<int> gotSamples, gotPixels;
    for (unsigned i = 0; i < bar.boundaryCount(); ++i) {
        gotSamples.append(bar.boundarySample(i));
        gotPixels.append(int(bar.boundaryPixel(i)));
    }
    QCOMPARE(gotSamples, samples);
    QCOMPARE(gotPixels, pixels);
    // The bar ends at the column of its last boundary, so its width is truncated as well: 41 in
    // the row with 100000 samples at 48000.
    QCOMPARE(bar.width(), pixels.back());
    QCOMPARE(bar.height(), Height);
    QCOMPARE(bar.choreography().grid(), BeatGrid::fromBeatList(*list));
    QVERIFY(!bar.hasPrimitives());
}

void TimerBarTest::beforeAnySong()
{
    LedBar bar(nullptr, Height, Scale);
    // Without a song there is no length to derive a width from, and the bar is 1000 pixels wide.
    // newSongEmptiesTrack expects the same width again after an empty list.
    QCOMPARE(bar.size(), QSize(1000, Height));
    QCOMPARE(bar.boundaryCount(), 0u);
    QVERIFY(bar.choreography().grid().isEmpty());
    QVERIFY(!bar.primitiveAt(1));
    QCOMPARE(bar.focusPolicy(), Qt::ClickFocus);
    QVERIFY(bar.acceptDrops());
    QCOMPARE(bar.backgroundColor(), QColor(20, 20, 20));
    QCOMPARE(bar.opacity(), 0.5);
}

void TimerBarTest::newSongEmptiesTrack()
{
    auto first = evenBeats(20);
    auto second = evenBeats(30);
    auto empty = beats(Rate, 0, {});
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(first.get());
    QVERIFY(dropLed(&bar, intervalColumn(2), 40).dropped);
    QVERIFY(bar.hasPrimitives());

    bar.setBeats(second.get());
    QVERIFY(!bar.hasPrimitives());
    // Counts child widgets after running the deferred deletions, so it shows that the old
    // primitive was destroyed and not merely taken off the track.
    QCOMPARE(livePrimitives<LedPrimitive>(&bar), 0);
    // 30 half seconds are 15 seconds, at 20 pixels each.
    QCOMPARE(bar.width(), 300);
    QCOMPARE(coverage(bar), run(30, 1, 0));

    // A list without beats takes the bar back to how it was before any song.
    QVERIFY(dropLed(&bar, intervalColumn(2), 40).dropped);
    bar.setBeats(empty.get());
    QCOMPARE(bar.width(), 1000);
    QCOMPARE(bar.boundaryCount(), 0u);
    QVERIFY(!bar.hasPrimitives());
    QCOMPARE(livePrimitives<LedPrimitive>(&bar), 0);
    // With no boundaries the drag is already turned away at its enter event, before any column is
    // looked at.
    QVERIFY(!dropLed(&bar, 100, 40).entered);
}

void TimerBarTest::dropFitting_data()
{
    QTest::addColumn<int>("blockerInterval"); // 0: none
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("dragWidth");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("width");

    // From column 10 a width of 40 ends at column 50, exactly on boundary 6, so the primitive
    // spans 6 - 2 = 4 intervals. Its widget is one pixel narrower than those intervals, 4 * 10 - 1
    // = 39, which keeps a gap to the next one.
    QTest::newRow("palette preview covers four beats")
        << 0 << intervalColumn(2) << 40 << 2 << 4 << 39;
    // The start snaps back to column 10 and the width counts from there. Counted from column 17 it
    // would reach 57 and take a fifth interval.
    QTest::newRow("left side inside an interval")
        << 0 << intervalColumn(2) + 7 << 40 << 2 << 4 << 39;
    // The right end at column 51 lies past boundary 6, and an interval that is only touched is
    // taken whole.
    QTest::newRow("one pixel more takes a fifth beat")
        << 0 << intervalColumn(2) << 41 << 2 << 5 << 49;
    QTest::newRow("narrow primitive still gets one beat")
        << 0 << intervalColumn(2) << 5 << 2 << 1 << 9;
    // The full width would cover intervals 2 to 5, but interval 4 is held, so the new primitive
    // keeps 2 and 3 and is 2 * 10 - 1 = 19 wide.
    QTest::newRow("stopped early by a placed primitive")
        << 4 << intervalColumn(2) << 40 << 2 << 2 << 19;
    QTest::newRow("last interval ends at the song's end")
        << 0 << intervalColumn(20) << 40 << 20 << 1 << 9;
    QTest::newRow("first interval") << 0 << 0 << 40 << 1 << 4 << 39;
}

void TimerBarTest::dropFitting()
{
    QFETCH(int, blockerInterval);
    QFETCH(int, left);
    QFETCH(int, dragWidth);
    QFETCH(int, start);
    QFETCH(int, span);
    QFETCH(int, width);

    auto list = evenBeats(20);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    QList<int> expected = run(20, start, span);
    if (blockerInterval) {
        // A width of 1 is enough to hold the whole interval. The blocker has to be in place before
        // the drop under test.
        QVERIFY(dropLed(&bar, intervalColumn(blockerInterval), 1).dropped);
        expected = run(20, blockerInterval, 1, expected);
    }

    // The kind, frequency and mask all differ from the defaults of dropLed(), so the checks below
    // can only pass if the values travelled through the payload.
    const DragOutcome outcome = dropLed(&bar, left, dragWidth, LedRecord::Alternate, 2.0, 0x33);
    QVERIFY(outcome.entered && outcome.moveAccepted && outcome.dropped);
    QCOMPARE(outcome.action, Qt::CopyAction);

    LedPrimitive *p = bar.primitiveAt(unsigned(start));
    QVERIFY(p);
    QCOMPARE(p->startBeat(), start);
    QCOMPARE(p->span(), span);
    QCOMPARE(p->geometry(), QRect(intervalColumn(start), 5, width, 30));
    QVERIFY(p->isVisibleTo(&bar));
    QCOMPARE(p->type(), int(LedRecord::Alternate));
    QCOMPARE(p->frequency(), 2.0);
    QCOMPARE(p->ledMask(), qint16(0x33));
    QCOMPARE(coverage(bar), expected);
    // The columns held are exactly those of the covered intervals.
    QCOMPARE(bar.columnHolder(intervalColumn(start)), start);
    QCOMPARE(bar.columnHolder(intervalColumn(start + span) - 1), start);
    QVERIFY(bar.columnHolder(intervalColumn(start + span)) != start);
}

void TimerBarTest::refusedDrops_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("withBeats");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("left");

    QTest::newRow("other kind's payload")
        << QString::fromLatin1(Zumbo::MotorMimeType) << true << false << intervalColumn(8);
    QTest::newRow("foreign data") << QStringLiteral("text/plain") << true << false
                                  << intervalColumn(8);
    QTest::newRow("before the first song")
        << QString::fromLatin1(Zumbo::LedMimeType) << false << false << intervalColumn(8);
    QTest::newRow("payload cut short")
        << QString::fromLatin1(Zumbo::LedMimeType) << true << true << intervalColumn(8);
    // The primitive placed beforehand covers columns 10 to 49, so a left side at 25 is held. The
    // other rows aim at column 70, which is free, so there the refusal has to come from the
    // payload or the missing song.
    QTest::newRow("left side on a held column")
        << QString::fromLatin1(Zumbo::LedMimeType) << true << false << intervalColumn(3) + 5;
}

void TimerBarTest::refusedDrops()
{
    QFETCH(QString, format);
    QFETCH(bool, withBeats);
    QFETCH(bool, damaged);
    QFETCH(int, left);

    auto list = evenBeats(20);
    LedBar bar(nullptr, Height, Scale);
    if (withBeats) {
        bar.setBeats(list.get());
        QVERIFY(dropLed(&bar, intervalColumn(2), 40).dropped);
    }
    const QList<int> before = coverage(bar);
    const int liveBefore = livePrimitives<LedPrimitive>(&bar);

    std::unique_ptr<QMimeData> payload(ledPayload(QPoint(12, 7), 40));
    QByteArray bytes = payload->data(QString::fromLatin1(Zumbo::LedMimeType));
    // Six bytes end inside the second of the 32-bit numbers that open the payload, so not even the
    // hot spot can be read in full.
    if (damaged)
        bytes.truncate(6);
    QMimeData data;
    // The bytes are a proper LED payload under either name; in the rows with another format only
    // the format differs.
    data.setData(format, bytes);
    const QPoint pos(left + 12, 20);

    // The three events are sent one by one because dragTo() stops after a refused enter. Here move
    // and drop must be refused on their own account, even if they arrive without an accepted
    // enter.
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &drop);

    // The enter's answer is not checked, since it differs by row: over a held column the enter is
    // accepted and the refusal comes with the move.
    QVERIFY(!move.isAccepted());
    QVERIFY(!drop.isAccepted());
    QCOMPARE(coverage(bar), before);
    QCOMPARE(livePrimitives<LedPrimitive>(&bar), liveBefore);
}

void TimerBarTest::extremeHotSpot_data()
{
    QTest::addColumn<int>("hotSpotX");
    QTest::addColumn<int>("start");

    // The left side is the pointer minus the hot spot. For pointer column 90 and the smallest int
    // the result is larger than an int can hold, and the primitive has to end up in the last
    // interval, 20.
    QTest::newRow("far left of the pointer") << std::numeric_limits<int>::min() << 20;
    // Here the difference is 90 - 2147483647, far below 0, and the primitive has to end up in
    // interval 1.
    QTest::newRow("far right of the pointer") << std::numeric_limits<int>::max() << 1;
}

// A payload from a damaged source may carry any hot spot; the left edge still
// stays on the bar.
void TimerBarTest::extremeHotSpot()
{
    QFETCH(int, hotSpotX);
    QFETCH(int, start);

    auto list = evenBeats(20);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    // A width of 5 takes one interval wherever it lands, so the expected span is 1 in both rows.
    std::unique_ptr<QMimeData> data(ledPayload(QPoint(hotSpotX, 0), 5));
    QVERIFY(dragTo(&bar, data.get(), QPoint(intervalColumn(10), 20)).dropped);
    QCOMPARE(coverage(bar), run(20, start, 1));
}

// Pins the exact debug texts, double spaces included. QTest::ignoreMessage() does more than hide a
// line: the test fails if an announced message never appears. The LED bar is expected to print the
// same "motor" wording as the motor bar.
void TimerBarTest::dropDebugLinesSayMotorOnBothTracks()
{
    auto list = evenBeats(20);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    QTest::ignoreMessage(QtDebugMsg,
                         "entered motor bar, hotstop at: QPoint(12,7) prim width =  40");
    QTest::ignoreMessage(QtDebugMsg, "entered move motor with left edge at: 10 occ ok:  true");
    // Left edge 10 lies on boundary 2 at column 10, and the width of 40 leads to boundary 6 at
    // column 50.
    QTest::ignoreMessage(QtDebugMsg, "left edge: 10 closest, ind, pos:  2 10 right beat: 6");
    QVERIFY(dropLed(&bar, 10, 40).dropped);

    QTest::ignoreMessage(QtDebugMsg,
                         "entered motor bar, hotstop at: QPoint(12,7) prim width =  40");
    // Column 25 belongs to the primitive dropped above, which holds 10 to 49. The drag gets past
    // the enter, and the line about the closest boundary does not follow because nothing is
    // placed.
    QTest::ignoreMessage(QtDebugMsg, "entered move motor with left edge at: 25 occ ok:  false");
    QVERIFY(!dropLed(&bar, 25, 40).dropped);

    MotorBar motor(nullptr, Height, Scale);
    motor.setBeats(list.get());
    QTest::ignoreMessage(QtDebugMsg,
                         "entered motor bar, hotstop at: QPoint(12,7) prim width =  40");
    QTest::ignoreMessage(QtDebugMsg, "entered move motor with left edge at: 0 occ ok:  true");
    QTest::ignoreMessage(QtDebugMsg, "left edge: 0 closest, ind, pos:  1 0 right beat: 5");
    QVERIFY(dropMotor(&motor, 0, 40).dropped);
}

void TimerBarTest::selection()
{
    auto list = evenBeats(20);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    QVERIFY(dropLed(&bar, intervalColumn(2), 15).dropped); // intervals 2-3
    QVERIFY(dropLed(&bar, intervalColumn(6), 15).dropped); // intervals 6-7
    LedPrimitive *a = bar.primitiveAt(2);
    LedPrimitive *b = bar.primitiveAt(6);

    click(&bar, QPoint(intervalColumn(3) + 2, 20));
    // The selection is known by the primitive's start boundary, not by the interval clicked: the
    // click was on interval 3, the index is 2.
    QCOMPARE(bar.selectedIndex(), 2);
    QVERIFY(a->isSelected());

    click(&bar, QPoint(intervalColumn(6) + 2, 20));
    QCOMPARE(bar.selectedIndex(), 6);
    QVERIFY(!a->isSelected());
    QVERIFY(b->isSelected());

    // Press on one primitive, release on another: nothing changes.
    sendMouse(&bar, QEvent::MouseButtonPress, QPoint(intervalColumn(2) + 2, 20), Qt::LeftButton,
              Qt::LeftButton);
    sendMouse(&bar, QEvent::MouseButtonRelease, QPoint(intervalColumn(7) + 2, 20), Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(bar.selectedIndex(), 6);
    QVERIFY(b->isSelected());

    // Other buttons are ignored.
    sendMouse(&bar, QEvent::MouseButtonPress, QPoint(intervalColumn(10), 20), Qt::RightButton,
              Qt::RightButton);
    sendMouse(&bar, QEvent::MouseButtonRelease, QPoint(intervalColumn(10), 20), Qt::RightButton,
              Qt::NoButton);
    QCOMPARE(bar.selectedIndex(), 6);

    // A release on a free column clears the selection.
    click(&bar, QPoint(intervalColumn(10), 20));
    QCOMPARE(bar.selectedIndex(), 0);
    QVERIFY(!b->isSelected());

    // After a click on a primitive, pressing on free space and dragging moves nothing.
    click(&bar, QPoint(intervalColumn(2) + 2, 20));
    pressAndDrag(&bar, QPoint(intervalColumn(12), 20));
    // The inner run() puts the primitive at 2, the outer one adds the primitive at 6: both are
    // still where they were dropped.
    QCOMPARE(coverage(bar), run(20, 6, 2, run(20, 2, 2)));
    QVERIFY(a->isVisibleTo(&bar));
    QCOMPARE(livePrimitives<LedPrimitive>(&bar), 2);
}

void TimerBarTest::moveDrag_data()
{
    QTest::addColumn<int>("dropLeft");
    QTest::addColumn<int>("start");

    // Target intervals 3 to 6 overlap the old ones, 2 to 5. The drop can only succeed if the
    // primitive's own columns are released while it is being dragged.
    QTest::newRow("one interval right, over its own old place") << intervalColumn(3) << 3;
    QTest::newRow("one interval left") << intervalColumn(1) << 1;
    QTest::newRow("back onto its own start") << intervalColumn(2) + 4 << 2;
    QTest::newRow("far away") << intervalColumn(12) << 12;
}

void TimerBarTest::moveDrag()
{
    QFETCH(int, dropLeft);
    QFETCH(int, start);

    auto list = evenBeats(20);
    DrivenBar<LedPrimitive> bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    QVERIFY(dropLed(&bar, intervalColumn(2), 40, LedRecord::Constant, 1.0, 0x81).dropped);
    LedPrimitive *old = bar.primitiveAt(2);
    click(&bar, QPoint(intervalColumn(2) + 5, 20));
    QCOMPARE(bar.selectedIndex(), 2);

    // Grabbed 5 pixels right of its left side, so it lands where the drop point minus 5 is.
    const QPoint press(intervalColumn(2) + 5, 20);
    bar.dropTarget = &bar;
    // The drop point is given in the bar's columns and includes the grab offset of 5. For the "far
    // away" row it is 110 + 5 = 115, which puts the left side at 110, the start of interval 12.
    bar.dropAt = QPoint(dropLeft + 5, 20);
    // The press at (15,20) on a primitive whose corner is at (10,5) gives the hot spot (5,15) in
    // the next message, and the width is the widget's 39, not the 40 it was dropped with.
    QTest::ignoreMessage(QtDebugMsg, "drag enter event at QPoint(15,20) occupancy:  2");
    QTest::ignoreMessage(QtDebugMsg,
                         "entered motor bar, hotstop at: QPoint(5,15) prim width =  39");
    // Enter, move and drop are all delivered inside this call through DrivenBar::execDrag().
    pressAndDrag(&bar, press);

    QCOMPARE(bar.offered, Qt::MoveAction);
    // A move leaves nothing selected, although the primitive was selected before it.
    QCOMPARE(bar.selectedIndex(), 0);
    // While it travels, the moved primitive is not part of the choreography.
    QCOMPARE(bar.savedDuringDrag.size(), 4 + 2 * 26 + 4);
    QCOMPARE(livePrimitives<LedPrimitive>(&bar), 1);
    LedPrimitive *moved = bar.primitiveAt(unsigned(start));
    QVERIFY(moved);
    // A move creates a new widget. The old one has been destroyed by the count above, so its
    // pointer may be compared here but no longer dereferenced.
    QVERIFY(moved != old);
    QCOMPARE(moved->span(), 4);
    QCOMPARE(moved->width(), 39);
    QCOMPARE(moved->type(), int(LedRecord::Constant));
    QCOMPARE(moved->ledMask(), qint16(0x81));
    QVERIFY(moved->isVisibleTo(&bar));
    QCOMPARE(coverage(bar), run(20, start, 4));
}

void TimerBarTest::moveKeepsItsSpanInBeats_data()
{
    QTest::addColumn<int>("blocker"); // start of a primitive in the way, 0 for none
    QTest::addColumn<int>("span");
    QTest::newRow("into denser beats") << 0 << 4;
    QTest::newRow("shortened by the next primitive") << 22 << 2;
}

// A four-beat primitive moved from beats half a second apart into beats a
// tenth of a second apart covers four beats there, not its old 40 pixels;
// where four do not fit it ends at the next primitive, as a drop would.
void TimerBarTest::moveKeepsItsSpanInBeats()
{
    QFETCH(int, blocker);
    QFETCH(int, span);
    // Boundaries 2 to 11 every half second, then 12 to 51 every tenth.
    QList<int> positions;
    // With the song's start as boundary 1, beat k becomes boundary k + 1.
    for (int k = 1; k <= 10; ++k)
        positions.append(k * HalfSecond);
    for (int j = 1; j <= 40; ++j)
        positions.append(10 * HalfSecond + j * Rate / 10);
    auto list = Fixture::beats(Rate, 19 * HalfSecond, positions);
    DrivenBar<LedPrimitive> bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    QVERIFY(dropLed(&bar, int(bar.boundaryPixel(2)), 40).dropped);
    QCOMPARE(bar.primitiveAt(2)->span(), 4);
    // The blocker goes in through applyChange(), which takes boundary and span directly. Beats
    // there are only about 2 columns apart, so this avoids working out a drop position. It borrows
    // the record of the primitive already placed.
    if (blocker)
        QVERIFY(bar.applyChange(
            TrackChange{{}, {TrackPlacement{blocker, 1, bar.placementAt(2).record}}}));

    const QPoint press(int(bar.boundaryPixel(2)) + 5, 20);
    click(&bar, press);
    bar.dropTarget = &bar;
    // Boundary 20 is the ninth of the dense beats, at 5.9 seconds. Four beats there are 0.4
    // seconds or about 8 pixels, while the old width of 39 pixels would stretch over some twenty
    // beats.
    bar.dropAt = QPoint(int(bar.boundaryPixel(20)) + 5, 20);
    pressAndDrag(&bar, press);

    QVERIFY(!bar.primitiveAt(2));
    LedPrimitive *moved = bar.primitiveAt(20);
    QVERIFY(moved);
    QCOMPARE(moved->startBeat(), 20);
    // With the blocker at 22 only intervals 20 and 21 are free, hence a span of 2.
    QCOMPARE(moved->span(), span);
    QCOMPARE(bar.placementAt(20).span, span);
}

void TimerBarTest::moveWithoutDropPutsPrimitiveBack()
{
    auto list = evenBeats(20);
    // The first bar runs the toolkit's own drag, which ends at once without a
    // drop where no window system runs drags; the second is refused its drop.
    LedBar real(nullptr, Height, Scale);
    DrivenBar<LedPrimitive> refused(nullptr, Height, Scale);
    // The cast gives both entries the same pointer type, which the braced list needs for its
    // element type to be deduced.
    for (LedBar *bar : {&real, static_cast<LedBar *>(&refused)}) {
        bar->setBeats(list.get());
        QVERIFY(dropLed(bar, intervalColumn(2), 40).dropped);
        QVERIFY(dropLed(bar, intervalColumn(8), 15).dropped);
    }
    refused.dropTarget = &refused;
    // Less the grab offset of 5, column 80 puts the left side at 75, inside interval 8, which the
    // second primitive holds; so the drop is refused.
    refused.dropAt = QPoint(intervalColumn(8) + 5 + 5, 20);

    for (LedBar *bar : {&real, static_cast<LedBar *>(&refused)}) {
        LedPrimitive *p = bar->primitiveAt(2);
        pressAndDrag(bar, QPoint(intervalColumn(2) + 5, 20));
        QCOMPARE(livePrimitives<LedPrimitive>(bar), 2);
        // The very same widget comes back, unlike after a completed move, where a new one takes
        // its place.
        QCOMPARE(bar->primitiveAt(2), p);
        QVERIFY(p->isVisibleTo(bar));
        QCOMPARE(p->pos(), QPoint(intervalColumn(2), 5));
        QCOMPARE(coverage(*bar), run(20, 8, 2, run(20, 2, 4)));
        // It is in place again, so a drop there is refused.
        QVERIFY(!dropLed(bar, intervalColumn(3), 40).dropped);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        QVERIFY(bar->save(out));
        // Each placed primitive adds 30 bytes to what is saved. The same sum without that last
        // term is what moveDrag expects while its only primitive is travelling.
        QCOMPARE(bytes.size(), 4 + 2 * 26 + 4 + 2 * 30);
    }
}

void TimerBarTest::controlCopy_data()
{
    QTest::addColumn<int>("dropLeft");
    QTest::addColumn<bool>("copied");

    QTest::newRow("copy next to the original") << intervalColumn(6) << true;
    QTest::newRow("copy far away") << intervalColumn(15) << true;
    // The original holds columns 10 to 49 and, unlike in a move, keeps them during the drag. A
    // left side at 30 is therefore refused, where a move could have landed there.
    QTest::newRow("copy starting inside the original") << intervalColumn(4) << false;
}

void TimerBarTest::controlCopy()
{
    QFETCH(int, dropLeft);
    QFETCH(bool, copied);

    auto list = evenBeats(20);
    DrivenBar<MotorPrimitive> bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    QVERIFY(dropMotor(&bar, intervalColumn(2), 40, MotorRecord::Twist).dropped);
    MotorPrimitive *original = bar.primitiveAt(2);
    bar.dropTarget = &bar;
    bar.dropAt = QPoint(dropLeft + 5, 20);

    pressAndDrag(&bar, QPoint(intervalColumn(2) + 5, 20), Qt::ControlModifier);

    QCOMPARE(bar.offered, Qt::CopyAction);
    // The payload carries the grab point and the primitive's current width.
    QCOMPARE(bar.payload.size(), 28);
    // The first three 32-bit numbers are 5, 15 and 39: the press at (15,20) less the primitive's
    // corner at (10,5), then its width.
    QCOMPARE(bar.payload.mid(0, 12), QByteArray::fromHex("000000050000000f00000027"));
    QCOMPARE(bar.primitiveAt(2), original);
    QVERIFY(original->isVisibleTo(&bar));
    QCOMPARE(livePrimitives<MotorPrimitive>(&bar), copied ? 2 : 1);
    QList<int> expected = run(20, 2, 4);
    if (copied) {
        // Turns a column back into an interval number: 50 / 10 + 1 = 6.
        const int start = dropLeft / BeatPixels + 1;
        expected = run(20, start, 4, expected);
        MotorPrimitive *copy = bar.primitiveAt(unsigned(start));
        QCOMPARE(copy->type(), int(MotorRecord::Twist));
        QCOMPARE(copy->vel(), original->vel());
        QCOMPARE(copy->width(), 39);
    }
    QCOMPARE(coverage(bar), expected);
}

void TimerBarTest::keys_data()
{
    QTest::addColumn<int>("neighbour"); // start of a one-beat neighbour, 0: none
    QTest::addColumn<int>("start");     // the selected primitive spans two beats from here
    QTest::addColumn<QString>("keys");  // L, R, D, X: Left, Right, Delete, another key
    QTest::addColumn<int>("span");      // 0: deleted
    QTest::addColumn<int>("width");

    QTest::newRow("Left shortens") << 0 << 2 << "L" << 1 << 9;
    QTest::newRow("Left on one beat does nothing") << 0 << 2 << "LL" << 1 << 9;
    QTest::newRow("Left then Right") << 0 << 2 << "LR" << 2 << 19;
    QTest::newRow("Right lengthens") << 0 << 2 << "R" << 3 << 29;
    QTest::newRow("Right against a neighbour") << 4 << 2 << "R" << 2 << 19;
    // The primitive holds intervals 19 and 20, and 20 is the last one, so there is no beat left to
    // grow into.
    QTest::newRow("Right at the song's end") << 0 << 19 << "R" << 2 << 19;
    // N is not a key press: it drops the neighbour at that point of the sequence. Left first gives
    // up interval 3, the neighbour takes it, and Right then finds it held.
    QTest::newRow("neighbour takes the freed beat") << 3 << 2 << "LNR" << 1 << 9;
    QTest::newRow("Delete") << 0 << 2 << "D" << 0 << 0;
    QTest::newRow("another key") << 0 << 2 << "X" << 2 << 19;
}

void TimerBarTest::keys()
{
    QFETCH(int, neighbour);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(int, span);
    QFETCH(int, width);

    auto list = evenBeats(20);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    QVERIFY(dropLed(&bar, intervalColumn(start), 15).dropped);
    // Rows with an N place the neighbour later, from within the key loop. Before that the interval
    // is still held by the primitive under test, and the drop would be refused.
    if (neighbour && !keys.contains(QLatin1Char('N')))
        QVERIFY(dropLed(&bar, intervalColumn(neighbour), 1).dropped);
    LedPrimitive *p = bar.primitiveAt(unsigned(start));
    QCOMPARE(p->span(), 2);
    click(&bar, QPoint(intervalColumn(start) + 1, 20));

    for (QChar key : keys) {
        if (key == QLatin1Char('N')) {
            QVERIFY(dropLed(&bar, intervalColumn(neighbour), 1).dropped);
            continue;
        }
        const int code = key == QLatin1Char('L')   ? Qt::Key_Left
                         : key == QLatin1Char('R') ? Qt::Key_Right
                         : key == QLatin1Char('D') ? Qt::Key_Delete
                                                   : Qt::Key_A;
        // Any other letter, such as the X of the last row, is sent as Key_A, whose code is the 65
        // in the message.
        if (code == Qt::Key_A)
            QTest::ignoreMessage(QtDebugMsg, "got key 65 doing nothing");
        // Keys never reach the parent.
        QVERIFY(sendKey(&bar, code));
    }

    QList<int> expected = run(20, 1, 0);
    if (neighbour)
        expected = run(20, neighbour, 1, expected);
    if (span == 0) {
        QCOMPARE(bar.selectedIndex(), 0);
        QCOMPARE(livePrimitives<LedPrimitive>(&bar), neighbour ? 1 : 0);
        QCOMPARE(bar.hasPrimitives(), neighbour != 0);
        // Delete with nothing selected does nothing.
        QVERIFY(sendKey(&bar, Qt::Key_Delete));
    } else {
        // Resizing keeps the primitive selected under the same index, since the keys move its
        // right end and never its start. A neighbour dropped in between does not change the
        // selection either.
        QCOMPARE(bar.selectedIndex(), start);
        QVERIFY(p->isSelected());
        QCOMPARE(p->span(), span);
        QCOMPARE(p->width(), width);
        expected = run(20, start, span, expected);
    }
    QCOMPARE(coverage(bar), expected);
}

void TimerBarTest::focusMovesBetweenBars()
{
    auto list = evenBeats(20);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Both bars are children of the window and are deleted with it at the end of the test.
    auto *motor = new MotorBar(&window, Height, Scale);
    auto *led = new LedBar(&window, Height, Scale);
    layout->addWidget(motor);
    layout->addWidget(led);
    motor->setBeats(list.get());
    led->setBeats(list.get());
    window.show();
    window.activateWindow();
    // A widget has the focus only while its window is active, so every hasFocus() below depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(dropMotor(motor, intervalColumn(2), 40).dropped);
    QVERIFY(dropLed(led, intervalColumn(2), 40).dropped);

    QTest::mouseClick(motor, Qt::LeftButton, Qt::NoModifier, QPoint(intervalColumn(3), 20));
    QVERIFY(motor->hasFocus());
    QCOMPARE(motor->selectedIndex(), 2);
    QVERIFY(motor->primitiveAt(2)->isSelected());

    // A click on the other bar, even on its free space, deselects this one.
    QTest::mouseClick(led, Qt::LeftButton, Qt::NoModifier, QPoint(intervalColumn(12), 20));
    QVERIFY(led->hasFocus());
    QCOMPARE(motor->selectedIndex(), 0);
    QVERIFY(!motor->primitiveAt(2)->isSelected());

    // A click on a placed primitive gives the focus to its bar.
    QTest::mouseClick(led->primitiveAt(2), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(led->selectedIndex(), 2);
    // The point is in the primitive's own coordinates: (3,3) there is column 13, row 8 of the bar.
    QTest::mouseClick(motor->primitiveAt(2), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QVERIFY(motor->hasFocus());
    QCOMPARE(led->selectedIndex(), 0);
    QCOMPARE(motor->selectedIndex(), 2);
}

void TimerBarTest::toolTips()
{
    auto list = evenBeats(20);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    // Returns whether the bar accepted the request, which it does only where it has a tip to show.
    // The x position alone decides; the row stays in the middle of the bar.
    auto help = [&bar](int x) {
        QHelpEvent event(QEvent::ToolTip, QPoint(x, 20), bar.mapToGlobal(QPoint(x, 20)));
        QApplication::sendEvent(&bar, &event);
        return event.isAccepted();
    };

    // Nothing placed: no tip.
    QVERIFY(!help(intervalColumn(2)));
    QVERIFY(!QToolTip::isVisible());

    // The tip writes the mask with its lowest bit first: 0x0005 has bits 0 and 2 set and reads
    // 10100000. Interval 2 begins half a second into the song.
    QVERIFY(dropLed(&bar, intervalColumn(2), 40, LedRecord::Blink, 0.5, 0x0005).dropped);
    QVERIFY(dropLed(&bar, intervalColumn(8), 15, LedRecord::Constant, 1.0, 0x0081).dropped);
    QVERIFY(help(intervalColumn(4)));
    QTRY_VERIFY(QToolTip::isVisible());
    // Name, parameters, start time and length in beats and seconds.
    QCOMPARE(QToolTip::text(), QStringLiteral("Blink\nFrequency: 0.50\nLED: 10100000\n"
                                              "Start: 0:00.50\nLength: 4 beats, 2.00 s"));

    // Column 83 is in the second interval of the primitive starting at 8. The tip still gives the
    // start of the whole primitive, 7 * 0.5 = 3.5 seconds.
    QVERIFY(help(intervalColumn(9) + 3));
    QCOMPARE(QToolTip::text(), QStringLiteral("Constant\nLED: 10000001\n"
                                              "Start: 0:03.50\nLength: 2 beats, 1.00 s"));

    // A free column hides the tip shown before.
    QVERIFY(!help(intervalColumn(12)));
    // Qt takes a tip down after a short delay, so this polls instead of checking once.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TimerBarTest::cursorColumn_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("column"); // -1: no cursor

    QTest::newRow("at 0 no cursor") << 0.0 << -1;
    // Seconds times 20 pixels give the column; both positions lie inside the 300 pixels of this 15
    // second song.
    QTest::newRow("3 s") << 3.0 << 60;
    QTest::newRow("12.5 s") << 12.5 << 250;
}

void TimerBarTest::cursorColumn()
{
    QFETCH(double, seconds);
    QFETCH(int, column);

    auto list = evenBeats(30);
    LedBar bar(nullptr, Height, Scale);
    bar.setBeats(list.get());
    // Puts the cursor at column 140 first, so the row for 0 shows that an existing cursor
    // disappears, and the others that it leaves its old column.
    bar.setPosition(7.0);
    bar.setPosition(seconds);
    QCOMPARE(bar.position(), seconds);

    // Nothing is placed on the bar, so strongly red pixels in the middle row can only come from
    // the cursor.
    const QImage image = bar.grab().toImage();
    QList<int> redColumns;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, Height / 2);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
            redColumns << x;
    }
    if (column < 0) {
        QVERIFY(redColumns.isEmpty());
    } else {
        QVERIFY(redColumns.contains(column));
        // Two columns of slack on either side allow for the width of the drawn line, yet still
        // fail if red shows up elsewhere in the row.
        QVERIFY(redColumns.first() >= column - 2);
        QVERIFY(redColumns.last() <= column + 2);
    }
}

QTEST_MAIN(TimerBarTest)
#include "TimerBarTest.moc"
