/*
 * Maps the three robot figures to and from their settings keys; load() filters each value on its
 * own, then clamps them together.
 */
#include "PreviewSettings.h"

#include <QSettings>

#include <limits>

namespace {
constexpr char WheelBaseKey[] = "preview/wheelBase";
constexpr char SpeedKey[] = "preview/speedAt100";
constexpr char FloorKey[] = "preview/floorSize";

// Returns the fallback for a missing key, text that is no number, zero, a negative value, NaN or
// infinity. A wheel base stored as 3.0 passes here and becomes 1.0 in clamped(), which expects
// finite values.
double readPositive(const QSettings &settings, const char *key, double fallback)
{
    bool ok = false;
    const double value = settings.value(QLatin1String(key), fallback).toDouble(&ok);
    return ok && value > 0.0 && value < std::numeric_limits<double>::infinity() ? value : fallback;
}
} // namespace

RobotGeometry PreviewSettings::load(const QSettings &settings)
{
    RobotGeometry g;
    g.wheelBase = readPositive(settings, WheelBaseKey, RobotGeometry::DefaultWheelBase);
    g.speedAt100 = readPositive(settings, SpeedKey, RobotGeometry::DefaultSpeedAt100);
    g.floorSize = readPositive(settings, FloorKey, RobotGeometry::DefaultFloorSize);
    // A value edited by hand beyond what the dialog offers is brought in.
    return g.clamped();
}

void PreviewSettings::save(QSettings &settings, const RobotGeometry &geometry)
{
    settings.setValue(QLatin1String(WheelBaseKey), geometry.wheelBase);
    settings.setValue(QLatin1String(SpeedKey), geometry.speedAt100);
    settings.setValue(QLatin1String(FloorKey), geometry.floorSize);
}
