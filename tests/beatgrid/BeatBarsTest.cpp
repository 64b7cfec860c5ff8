// The bars on a song's beats and the bar commands' operations, on small grids
// whose answers are counted by hand.
#include "BeatBars.h"
#include "BeatGrid.h"

#include <QTest>

using Indices = std::vector<qint32>;
// QTest::addColumn and QFETCH pass values through QVariant, so the index lists need a declared
// metatype. The macro has to stand at file scope, ahead of the first test that uses the type.
Q_DECLARE_METATYPE(Indices)

class TestBeatBars : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its _data slot by name and runs the test once per row. A misspelt
    // pair would leave the test without its rows; barBeatAt has none and runs once.
    void barBeatOf_data();
    void barBeatOf();
    void barBeatAt();
    void fromPositions_data();
    void fromPositions();
    void section_data();
    void section();
    void startingAt_data();
    void startingAt();
    void withMeter_data();
    void withMeter();
    void following_data();
    void following();
};

void TestBeatBars::barBeatOf_data()
{
    // Each row streams its values in the order the columns are added, and QFETCH finds them by
    // name and type, so a change here must be matched in the rows and in barBeatOf().
    QTest::addColumn<int>("beatsPerBar");
    QTest::addColumn<Indices>("downbeats");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("beat");
    const Indices fours{0, 4, 8};
    // Bar 0, beat 0 stands for "no beat yet", which a pickup never gives: its beats are in bar 0
    // too but count from 1.
    QTest::newRow("before the first beat") << 4 << fours << -1 << 0 << 0;
    QTest::newRow("first beat") << 4 << fours << 0 << 1 << 1;
    QTest::newRow("last beat of bar 1") << 4 << fours << 3 << 1 << 4;
    QTest::newRow("bar 2 begins") << 4 << fours << 4 << 2 << 1;
    QTest::newRow("last bar runs on") << 4 << fours << 10 << 3 << 3;
    const Indices pickup{1, 4, 7};
    // The pickup counts back from the first downbeat: index 0 is one beat before the downbeat at
    // 1, so it is beat 3 of 3 in bar 0.
    QTest::newRow("one-beat pickup") << 3 << pickup << 0 << 0 << 3;
    QTest::newRow("after a pickup") << 3 << pickup << 2 << 1 << 2;
    const Indices longPickup{6, 10};
    // Index 0 lies six beats before the first downbeat. Counting back in fours, indices 5 to 2 are
    // beats 4 to 1, index 1 is beat 4 again and index 0 is beat 3, all still in bar 0.
    QTest::newRow("pickup longer than a bar") << 4 << longPickup << 0 << 0 << 3;
    const Indices uneven{0, 2, 7};
    QTest::newRow("short bar") << 4 << uneven << 1 << 1 << 2;
    // The bar runs from index 2 to 6, so its last beat is 5 although the meter is 4: the downbeats
    // decide, and the count does not wrap.
    QTest::newRow("long bar") << 4 << uneven << 6 << 2 << 5;
    // With bars of three from index 0, index 7 = 2 * 3 + 1 is the second beat of bar 3.
    QTest::newRow("no downbeats: from the first beat") << 3 << Indices{} << 7 << 3 << 2;
}

void TestBeatBars::barBeatOf()
{
    QFETCH(int, beatsPerBar);
    QFETCH(Indices, downbeats);
    QFETCH(int, index);
    QFETCH(int, bar);
    QFETCH(int, beat);
    const BeatPosition::BarBeat at = BeatBars(beatsPerBar, downbeats).barBeatOf(index);
    QCOMPARE(at.bar, bar);
    QCOMPARE(at.beat, beat);
}

void TestBeatBars::barBeatAt()
{
    // Beats at 100, 200, ... 600; bars of 3 with a one-beat pickup.
    const BeatGrid grid({100, 200, 300, 400, 500, 600}, 700, 1000);
    // The downbeats are beat indices, not samples: 1 and 4 are the beats at 200 and 500.
    const BeatBars bars(3, {1, 4});
    // A sample belongs to the last beat at or before it: 499 is still the beat at 400 (index 3),
    // while 500 is already index 4. Past the last beat, 700 stays on index 5.
    const struct
    {
        qint64 sample;
        int bar;
        int beat;
    } cases[] = {{0, 0, 0}, {150, 0, 3}, {200, 1, 1}, {499, 1, 3}, {500, 2, 1}, {700, 2, 2}};
    for (const auto &c : cases) {
        const BeatPosition::BarBeat at = bars.barBeatAt(grid, c.sample);
        QCOMPARE(at.bar, c.bar);
        QCOMPARE(at.beat, c.beat);
    }
}

