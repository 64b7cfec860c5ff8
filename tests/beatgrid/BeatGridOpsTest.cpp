/*
 * Runs grid edits on small tables of beats and checks the new beats, the reported range of change
 * and whether beat numbers still hold. An edit returns a GridChange; its grid and keepsIndices
 * flag then go into PrimitiveRemap, which moves placed primitives to the new boundaries. Tables
 * name an edit by a string, and one dispatcher turns that into the call, so edits, capacity and
 * remapping share the same path. Taps are tested apart, first cleaned and then put into a grid.
 */
#include "BeatGridOps.h"
#include "BeatGrid.h"
#include "PrimitiveRemap.h"

#include <QTest>

#include <algorithm>
#include <iterator>
#include <set>

using Beats = std::vector<qint32>;
using Places = std::vector<Placement>;
// Lets both vector types travel through QTest's data tables, which need them known as meta types.
Q_DECLARE_METATYPE(Beats)
Q_DECLARE_METATYPE(Places)

namespace {

// A rate of 1000 Hz makes samples read as milliseconds.
constexpr int Rate = 1000;

// Starts at one step, not at 0: three beats with step 100 are {100, 200, 300}. The start of the
// song stays free for an added beat.
Beats evenBeats(int count, qint32 step)
{
    Beats beats;
    for (int i = 0; i < count; ++i)
        beats.push_back(step * (i + 1));
    return beats;
}

// The meaning of a and b depends on the edit: shift takes them as the fraction a/b of an interval,
// move as beat index and target, add as a position, delete as an index. Halve reads a as a flag
// for keeping the odd beats, nudge as milliseconds, and double ignores both.
GridChange run(const QString &op, const BeatGrid &grid, int a, int b)
{
    if (op == QLatin1String("shift"))
        return BeatGridOps::shift(grid, a, b);
    if (op == QLatin1String("double"))
        return BeatGridOps::doubleTempo(grid);
    if (op == QLatin1String("halve"))
        return BeatGridOps::halveTempo(grid, a != 0);
    if (op == QLatin1String("nudge"))
        return BeatGridOps::nudge(grid, grid.samplesForMs(a));
    if (op == QLatin1String("move"))
        return BeatGridOps::moveBeat(grid, a, b);
    if (op == QLatin1String("add"))
        return BeatGridOps::addBeat(grid, a);
    if (op == QLatin1String("delete"))
        return BeatGridOps::deleteBeat(grid, a);
    // An unknown name gets a default result instead of falling into some other edit.
    return GridChange();
}

} // namespace

class BeatGridOpsTest : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void cleanTaps_data();
    void cleanTaps();
    void tapReplacement();
    void capacityIsKept_data();
    void capacityIsKept();
    void remap_data();
    void remap();
    void boundariesFollowTheTrackRule();
};

