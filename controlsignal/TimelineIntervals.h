#ifndef ZUMBO_TIMELINEINTERVALS_H
#define ZUMBO_TIMELINEINTERVALS_H

#include "FrameEvaluator.h"

#include <functional>
#include <vector>

class Choreography;

// The beat intervals of a choreography and the records that cover them, as
// the dance file carries them: intervals 1 to n - 2 of its boundaries with
// the records of both tracks, found by beat in the model (nothing on screen
// can change the dance); the walk stops at a boundary beyond the song and
// skips reversed intervals. The encoder, the preview and the dance check all
// take their intervals from here, so they cannot drift apart.
class TimelineIntervals
{
public:
    enum class End
    {
        Finished,    // every interval was visited
        OutsideSong, // a boundary lay outside the song; the rest was not visited
        Stopped      // a visitor asked to stop
    };
    // Each answers whether the walk goes on.
    using Visitor = std::function<bool(const FrameEvaluator::Interval &interval)>;
    using ReversedVisitor = std::function<bool(unsigned index)>;

    // Visits the intervals in order; one whose end lies before its start goes
    // to `reversed` (when given) instead, by its boundary index.
    static End walk(const Choreography &choreography, const Visitor &visit,
                    const ReversedVisitor &reversed = ReversedVisitor());
    static std::vector<FrameEvaluator::Interval> collect(const Choreography &choreography);
};

#endif
