#ifndef ZUMBO_PREVIEWSETTINGS_H
#define ZUMBO_PREVIEWSETTINGS_H

#include "RobotGeometry.h"

class QSettings;

// Reads and writes the preview's robot figures in the program's settings;
// missing or unusable values fall back to the defaults, values out of the
// figures' ranges are clamped to them.
class PreviewSettings
{
public:
    static RobotGeometry load(const QSettings &settings);
    static void save(QSettings &settings, const RobotGeometry &geometry);
};

#endif
