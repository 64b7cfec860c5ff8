#ifndef METRICALLEVEL_H
#define METRICALLEVEL_H

#include <vector>

// Chooses the phase and the metrical level of the beat grid the beat search found, by
// scoring it and the grids derived from it (double, half, off-beat, thirds, 3:2) on onset
// features made sparse like the detection function (one value per analysis frame). Holds
// references to them: they must outlive it.
class MetricalLevel
{
public:
    // shortest and longest: the beat periods, in frames, at the ends of the tempo range.
    MetricalLevel(const std::vector<float> &detection, const std::vector<float> &lowAccent,
                  const std::vector<float> &bass, double frameRate, double shortest,
                  double longest);

    // frames: beat positions in frames, in time order; changed in place.
    void choose(std::vector<int> &frames) const;

private:
    struct Candidate
    {
        std::vector<int> frames;
        double cost; // log-score charged for moving away from the grid found
    };
    std::vector<Candidate> candidates(const std::vector<int> &frames) const;
    double score(const std::vector<int> &grid, const double *background) const;
    static double medianGap(const std::vector<int> &frames);
    static float strongestNear(const std::vector<float> &feature, double frame);
    int peakNear(double frame) const;

    const std::vector<float> &m_detection; // normalised onset strength: where beats are placed
    const std::vector<float> &m_lowAccent; // onsets below the low edge: kick and bass
    const std::vector<float> &m_bass;      // bass-heavy rises: where an oom-pah has its oom
    double m_frameRate;
    double m_shortest;
    double m_longest;
};

#endif
