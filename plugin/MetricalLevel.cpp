// Phase and metrical level of a beat grid: one scored choice among the grids derived from the
// one the beat search found; the method is described in BeatTracker.cpp, step 6.
#include "MetricalLevel.h"

#include <algorithm>
#include <cmath>

namespace {
const int accentReach = 2;      // frames searched around a point for its onset
const double floorShare = 0.05; // keeps the logarithms finite where a feature is silent
// Tempo prior: log-normal around the rates people tap; a level far outside must be earned.
const double preferredBpm = 115.0;
const double priorOctaves = 0.6;
const double priorWeight = 2.0;
// Per feature (flux, low band, bass-heavy rises): weight of the evidence on the beats and of
// the onsets the grid leaves between them.
const double evidenceWeights[3] = {1.0, 1.0, 1.0};
const double missingWeights[3] = {1.0, 1.0, 1.5};
// Beats that alternate strong and weak: the grid is twice the pulse.
const double alternationWeight = 1.5;
// A grid on the swung eighths (short-long inside its beats).
const double swingWeight = 10.0;
const double swingShare = 0.1;
const double swingContrast = 4.0;
// What a move away from the grid found costs: thirds and sixths of a beat, and 3:2 grids,
// are rarely the beat and must be clearly better.
const double thirdCost = 0.5;
const double ratioCost = 2.0;
// Where onsets left between the beats are looked for, as fractions of the beat.
const double fractions[5] = {1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0 / 6.0, 5.0 / 6.0};
} // namespace

MetricalLevel::MetricalLevel(const std::vector<float> &detection,
                             const std::vector<float> &lowAccent, const std::vector<float> &bass,
                             double frameRate, double shortest, double longest)
    : m_detection(detection), m_lowAccent(lowAccent), m_bass(bass), m_frameRate(frameRate),
      m_shortest(shortest), m_longest(longest)
{
}

float MetricalLevel::strongestNear(const std::vector<float> &feature, double frame)
{
    const int n = int(feature.size());
    const int centre = int(std::lround(frame));
    float strength = 0.0f;
    for (int i = std::max(0, centre - accentReach); i <= std::min(n - 1, centre + accentReach);
         ++i) {
        strength = std::max(strength, feature[i]);
    }
    return strength;
}

int MetricalLevel::peakNear(double frame) const
{
    const int n = int(m_detection.size());
    const int centre = std::clamp(int(std::lround(frame)), 0, n - 1);
    int peak = centre;
    for (int i = std::max(0, centre - accentReach); i <= std::min(n - 1, centre + accentReach);
         ++i) {
        if (m_detection[i] > m_detection[peak]) {
            peak = i;
        }
    }
    return peak;
}

double MetricalLevel::medianGap(const std::vector<int> &frames)
{
    std::vector<int> gaps;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        gaps.push_back(frames[i + 1] - frames[i]);
    }
    if (gaps.empty()) {
        return 0.0;
    }
    std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

std::vector<MetricalLevel::Candidate>
MetricalLevel::candidates(const std::vector<int> &frames) const
{
    const size_t n = frames.size();
    // A point between the beats found, by beat index, moved onto the nearest onset peak.
    auto at = [&](double index) {
        const size_t i = std::min(n - 2, size_t(index));
        const double fraction = index - double(i);
        return peakNear(frames[i] + fraction * (frames[i + 1] - frames[i]));
    };
    auto grid = [&](double start, double step, double end, double cost) {
        Candidate c{{}, cost};
        for (double k = start; k <= end + 1e-9; k += step) {
            c.frames.push_back(at(k));
        }
        c.frames.erase(std::unique(c.frames.begin(), c.frames.end()), c.frames.end());
        return c;
    };
    const double last = double(n - 1);
    std::vector<Candidate> grids{{frames, 0.0}};
    grids.push_back(grid(0.0, 0.5, last, 0.0));       // double
    grids.push_back(grid(0.0, 2.0, last, 0.0));       // half, on the first beat
    grids.push_back(grid(1.0, 2.0, last, 0.0));       // half, on the second
    grids.push_back(grid(0.5, 1.0, last - 0.5, 0.0)); // off-beat
    for (double start : {1.0 / 3.0, 2.0 / 3.0, 1.0 / 6.0, 5.0 / 6.0}) {
        grids.push_back(grid(start, 1.0, last - 1.0, thirdCost));
    }
    grids.push_back(grid(0.0, 2.0 / 3.0, last, ratioCost)); // three beats to two
    for (double start : {0.0, 1.0, 2.0}) {
        grids.push_back(grid(start, 1.5, last, ratioCost)); // two beats to three
    }
    return grids;
}