void BeatGridOpsTest::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<Beats>("beats");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Beats>("expected");
    QTest::addColumn<bool>("keepsIndices");

    // Unequal gaps of 100 and 200 show whether each beat moves by its own interval or by an
    // average.
    const Beats three{100, 200, 400};
    // Each beat moves half its way to the next: 100 + 50, 200 + 100, and the last uses the song's
    // end, 400 + (1000 - 400) / 2 = 700.
    QTest::newRow("half later: midpoints, last towards the end")
        << "shift" << three << 1000 << 1 << 2 << true << Beats{150, 300, 700} << true;
    // Here the first beat has the song's start as its neighbour: 100 - 50 = 50.
    QTest::newRow("half earlier: first towards the start")
        << "shift" << three << 1000 << -1 << 2 << true << Beats{50, 150, 300} << true;
    // Thirds of the gaps 90, 120 and 300 to the end give 90 + 30, 180 + 40 and 300 + 100.
    QTest::newRow("third later") << "shift" << Beats{90, 180, 300} << 600 << 1 << 3 << true
                                 << Beats{120, 220, 400} << true;
    QTest::newRow("third earlier")
        << "shift" << Beats{90, 180, 300} << 600 << -1 << 3 << true << Beats{60, 150, 260} << true;
    // The beat at 0 has no room before it, but the other one still moves, so the edit succeeds and
    // the numbering holds.
    QTest::newRow("beat on the start stays")
        << "shift" << Beats{0, 100} << 200 << -1 << 2 << true << Beats{0, 50} << true;
    // In rows with ok false the expected beats and the flag only fill their columns; the test
    // stops before it compares them.
    QTest::newRow("whole interval refused")
        << "shift" << three << 1000 << 2 << 2 << false << three << false;
    QTest::newRow("double") << "double" << three << 1000 << 0 << 0 << true
                            << Beats{100, 150, 200, 300, 400} << false;
    // No whole sample lies between 100 and 101, so that gap gets no new beat, while 101 to 201
    // gets 151.
    QTest::newRow("double skips a one-sample gap")
        << "double" << Beats{100, 101, 201} << 300 << 0 << 0 << true << Beats{100, 101, 151, 201}
        << false;
    // Odd and even count from one: odd keeps the first, third and fifth beat.
    QTest::newRow("halve keep odd") << "halve" << Beats{100, 200, 300, 400, 500} << 1000 << 1 << 0
                                    << true << Beats{100, 300, 500} << false;
    QTest::newRow("halve keep even") << "halve" << Beats{100, 200, 300, 400, 500} << 1000 << 0 << 0
                                     << true << Beats{200, 400} << false;
    // Keeping the even beats of a single one would leave an empty grid.
    QTest::newRow("halve even of one beat refused")
        << "halve" << Beats{100} << 1000 << 0 << 0 << false << Beats{100} << false;
    QTest::newRow("nudge +10 ms") << "nudge" << Beats{100, 200} << 1000 << 10 << 0 << true
                                  << Beats{110, 210} << true;
    // 5 - 10 is held at 0. Both beats remain, so their numbers still hold.
    QTest::newRow("nudge -10 ms stops at the start")
        << "nudge" << Beats{5, 100} << 1000 << -10 << 0 << true << Beats{0, 90} << true;
    // 0 and 5 both end at 0 and become one beat. The later beats move down by one number, hence
    // the flag is false.
    QTest::newRow("nudge merges beats pushed onto the start")
        << "nudge" << Beats{0, 5, 100} << 1000 << -10 << 0 << true << Beats{0, 90} << false;
    QTest::newRow("nudge stops at the end")
        << "nudge" << Beats{500, 995} << 1000 << 10 << 0 << true << Beats{510, 1000} << true;
    QTest::newRow("nudge with nothing to move refused")
        << "nudge" << Beats{0} << 1000 << -10 << 0 << false << Beats{0} << false;
    QTest::newRow("move") << "move" << Beats{100, 200, 300} << 1000 << 1 << 250 << true
                          << Beats{100, 250, 300} << true;
    // The target 400 lies past the next beat at 300, so the beat stops at 299 and the order is
    // kept.
    QTest::newRow("move stops before the next beat") << "move" << Beats{100, 200, 300} << 1000 << 1
                                                     << 400 << true << Beats{100, 299, 300} << true;
    // The last beat has no neighbour to stop it; the song's end at 1000 does, and that position is
    // allowed.
    QTest::newRow("move last beat up to the end")
        << "move" << Beats{100, 200} << 1000 << 1 << 5000 << true << Beats{100, 1000} << true;
    QTest::newRow("move no such beat")
        << "move" << Beats{100} << 1000 << 3 << 50 << false << Beats{100} << false;
    QTest::newRow("add") << "add" << Beats{100, 200, 300} << 1000 << 150 << 0 << true
                         << Beats{100, 150, 200, 300} << false;
    QTest::newRow("add on a beat refused")
        << "add" << Beats{100, 200} << 1000 << 200 << 0 << false << Beats{100, 200} << false;
    QTest::newRow("add outside refused")
        << "add" << Beats{100, 200} << 1000 << 1001 << 0 << false << Beats{100, 200} << false;
    QTest::newRow("delete") << "delete" << Beats{100, 200, 300} << 1000 << 1 << 0 << true
                            << Beats{100, 300} << false;
    QTest::newRow("delete the only beat refused")
        << "delete" << Beats{100} << 1000 << 0 << 0 << false << Beats{100} << false;
    QTest::newRow("no beats") << "double" << Beats{} << 1000 << 0 << 0 << false << Beats{} << false;
}

