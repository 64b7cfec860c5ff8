// The walk through a choreography's beat intervals that the encoder and the
// preview share: which intervals it visits, where it stops, what it skips and
// which records it hands on. Only the zoom case needs the timeline widgets.
#include "TimelineIntervals.h"
#include "BarsContainer.h"
#include "Choreography.h"
#include "TimelineFixture.h"

#include <QtTest>

using namespace Fixture;

namespace {

using Samples = QVector<quint32>;
using Indices = QVector<unsigned>;

template <class R> TrackRecord recordOf(int kind)
{
    R record;
    record.setKind(kind);
    return TrackRecord(record);
}

// A choreography on these beats, without any widget.
void setBeats(Choreography &choreography, const QList<int> &beats, int length)
{
    choreography.reset(QString(), QString(),
                       BeatGrid(std::vector<qint32>(beats.begin(), beats.end()), length, Rate));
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
    void recordsFollowTheBeatsAtEveryZoom_data();
    void recordsFollowTheBeatsAtEveryZoom();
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
    Choreography choreography;
    setBeats(choreography, beats, length);

    Samples starts;
    Samples lengths;
    Indices indices;
    Indices skipped;
    const TimelineIntervals::End end = TimelineIntervals::walk(
        choreography,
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
    const auto collected = TimelineIntervals::collect(choreography);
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
    Choreography choreography;
    setBeats(choreography, beats, 132300);
    int visited = 0;
    int skipped = 0;
    const TimelineIntervals::End end = TimelineIntervals::walk(
        choreography,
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

// Which record covers an interval follows from the placements alone: the
// expected starts are written out, not asked of the track.
void TimelineIntervalsTest::primitivesOfBothTracks()
{
    Choreography choreography; // intervals 1 to 8
    setBeats(choreography, {22050, 44100, 66150, 88200, 110250, 132300, 154350}, 176400);
    QVERIFY(choreography.motor().apply(
        TrackChange{{}, {TrackPlacement{2, 3, recordOf<MotorRecord>(MotorRecord::Spin)}}}));
    QVERIFY(choreography.led().apply(
        TrackChange{{}, {TrackPlacement{4, 2, recordOf<LedRecord>(LedRecord::Blink)}}}));

    const auto intervals = TimelineIntervals::collect(choreography);
    QCOMPARE(int(intervals.size()), 8);
    for (const FrameEvaluator::Interval &interval : intervals) {
        const unsigned i = interval.index;
        QCOMPARE(interval.motor != nullptr, i >= 2 && i <= 4);
        QCOMPARE(interval.led != nullptr, i >= 4 && i <= 5);
        if (interval.motor) {
            QCOMPARE(interval.motor->startBeat(), 2);
            QCOMPARE(interval.motor->span(), 3);
            QCOMPARE(interval.motor->kind(), int(MotorRecord::Spin));
        }
        if (interval.led) {
            QCOMPARE(interval.led->startBeat(), 4);
            QCOMPARE(interval.led->span(), 2);
            QCOMPARE(interval.led->kind(), int(LedRecord::Blink));
        }
    }
}

void TimelineIntervalsTest::recordsFollowTheBeatsAtEveryZoom_data()
{
    QTest::addColumn<int>("beatSamples");
    // 5 ms, 0.29 s and 0.3 s apart: at the widest zooms several beats share
    // one pixel column, at the default zoom the first two do.
    QTest::newRow("5 ms") << 220;
    QTest::newRow("0.29 s") << 12789;
    QTest::newRow("0.30 s") << 13230;
}

// One-beat primitives on every interval: interval i is covered by the
// primitive starting at i, at every zoom the editor offers.
void TimelineIntervalsTest::recordsFollowTheBeatsAtEveryZoom()
{
    QFETCH(int, beatSamples);
    const int intervals = 30;
    QList<int> positions;
    // A first beat 19 ms in gives a first interval narrower than a column.
    for (int k = 0; k < intervals - 1; ++k)
        positions.append(838 + k * beatSamples);
    auto list = Fixture::beats(Rate, 838 + intervals * beatSamples, positions);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    std::vector<TrackPlacement> motors;
    std::vector<TrackPlacement> leds;
    for (int i = 1; i <= intervals; ++i) {
        motors.push_back({i, 1, recordOf<MotorRecord>(i % MotorRecord::KindCount)});
        leds.push_back({i, 1, recordOf<LedRecord>(i % LedRecord::KindCount)});
    }
    QVERIFY(bars.motorBar()->applyChange(TrackChange{{}, motors}));
    QVERIFY(bars.ledBar()->applyChange(TrackChange{{}, leds}));

    for (double pixelsPerSecond : {2.0, 5.0, 20.0, 100.0, 640.0}) {
        bars.setTimeScale(TimeScale(pixelsPerSecond, Rate));
        const auto walked = TimelineIntervals::collect(*bars.choreography());
        QCOMPARE(int(walked.size()), intervals);
        for (const FrameEvaluator::Interval &interval : walked) {
            QVERIFY(interval.motor);
            QVERIFY(interval.led);
            QCOMPARE(interval.motor->startBeat(), int(interval.index));
            QCOMPARE(interval.led->startBeat(), int(interval.index));
            QCOMPARE(interval.motor->kind(), int(interval.index) % MotorRecord::KindCount);
        }
    }
}

QTEST_MAIN(TimelineIntervalsTest)
#include "TimelineIntervalsTest.moc"
