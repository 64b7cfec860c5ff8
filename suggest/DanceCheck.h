#ifndef ZUMBO_DANCECHECK_H
#define ZUMBO_DANCECHECK_H

#include "FrameEvaluator.h"
#include "RobotGeometry.h"

#include <QString>

#include <vector>

// What a dance asks of the robot that it cannot do well, found on the frames
// and floor path the preview shows: leaving the floor, an LED going on more
// than MaxFlashesPerSecond times within a second, and ending far from where
// it started. Hand-made and suggested dances alike.
class DanceCheck
{
public:
    enum class Kind
    {
        OffFloor,
        FastFlashing,
        FarFromStart
    };
    struct Problem
    {
        Kind kind = Kind::OffFloor;
        quint32 interval = 0;  // boundary index of the interval where it happens
        quint32 sample = 0;    // where it starts
        int led = -1;          // FastFlashing: the LED
        int count = 0;         // FastFlashing: times on within the second
        double distance = 0.0; // FarFromStart: metres
        double angle = 0.0;    // FarFromStart: degrees
    };
    static constexpr int MaxFlashesPerSecond = 3;
    static constexpr double HomeDistance = 0.05;
    static constexpr double HomeAngleDegrees = 10.0;

    // `intervals` as the timeline walks them; `songEnd` is the song's last
    // sample, where the dance ends.
    static std::vector<Problem> check(const std::vector<FrameEvaluator::Interval> &intervals,
                                      int sampleRate, const RobotGeometry &geometry,
                                      quint32 songEnd);
    // One line for the list a user reads.
    static QString describe(const Problem &problem, int sampleRate);
};

#endif
