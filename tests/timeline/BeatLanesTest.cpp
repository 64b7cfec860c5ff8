// The time ruler, the waveform lane and its summary, and a track rebuilt on a
// changed grid, each on its own with real events.
#include "BarsContainer.h"
#include "TimeRuler.h"
#include "TimelineFixture.h"
#include "WaveformLane.h"
#include "WaveformSummary.h"

#include <QSignalSpy>
#include <QTest>

using Samples = std::vector<qint16>;
using Places = std::vector<Placement>;
// QTest::addColumn and QFETCH look a column's type up through the Qt meta type system, so a vector
// type used as a column has to be declared here first.
Q_DECLARE_METATYPE(Samples)
Q_DECLARE_METATYPE(Places)

namespace {

// Drops the record of each placement, so that a comparison with a row's places looks at start and
// span alone.
Places beatsOf(const std::vector<TrackPlacement> &placed)
{
    Places out;
    for (const TrackPlacement &p : placed)
        out.push_back(Placement{p.start, p.span});
    return out;
}

// 20 pixels per second at 1000 Hz: one pixel is 50 samples.
constexpr int Rate = 1000;
// The expected samples below come from this scale as column times 50: column 30 is sample 1500.
const TimeScale Scale(20.0, Rate);

// The 10000 samples make the 200 columns. Beats are counted from 0 in the move requests, so the
// one at column 40 is beat 1.
BeatGrid rulerGrid()
{
    // Beats at columns 20, 40, 60 and 80 of a 200-column song.
    return BeatGrid({1000, 2000, 3000, 4000}, 10000, Rate);
}

} // namespace

// Qt Test calls the slot ending in _data first and then runs its partner once for each row, so the
// two must agree on column names and types.
class BeatLanesTest : public QObject
{
    Q_OBJECT

private slots:
    void summaryRanges_data();
    void summaryRanges();
    void rulerGestures_data();
    void rulerGestures();
    void rulerMarks_data();
    void rulerMarks();
    void laneClickSeeks();
    void waveformScaledToPeak_data();
    void waveformScaledToPeak();
    void trackKeepsItsPrimitives_data();
    void trackKeepsItsPrimitives();
};

void BeatLanesTest::summaryRanges_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    Samples ramp(1000);
    for (int i = 0; i < 1000; ++i)
        ramp[size_t(i)] = qint16(i - 500);
    // Sample i of the ramp is i - 500, so the lowest value of a range is its first sample and the
    // highest its last. The rows reach up to 7 * b, which has to stay below the 1000 samples of
    // the ramp.
    const int b = WaveformSummary::BlockSize;
    QTest::newRow("first block") << ramp << qint64(0) << qint64(b) << -500 << -500 + b - 1;
    QTest::newRow("two blocks") << ramp << qint64(b) << qint64(3 * b) << -500 + b
                                << -500 + 3 * b - 1;
    // One sample is asked for, b + 1, yet the answer spans samples b to 2 * b - 1: a range is
    // widened to the blocks it touches.
    QTest::newRow("part of a block reads the whole block")
        << ramp << qint64(b + 1) << qint64(b + 2) << -500 + b << -500 + 2 * b - 1;
    // The range ends at 2000, past the song, and is cut at the last sample: 999 - 500 = 499.
    QTest::newRow("last, short block")
        << ramp << qint64(7 * b) << qint64(2000) << -500 + 7 * b << 499;
    // The ramp is 0 only at sample 500, so a range wrongly pulled to either end of the song would
    // show here as values near 499, or near -500 in the next row.
    QTest::newRow("outside the song is flat") << ramp << qint64(5000) << qint64(6000) << 0 << 0;
    QTest::newRow("before the song is flat") << ramp << qint64(-500) << qint64(-1) << 0 << 0;
    // Both limits of qint16 must come through unchanged; -32768 has no positive counterpart in
    // that type.
    QTest::newRow("extremes") << Samples{0, -32768, 32767, 5} << qint64(0) << qint64(4) << -32768
                              << 32767;
}

