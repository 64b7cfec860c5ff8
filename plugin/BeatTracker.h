#ifndef BEATTRACKER_H
#define BEATTRACKER_H

#include <cstddef>
#include <vector>

// What OnsetDetector measured, one value per analysis frame.
struct OnsetSeries
{
    std::vector<float> flux;  // onset strength
    std::vector<float> level; // loudness in dB
    std::vector<float> low;   // onset strength below the low edge
    std::vector<float> bass;  // how bass-heavy the rise is
    // Log band magnitudes below the harmony edge, what the bars are found on: bandCount
    // values per bandHop frames (their mean: bars need no finer time), quantised to bytes
    // at bandScale steps per unit.
    std::vector<unsigned char> bands;
    size_t bandCount = 0;
    static constexpr size_t bandHop = 4;
    static constexpr float bandScale = 32.0f;

    void clear();
    void push(float fluxValue, float levelValue, float lowValue, float bassValue);
    // bandCount values, or none for a silent frame
    void pushBands(const float *levels);

private:
    std::vector<float> m_pending; // sums of the frames not yet in bands
    size_t m_pendingFrames = 0;
};

// From an onset strength curve (one value per analysis frame) to a tempo curve and beats.
// The method is described where it is implemented, in BeatTracker.cpp.
class BeatTracker
{
public:
    explicit BeatTracker(double frameRate);

    void track(const OnsetSeries &onsets);

    // Beat positions in frames (fractional: refined between frames), in time order.
    const std::vector<double> &beats() const { return m_beats; }
    // Tempo in beats per minute for every frame.
    const std::vector<double> &tempo() const { return m_tempo; }
    // The normalised onset strength the beats were placed on.
    const std::vector<float> &detection() const { return m_detection; }

    // A cue made sparse like the detection function: minus a moving average, clipped at
    // zero, over its root mean square in the audible frames [first, last).
    std::vector<float> sparse(const std::vector<float> &series, size_t first, size_t last) const;

private:
    void normalise(const std::vector<float> &flux, size_t first, size_t last);
    // first, last: the audible frames.
    void estimateTempo(size_t first, size_t last);
    void placeBeats(size_t first, size_t last);
    std::vector<int> followBeats(size_t first, size_t last, double scale) const;
    static void keepMainTempo(std::vector<double> &windowPeriod,
                              const std::vector<std::vector<double>> &combs, double main,
                              int minLag);
    double metreFactor(const std::vector<float> &smooth, const std::vector<double> &pulse,
                       const std::vector<double> &prior, double period, int minLag) const;
    void refineBeats(const std::vector<int> &frames);
    void trimEnds();

    double m_frameRate;
    std::vector<float> m_flux;
    std::vector<float> m_detection;
    std::vector<float> m_lowAccent; // onsets below the low edge: kick and bass, for the metre
    std::vector<float> m_bass;      // bass-heavy rises: where an oom-pah has its oom
    std::vector<double> m_period;   // beat period in frames, per frame
    std::vector<double> m_tempo;
    std::vector<double> m_beats;
};

#endif
