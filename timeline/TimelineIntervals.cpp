/*
 * Walks the boundaries in order and hands a visitor each stretch between two neighbours together
 * with the motor and LED records covering it. A callback answering false stops the walk, and the
 * returned End tells why it ended.
 */
#include "TimelineIntervals.h"

#include "BarsContainer.h"

TimelineIntervals::End TimelineIntervals::walk(const BarsContainer &bars, const Visitor &visit,
                                               const ReversedVisitor &reversed)
{
    const unsigned slotCount = bars.slotCount();
    const qint64 songLength = bars.songLength();
    const auto *motorBar = bars.motorBar();
    const auto *ledBar = bars.ledBar();
    // With 5 slots i runs from 1 to 3. Adding 2 on the left avoids the unsigned wrap of slotCount
    // - 2 for short bars.
    for (unsigned i = 1; i + 2 <= slotCount; ++i) {
        const qint64 start = motorBar->boundarySample(i);
        const qint64 end = motorBar->boundarySample(i + 1);
        // Must precede the casts to quint32 below.
        if (start < 0 || end < 0 || start > songLength || end > songLength)
            return End::OutsideSong;
        if (end < start) {
            if (reversed && !reversed(i))
                return End::Stopped;
            continue;
        }
        FrameEvaluator::Interval interval;
        interval.index = i;
        interval.start = quint32(start);
        interval.length = quint32(end - start);
        interval.motor = motorBar->recordCovering(i);
        interval.led = ledBar->recordCovering(i);
        if (!visit(interval))
            return End::Stopped;
    }
    return End::Finished;
}

std::vector<FrameEvaluator::Interval> TimelineIntervals::collect(const BarsContainer &bars)
{
    std::vector<FrameEvaluator::Interval> intervals;
    intervals.reserve(bars.slotCount());
    // Intervals gathered before an early end are still returned.
    walk(bars, [&intervals](const FrameEvaluator::Interval &interval) {
        intervals.push_back(interval);
        return true;
    });
    return intervals;
}
