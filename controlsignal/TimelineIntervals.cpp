/*
 * Turns a choreography's boundary list into intervals with the motor and LED records that cover
 * them. walk() does the work and hands each interval to a callback, which can end the walk;
 * collect() is a walk whose callback stores the intervals and never stops.
 */
#include "TimelineIntervals.h"

#include "Choreography.h"

namespace {

template <class R> const R *recordOf(const TrackModel &track, unsigned i)
{
    const TrackPlacement *holder = track.covering(int(i));
    return holder ? holder->record.get<R>() : nullptr;
}

} // namespace

TimelineIntervals::End TimelineIntervals::walk(const Choreography &choreography,
                                               const Visitor &visit,
                                               const ReversedVisitor &reversed)
{
    const std::vector<qint32> &boundaries = choreography.boundaries();
    const qint64 songLength = choreography.length();
    // With five boundaries i takes 1, 2 and 3. The test adds to i because size() - 2 would wrap
    // around for a list of fewer than two.
    for (size_t i = 1; i + 2 <= boundaries.size(); ++i) {
        const qint64 start = boundaries[i];
        const qint64 end = boundaries[i + 1];
        // Tested before the reversed case, so a reversed interval beyond the song also ends the
        // walk.
        if (start < 0 || end < 0 || start > songLength || end > songLength)
            return End::OutsideSong;
        if (end < start) {
            if (reversed && !reversed(unsigned(i)))
                return End::Stopped;
            continue;
        }
        FrameEvaluator::Interval interval;
        interval.index = quint32(i);
        interval.start = quint32(start);
        interval.length = quint32(end - start);
        interval.motor = recordOf<MotorRecord>(choreography.motor(), unsigned(i));
        interval.led = recordOf<LedRecord>(choreography.led(), unsigned(i));
        if (!visit(interval))
            return End::Stopped;
    }
    return End::Finished;
}

std::vector<FrameEvaluator::Interval> TimelineIntervals::collect(const Choreography &choreography)
{
    std::vector<FrameEvaluator::Interval> intervals;
    // An upper bound. The walk's End is dropped here, so a caller that must notice a boundary
    // outside the song needs walk().
    intervals.reserve(choreography.boundaryCount());
    walk(choreography, [&intervals](const FrameEvaluator::Interval &interval) {
        intervals.push_back(interval);
        return true;
    });
    return intervals;
}
