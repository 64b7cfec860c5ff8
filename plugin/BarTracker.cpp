// Bar tracking method
// -------------------
// On the beats the beat tracker found, a hidden Markov model of the position in the bar,
// decoded with Viterbi, after the bar-pointer models of Whiteley, Cemgil and Godsill (2006)
// and Krebs, Böck and Widmer (2013), reduced to one step per beat as in the beat-synchronous
// downbeat trackers of Davies and Plumbley (2006) and Durand et al. (2017):
// 1. Downbeat cues per beat: how much the spectrum of the beat differs from the beat before
//    (log band magnitudes from 40 Hz to 5 kHz, kept every 40 ms and averaged over each
//    beat's first three quarters, L1 distance: chords and bass notes change on the bar,
//    Goto 2001), the same change between the two whole beats before and the two from this
//    one on (a change of harmony held over two beats, which a passing note in one beat does
//    not make) and the low-band onset on the beat (kick and bass). Each is standardised
//    over the song. The broadband onset strength is no cue: backbeat snares put its peaks
//    on the second and fourth beats.
// 2. States: (meter, position) for 2, 3 and 4 beats per bar. The position advances by one
//    each beat; a jump to any other state (a pickup bar, a beat the tracker added or
//    missed, a change of meter) costs as much as several bars of clear evidence.
// 3. Observation: a downbeat state scores how much the beat's cue stands above the mean
//    cue of the rest of its bar, less a fixed cost per bar; every other state scores
//    nothing. The contrast keeps songs whose every other bar line is stronger (a chord
//    held two bars) at their own meter, and the cost per bar keeps a 4/4 from being read
//    as 2/4 when its third beat is no stronger than the second and the fourth. A small
//    per-beat prior prefers four, the commonest meter.
//    A song usually begins on its first bar: where the music starts on one of the first
//    beats, or up to four beats before the first (a first note too soft for a beat), a
//    downbeat there earns a bonus that the evidence of a few bars outweighs.
// 4. Compound meter: the beat divides in three when onsets a third and two thirds into the
//    beat outweigh those halfway; a bar of two such beats is 6/8.
#include "BarTracker.h"

#include "Median.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace {
const std::array<int, 3> meterChoices = {2, 3, 4};
// Per-beat log prior of each meter in meterChoices: four is the commonest.
const std::array<double, 3> meterPrior = {-0.06, -0.06, 0.0};
const double jumpProbability = 0.002; // per beat, to any other state
const double barCost = 0.5;           // standard deviations of the cue: what a bar line must earn
const double changeWeight = 1.0;      // spectral change from the beat before
const double wideWeight = 0.5;        // spectral change across two beats on each side
const double lowWeight = 0.6;         // low-band onset on the beat
// Least deviation the spectral changes are measured against, in band steps summed over the
// bands: songs vary by 60 to 200, beats that sound alike by less than 15.
const double spectralFloor = 25.0;
const double startBonus = 4.0;      // for a downbeat where the music starts, in cue units
const double startBelowLoud = 30.0; // dB under the song's loud level where music starts
const double loudShare = 0.95;      // the loud level: this share of frames is quieter
const int furthestStart = 4;        // beats before the first beat the start may be
// The spectrum of a beat is read over its first three quarters: a chord anticipated half a
// beat before the bar then counts on the bar's first beat more than on the beat before.
const double spanShare = 0.75;
const int onsetReach = 2;         // frames on each side of a beat searched for its onset
const double compoundRatio = 1.4; // thirds' onsets over the halfway onsets for a compound beat
const int fewestBeats = 6;        // fewer beats than this: bars counted from the first
const int defaultMeter = 4;

// The frames within onsetReach of a frame: [first, last) of the series, empty past its ends.
std::pair<std::vector<float>::const_iterator, std::vector<float>::const_iterator>
framesNear(const std::vector<float> &series, double frame)
{
    const long n = long(series.size());
    const long centre = std::lround(frame);
    const long first = std::clamp(centre - onsetReach, 0L, n);
    const long last = std::clamp(centre + onsetReach + 1, first, n);
    return {series.begin() + first, series.begin() + last};
}

double peakNear(const std::vector<float> &series, double frame)
{
    const auto [first, last] = framesNear(series, frame);
    return first == last ? 0.0 : std::max(0.0f, *std::max_element(first, last));
}

