#ifndef ZUMBO_FLOORPATH_H
#define ZUMBO_FLOORPATH_H

#include "ControlFrame.h"
#include "RobotGeometry.h"

#include <vector>

// The robot's way over the floor: differential-drive integration of every
// frame's wheel velocities from the start of the song. A frame's velocities
// hold from its first sample until the next frame starts (the robot keeps its
// last command through the idle end of a beat interval). The robot starts at
// the floor's centre (0, 0) facing +y.
class FloorPath
{
public:
    struct Pose
    {
        double x = 0.0; // metres
        double y = 0.0;
        double heading = StartHeading; // radians, 0 along +x, counter-clockwise
    };
    static constexpr double StartHeading = 1.5707963267948966;

    // `pose` after driving `seconds` with the wheel velocities `left` and
    // `right` (-127..127, 100 meaning `speedAt100`), along the exact arc.
    static Pose advance(const Pose &pose, qint16 left, qint16 right, double seconds,
                        const RobotGeometry &geometry);

    void setGeometry(const RobotGeometry &geometry) { m_geometry = geometry; }
    const RobotGeometry &geometry() const { return m_geometry; }

    // Integrates `frames` (ascending starts at `sampleRate`) again from frame
    // `from` on; the poses before it are kept.
    void recompute(const std::vector<ControlFrame> &frames, int sampleRate, size_t from = 0);
    // Pose at the first sample of frame k.
    const std::vector<Pose> &poses() const { return m_poses; }
    // Pose at any sample: the pose of the frame before it, driven on to it.
    Pose poseAt(const std::vector<ControlFrame> &frames, quint32 sample) const;

private:
    RobotGeometry m_geometry;
    std::vector<Pose> m_poses;
    int m_sampleRate = 0;
};

#endif
