/*
 * Turns the motor bar's boundaries into intervals, each pairing its start and length with the
 * motor and LED primitives at the same slot index.
 */
#include "TimelineIntervals.h"

#include "BarsContainer.h"

std::vector<FrameEvaluator::Interval> TimelineIntervals::collect(const BarsContainer &bars)
{
    std::vector<FrameEvaluator::Interval> intervals;
    const unsigned slotCount = bars.slotCount();
    const qint64 songLength = bars.songLength();
    const auto *motorBar = bars.motorBar();
    const auto *ledBar = bars.ledBar();
    intervals.reserve(slotCount);
    // Adding 2 to i, not subtracting it from the unsigned slotCount, keeps counts of 0 and 1 from
    // wrapping. With 5 slots, i runs from 1 to 3.
    for (unsigned i = 1; i + 2 <= slotCount; ++i) {
        const qint64 start = motorBar->boundarySample(i);
        const qint64 end = motorBar->boundarySample(i + 1);
        if (start < 0 || end < 0 || start > songLength || end > songLength)
            break;
        if (end < start)
            continue;
        FrameEvaluator::Interval interval;
        interval.index = i;
        interval.start = quint32(start);
        interval.length = quint32(end - start);
        interval.motor = motorBar->primitiveAt(i);
        interval.led = ledBar->primitiveAt(i);
        intervals.push_back(interval);
    }
    return intervals;
}