void BeatLanesTest::summaryRanges()
{
    QFETCH(Samples, samples);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, low);
    QFETCH(int, high);
    const WaveformSummary summary(samples.data(), quint32(samples.size()));
    // The division rounds up, so a last block that is not full still counts as one.
    QCOMPARE(summary.blockCount(),
             (samples.size() + WaveformSummary::BlockSize - 1) / WaveformSummary::BlockSize);
    const WaveformSummary::Range r = summary.range(from, to);
    QCOMPARE(int(r.low), low);
    QCOMPARE(int(r.high), high);
}

void BeatLanesTest::rulerGestures_data()
{
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("release");
    QTest::addColumn<bool>("doubleClick");
    // The one request the gesture makes: "seek", "move", "add" or "none".
    QTest::addColumn<QString>("request");
    // Compared for "move" alone; -1 fills the column in the other rows.
    QTest::addColumn<int>("beat");
    QTest::addColumn<qint64>("sample");
    QTest::newRow("click between beats seeks") << 30 << 30 << false << "seek" << -1 << qint64(1500);
    // The seek goes to the column clicked, 41 * 50 = 2050, and does not snap to the beat at 2000.
    QTest::newRow("click on a beat seeks") << 41 << 41 << false << "seek" << -1 << qint64(2050);
    // Column 41 is close enough to grab the beat at 40. The beat lands on the release column, 50 *
    // 50 = 2500, without keeping the one column between pointer and beat.
    QTest::newRow("drag a beat moves it") << 41 << 50 << false << "move" << 1 << qint64(2500);
    // Two columns of travel still count as a click, even on a beat, and the seek takes the release
    // column: 42 * 50 = 2100.
    QTest::newRow("drag within the threshold seeks")
        << 40 << 42 << false << "seek" << -1 << qint64(2100);
    QTest::newRow("drag from between beats seeks where it ends")
        << 30 << 50 << false << "seek" << -1 << qint64(2500);
    // Column 400 would be sample 20000; the request is held to the song's length of 10000.
    QTest::newRow("drag past the end stops at the end")
        << 80 << 400 << false << "move" << 3 << qint64(10000);
    QTest::newRow("double click between beats adds")
        << 30 << 30 << true << "add" << -1 << qint64(1500);
    QTest::newRow("double click on a beat adds none")
        << 60 << 60 << true << "none" << -1 << qint64(0);
}

void BeatLanesTest::rulerGestures()
{
    QFETCH(int, press);
    QFETCH(int, release);
    QFETCH(bool, doubleClick);
    QFETCH(QString, request);
    QFETCH(int, beat);
    QFETCH(qint64, sample);
    TimeRuler ruler(nullptr);
    ruler.setTimeScale(Scale);
    ruler.setGrid(rulerGrid());
    QCOMPARE(ruler.width(), 200);
    QSignalSpy seek(&ruler, &TimeRuler::seekRequested);
    QSignalSpy move(&ruler, &TimeRuler::beatMoveRequested);
    QSignalSpy add(&ruler, &TimeRuler::beatAddRequested);
    // Just the double click event is sent, with no press or release around it, so a seek or move
    // counted here could come from nothing else.
    if (doubleClick) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPoint(press, 10), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ruler, &dbl);
        QCOMPARE(seek.count() + move.count(), 0);
        QCOMPARE(add.count(), request == QLatin1String("add") ? 1 : 0);
        // Calling first() on an empty list is not allowed, so the argument is read after the count
        // is known.
        if (add.count())
            QCOMPARE(add.first().at(0).toLongLong(), sample);
        return;
    }
    QTest::mousePress(&ruler, Qt::LeftButton, Qt::NoModifier, QPoint(press, 10));
    QTest::mouseMove(&ruler, QPoint(release, 10));
    // QTest::mouseMove has no parameter for a held button. This event names the left button as
    // down, which makes the move part of a drag.
    QMouseEvent drag(QEvent::MouseMove, QPoint(release, 10), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&ruler, &drag);
    QTest::mouseRelease(&ruler, Qt::LeftButton, Qt::NoModifier, QPoint(release, 10));
    QCOMPARE(seek.count(), request == QLatin1String("seek") ? 1 : 0);
    QCOMPARE(move.count(), request == QLatin1String("move") ? 1 : 0);
    QCOMPARE(add.count(), 0);
    if (request == QLatin1String("seek"))
        QCOMPARE(seek.first().at(0).toLongLong(), sample);
    if (request == QLatin1String("move")) {
        QCOMPARE(move.first().at(0).toInt(), beat);
        QCOMPARE(move.first().at(1).toLongLong(), sample);
    }
}

