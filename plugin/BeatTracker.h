#ifndef BEATTRACKER_H
#define BEATTRACKER_H

#include <cstddef>
#include <vector>

// From an onset strength curve (one value per analysis frame) to a tempo curve and beats.
// The method is described where it is implemented, in BeatTracker.cpp.
class BeatTracker
{
public:
    explicit BeatTracker(double frameRate);

    // flux: onset strength per frame; level: loudness per frame in dB; low and percussive:
    // the onset strength below the bass edge and weighted by how broadband the rise is.
    void track(const std::vector<float> &flux, const std::vector<float> &level,
               const std::vector<float> &low, const std::vector<float> &percussive);

    // Beat positions in frames (fractional: refined between frames), in time order.
    const std::vector<double> &beats() const { return m_beats; }
    // Tempo in beats per minute for every frame.
    const std::vector<double> &tempo() const { return m_tempo; }
    // The normalised onset strength the beats were placed on.
    const std::vector<float> &detection() const { return m_detection; }

private:
    void normalise(const std::vector<float> &flux, size_t first, size_t last);
    void estimateTempo();
    void placeBeats(size_t first, size_t last);
    void refineBeats(const std::vector<int> &frames);
    void buildAccents(const std::vector<float> &low, const std::vector<float> &percussive,
                      size_t first, size_t last);
    static float strongestNear(const std::vector<float> &feature, double frame);
    int peakNear(double frame) const;
    void chooseFasterLevel(std::vector<int> &frames) const;
    void choosePhase(std::vector<int> &frames) const;
    void chooseStrongBeats(std::vector<int> &frames) const;
    void trimEnds();

    double m_frameRate;
    std::vector<float> m_flux;
    std::vector<float> m_detection;
    std::vector<float> m_accent;           // drum and bass onsets: where the beat is felt
    std::vector<float> m_lowAccent;        // its bass-band part alone
    std::vector<float> m_percussiveAccent; // its broadband part alone
    std::vector<double> m_period;          // beat period in frames, per frame
    std::vector<double> m_tempo;
    std::vector<double> m_beats;
};

#endif
