#ifndef ZUMBO_FRAMEEVALUATOR_H
#define ZUMBO_FRAMEEVALUATOR_H

#include "ControlFrame.h"
#include "ControlSignal.h"

#include <vector>

class LedRecord;
class MotorRecord;

// The one evaluator of a choreography's frames, shared by the encoder that
// writes them, the preview that shows them and the tests that check both.
class FrameEvaluator
{
public:
    // One beat interval of a track pair: where it lies in the song and the
    // records that cover it (either may be none).
    struct Interval
    {
        quint32 index = 0; // boundary index of the interval's start
        quint32 start = 0; // first sample
        quint32 length = 0;
        const MotorRecord *motor = nullptr;
        const LedRecord *led = nullptr;
    };

    // The robot's state at beat interval `interval`, a `fraction` (0 <= x < 1)
    // through it: the records see the beats since their first interval plus
    // that fraction. The frame's start is left at 0.
    static ControlFrame stateAt(const MotorRecord *motor, const LedRecord *led, quint32 interval,
                                double fraction);

    // Appends the frames of one interval to `frames`, back to back from its
    // first sample, each kept only when a sample of the interval remains after
    // it. Returns the offset inside the interval where the walk stopped: there
    // the encoder closes the interval with one short low run when that fits.
    static quint32 intervalFrames(const ControlSignal &signal, const Interval &interval,
                                  std::vector<ControlFrame> &frames);
};

#endif
