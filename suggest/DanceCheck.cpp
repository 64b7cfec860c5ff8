/*
 * Simulates a dance and reports where the robot leaves the floor, where an LED flashes too often
 * and whether the end lies far from the start. PreviewFrames turns the intervals into control
 * frames, and FloorPath turns those into poses that are read by frame index. The scans append
 * their findings one after another, each with a sample and an interval index, and a final sort
 * puts them in order of time. describe then makes a line of text from a single finding.
 */
#include "DanceCheck.h"

#include "Constants.h"
#include "FloorPath.h"
#include "PreviewFrames.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;

// Finds the last interval that starts at or before the sample, by binary search, so the list must
// be sorted by start and not empty. With starts 0, 100 and 200, sample 150 gives the second
// interval. A sample before the first start gives the first one.
quint32 intervalAt(const std::vector<FrameEvaluator::Interval> &intervals, quint32 sample)
{
    const auto after = std::upper_bound(
        intervals.begin(), intervals.end(), sample,
        [](quint32 s, const FrameEvaluator::Interval &interval) { return s < interval.start; });
    return after == intervals.begin() ? intervals.front().index : std::prev(after)->index;
}

QString timeText(quint32 sample, int sampleRate)
{
    const double seconds = double(sample) / sampleRate;
    const int minutes = int(seconds / 60.0);
    // Seconds are padded to four characters with one decimal, so 65.3 seconds reads 1:05.3.
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds - minutes * 60.0, 4, 'f', 1,
                                                    QLatin1Char('0'));
}

} // namespace

std::vector<DanceCheck::Problem>
DanceCheck::check(const std::vector<FrameEvaluator::Interval> &intervals, int sampleRate,
                  const RobotGeometry &geometry, quint32 songEnd)
{
    std::vector<Problem> problems;
    // The code below takes front() or back() of the intervals, which needs at least one entry.
    if (intervals.empty() || sampleRate <= 0)
        return problems;
    PreviewFrames preview;
    preview.update(sampleRate, intervals);
    const std::vector<ControlFrame> &frames = preview.frames();
    FloorPath path;
    path.setGeometry(geometry);
    path.recompute(frames, sampleRate);

    // Each stretch off the floor, where it begins.
    const double half = geometry.floorSize / 2.0;
    bool off = false;
    for (size_t k = 0; k < frames.size(); ++k) {
        const FloorPath::Pose &p = path.poses()[k];
        // Coordinates count from the middle of the floor, and the edge itself is still inside:
        // with a floorSize of 2, x = 1.0 is inside and 1.1 is outside.
        const bool outside = std::abs(p.x) > half || std::abs(p.y) > half;
        if (outside && !off) {
            Problem problem;
            problem.kind = Kind::OffFloor;
            problem.sample = frames[k].start;
            problem.interval = intervalAt(intervals, problem.sample);
            problems.push_back(problem);
        }
        off = outside;
    }

    // Each stretch where an LED goes on too often within a second.
    for (int led = 0; led < Zumbo::LedCount; ++led) {
        // Start samples of the frames where this LED goes from off to on. An LED already lit in
        // the first frame counts as going on there.
        std::vector<quint32> ons;
        bool wasOn = false;
        for (const ControlFrame &f : frames) {
            const bool on = (f.leds >> led) & 1;
            if (on && !wasOn)
                ons.push_back(f.start);
            wasOn = on;
        }
        size_t lo = 0;
        bool flashing = false;
        for (size_t hi = 0; hi < ons.size(); ++hi) {
            // Drops the entries that lie a full second or more before the newest one. At a rate of
            // 1000 with entries at 0, 400 and 1000, the newest pushes out the one at 0 and the
            // count is 2. The loop stops at hi at the latest, where the difference is 0.
            while (ons[hi] - ons[lo] >= quint32(sampleRate))
                ++lo;
            const int count = int(hi - lo + 1);
            // The first window over the limit opens a problem at its oldest entry. Later windows
            // over the limit only raise its count, until one within the limit ends the stretch.
            if (count > MaxFlashesPerSecond && !flashing) {
                Problem problem;
                problem.kind = Kind::FastFlashing;
                problem.sample = ons[lo];
                problem.interval = intervalAt(intervals, problem.sample);
                problem.led = led + Zumbo::FirstLedNumber;
                problem.count = count;
                problems.push_back(problem);
            } else if (count > MaxFlashesPerSecond) {
                // back() is still this stretch's problem, because nothing else is appended while
                // flashing stays true.
                problems.back().count = std::max(problems.back().count, count);
            }
            flashing = count > MaxFlashesPerSecond;
        }
    }

    // Where the dance ends against where it started.
    const FloorPath::Pose end = path.poseAt(frames, songEnd);
    const FloorPath::Pose start;
    const double distance = std::hypot(end.x - start.x, end.y - start.y);
    // remainder brings the difference into the range from -Pi to Pi, so full turns do not count:
    // headings 370 or 350 degrees apart both give 10.
    const double angle = std::abs(std::remainder(end.heading - start.heading, 2 * Pi)) * 180.0 / Pi;
    if (distance > HomeDistance || angle > HomeAngleDegrees) {
        Problem problem;
        problem.kind = Kind::FarFromStart;
        problem.distance = distance;
        problem.angle = angle;
        // The last move is where a user would start to put it right.
        const auto last =
            std::find_if(intervals.rbegin(), intervals.rend(),
                         [](const FrameEvaluator::Interval &i) { return i.motor != nullptr; });
        // If no interval has a motor primitive, the last interval is reported instead.
        const auto &at = last != intervals.rend() ? *last : intervals.back();
        problem.interval = at.index;
        problem.sample = at.start;
        problems.push_back(problem);
    }
    // Findings were gathered check by check, not by time. Being stable, the sort keeps that order
    // for equal samples: floor first, then LEDs in ascending order, then the end position.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem &a, const Problem &b) { return a.sample < b.sample; });
    return problems;
}

// Pass the same sampleRate as to check, since the time in the text is the problem's sample divided
// by it.
QString DanceCheck::describe(const Problem &problem, int sampleRate)
{
    const QString at = timeText(problem.sample, sampleRate);
    switch (problem.kind) {
    case Kind::OffFloor:
        return QCoreApplication::translate("DanceCheck", "%1: the robot leaves the floor").arg(at);
    case Kind::FastFlashing:
        return QCoreApplication::translate("DanceCheck",
                                           "%1: LED %2 flashes %3 times within a second "
                                           "(at most %4)")
            .arg(at)
            .arg(problem.led)
            .arg(problem.count)
            .arg(MaxFlashesPerSecond);
    case Kind::FarFromStart:
        return QCoreApplication::translate("DanceCheck",
                                           "The dance ends %1 cm and %2 degrees from where it "
                                           "started (last move at %3)")
            .arg(problem.distance * 100.0, 0, 'f', 0)
            .arg(problem.angle, 0, 'f', 0)
            .arg(at);
    }
    return QString();
}