void BeatGridOpsTest::operations()
{
    QFETCH(QString, op);
    QFETCH(Beats, beats);
    QFETCH(int, length);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, ok);
    QFETCH(Beats, expected);
    QFETCH(bool, keepsIndices);

    const BeatGrid grid(beats, length, Rate);
    const GridChange change = run(op, grid, a, b);
    QCOMPARE(change.ok, ok);
    if (!ok) {
        // A refused edit has to say why; its grid is not looked at.
        QVERIFY(!change.message.isEmpty());
        return;
    }
    QCOMPARE(change.grid.beats(), expected);
    QCOMPARE(change.keepsIndices, keepsIndices);
    QVERIFY(change.grid.problem().isEmpty());
    QCOMPARE(change.grid.length(), grid.length());
    // Every beat that appeared or vanished lies in the reported range.
    std::set<qint32> before(beats.begin(), beats.end());
    // Sets give the sorted input that the difference needs. A beat moved from 200 to 250 appears
    // twice in it, as the old and the new place, so the reported range has to cover both.
    std::set<qint32> after(expected.begin(), expected.end());
    Beats differ;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(differ));
    // An edit that changes nothing must be refused, so a successful one has at least one
    // difference.
    QVERIFY(!differ.empty());
    for (qint32 d : differ)
        QVERIFY2(d >= change.changedFrom && d <= change.changedTo, qPrintable(QString::number(d)));
}

void BeatGridOpsTest::cleanTaps_data()
{
    QTest::addColumn<Beats>("taps");
    QTest::addColumn<Beats>("expected");
    QTest::newRow("steady taps stay") << Beats{100, 200, 300, 400} << Beats{100, 200, 300, 400};
    QTest::newRow("unsorted taps sorted") << Beats{300, 100, 200} << Beats{100, 200, 300};
    // 210 comes 10 after its neighbour where the others are about 100 apart.
    QTest::newRow("double tap dropped")
        << Beats{100, 200, 210, 300, 400} << Beats{100, 200, 300, 400};
    // The gap from 200 to 400 is twice the usual one, so a beat goes into its middle.
    QTest::newRow("missed tap filled")
        << Beats{100, 200, 400, 500} << Beats{100, 200, 300, 400, 500};
    // 330 is replaced by (200 + 400) / 2 = 300, not merely drawn towards it as in the jitter row.
    QTest::newRow("outlier moved to its neighbours' midpoint")
        << Beats{100, 200, 330, 400, 500} << Beats{100, 200, 300, 400, 500};
    // Inner taps go halfway to the midpoint of their neighbours: (210 + 200) / 2 = 205 and (300 +
    // 305) / 2 = 302.5, rounded to 303. Neighbours count as tapped; using the smoothed 205 would
    // give 301. The first and last tap stay.
    QTest::newRow("jitter smoothed") << Beats{100, 210, 300, 400} << Beats{100, 205, 303, 400};
    QTest::newRow("one tap") << Beats{100} << Beats{100};
}

void BeatGridOpsTest::cleanTaps()
{
    QFETCH(Beats, taps);
    QFETCH(Beats, expected);
    QCOMPARE(BeatGridOps::cleanTaps(taps), expected);
}