double MetricalLevel::score(const std::vector<int> &grid, const double *background) const
{
    const std::vector<float> *features[3] = {&m_detection, &m_lowAccent, &m_bass};
    double total = 0.0;
    double swing = 0.0;
    for (int f = 0; f < 3; ++f) {
        const std::vector<float> &feature = *features[f];
        if (feature.size() != m_detection.size()) {
            continue;
        }
        const double bg = background[f];
        double halves[2] = {0.0, 0.0};
        int counts[2] = {0, 0};
        double inside[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        for (size_t i = 0; i < grid.size(); ++i) {
            halves[i % 2] += strongestNear(feature, grid[i]);
            ++counts[i % 2];
            if (i + 1 < grid.size()) {
                const double gap = grid[i + 1] - grid[i];
                for (int k = 0; k < 5; ++k) {
                    inside[k] += strongestNear(feature, grid[i] + fractions[k] * gap);
                }
            }
        }
        const double mean = (halves[0] + halves[1]) / double(grid.size());
        const double on = mean - bg;
        const double weak = std::min(halves[0] / counts[0], halves[1] / counts[1]);
        const double strong = std::max(halves[0] / counts[0], halves[1] / counts[1]);
        // The strongest onsets the grid leaves between its beats, over its own.
        double unexplained = 0.0;
        for (double &v : inside) {
            v = v / double(grid.size() - 1) - bg;
            unexplained = std::max(unexplained, v);
        }
        const double eps = floorShare + 0.1 * bg;
        const double evidence = std::log((mean + eps) / (bg + eps)) +
                                alternationWeight * std::log((weak + eps) / (strong + eps));
        const double missing = std::clamp(unexplained / std::max(on, eps), 0.0, 1.5);
        total += evidenceWeights[f] * evidence - missingWeights[f] * missing;
        if (f == 0) {
            // Swing is long-short: onsets a third of the way through the grid's beats and
            // none at two thirds (read over the quiet points) put it on the swung eighths.
            const double quiet = (inside[1] + inside[3] + inside[4]) / 3.0;
            const double early = inside[0] - quiet;
            const double late = inside[2] - quiet;
            swing = early >= swingShare * on && early >= swingContrast * late
                        ? std::clamp(early / std::max(on, eps), 0.0, 1.0)
                        : 0.0;
        }
    }
    total -= swingWeight * swing;
    const double bpm = 60.0 * m_frameRate / medianGap(grid);
    const double octaves = std::log2(bpm / preferredBpm) / priorOctaves;
    return total - priorWeight * 0.5 * octaves * octaves;
}

void MetricalLevel::choose(std::vector<int> &frames) const
{
    if (frames.size() < 8) {
        return;
    }
    // Background of each feature: its typical reading anywhere in the song, beats or not.
    const std::vector<float> *features[3] = {&m_detection, &m_lowAccent, &m_bass};
    double background[3] = {0.0, 0.0, 0.0};
    for (int f = 0; f < 3; ++f) {
        if (features[f]->size() != m_detection.size()) {
            continue;
        }
        int count = 0;
        for (int i = frames.front(); i <= frames.back(); i += 2) {
            background[f] += strongestNear(*features[f], i);
            ++count;
        }
        background[f] /= std::max(1, count);
    }
    double best = 0.0;
    const Candidate *chosen = nullptr;
    const std::vector<Candidate> grids = candidates(frames);
    for (const Candidate &grid : grids) {
        const double gap = medianGap(grid.frames);
        if (grid.frames.size() < 4 || gap < m_shortest || gap > m_longest) {
            continue;
        }
        const double value = score(grid.frames, background) - grid.cost;
        if (!chosen || value > best) {
            best = value;
            chosen = &grid;
        }
    }
    if (chosen) {
        frames = chosen->frames;
    }
}
