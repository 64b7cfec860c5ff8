#ifndef ZUMBO_WAVEFORMSUMMARY_H
#define ZUMBO_WAVEFORMSUMMARY_H

#include <QtGlobal>

#include <vector>

// Minimum and maximum of the mono song per block of samples, made once when
// a song is loaded so that drawing any zoom reads blocks, not samples.
class WaveformSummary
{
public:
    static constexpr int BlockSize = 128;

    struct Range
    {
        qint16 low = 0;
        qint16 high = 0;
    };

    WaveformSummary() = default;
    WaveformSummary(const qint16 *mono, quint32 frames);

    bool isEmpty() const { return m_blocks.empty(); }
    quint32 frames() const { return m_frames; }
    size_t blockCount() const { return m_blocks.size(); }
    // The song's largest magnitude, 0 to 32768; the lane scales to it, so a
    // quiet song fills the lane as a loud one does.
    int peak() const { return m_peak; }
    // Peaks of the samples in [from, to), to whole blocks; a flat 0 outside the song.
    Range range(qint64 from, qint64 to) const;

private:
    std::vector<Range> m_blocks;
    quint32 m_frames = 0;
    int m_peak = 0;
};

#endif