void TestBeatBars::fromPositions_data()
{
    QTest::addColumn<Indices>("positions");
    QTest::addColumn<int>("meter");
    QTest::addColumn<int>("beatCount");
    QTest::addColumn<int>("beatsPerBar");
    QTest::addColumn<Indices>("downbeats");
    QTest::newRow("three-four with a pickup")
        << Indices{3, 1, 2, 3, 1, 2, 3, 1} << 3 << 8 << 3 << Indices{1, 4, 7};
    // Position 1 also stands at index 4, but only four beats exist, so that downbeat must go.
    QTest::newRow("beats dropped at the end")
        << Indices{1, 2, 1, 2, 1, 2} << 2 << 4 << 2 << Indices{0, 2};
    // Without a position 1 there is no downbeat to take, and a meter of 0 falls back to 4.
    QTest::newRow("no downbeat: four-four from the first beat")
        << Indices{2, 2, 2, 2, 2} << 0 << 5 << 4 << Indices{0, 4};
    QTest::newRow("no positions at all") << Indices{} << 3 << 7 << 3 << Indices{0, 3, 6};
    // Only the meter falls back to 4; the downbeats read from the positions are kept, even though
    // they are two beats apart.
    QTest::newRow("meter out of range") << Indices{1, 2, 1} << 40 << 3 << 4 << Indices{0, 2};
}

void TestBeatBars::fromPositions()
{
    QFETCH(Indices, positions);
    QFETCH(int, meter);
    QFETCH(int, beatCount);
    QFETCH(int, beatsPerBar);
    QFETCH(Indices, downbeats);
    const BeatBars bars = BeatBars::fromPositions(
        std::vector<int>(positions.begin(), positions.end()), meter, beatCount);
    QCOMPARE(bars.beatsPerBar(), beatsPerBar);
    QCOMPARE(bars.downbeats(), downbeats);
}

void TestBeatBars::section_data()
{
    QTest::addColumn<int>("storedMeter");
    QTest::addColumn<Indices>("stored");
    QTest::addColumn<int>("beatCount");
    QTest::addColumn<int>("beatsPerBar");
    QTest::addColumn<Indices>("downbeats");
    QTest::newRow("fits") << 3 << Indices{1, 4} << 6 << 3 << Indices{1, 4};
    QTest::newRow("none stored") << 0 << Indices{} << 6 << 4 << Indices{0, 4};
    // Six beats have indices 0 to 5, so 6 is off the end. One bad downbeat discards the whole
    // section: the good downbeat at 1 and the meter of 3 go as well.
    QTest::newRow("past the beats") << 3 << Indices{1, 6} << 6 << 4 << Indices{0, 4};
    // A stored meter without downbeats is not used either, so the result is four, not two.
    QTest::newRow("no downbeat on beats") << 2 << Indices{} << 3 << 4 << Indices{0};
    QTest::newRow("out of order") << 2 << Indices{2, 0} << 3 << 4 << Indices{0};
}

void TestBeatBars::section()
{
    QFETCH(int, storedMeter);
    QFETCH(Indices, stored);
    QFETCH(int, beatCount);
    QFETCH(int, beatsPerBar);
    QFETCH(Indices, downbeats);
    BeatGridSection::Bars section;
    section.beatsPerBar = storedMeter;
    section.downbeats = stored;
    const BeatBars bars = BeatBars::fromSection(section, beatCount);
    QCOMPARE(bars.beatsPerBar(), beatsPerBar);
    QCOMPARE(bars.downbeats(), downbeats);
    // What is written is what was read.
    QCOMPARE(BeatBars::fromSection(bars.toSection(), beatCount), bars);
}

void TestBeatBars::startingAt_data()
{
    QTest::addColumn<int>("beatsPerBar");
    QTest::addColumn<Indices>("downbeats");
    QTest::addColumn<int>("beat");
    QTest::addColumn<Indices>("expected");
    QTest::newRow("one beat later") << 4 << Indices{0, 4, 8} << 1 << Indices{1, 5, 9};
    // The bars extend both ways from the chosen beat: 7 - 4 = 3 is kept, while 7 + 4 = 11 is past
    // the ten beats the test passes.
    QTest::newRow("later in the song") << 4 << Indices{0, 4, 8} << 7 << Indices{3, 7};
    QTest::newRow("already a downbeat") << 3 << Indices{1, 4, 7} << 4 << Indices{1, 4, 7};
    // The old downbeats 0 and 7 are not kept: the new ones step by three from beat 2 alone.
    QTest::newRow("uneven bars made even") << 3 << Indices{0, 2, 7} << 2 << Indices{2, 5, 8};
    QTest::newRow("last beat") << 4 << Indices{0, 4, 8} << 9 << Indices{1, 5, 9};
}

