#ifndef ZUMBO_DANCEPICTURE_H
#define ZUMBO_DANCEPICTURE_H

#include "ControlDecoder.h"

#include <QImage>
#include <QString>

// Draws a decoded dance over time, in rows of a fixed number of seconds: the
// eight LED lanes, both wheel velocities as curves, the beat grid that the
// frames show, and marks where frames could not be read.
class DancePicture
{
public:
    static constexpr double DefaultSecondsPerRow = 30.0;
    // Rows from one second (50 pixels wide) to ten minutes (30000 pixels wide).
    static constexpr double MinSecondsPerRow = 1.0;
    static constexpr double MaxSecondsPerRow = 600.0;
    // 256 MB of picture; a longer dance needs more seconds per row.
    static constexpr qint64 MaxPixels = qint64(64) << 20;

    static bool isValidSecondsPerRow(double secondsPerRow);
    // Width times height of the picture of `sampleCount` samples; 0 for a row
    // length outside the valid range.
    static qint64 pixelCount(int sampleRate, quint32 sampleCount, double secondsPerRow);
    // A null image for a row length outside the valid range or a picture of
    // more than MaxPixels.
    static QImage render(const ControlDecoder::Result &result, int sampleRate, quint32 sampleCount,
                         const QString &caption, double secondsPerRow = DefaultSecondsPerRow);
    // Caption of the lane of LED bit `bit`, numbered as the editor numbers LEDs.
    static QString ledLaneLabel(int bit);
};

#endif