void BeatLanesTest::rulerMarks_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<int>("secondsStep");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // The steps of the first three rows put labels 100, 60 and 75 pixels apart. In the last row
    // 300 seconds are just 30 pixels, because the step grows no further.
    QTest::newRow("20 px/s") << 20.0 << 5 << 0 << "00:00";
    QTest::newRow("60 px/s: every second") << 60.0 << 1 << 65 << "01:05";
    QTest::newRow("5 px/s") << 5.0 << 15 << 600 << "10:00";
    QTest::newRow("0.1 px/s: at most 5 minutes") << 0.1 << 300 << 3599 << "59:59";
}

void BeatLanesTest::rulerMarks()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(int, secondsStep);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    TimeRuler ruler(nullptr);
    // The grid comes before the scale here, the other way round than in rulerGestures, so the step
    // has to follow a scale set later.
    ruler.setGrid(rulerGrid());
    ruler.setTimeScale(TimeScale(pixelsPerSecond, Rate));
    QCOMPARE(ruler.secondsStep(), secondsStep);
    QCOMPARE(TimeRuler::timeText(seconds), text);
}

void BeatLanesTest::laneClickSeeks()
{
    WaveformLane lane(nullptr);
    lane.setTimeScale(Scale);
    lane.setGrid(rulerGrid());
    QCOMPARE(lane.width(), 200);
    QSignalSpy seek(&lane, &WaveformLane::seekRequested);
    QTest::mouseClick(&lane, Qt::LeftButton, Qt::NoModifier, QPoint(123, 10));
    // The right click must add no seek: the count below stays at 1 and the argument is that of the
    // left click.
    QTest::mouseClick(&lane, Qt::RightButton, Qt::NoModifier, QPoint(50, 10));
    QCOMPARE(seek.count(), 1);
    QCOMPARE(seek.first().at(0).toLongLong(), qint64(123 * 50));
    // The peaks are drawn once into the cache, which a zoom drops.
    Samples song(10000, 0);
    // Sample 5000 falls in column 100; column 150 stays silent, and neither holds a beat line of
    // the grid.
    song[5000] = 30000;
    lane.setSummary(std::make_shared<const WaveformSummary>(song.data(), quint32(song.size())));
    // Grabbing paints the lane, which fills the cache that the next line reads.
    const QImage image = lane.grab().toImage();
    QCOMPARE(lane.cachedColumns(), qMakePair(0, 200));
    QVERIFY(image.pixel(100, 2) != image.pixel(150, 2));
    // At 40 pixels per second a pixel is 25 samples, so the width doubles to 400. Equal ends of
    // the cached range mean that it holds no column.
    lane.setTimeScale(TimeScale(40.0, Rate));
    QCOMPARE(lane.width(), 400);
    QCOMPARE(lane.cachedColumns().second, lane.cachedColumns().first);
}

void BeatLanesTest::waveformScaledToPeak_data()
{
    QTest::addColumn<int>("peak");
    QTest::newRow("loud") << 32767;
    QTest::newRow("quiet") << 3000;
    QTest::newRow("very quiet") << 300;
    QTest::newRow("negative peak") << -2000;
}