void TestBeatBars::startingAt()
{
    QFETCH(int, beatsPerBar);
    QFETCH(Indices, downbeats);
    QFETCH(int, beat);
    QFETCH(Indices, expected);
    const BeatBars bars = BeatBars(beatsPerBar, downbeats).startingAt(beat, 10);
    QCOMPARE(bars.beatsPerBar(), beatsPerBar);
    QCOMPARE(bars.downbeats(), expected);
    QVERIFY(bars.isDownbeat(beat));
}

void TestBeatBars::withMeter_data()
{
    QTest::addColumn<Indices>("downbeats");
    QTest::addColumn<int>("meter");
    QTest::addColumn<int>("cursorBeat");
    QTest::addColumn<Indices>("expected");
    // Beat 6 lies in the bar that starts at 5, and that downbeat is the anchor: stepping by three
    // both ways gives 2, 5, 8 and 11 of the twelve beats.
    QTest::newRow("three from the cursor's bar")
        << Indices{1, 5, 9} << 3 << 6 << Indices{2, 5, 8, 11};
    QTest::newRow("cursor on a downbeat")
        << Indices{1, 5, 9} << 2 << 5 << Indices{1, 3, 5, 7, 9, 11};
    // No bar has begun at beat 0, so the first downbeat, 1, is the anchor; the row below does the
    // same for a cursor at -1.
    QTest::newRow("cursor in the pickup") << Indices{1, 5, 9} << 6 << 0 << Indices{1, 7};
    QTest::newRow("before the first beat") << Indices{2, 6, 10} << 3 << -1 << Indices{2, 5, 8, 11};
    QTest::newRow("back to four") << Indices{0, 3, 6, 9} << 4 << 10 << Indices{1, 5, 9};
}

void TestBeatBars::withMeter()
{
    QFETCH(Indices, downbeats);
    QFETCH(int, meter);
    QFETCH(int, cursorBeat);
    QFETCH(Indices, expected);
    // The old meter is 4 in each row, even where the downbeats are three apart: the anchor comes
    // from the downbeats, not from the old meter.
    const BeatBars bars = BeatBars(4, downbeats).withMeter(meter, cursorBeat, 12);
    QCOMPARE(bars.beatsPerBar(), meter);
    QCOMPARE(bars.downbeats(), expected);
}

void TestBeatBars::following_data()
{
    QTest::addColumn<Indices>("before");
    QTest::addColumn<Indices>("after");
    QTest::addColumn<bool>("keepsIndices");
    QTest::addColumn<Indices>("downbeats");
    QTest::addColumn<Indices>("expected");
    const Indices eight{100, 200, 300, 400, 500, 600, 700, 800};
    QTest::newRow("nudged: same downbeats")
        << eight << Indices{110, 210, 310, 410, 510, 610, 710, 810} << true << Indices{1, 4, 7}
        << Indices{1, 4, 7};
    // The beat at 300 is gone, so the old downbeats at 400 and 700 now have indices 2 and 5. They
    // are not followed: the first downbeat, at 100, survives and the bars are counted evenly from
    // it.
    QTest::newRow("a spurious beat deleted") << eight << Indices{100, 200, 400, 500, 600, 700, 800}
                                             << false << Indices{0, 3, 6} << Indices{0, 3, 6};
    // The downbeat at 200 is deleted, so the one at 600 anchors. It is now index 4, and three
    // beats back gives 1.
    QTest::newRow("first downbeat deleted: the next one anchors")
        << eight << Indices{100, 300, 400, 500, 600, 700, 800} << false << Indices{1, 5}
        << Indices{1, 4};
    // The downbeat at 300 moves from index 2 to 3, which leaves room for a full bar from index 0.
    QTest::newRow("a beat added before the bars")
        << eight << Indices{50, 100, 200, 300, 400, 500, 600, 700, 800} << false << Indices{2, 6}
        << Indices{0, 3, 6};
    // Neither 200 nor 600 is left. The beat nearest to 200 is 190, index 0, and the bars start
    // there.
    QTest::newRow("nothing kept: nearest to the first downbeat")
        << eight << Indices{190, 390, 590, 790} << false << Indices{1, 5} << Indices{0, 3};
    QTest::newRow("all beats gone") << eight << Indices{} << false << Indices{0, 4} << Indices{};
}

void TestBeatBars::following()
{
    QFETCH(Indices, before);
    QFETCH(Indices, after);
    QFETCH(bool, keepsIndices);
    QFETCH(Indices, downbeats);
    QFETCH(Indices, expected);
    const BeatBars bars(3, downbeats);
    const BeatBars followed =
        bars.following(BeatGrid(before, 1000, 1000), BeatGrid(after, 1000, 1000), keepsIndices);
    QCOMPARE(followed.beatsPerBar(), 3);
    QCOMPARE(followed.downbeats(), expected);
}

// The tests need no window, so the guiless main is enough. The class is declared in a .cpp file,
// so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestBeatBars)
#include "BeatBarsTest.moc"