// The sum, not the peak: an attack split over two frames counts as much as one in a frame.
double sumNear(const std::vector<float> &series, double frame)
{
    const auto [first, last] = framesNear(series, frame);
    return std::accumulate(first, last, 0.0);
}

// Mean of the band magnitudes over rows [from, to) of the band series, at least one row.
std::vector<double> meanSpectrum(const OnsetSeries &onsets, size_t from, size_t to)
{
    const size_t bands = onsets.bandCount;
    const size_t rows = onsets.bands.size() / bands;
    std::vector<double> mean(bands, 0.0);
    if (rows == 0) {
        return mean;
    }
    from = std::min(from, rows - 1);
    to = std::min(rows, std::max(from + 1, to));
    for (size_t i = from; i < to; ++i) {
        for (size_t k = 0; k < bands; ++k) {
            mean[k] += onsets.bands[i * bands + k];
        }
    }
    for (double &v : mean) {
        v /= double(to - from);
    }
    return mean;
}

double distance(const std::vector<double> &a, const std::vector<double> &b)
{
    double sum = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        sum += std::fabs(a[k] - b[k]);
    }
    return sum;
}

// Standardised to mean 0 and deviation 1, or less where the deviation is below the floor:
// a cue that barely varies (every beat alike) is not blown up to the size of a real one.
void standardise(std::vector<double> &values, double floor = 0.0)
{
    if (values.empty()) {
        return;
    }
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    double squares = 0.0;
    for (double v : values) {
        squares += (v - mean) * (v - mean);
    }
    const double deviation = std::sqrt(squares / values.size());
    for (double &v : values) {
        v = std::max(deviation, floor) > 1e-9 ? (v - mean) / std::max(deviation, floor) : 0.0;
    }
}
} // namespace

BarTracker::BarTracker(const std::vector<double> &beats, const OnsetSeries &onsets,
                       const std::vector<float> &detection)
    : m_compound(false)
{
    if (beats.empty()) {
        return;
    }
    if (int(beats.size()) < fewestBeats || onsets.bandCount == 0) {
        for (size_t b = 0; b < beats.size(); ++b) {
            m_positions.push_back(int(b % defaultMeter) + 1);
            m_meters.push_back(defaultMeter);
        }
        return;
    }
    decode(downbeatSalience(beats, onsets), beatsBeforeStart(beats, onsets));
    findSubdivision(beats, detection);
}

std::vector<double> BarTracker::downbeatSalience(const std::vector<double> &beats,
                                                 const OnsetSeries &onsets) const
{
    const size_t count = beats.size();
    const double hop = double(OnsetSeries::bandHop);
    auto row = [hop](double frame) { return size_t(std::max(0L, std::lround(frame / hop))); };
    std::vector<std::vector<double>> opening(count), whole(count);
    for (size_t b = 0; b < count; ++b) {
        const double next = b + 1 < count ? beats[b + 1] : 2.0 * beats[b] - beats[b - 1];
        const double end = beats[b] + spanShare * (next - beats[b]);
        opening[b] = meanSpectrum(onsets, row(beats[b]), row(end));
        whole[b] = meanSpectrum(onsets, row(beats[b]), row(next));
    }
    std::vector<double> change(count), wide(count), low(count);
    for (size_t b = 1; b < count; ++b) {
        change[b] = distance(opening[b], opening[b - 1]);
    }
    // The first beat follows silence or the song's start: no fair comparison.
    change[0] = median(std::vector<double>(change.begin() + 1, change.end()));
    for (size_t b = 2; b + 1 < count; ++b) {
        std::vector<double> after(whole[b]), before(whole[b - 1]);
        for (size_t k = 0; k < after.size(); ++k) {
            after[k] += whole[b + 1][k];
            before[k] += whole[b - 2][k];
        }
        wide[b] = distance(after, before);
    }
    wide[0] = wide[1] = wide[count - 1] =
        median(std::vector<double>(wide.begin() + 2, wide.end() - 1));
    for (size_t b = 0; b < count; ++b) {
        low[b] = sumNear(onsets.low, beats[b]);
    }
    standardise(change, spectralFloor);
    standardise(wide, spectralFloor);
    standardise(low);
    std::vector<double> salience(count);
    for (size_t b = 0; b < count; ++b) {
        salience[b] = changeWeight * change[b] + wideWeight * wide[b] + lowWeight * low[b];
    }
    standardise(salience, 1.0);
    return salience;
}

