#ifndef ONSETDETECTOR_H
#define ONSETDETECTOR_H

#include <cstddef>
#include <vector>

// Turns one short-time spectrum after another into an onset strength value:
// the rectified rise of log-compressed band magnitudes (spectral flux).
class OnsetDetector
{
public:
    // fftSize: length of the transform; windowLength: samples under the Hann window in it.
    OnsetDetector(float sampleRate, size_t fftSize, size_t windowLength);

    // spectrum: fftSize / 2 + 1 complex bins, real and imaginary parts interleaved.
    // Returns the frame's onset strength; level() then holds its loudness in dB.
    float process(const float *spectrum);
    float level() const { return m_level; }
    // The same frame's rise in the bands below lowEdge (kick drum, bass notes), read between
    // the means of this frame and the one before and of the two before them: these bands
    // hold a bin or two, whose noise flickers from frame to frame.
    float lowFlux() const { return m_low; }
    // How bass-heavy the frame's rise is: the rise below bassEdge minus the rise between
    // bassEdge and middleEdge (both read like lowFlux), at least zero. A bass note or a kick scores
    // high; a chord stab, whose rise is in the middle, scores nothing however loud it is.
    float bassFlux() const { return m_bass; }
    // The frame's log-compressed band magnitudes, lowest band first; the first
    // harmonyBands() of them start below the harmony edge (bass notes, chords, melody).
    const float *bandLevels() const { return m_previous.data(); }
    size_t harmonyBands() const { return m_harmonyBands; }
    void reset();

private:
    std::vector<size_t> m_bandStart; // first bin of each band, plus one past the last band
    std::vector<float> m_bandScale;  // turns a band's power sum into a normalised mean magnitude
    std::vector<float> m_previous;   // log band magnitudes of the frame before
    std::vector<float> m_current;
    std::vector<float> m_history; // the low bands' last log magnitudes, newest first
    float m_levelScale;
    float m_level;
    float m_low;
    float m_bass;
    size_t m_lowBands;     // bands that start below the low edge
    size_t m_bassBands;    // bands that start below the bass edge
    size_t m_middleBands;  // bands that start below the middle edge
    size_t m_harmonyBands; // bands that start below the harmony edge
};

#endif
