#ifndef ZUMBO_ROBOTGEOMETRY_H
#define ZUMBO_ROBOTGEOMETRY_H

// The robot's figures the preview simulates with. The real robot's are not
// known; the defaults are assumptions for a small two-wheeled table robot.
struct RobotGeometry
{
    static constexpr double DefaultWheelBase = 0.10;  // metres between the wheels
    static constexpr double DefaultSpeedAt100 = 0.20; // metres per second at velocity 100
    static constexpr double DefaultFloorSize = 2.0;   // side of the square floor, metres

    double wheelBase = DefaultWheelBase;
    double speedAt100 = DefaultSpeedAt100;
    double floorSize = DefaultFloorSize;

    bool isValid() const { return wheelBase > 0.0 && speedAt100 >= 0.0 && floorSize > 0.0; }
};

#endif
