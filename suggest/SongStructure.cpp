#include "SongStructure.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Method: each bar is described by the mean of its beats' timbre and chroma,
// loudness and brightness, every dimension standardised over the song. The
// self-similarity matrix holds the cosine of each pair of bars. A
// checkerboard kernel (Gaussian-tapered, KernelBars on each side) slid along
// its diagonal gives the novelty of a change at each bar start; the highest
// bars at least MinSectionBars apart (and from both ends), strongest first,
// become section boundaries. Sections are labelled in order: a section takes the
// label of the earlier section it is most like (the mean similarity of their
// bars, over how alike each is within itself) when that is at least
// SameLabelSimilarity, else the next letter.

namespace {

constexpr int KernelBars = 4;
constexpr double KernelSigma = 0.5 * KernelBars;
// A peak below this share of the highest novelty is no boundary.
constexpr double PeakShare = 0.2;
constexpr double SameLabelSimilarity = 0.6;
// Intensity weights of loudness, onset density and brightness.
constexpr double LoudnessWeight = 0.5;
constexpr double OnsetWeight = 0.3;
constexpr double BrightnessWeight = 0.2;
// Spreads below these count as these, so a steady song stays medium.
constexpr double LoudnessSpreadFloor = 1.5;     // dB
constexpr double OnsetSpreadFloor = 0.5;        // per second
constexpr double BrightnessSpreadFloor = 100.0; // Hz
constexpr double ScoreSpreadFloor = 0.5;
constexpr double LoudnessFeatureWeight = 2.0;
// Spreads of the bar features below which their differences are noise:
// a twentieth of a decade of band energy, a hundredth of the chroma, a dB
// of loudness, 50 Hz of brightness.
constexpr double TimbreSpreadFloor = 0.05;
constexpr double ChromaSpreadFloor = 0.01;
constexpr double BarLoudnessSpreadFloor = 1.0;
constexpr double BarBrightnessSpreadFloor = 50.0;
constexpr int LoudnessDim = SongFeatures::TimbreBands + SongFeatures::ChromaBins;
// Standardised bar vectors shorter than this count as this long.
constexpr double MinBarNorm = 1.0;
// Below this novelty (a sum of similarities under the kernel) no boundary.
constexpr double MinNovelty = 4.0;

double spreadFloorOf(int dim)
{
    if (dim < SongFeatures::TimbreBands)
        return TimbreSpreadFloor;
    if (dim < LoudnessDim)
        return ChromaSpreadFloor;
    return dim == LoudnessDim ? BarLoudnessSpreadFloor : BarBrightnessSpreadFloor;
}

struct Stats
{
    double mean = 0.0;
    double spread = 1.0;
};

Stats statsOf(const std::vector<double> &values, double floor)
{
    Stats s;
    if (values.empty())
        return s;
    s.mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    double sum = 0.0;
    for (double v : values)
        sum += (v - s.mean) * (v - s.mean);
    s.spread = std::max(floor, std::sqrt(sum / double(values.size())));
    return s;
}

} // namespace

SongStructure::Intensity SongStructure::level(double score)
{
    if (score > HighScore)
        return Intensity::High;
    if (score < LowScore)
        return Intensity::Low;
    return Intensity::Medium;
}

int SongStructure::barEnd(int bar) const
{
    return bar + 1 < barCount() ? m_barStarts[size_t(bar + 1)] : beatCount();
}

int SongStructure::barOfBeat(int beat) const
{
    const auto after = std::upper_bound(m_barStarts.begin(), m_barStarts.end(), beat);
    return std::max(0, int(after - m_barStarts.begin()) - 1);
}

int SongStructure::sectionOfBar(int bar) const
{
    for (size_t s = 0; s < m_sections.size(); ++s)
        if (bar < m_sections[s].firstBar + m_sections[s].barCount)
            return int(s);
    return int(m_sections.size()) - 1;
}

