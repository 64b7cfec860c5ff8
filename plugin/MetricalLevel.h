#ifndef METRICALLEVEL_H
#define METRICALLEVEL_H

#include <vector>

// Chooses the phase and the metrical level of the beat grid the beat search found: moves it
// onto the low notes, fills in the midpoints, keeps the strong half, moves it off the swung
// eighths, or divides a grid too slow to tap, on onset features made sparse like the
// detection function (one value per analysis frame). Holds references to them: they must
// outlive it.
class MetricalLevel
{
public:
    // shortest and longest: the beat periods, in frames, at the ends of the tempo range;
    // slowTapped: the period of the slowest beat most listeners tap.
    MetricalLevel(const std::vector<float> &detection, const std::vector<float> &lowAccent,
                  const std::vector<float> &bass, const std::vector<double> &period,
                  double shortest, double longest, double slowTapped);

    // frames: beat positions in frames, in time order; changed in place.
    void choose(std::vector<int> &frames) const;

private:
    bool choosePhase(std::vector<int> &frames) const;
    bool chooseMidpoints(std::vector<int> &frames) const;
    bool chooseFasterLevel(std::vector<int> &frames) const;
    void chooseStrongBeats(std::vector<int> &frames) const;
    void chooseSwingPhase(std::vector<int> &frames) const;
    void chooseTappedLevel(std::vector<int> &frames) const;
    std::vector<int> withMidpoints(const std::vector<int> &frames) const;
    bool onSwungEighths(const std::vector<int> &frames) const;
    bool eighthsUnderSlowerBeat(const std::vector<int> &frames) const;
    double betweenRatio(const std::vector<int> &frames, const std::vector<float> &feature) const;
    static double alternation(const std::vector<int> &frames, const std::vector<float> &feature);
    static int medianGap(const std::vector<int> &frames);
    // A feature's share at fraction of the beat, less its share where no pattern has onsets.
    static double overBackground(const std::vector<int> &frames, const std::vector<float> &feature,
                                 double fraction);
    static double midpointCover(const std::vector<int> &frames, const std::vector<float> &feature);
    static double shareAt(const std::vector<int> &frames, const std::vector<float> &feature,
                          double fraction);
    static float strongestNear(const std::vector<float> &feature, double frame);
    int peakNear(double frame) const;

    const std::vector<float> &m_detection; // normalised onset strength: where beats are placed
    const std::vector<float> &m_lowAccent; // onsets below the low edge: kick and bass
    const std::vector<float> &m_bass;      // bass-heavy rises: where an oom-pah has its oom
    const std::vector<double> &m_period;   // beat period in frames, per frame
    double m_shortest;
    double m_longest;
    double m_slowTapped;
};

#endif
