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

    static QImage render(const ControlDecoder::Result &result, int sampleRate, quint32 sampleCount,
                         const QString &caption, double secondsPerRow = DefaultSecondsPerRow);
    // Caption of the lane of LED bit `bit`, numbered as the editor numbers LEDs.
    static QString ledLaneLabel(int bit);
};

#endif
