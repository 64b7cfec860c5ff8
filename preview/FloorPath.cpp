/*
 * Turns wheel velocities into one pose per frame and into poses at samples in between. recompute()
 * reaches each pose by driving the frame before it up to the next start, and poseAt() drives on
 * from such a pose with the same advance(), so the two agree at frame starts. poseAt() must get
 * the frames last given to recompute(), as it compares only their number.
 */
#include "FloorPath.h"

#include <algorithm>
#include <cmath>

namespace {
// Below this turn rate the arc is taken as a straight line.
constexpr double StraightTurnRate = 1e-12;
constexpr double FullVelocity = 100.0;
} // namespace

FloorPath::Pose FloorPath::advance(const Pose &pose, qint16 left, qint16 right, double seconds,
                                   const RobotGeometry &geometry)
{
    const double vl = left / FullVelocity * geometry.speedAt100;
    const double vr = right / FullVelocity * geometry.speedAt100;
    const double v = (vl + vr) / 2.0;
    // A faster right wheel gives a positive rate, a counter-clockwise turn.
    const double omega = (vr - vl) / geometry.wheelBase;
    Pose next = pose;
    // Equal wheel velocities give a rate of zero, by which the radius below can't be divided.
    if (std::abs(omega) < StraightTurnRate) {
        next.x += v * seconds * std::cos(pose.heading);
        next.y += v * seconds * std::sin(pose.heading);
        return next;
    }
    // On a circle of radius v / omega around the instantaneous centre.
    const double radius = v / omega;
    // A quarter turn left at radius 1 from heading pi / 2 ends at heading pi, with x changed by -1
    // and y by +1. Opposite wheel velocities give radius 0: the robot turns on the spot.
    next.heading = pose.heading + omega * seconds;
    next.x += radius * (std::sin(next.heading) - std::sin(pose.heading));
    next.y -= radius * (std::cos(next.heading) - std::cos(pose.heading));
    return next;
}

void FloorPath::recompute(const std::vector<ControlFrame> &frames, int sampleRate, size_t from)
{
    if (sampleRate != m_sampleRate)
        from = 0;
    m_sampleRate = sampleRate;
    // Must come before the resize: with 5 poses kept and 10 frames, a `from` of 8 becomes 5, so no
    // pose is built on one not yet computed.
    from = std::min(from, m_poses.size());
    m_poses.resize(frames.size());
    if (frames.empty() || sampleRate <= 0)
        return;
    if (from == 0) {
        m_poses[0] = Pose();
        from = 1;
    }
    for (size_t k = from; k < frames.size(); ++k) {
        const ControlFrame &before = frames[k - 1];
        const double seconds = double(frames[k].start - before.start) / sampleRate;
        m_poses[k] = advance(m_poses[k - 1], before.left(), before.right(), seconds, m_geometry);
    }
}

FloorPath::Pose FloorPath::poseAt(const std::vector<ControlFrame> &frames, quint32 sample) const
{
    if (frames.empty() || m_poses.size() != frames.size() || m_sampleRate <= 0 ||
        sample < frames.front().start)
        return Pose();
    const auto after =
        std::upper_bound(frames.begin(), frames.end(), sample,
                         [](quint32 s, const ControlFrame &frame) { return s < frame.start; });
    // The check above ensures a frame at or before the sample, so this can't go below zero. With
    // starts 0, 100 and 200, sample 100 gives frame 1.
    const size_t k = size_t(after - frames.begin()) - 1;
    const double seconds = double(sample - frames[k].start) / m_sampleRate;
    return advance(m_poses[k], frames[k].left(), frames[k].right(), seconds, m_geometry);
}