int BarTracker::beatsBeforeStart(const std::vector<double> &beats, const OnsetSeries &onsets) const
{
    std::vector<float> sorted(onsets.level);
    const size_t at = size_t(loudShare * double(sorted.size() - 1));
    std::nth_element(sorted.begin(), sorted.begin() + long(at), sorted.end());
    const float start = sorted[at] - float(startBelowLoud);
    const auto first = std::find_if(onsets.level.begin(), onsets.level.end(),
                                    [start](float level) { return level >= start; });
    const double frame = double(first - onsets.level.begin());
    const long lead = std::lround((beats[0] - frame) / (beats[1] - beats[0]));
    return lead >= 0 && lead <= furthestStart ? int(lead) : -1;
}

void BarTracker::decode(const std::vector<double> &salience, int lead)
{
    struct State
    {
        int meter;
        int position; // from 0, the downbeat
        double prior;
        size_t choice; // index into meterChoices
    };
    std::vector<State> states;
    for (size_t m = 0; m < meterChoices.size(); ++m) {
        for (int p = 0; p < meterChoices[m]; ++p) {
            states.push_back({meterChoices[m], p, meterPrior[m], m});
        }
    }
    const size_t count = salience.size();
    const size_t n = states.size();
    auto successor = [&](size_t s) {
        return states[s].position + 1 < states[s].meter ? s + 1 : s - size_t(states[s].position);
    };
    const double stay = std::log(1.0 - jumpProbability);
    const double jump = std::log(jumpProbability / double(n - 1));
    // contrast[m][b]: the cue of beat b over the mean of the next meterChoices[m] - 1 beats
    std::vector<std::vector<double>> contrast(meterChoices.size(), std::vector<double>(count));
    for (size_t m = 0; m < meterChoices.size(); ++m) {
        for (size_t b = 0; b < count; ++b) {
            double rest = 0.0;
            int others = 0;
            for (size_t j = b + 1; j < std::min(count, b + size_t(meterChoices[m])); ++j) {
                rest += salience[j];
                ++others;
            }
            contrast[m][b] = salience[b] - (others ? rest / others : 0.0) - barCost;
        }
    }
    auto observe = [&](size_t s, size_t b) {
        return states[s].prior + (states[s].position == 0 ? contrast[states[s].choice][b] : 0.0);
    };
    std::vector<double> score(n), next(n);
    std::vector<std::vector<unsigned char>> back(count, std::vector<unsigned char>(n, 0));
    for (size_t s = 0; s < n; ++s) {
        score[s] = observe(s, 0);
        if (lead >= 0 && states[s].position == lead % states[s].meter) {
            score[s] += startBonus;
        }
    }
    for (size_t b = 1; b < count; ++b) {
        const size_t best = size_t(std::max_element(score.begin(), score.end()) - score.begin());
        std::fill(next.begin(), next.end(), -std::numeric_limits<double>::infinity());
        for (size_t s = 0; s < n; ++s) {
            // Every state is reached by a jump from the best one, or by its own predecessor.
            const size_t follower = successor(s);
            if (score[s] + stay > next[follower]) {
                next[follower] = score[s] + stay;
                back[b][follower] = static_cast<unsigned char>(s);
            }
        }
        for (size_t s = 0; s < n; ++s) {
            if (score[best] + jump > next[s]) {
                next[s] = score[best] + jump;
                back[b][s] = static_cast<unsigned char>(best);
            }
            next[s] += observe(s, b);
        }
        score.swap(next);
    }
    size_t state = size_t(std::max_element(score.begin(), score.end()) - score.begin());
    m_positions.assign(count, 1);
    m_meters.assign(count, defaultMeter);
    for (size_t b = count; b-- > 0;) {
        m_positions[b] = states[state].position + 1;
        m_meters[b] = states[state].meter;
        state = back[b][state];
    }
}

void BarTracker::findSubdivision(const std::vector<double> &beats,
                                 const std::vector<float> &detection)
{
    double thirds = 0.0, halves = 0.0;
    for (size_t b = 0; b + 1 < beats.size(); ++b) {
        const double span = beats[b + 1] - beats[b];
        thirds += peakNear(detection, beats[b] + span / 3.0) +
                  peakNear(detection, beats[b] + 2.0 * span / 3.0);
        halves += 2.0 * peakNear(detection, beats[b] + span / 2.0);
    }
    m_compound = thirds > compoundRatio * halves;
}