// The song's own peak reaches the lane's edge, however loud the song is, and
// half of it reaches half way.
void BeatLanesTest::waveformScaledToPeak()
{
    QFETCH(int, peak);
    WaveformLane lane(nullptr);
    lane.setTimeScale(Scale);
    lane.setGrid(rulerGrid());
    Samples song(10000, 0);
    song[5000] = qint16(peak);     // column 100
    song[7500] = qint16(peak / 2); // column 150
    lane.setSummary(std::make_shared<const WaveformSummary>(song.data(), quint32(song.size())));
    const QImage image = lane.grab().toImage();
    const int mid = lane.height() / 2;
    // Positive samples are drawn upwards to row 0, negative ones downwards to the last row.
    const int edge = peak > 0 ? 0 : lane.height() - 1;
    const int half = peak > 0 ? mid / 2 : mid + mid / 2;
    // Column 50 is far from both peaks and between two beats. Its colour is also compared at the
    // half way row, which relies on one background colour for both rows.
    const QRgb silent = image.pixel(50, edge);
    QVERIFY(image.pixel(100, edge) != silent);
    QVERIFY(image.pixel(150, edge) == silent);
    QVERIFY(image.pixel(150, half) != silent);
}

void BeatLanesTest::trackKeepsItsPrimitives_data()
{
    QTest::addColumn<Places>("places");
    QTest::addColumn<int>("kept");
    // Two one-beat primitives on boundaries 2 and 5 of a 12-interval song.
    QTest::newRow("moved") << Places{{3, 2}, {6, 1}} << 2;
    // A span of 0 asks for the primitive to be dropped.
    QTest::newRow("one dropped") << Places{{3, 1}, {0, 0}} << 1;
    QTest::newRow("a place off the track drops it") << Places{{3, 1}, {30, 1}} << 1;
    // {3, 3} covers intervals 3 to 5, so 4 is already taken. In each row the first place must be
    // one that fits, as the test follows that primitive.
    QTest::newRow("overlapping places keep the first") << Places{{3, 3}, {4, 1}} << 1;
}

void BeatLanesTest::trackKeepsItsPrimitives()
{
    QFETCH(Places, places);
    QFETCH(int, kept);
    // Declared before the bar, so that the beats the bar is given by pointer are destroyed after
    // it.
    auto beats = Fixture::evenBeats(12);
    TimerBar<LedPrimitive> bar(nullptr, 40, 20);
    bar.setBeats(beats.get());
    QVERIFY(Fixture::dropLed(&bar, Fixture::intervalColumn(2), 5).dropped);
    QVERIFY(Fixture::dropLed(&bar, Fixture::intervalColumn(5), 5).dropped);
    QCOMPARE(beatsOf(bar.placements()), (Places{{2, 1}, {5, 1}}));
    // Both are taken before the move, to show afterwards that the widget was moved rather than
    // made again and that its record is unchanged.
    LedPrimitive *first = bar.primitiveAt(2);
    const QByteArray record = bar.recordAt(2);
    // The choreography moves them, on the same beats.
    Choreography &choreography = bar.choreography();
    // Grid and bars are handed back as they are, so only the places differ. The list for the motor
    // track is empty like the track itself; the last list needs one place for each LED placement,
    // in order.
    choreography.moveGrid(choreography.grid(), choreography.bars(), {}, places);
    const Places now = beatsOf(bar.placements());
    // The track model holds the same record at the new place.
    QCOMPARE(bar.recordAt(places.front().start), record);
    QCOMPARE(int(now.size()), kept);
    QCOMPARE(now.front(), places.front());
    // The same widget, at its new place and width, holding its columns.
    QCOMPARE(bar.primitiveAt(unsigned(places.front().start)), first);
    QCOMPARE(first->startBeat(), places.front().start);
    QCOMPARE(first->x(), int(bar.boundaryPixel(unsigned(places.front().start))));
    const int end = places.front().start + places.front().span;
    // The widget is one pixel narrower than its interval, but the track still counts that last
    // column as held by it.
    QCOMPARE(first->width(), int(bar.boundaryPixel(unsigned(end)) -
                                 bar.boundaryPixel(unsigned(places.front().start))) -
                                 1);
    // A holder is named by its start boundary, and 0 means that the column is free.
    QCOMPARE(bar.columnHolder(int(bar.boundaryPixel(unsigned(end))) - 1), places.front().start);
    // The column after it is free: no kept place starts right there.
    QCOMPARE(bar.columnHolder(int(bar.boundaryPixel(unsigned(end)))), 0);
}

// Widgets need the QApplication this macro creates. The moc file is included because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(BeatLanesTest)
#include "BeatLanesTest.moc"