void BeatGridOpsTest::tapReplacement()
{
    const BeatGrid grid(Beats{0, 100, 200, 300, 400, 500, 600, 700}, 1000, Rate);
    // Taps 100 apart replace the beats from half an interval before the first to half an interval
    // after the last: 330 - 50 = 280 to 530 + 50 = 580. So 300, 400 and 500 go, while 200 and 600
    // stay.
    const GridChange change = BeatGridOps::replaceWithTaps(grid, {330, 430, 530});
    QVERIFY(change.ok);
    QCOMPARE(change.grid.beats(), (Beats{0, 100, 200, 330, 430, 530, 600, 700}));
    // Three beats replaced three, yet the result does not promise that the old numbers still mean
    // the same beats.
    QVERIFY(!change.keepsIndices);
    QCOMPARE(change.changedFrom, 280);
    QCOMPARE(change.changedTo, 580);
    // A single tap gives no interval.
    QVERIFY(!BeatGridOps::replaceWithTaps(grid, {330}).ok);
}

void BeatGridOpsTest::capacityIsKept_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    // Doubling adds one beat per gap: 1000 + 999 = 1999 fits, 1001 + 1000 = 2001 does not.
    QTest::newRow("double 1000 -> 1999") << "double" << 1000 << true;
    QTest::newRow("double 1001 -> 2001") << "double" << 1001 << false;
    QTest::newRow("add to 1999") << "add" << 1999 << true;
    QTest::newRow("add to 2000") << "add" << 2000 << false;
}

void BeatGridOpsTest::capacityIsKept()
{
    QFETCH(QString, op);
    QFETCH(int, count);
    QFETCH(bool, ok);
    // The last beat is at 100 * count, two steps before the end. Position 50 is used by add and
    // lies before the first beat, so a refusal can only come from the count.
    const BeatGrid grid(evenBeats(count, 100), 100 * (count + 2), Rate);
    const GridChange change = run(op, grid, 50, 0);
    QCOMPARE(change.ok, ok);
    if (!ok)
        QVERIFY(change.message.contains(QLatin1String("2000")));
    else
        QVERIFY(change.grid.count() <= BeatGrid::Capacity);
}

void BeatGridOpsTest::remap_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<Beats>("beats");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<Places>("placed");
    QTest::addColumn<Places>("expected");
    QTest::addColumn<int>("dropped");

    // Boundaries of {100, 200, 300} in 400: 0 | 0 100 200 300 400.
    const Beats three{100, 200, 300};
    // A placement is a start boundary and a span. {2, 1} covers 100 to 200; after doubling, 150
    // lies between them, so the same music needs {2, 2}.
    QTest::newRow("double keeps the music")
        << "double" << three << 400 << 0 << 0 << Places{{1, 1}, {2, 1}, {3, 2}}
        << Places{{1, 1}, {2, 2}, {4, 3}} << 0;
    // The new boundaries are 0, 0, 100, 300, 500. The first primitive takes 100 to 300 and the
    // second is pushed on to 300 to 500, which leaves nothing for the third. {0, 0} marks a
    // dropped one.
    QTest::newRow("halve: a primitive that loses its room is dropped")
        << "halve" << Beats{100, 200, 300, 400} << 500 << 1 << 0 << Places{{2, 1}, {3, 1}, {4, 1}}
        << Places{{2, 1}, {3, 1}, {0, 0}} << 1;
    // With 200 gone the two would meet in 100 to 300; the second moves to 300 to 400 instead.
    QTest::newRow("delete: neighbours stay apart")
        << "delete" << three << 400 << 1 << 0 << Places{{2, 1}, {3, 1}} << Places{{2, 1}, {3, 1}}
        << 0;
    QTest::newRow("add splits nothing but the grid")
        << "add" << Beats{100, 300} << 400 << 200 << 0 << Places{{2, 1}} << Places{{2, 2}} << 0;
    QTest::newRow("shift: primitives keep their beats")
        << "shift" << three << 400 << 1 << 2 << Places{{1, 1}, {2, 2}} << Places{{1, 1}, {2, 2}}
        << 0;
    QTest::newRow("move: primitives keep their beats")
        << "move" << three << 400 << 1 << 260 << Places{{2, 1}, {3, 1}, {4, 1}}
        << Places{{2, 1}, {3, 1}, {4, 1}} << 0;
    // {5, 100, 200} -> {0, 90, 190}: the start boundary merges with beat 1.
    QTest::newRow("nudge onto the start: indices follow the beats")
        << "nudge" << Beats{5, 100, 200} << 300 << -10 << 0 << Places{{1, 1}, {2, 1}, {4, 1}}
        << Places{{0, 0}, {1, 1}, {3, 1}} << 1;
    // The boundaries become 0, 0, 90, 300, which leaves two places for three primitives, so the
    // last is dropped.
    QTest::newRow("nudge merging beats: by time")
        << "nudge" << Beats{0, 5, 100} << 300 << -10 << 0 << Places{{1, 1}, {2, 1}, {3, 1}}
        << Places{{1, 1}, {2, 1}, {0, 0}} << 1;
}

