#ifndef ZUMBO_TIMELINEINTERVALS_H
#define ZUMBO_TIMELINEINTERVALS_H

#include "FrameEvaluator.h"

#include <vector>

class BarsContainer;

// The beat intervals of the timeline as the encoder walks them: intervals 1 to
// n - 2 of the motor track's boundaries with the primitives of both tracks;
// the walk stops at a boundary beyond the song and skips reversed intervals.
class TimelineIntervals
{
public:
    static std::vector<FrameEvaluator::Interval> collect(const BarsContainer &bars);
};

#endif
