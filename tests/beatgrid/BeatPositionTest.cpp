// Bar and beat of a sample and the song's tempo, on small grids whose answers
// are counted by hand.
#include "BeatPosition.h"
#include "BeatGrid.h"
#include "BeatList.h"

#include <QTest>

using Beats = std::vector<qint32>;
Q_DECLARE_METATYPE(Beats)

class TestBeatPosition : public QObject
{
    Q_OBJECT

private slots:
    void barBeat_data();
    void barBeat();
    void tempo_data();
    void tempo();
};

void TestBeatPosition::barBeat_data()
{
    QTest::addColumn<qint64>("sample");
    QTest::addColumn<int>("reached");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("beat");
    // Beats at 100, 200, ... 1000 (see barBeat()).
    QTest::newRow("song start") << qint64(0) << 0 << 0 << 0;
    QTest::newRow("just before the first beat") << qint64(99) << 0 << 0 << 0;
    QTest::newRow("on the first beat") << qint64(100) << 1 << 1 << 1;
    QTest::newRow("inside beat 3") << qint64(350) << 3 << 1 << 3;
    QTest::newRow("fourth beat") << qint64(499) << 4 << 1 << 4;
    QTest::newRow("bar 2 begins") << qint64(500) << 5 << 2 << 1;
    QTest::newRow("last beat") << qint64(1000) << 10 << 3 << 2;
    QTest::newRow("after the last beat") << qint64(5000000000) << 10 << 3 << 2;
}

void TestBeatPosition::barBeat()
{
    QFETCH(qint64, sample);
    QFETCH(int, reached);
    QFETCH(int, bar);
    QFETCH(int, beat);
    Beats beats;
    for (int i = 1; i <= 10; ++i)
        beats.push_back(100 * i);
    const BeatGrid grid(beats, 1200, 1000);
    QCOMPARE(BeatPosition::beatsReached(grid, sample), reached);
    // The beat list the timeline keeps counts the same.
    BeatList list(16);
    for (qint32 beat : beats)
        list.addBeat(beat);
    QCOMPARE(BeatPosition::beatsReached(list, sample), reached);
    const BeatPosition::BarBeat at = BeatPosition::barBeatAt(grid, sample);
    QCOMPARE(at.bar, bar);
    QCOMPARE(at.beat, beat);
}

void TestBeatPosition::tempo_data()
{
    QTest::addColumn<Beats>("beats");
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("bpm");
    // 22050 samples at 44.1 kHz is half a second: 120 BPM.
    QTest::newRow("steady 120") << Beats{0, 22050, 44100, 66150} << 44100 << 120.0;
    QTest::newRow("a missed beat does not move it")
        << Beats{0, 22050, 44100, 88200, 110250, 132300} << 44100 << 120.0;
    // Intervals 400 and 600 ms: their mean, 500 ms.
    QTest::newRow("two intervals") << Beats{0, 400, 1000} << 1000 << 120.0;
    // Intervals 300, 500, 500, 700 ms: the middle two, 500 ms.
    QTest::newRow("even count") << Beats{0, 300, 800, 1300, 2000} << 1000 << 120.0;
    QTest::newRow("one beat") << Beats{500} << 1000 << 0.0;
    QTest::newRow("no beats") << Beats{} << 1000 << 0.0;
    // 0.75 s a beat.
    QTest::newRow("slow") << Beats{100, 850, 1600} << 1000 << 80.0;
}

void TestBeatPosition::tempo()
{
    QFETCH(Beats, beats);
    QFETCH(int, rate);
    QFETCH(double, bpm);
    const BeatGrid grid(beats, 1000000, rate);
    QCOMPARE(BeatPosition::beatsPerMinute(grid), bpm);
}

QTEST_GUILESS_MAIN(TestBeatPosition)
#include "BeatPositionTest.moc"