void BeatGridOpsTest::remap()
{
    QFETCH(QString, op);
    QFETCH(Beats, beats);
    QFETCH(int, length);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(Places, placed);
    QFETCH(Places, expected);
    QFETCH(int, dropped);

    const BeatGrid grid(beats, length, Rate);
    const GridChange change = run(op, grid, a, b);
    QVERIFY(change.ok);
    // Results keep the order and number of the input, dropped ones included, so the caller can
    // match them by position.
    const Places out = PrimitiveRemap::remap(grid, change.grid, change.keepsIndices, placed);
    QCOMPARE(out.size(), placed.size());
    for (size_t i = 0; i < out.size(); ++i) {
        QVERIFY2(out[i] == expected[i],
                 qPrintable(QStringLiteral("%1: %2+%3").arg(i).arg(out[i].start).arg(out[i].span)));
    }
    QCOMPARE(PrimitiveRemap::droppedCount(out), dropped);
    // Kept primitives lie inside the new track without overlapping.
    const int n = int(change.grid.boundaries().size());
    // The first usable boundary is 1 and the last is n - 1. Carrying the previous end along
    // catches overlaps, which works because the tables list placements in rising order.
    int end = 1;
    for (const Placement &p : out) {
        if (p.span == 0)
            continue;
        QVERIFY(p.span >= 1 && p.start >= end && p.start + p.span <= n - 1);
        end = p.start + p.span;
    }
}

void BeatGridOpsTest::boundariesFollowTheTrackRule()
{
    // The track opens with 0 twice and closes with the length. A beat already on the start or the
    // end adds no further boundary.
    QCOMPARE(BeatGrid(Beats{100, 200}, 300, Rate).boundaries(), (Beats{0, 0, 100, 200, 300}));
    QCOMPARE(BeatGrid(Beats{0, 200}, 300, Rate).boundaries(), (Beats{0, 0, 200, 300}));
    QCOMPARE(BeatGrid(Beats{100, 300}, 300, Rate).boundaries(), (Beats{0, 0, 100, 300}));
    // Beat index 1 is at 200 in both grids, but its boundary is 2 when the first beat coincides
    // with the start and 3 otherwise. Adding a fixed offset to a beat index would be wrong.
    QCOMPARE(BeatGrid(Beats{0, 200}, 300, Rate).boundaryOfBeat(1), 2);
    QCOMPARE(BeatGrid(Beats{100, 200}, 300, Rate).boundaryOfBeat(1), 3);
    const BeatGrid grid(Beats{100, 200}, 300, Rate);
    // 190 is 10 from the beat at 200 and within the reach of 20; 150 is 50 from both beats, so
    // there is no match and the answer is -1.
    QCOMPARE(grid.beatNear(190, 20), 1);
    QCOMPARE(grid.beatNear(150, 20), -1);
    QVERIFY(!BeatGrid(Beats{200, 100}, 300, Rate).problem().isEmpty());
    QVERIFY(!BeatGrid(Beats{100, 301}, 300, Rate).problem().isEmpty());
}

QTEST_GUILESS_MAIN(BeatGridOpsTest)
#include "BeatGridOpsTest.moc"
