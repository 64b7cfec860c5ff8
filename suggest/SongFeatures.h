#ifndef ZUMBO_SONGFEATURES_H
#define ZUMBO_SONGFEATURES_H

#include <QtGlobal>

#include <array>
#include <vector>

// What the music does in each beat, from the mono song: loudness, onsets,
// brightness, and beat-synchronous timbre (band energies) and harmony
// (chroma) for finding the song's sections.
class SongFeatures
{
public:
    static constexpr int TimbreBands = 12;
    static constexpr int ChromaBins = 12;

    struct Beat
    {
        double loudness = 0.0;                   // dB below full scale of the beat's RMS (<= 0)
        double onsetDensity = 0.0;               // onsets per second
        double brightness = 0.0;                 // spectral centroid in Hz
        std::array<float, TimbreBands> timbre{}; // log energy per band
        std::array<float, ChromaBins> chroma{};  // pitch-class energy, sums to 1 (or all 0)
    };

    // Beat k spans beats[k] up to beats[k + 1], the last one up to the end of
    // the samples. Beats outside the samples or out of order give empty beats.
    static SongFeatures compute(const qint16 *samples, size_t count, int sampleRate,
                                const std::vector<quint32> &beats);

    const std::vector<Beat> &beats() const { return m_beats; }

private:
    std::vector<Beat> m_beats;
};

#endif
