#ifndef ZUMBO_ROBOTGEOMETRY_H
#define ZUMBO_ROBOTGEOMETRY_H

#include <algorithm>

// The robot's figures the preview simulates with. The real robot's are not
// known; the defaults are assumptions for a small two-wheeled table robot.
struct RobotGeometry
{
    static constexpr double DefaultWheelBase = 0.10;  // metres between the wheels
    static constexpr double DefaultSpeedAt100 = 0.20; // metres per second at velocity 100
    static constexpr double DefaultFloorSize = 2.0;   // side of the square floor, metres

    // The figures a user may choose: from a toy to a robot larger than any
    // that dances on a table, on a floor from a tray to a hall.
    static constexpr double MinWheelBase = 0.02;
    static constexpr double MaxWheelBase = 1.0;
    static constexpr double MinSpeedAt100 = 0.01;
    static constexpr double MaxSpeedAt100 = 5.0;
    static constexpr double MinFloorSize = 0.5;
    static constexpr double MaxFloorSize = 50.0;

    double wheelBase = DefaultWheelBase;
    double speedAt100 = DefaultSpeedAt100;
    double floorSize = DefaultFloorSize;

    bool isValid() const { return wheelBase > 0.0 && speedAt100 >= 0.0 && floorSize > 0.0; }

    // The figures brought into the ranges above (finite values only).
    RobotGeometry clamped() const
    {
        RobotGeometry g;
        g.wheelBase = std::clamp(wheelBase, MinWheelBase, MaxWheelBase);
        g.speedAt100 = std::clamp(speedAt100, MinSpeedAt100, MaxSpeedAt100);
        g.floorSize = std::clamp(floorSize, MinFloorSize, MaxFloorSize);
        return g;
    }
};

#endif
