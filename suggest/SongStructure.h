#ifndef ZUMBO_SONGSTRUCTURE_H
#define ZUMBO_SONGSTRUCTURE_H

#include "SongFeatures.h"

#include <vector>

// The song's form in bars: its sections (at least MinSectionBars long,
// starting on bar starts, repeats labelled alike: A, B, A, C, B ...) and how
// intense each beat, bar and section is relative to the rest of the song.
class SongStructure
{
public:
    enum class Intensity
    {
        Low,
        Medium,
        High
    };
    struct Section
    {
        int firstBar = 0;
        int barCount = 0;
        char label = 'A';
        Intensity intensity = Intensity::Medium;
        double score = 0.0; // mean intensity score of its bars
    };
    static constexpr int MinSectionBars = 4;
    // Where the bars are unknown, this many beats make one.
    static constexpr int DefaultBeatsPerBar = 4;
    // Scores (standard deviations from the song's mean) beyond which a part
    // is high or low.
    static constexpr double HighScore = 0.5;
    static constexpr double LowScore = -0.5;

    // `barStarts` holds the first beat of each bar, ascending; empty means
    // DefaultBeatsPerBar beats per bar from the first beat. Beats before the
    // first bar start make a bar of their own.
    static SongStructure analyse(const SongFeatures &features, std::vector<int> barStarts = {});

    static Intensity level(double score);

    int beatCount() const { return int(m_beatScore.size()); }
    int barCount() const { return int(m_barStarts.size()); }
    const std::vector<int> &barStarts() const { return m_barStarts; }
    int barStart(int bar) const { return m_barStarts[size_t(bar)]; }
    // One past the last beat of the bar.
    int barEnd(int bar) const;
    int barOfBeat(int beat) const;
    const std::vector<Section> &sections() const { return m_sections; }
    // The section holding the bar.
    int sectionOfBar(int bar) const;
    // Intensity score of each beat and bar (0: the song's mean).
    const std::vector<double> &beatScores() const { return m_beatScore; }
    const std::vector<double> &barScores() const { return m_barScore; }
    // The novelty of a section change at the start of each bar.
    const std::vector<double> &novelty() const { return m_novelty; }

private:
    void findSections(const std::vector<std::vector<double>> &similarity);
    void labelSections(const std::vector<std::vector<double>> &similarity);

    std::vector<int> m_barStarts;
    std::vector<double> m_beatScore;
    std::vector<double> m_barScore;
    std::vector<double> m_novelty;
    std::vector<Section> m_sections;
};

#endif
