#ifndef BARTRACKER_H
#define BARTRACKER_H

#include "BeatTracker.h"

#include <vector>

// Finds the bars on beats already found: each beat's position in its bar and the meter.
// The method is described where it is implemented, in BarTracker.cpp.
class BarTracker
{
public:
    // beats: positions in analysis frames, in time order. onsets: the features they were
    // found on. detection: the normalised onset strength, one value per frame.
    BarTracker(const std::vector<double> &beats, const OnsetSeries &onsets,
               const std::vector<float> &detection);

    // Position of each beat in its bar, from 1 (the downbeat).
    const std::vector<int> &positions() const { return m_positions; }
    // Beats per bar of each beat's bar.
    const std::vector<int> &meters() const { return m_meters; }
    // Whether the beat divides in three (6/8, 9/8, 12/8 at the dotted quarter).
    bool compound() const { return m_compound; }

private:
    std::vector<double> downbeatSalience(const std::vector<double> &beats,
                                         const OnsetSeries &onsets) const;
    // How many beats before the first the music starts, or -1 if not near it.
    int beatsBeforeStart(const std::vector<double> &beats, const OnsetSeries &onsets) const;
    // lead: the start as beatsBeforeStart gives it.
    void decode(const std::vector<double> &salience, int lead);
    void findSubdivision(const std::vector<double> &beats, const std::vector<float> &detection);

    std::vector<int> m_positions;
    std::vector<int> m_meters;
    bool m_compound;
};

#endif