SongStructure SongStructure::analyse(const SongFeatures &features, std::vector<int> barStarts)
{
    SongStructure structure;
    const auto &beats = features.beats();
    const int beatCount = int(beats.size());
    if (beatCount == 0)
        return structure;

    // Bars: the given starts inside the song, else DefaultBeatsPerBar beats each.
    std::sort(barStarts.begin(), barStarts.end());
    barStarts.erase(std::unique(barStarts.begin(), barStarts.end()), barStarts.end());
    barStarts.erase(std::remove_if(barStarts.begin(), barStarts.end(),
                                   [beatCount](int b) { return b < 0 || b >= beatCount; }),
                    barStarts.end());
    if (barStarts.empty())
        for (int b = 0; b < beatCount; b += DefaultBeatsPerBar)
            barStarts.push_back(b);
    if (barStarts.front() != 0)
        barStarts.insert(barStarts.begin(), 0);
    structure.m_barStarts = barStarts;
    const int bars = structure.barCount();
    const size_t barSlots = size_t(bars);

    // Intensity of each beat, relative to the song.
    const size_t beatSlots = size_t(beatCount);
    std::vector<double> loud(beatSlots), onset(beatSlots), bright(beatSlots);
    for (int k = 0; k < beatCount; ++k) {
        loud[size_t(k)] = beats[size_t(k)].loudness;
        onset[size_t(k)] = beats[size_t(k)].onsetDensity;
        bright[size_t(k)] = beats[size_t(k)].brightness;
    }
    const Stats loudStats = statsOf(loud, LoudnessSpreadFloor);
    const Stats onsetStats = statsOf(onset, OnsetSpreadFloor);
    const Stats brightStats = statsOf(bright, BrightnessSpreadFloor);
    structure.m_beatScore.resize(size_t(beatCount));
    for (int k = 0; k < beatCount; ++k)
        structure.m_beatScore[size_t(k)] =
            LoudnessWeight * (loud[size_t(k)] - loudStats.mean) / loudStats.spread +
            OnsetWeight * (onset[size_t(k)] - onsetStats.mean) / onsetStats.spread +
            BrightnessWeight * (bright[size_t(k)] - brightStats.mean) / brightStats.spread;
    // The score itself standardised, so that a song of two levels has both
    // far from its mean; a steady song keeps its small spread.
    const Stats scoreStats = statsOf(structure.m_beatScore, ScoreSpreadFloor);
    for (double &score : structure.m_beatScore)
        score = (score - scoreStats.mean) / scoreStats.spread;
    structure.m_barScore.assign(size_t(bars), 0.0);
    for (int bar = 0; bar < bars; ++bar) {
        const int from = structure.barStart(bar);
        const int to = structure.barEnd(bar);
        double sum = 0.0;
        for (int k = from; k < to; ++k)
            sum += structure.m_beatScore[size_t(k)];
        structure.m_barScore[size_t(bar)] = to > from ? sum / (to - from) : 0.0;
    }

    // One standardised vector per bar.
    constexpr int Dims = SongFeatures::TimbreBands + SongFeatures::ChromaBins + 2;
    std::vector<std::vector<double>> vectors(barSlots, std::vector<double>(Dims, 0.0));
    for (int bar = 0; bar < bars; ++bar) {
        const int from = structure.barStart(bar);
        const int to = structure.barEnd(bar);
        std::vector<double> &v = vectors[size_t(bar)];
        for (int k = from; k < to; ++k) {
            const SongFeatures::Beat &beat = beats[size_t(k)];
            int d = 0;
            for (float t : beat.timbre)
                v[size_t(d++)] += t;
            for (float c : beat.chroma)
                v[size_t(d++)] += c;
            v[size_t(d++)] += beat.loudness;
            v[size_t(d++)] += beat.brightness;
        }
        for (double &x : v)
            x /= std::max(1, to - from);
    }
    for (int d = 0; d < Dims; ++d) {
        std::vector<double> column(barSlots);
        for (int bar = 0; bar < bars; ++bar)
            column[size_t(bar)] = vectors[size_t(bar)][size_t(d)];
        const Stats s = statsOf(column, spreadFloorOf(d));
        const double weight = d == LoudnessDim ? LoudnessFeatureWeight : 1.0;
        for (int bar = 0; bar < bars; ++bar)
            vectors[size_t(bar)][size_t(d)] =
                weight * (vectors[size_t(bar)][size_t(d)] - s.mean) / s.spread;
    }
    std::vector<double> norms(barSlots);
    for (int bar = 0; bar < bars; ++bar) {
        double sum = 0.0;
        for (double x : vectors[size_t(bar)])
            sum += x * x;
        norms[size_t(bar)] = std::sqrt(sum);
    }
    std::vector<std::vector<double>> similarity(barSlots, std::vector<double>(barSlots));
    for (int i = 0; i < bars; ++i)
        for (int j = i; j < bars; ++j) {
            double dot = 0.0;
            for (int d = 0; d < Dims; ++d)
                dot += vectors[size_t(i)][size_t(d)] * vectors[size_t(j)][size_t(d)];
            // Bars that hardly differ from the song's mean are alike to
            // nothing in particular: a steady song shows no boundary.
            const double n =
                std::max(norms[size_t(i)], MinBarNorm) * std::max(norms[size_t(j)], MinBarNorm);
            const double s = dot / n;
            similarity[size_t(i)][size_t(j)] = similarity[size_t(j)][size_t(i)] = s;
        }

    structure.findSections(similarity);
    structure.labelSections(similarity);
    return structure;
}

