#ifndef ZUMBO_TIMESCALE_H
#define ZUMBO_TIMESCALE_H

#include <QtGlobal>

#include <cmath>

// The one mapping between song time and timeline pixels, shared by the time
// ruler, the waveform lane and both tracks so that they stay aligned at every
// zoom level. A small value type: views hold a copy and are handed a new one
// whenever the zoom or the song changes.
class TimeScale
{
public:
    static constexpr double DefaultPixelsPerSecond = 20.0;

    TimeScale() = default;
    TimeScale(double pixelsPerSecond, unsigned sampleRate)
        : m_pixelsPerSecond(pixelsPerSecond), m_sampleRate(sampleRate)
    {
    }

    double pixelsPerSecond() const { return m_pixelsPerSecond; }
    unsigned sampleRate() const { return m_sampleRate; }
    bool isValid() const { return m_sampleRate > 0 && m_pixelsPerSecond > 0.0; }

    // Pixel column of a sample frame, rounded down as the tracks draw it.
    qint64 xForSample(qint64 sample) const
    {
        if (!isValid())
            return 0;
        return static_cast<qint64>(
            std::floor(static_cast<double>(sample) * m_pixelsPerSecond / m_sampleRate));
    }
    // First sample frame drawn in column x.
    qint64 sampleForX(qint64 x) const
    {
        if (!isValid())
            return 0;
        return static_cast<qint64>(
            std::ceil(static_cast<double>(x) * m_sampleRate / m_pixelsPerSecond));
    }
    double xForSeconds(double seconds) const { return seconds * m_pixelsPerSecond; }
    double secondsForX(double x) const
    {
        return m_pixelsPerSecond > 0.0 ? x / m_pixelsPerSecond : 0.0;
    }

    bool operator==(const TimeScale &other) const
    {
        return m_pixelsPerSecond == other.m_pixelsPerSecond && m_sampleRate == other.m_sampleRate;
    }
    bool operator!=(const TimeScale &other) const { return !(*this == other); }

private:
    double m_pixelsPerSecond = DefaultPixelsPerSecond;
    unsigned m_sampleRate = 0;
};

#endif
