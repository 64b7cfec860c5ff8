// The walk through the timeline's beat intervals that the encoder and the
// preview share: which intervals it visits, where it stops, what it skips and
// which primitives it hands on.
#include "TimelineIntervals.h"
#include "BarsContainer.h"
#include "TimelineFixture.h"

#include <QtTest>

using namespace Fixture;

namespace {

using Samples = QVector<quint32>;
using Indices = QVector<unsigned>;

// The drag record of a fresh primitive of `kind`.
template <class T> QByteArray dragRecord(int kind)
{
    T preview(nullptr, 40, 30);
    preview.setType(kind);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    preview.writeDragRecord(out);
    return bytes;
}

} // namespace

class TimelineIntervalsTest : public QObject
{
    Q_OBJECT

private slots:
    void walks_data();
    void walks();
    void visitorsStopTheWalk_data();
    void visitorsStopTheWalk();
    void primitivesOfBothTracks();
};

void TimelineIntervalsTest::walks_data()
{
    QTest::addColumn<QList<int>>("beats");
    QTest::addColumn<int>("length");
    QTest::addColumn<Samples>("starts");
    QTest::addColumn<Samples>("lengths");
    QTest::addColumn<Indices>("indices");
    QTest::addColumn<Indices>("reversed");
    QTest::addColumn<int>("end");

    const int finished = int(TimelineIntervals::End::Finished);
    const int outside = int(TimelineIntervals::End::OutsideSong);
    // Boundary 0 is the placeholder, boundary 1 the song's start, the last
    // boundary its end; the walk covers intervals 1 to n - 2.
    QTest::newRow("even beats") << QList<int>{22050, 44100} << 66150 << Samples{0, 22050, 44100}
                                << Samples{22050, 22050, 22050} << Indices{1, 2, 3} << Indices{}
                                << finished;
    QTest::newRow("first beat at sample 0")
        << QList<int>{0, 66150} << 132300 << Samples{0, 66150} << Samples{66150, 66150}
        << Indices{1, 2} << Indices{} << finished;
    QTest::newRow("reversed interval skipped")
        << QList<int>{44100, 44097, 88200} << 132300 << Samples{0, 44097, 88200}
        << Samples{44100, 44103, 44100} << Indices{1, 3, 4} << Indices{2} << finished;
    QTest::newRow("boundary beyond the song stops the walk")
        << QList<int>{22050, 200000, 220000} << 132300 << Samples{0} << Samples{22050} << Indices{1}
        << Indices{} << outside;
    // A song without beats has no beat intervals.
    QTest::newRow("no beats") << QList<int>{} << 132300 << Samples{} << Samples{} << Indices{}
                              << Indices{} << finished;
}

void TimelineIntervalsTest::walks()
{
    QFETCH(QList<int>, beats);
    QFETCH(int, length);
    QFETCH(Indices, reversed);
    auto list = Fixture::beats(Rate, length, beats);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());

    Samples starts;
    Samples lengths;
    Indices indices;
    Indices skipped;
    const TimelineIntervals::End end = TimelineIntervals::walk(
        bars,
        [&](const FrameEvaluator::Interval &interval) {
            starts << interval.start;
            lengths << interval.length;
            indices << interval.index;
            return true;
        },
        [&](unsigned index) {
            skipped << index;
            return true;
        });
    QTEST(starts, "starts");
    QTEST(lengths, "lengths");
    QTEST(indices, "indices");
    QCOMPARE(skipped, reversed);
    QTEST(int(end), "end");

    // Collecting gives the same intervals.
    const auto collected = TimelineIntervals::collect(bars);
    QCOMPARE(int(collected.size()), indices.size());
    for (size_t i = 0; i < collected.size(); ++i) {
        QCOMPARE(collected[i].index, quint32(indices[int(i)]));
        QCOMPARE(collected[i].start, starts[int(i)]);
        QCOMPARE(collected[i].length, lengths[int(i)]);
    }
}

void TimelineIntervalsTest::visitorsStopTheWalk_data()
{
    QTest::addColumn<QList<int>>("beats");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<int>("visited");
    QTest::addColumn<int>("skipped");
    QTest::newRow("at an interval") << QList<int>{22050, 44100, 66150} << 2 << 2 << 0;
    QTest::newRow("at a reversed interval") << QList<int>{44100, 44097, 88200} << 2 << 1 << 1;
}

void TimelineIntervalsTest::visitorsStopTheWalk()
{
    QFETCH(QList<int>, beats);
    QFETCH(int, stopAt);
    auto list = Fixture::beats(Rate, 132300, beats);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    int visited = 0;
    int skipped = 0;
    const TimelineIntervals::End end = TimelineIntervals::walk(
        bars,
        [&](const FrameEvaluator::Interval &interval) {
            ++visited;
            return int(interval.index) != stopAt;
        },
        [&](unsigned index) {
            ++skipped;
            return int(index) != stopAt;
        });
    QCOMPARE(end, TimelineIntervals::End::Stopped);
    QTEST(visited, "visited");
    QTEST(skipped, "skipped");
}

void TimelineIntervalsTest::primitivesOfBothTracks()
{
    auto list = evenBeats(8); // intervals 1 to 8
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    QVERIFY(bars.motorBar()->applyChange(
        TrackChange{{}, {TrackPlacement{2, 3, dragRecord<MotorPrimitive>(MotorPrimitive::Spin)}}}));
    QVERIFY(bars.ledBar()->applyChange(
        TrackChange{{}, {TrackPlacement{4, 2, dragRecord<LedPrimitive>(LedPrimitive::Blink)}}}));

    const auto intervals = TimelineIntervals::collect(bars);
    QCOMPARE(int(intervals.size()), 8);
    for (const FrameEvaluator::Interval &interval : intervals) {
        const unsigned i = interval.index;
        QCOMPARE(interval.motor, bars.motorBar()->primitiveAt(i));
        QCOMPARE(interval.led, bars.ledBar()->primitiveAt(i));
        QCOMPARE(interval.motor != nullptr, i >= 2 && i <= 4);
        QCOMPARE(interval.led != nullptr, i >= 4 && i <= 5);
    }
}

QTEST_MAIN(TimelineIntervalsTest)
#include "TimelineIntervalsTest.moc"