void SongStructure::findSections(const std::vector<std::vector<double>> &similarity)
{
    const int bars = barCount();
    m_novelty.assign(size_t(bars), 0.0);
    // Novelty of a change at the start of bar i: bars i - L .. i - 1 against i .. i + L - 1.
    for (int i = 1; i < bars; ++i) {
        double sum = 0.0;
        for (int a = -KernelBars; a < KernelBars; ++a) {
            for (int b = -KernelBars; b < KernelBars; ++b) {
                const int x = i + a;
                const int y = i + b;
                if (x < 0 || y < 0 || x >= bars || y >= bars)
                    continue;
                const double ca = a + 0.5;
                const double cb = b + 0.5;
                const double taper =
                    std::exp(-(ca * ca + cb * cb) / (2 * KernelSigma * KernelSigma));
                const double sign = (a < 0) == (b < 0) ? 1.0 : -1.0;
                sum += sign * taper * similarity[size_t(x)][size_t(y)];
            }
        }
        m_novelty[size_t(i)] = std::max(0.0, sum);
    }
    const double highest = *std::max_element(m_novelty.begin(), m_novelty.end());
    // Every bar far enough from both ends, strongest first; a bar next to a
    // stronger chosen one is its shoulder, not a boundary of its own.
    std::vector<int> candidates;
    for (int i = MinSectionBars; i + MinSectionBars <= bars; ++i)
        if (m_novelty[size_t(i)] >= MinNovelty && m_novelty[size_t(i)] >= PeakShare * highest)
            candidates.push_back(i);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [this](int a, int b) { return m_novelty[size_t(a)] > m_novelty[size_t(b)]; });
    std::vector<int> boundaries;
    for (int c : candidates) {
        const bool farEnough = std::all_of(boundaries.begin(), boundaries.end(), [c](int b) {
            return std::abs(b - c) >= MinSectionBars;
        });
        if (farEnough)
            boundaries.push_back(c);
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.insert(boundaries.begin(), 0);
    boundaries.push_back(bars);
    m_sections.clear();
    for (size_t s = 0; s + 1 < boundaries.size(); ++s) {
        Section section;
        section.firstBar = boundaries[s];
        section.barCount = boundaries[s + 1] - boundaries[s];
        double sum = 0.0;
        for (int bar = section.firstBar; bar < boundaries[s + 1]; ++bar)
            sum += m_barScore[size_t(bar)];
        section.score = sum / section.barCount;
        section.intensity = level(section.score);
        m_sections.push_back(section);
    }
}

void SongStructure::labelSections(const std::vector<std::vector<double>> &similarity)
{
    const auto blockMean = [&similarity](const Section &a, const Section &b) {
        double sum = 0.0;
        for (int i = a.firstBar; i < a.firstBar + a.barCount; ++i)
            for (int j = b.firstBar; j < b.firstBar + b.barCount; ++j)
                sum += similarity[size_t(i)][size_t(j)];
        return sum / (double(a.barCount) * b.barCount);
    };
    char next = 'A';
    for (size_t s = 0; s < m_sections.size(); ++s) {
        double best = SameLabelSimilarity;
        int match = -1;
        for (size_t t = 0; t < s; ++t) {
            // Against how alike each section is within itself.
            const double within = std::sqrt(std::max(0.0, blockMean(m_sections[s], m_sections[s])) *
                                            std::max(0.0, blockMean(m_sections[t], m_sections[t])));
            const double sim =
                within > 1e-9 ? blockMean(m_sections[s], m_sections[t]) / within : 0.0;
            if (sim >= best) {
                best = sim;
                match = int(t);
            }
        }
        if (match >= 0) {
            m_sections[s].label = m_sections[size_t(match)].label;
        } else {
            m_sections[s].label = next;
            if (next < 'Z')
                ++next;
        }
    }
}
