// Beat tracking method
// --------------------
// 1. Onset features (OnsetDetector): per frame of about 10 ms, the half-wave rectified
//    rise of log-compressed magnitudes in quarter-octave bands (spectral flux); the rise
//    summed over the bands below 160 Hz (kick drum, bass notes); and how bass-heavy the rise
//    is (the rise below 350 Hz minus the rise between 350 and 900 Hz, at least zero: a low
//    note or a kick scores, a chord stab or a hi-hat does not). The low bands hold a bin or
//    two each and noise flickers in them from frame to frame, so their rise is read between
//    the means of two frames and the two before. The first frame is centred on the first
//    sample and compared with silence, so a sound at 0 s is an onset. A block that ends in
//    exact zeros right after a loud sample was cut off (the host's zero padding of the last
//    block): it counts as silence, not as an onset.
// 2. Rhythm or none: without a few rises of the raw flux above an absolute floor (a note at
//    -60 dB passes it, dither on a constant level does not) there are no beats at all.
// 3. Detection function: the flux minus a moving average of about 0.3 s, clipped at zero,
//    normalised by its standard deviation over the audible part of the song.
// 4. Tempo: in windows of 6 s every 1 s, the autocorrelation of the detection function
//    (lags up to two thirds of the window) is read through a comb of four harmonics of each
//    candidate beat period (40 to 240 BPM), so a period scores high when its multiples
//    (bars) line up too; no harmonic counts more than twice the first, so a level must
//    pulse on its own beats. Metrical levels are weighed by a log-normal prior around
//    120 BPM and by the level below, read over the whole song: a period whose half or third
//    pulses about as strongly as itself is penalised, since it only inherits the faster
//    level's evidence (a fast click track, triplets played throughout). A Viterbi path
//    through the windows picks one period per window, with transitions that favour small
//    changes but allow a sudden step. The song's median period is read over the windows
//    with music in them. A song keeps its tempo: a section of six windows or more that the
//    path runs at 2:3, 4:3, 3:2 or 3:4 of the median period, while the comb there gives the
//    median period at least 0.8 of its own evidence, follows accents (a riff in threes
//    under the prior's pull), and returns to the median. Beats nest in bars (after Klapuri,
//    Eronen and Astola 2006, who estimate the beat and the bar together): a path on a pulse
//    of two or four thirds of the beat, as accents three, three and two eighths apart can
//    pull it, does not fit the bar. When the autocorrelation of the whole song at three,
//    four, six or eight of a candidate's periods (its bar) beats the path's own by a fifth
//    and reaches 0.15 of its value at 0 (bars that barely repeat, a drum solo's, tell
//    nothing), and the comb gave the candidate at least half the path's evidence, the
//    period is scaled by two or four thirds, whichever the comb and the tempo prior prefer
//    (the two are an octave apart).
// 5. Beats: dynamic programming after Ellis (2007). Each frame's best score is its onset
//    strength plus the best score of a predecessor between half and twice the local period
//    before it, penalised by the squared log ratio of the interval to the period. The best
//    end point in the last period is traced back.
// 6. Phase and metrical level (MetricalLevel), on the beats found, with cues made sparse
//    like the detection function (bass and kick as the cue for the beat level, after
//    Goto 2001):
//    - phase: the grid found is compared with the grids half a beat and a third or two
//      thirds of a beat later, on the bass-heavy rises. The broadband flux may peak higher
//      off the beat (the chord stab of an oom-pah, a skank, loud open hi-hats), but the low
//      notes and the kick sit on the beat; a grid with twice the bass of the one found
//      replaces it, unless it has the short-long pattern of the swung eighths with nothing
//      at its midpoints (a shuffle's bass pushing the beat, played on the swung eighth
//      before it). Under noise, which lifts every sum alike, the midpoints are also read
//      over the background (the quarter points): twice the low-band and bass-heavy onsets
//      of the beats there, and the grid moves onto them;
//    - a faster level: a grid on every other beat (a fast or swung song, the tempo prior
//      pulling it down) leaves the bass line and the kick or snare on its midpoints. When the
//      low-band onsets there stand out of the background (read at the quarter points) about
//      as much as on the beats, and either nearly every midpoint has one or the halves of
//      the beat are swung (onsets a third and five sixths of the way through), the
//      midpoints become beats too, unless the grid would then be faster than 190 BPM with
//      eighth notes in the bass (below);
//    - otherwise a slower level: when every other beat is weak in the low band, the
//      bass-heavy rises and the flux together (geometric mean of the weak beats' shares),
//      only the strong ones are kept (a one-drop or a skank tracked at the eighth, a 12/8
//      at the dotted eighth), as long as that period stays inside the range. A weak low
//      band alone does not halve: a backbeat's snare on two and four has little of it.
//      A grid moved onto the low notes keeps its level: its stabs are weak in the bass.
//      A grid faster than 190 BPM whose low band and bass-heavy rises are alike on every
//      beat while the flux is weaker on every other one has eighth notes in the bass under
//      a beat half as fast: the louder half is kept. In a fast backbeat the kick and the
//      snare take turns in the low band instead;
//    - swing: swing is long-short. A grid whose own beats are followed by onsets a third of
//      a beat later and none at two thirds sits on the swung eighths (a boogie's stabs and
//      walking bass push them) and moves on by a third of a beat.
//    - a level too slow to tap: listeners tap beats between about 0.4 and 1 s apart most
//      readily (van Noorden and Moelants 1999, on resonance in the perception of pulse), so
//      a grid at 60 BPM or slower must show that it is the beat. When its beats divide in
//      three (a 12/8 or a 6/8 at the dotted quarter) or hardly at all it stays; when the
//      flux halfway through its beats is clearly stronger than a third or two thirds of the
//      way through, the beats divide in two and the halves are beats (a piano lesson at
//      90 BPM whose bass sounds on one and three only, tracked at 45).
//    Each beat is then moved to the interpolated peak of the onset strength within a frame.
// 7. Beats are kept only from the first clear onset to the last; silence gives none.
#include "BeatTracker.h"

#include "Median.h"
#include "MetricalLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
const double silenceDb = -70.0;    // frames below this level count as silence
const double averageSeconds = 0.3; // span of the moving average removed from the flux
const double windowSeconds = 6.0;  // tempo analysis window
const double hopSeconds = 1.0;     // tempo analysis hop
const double slowestBpm = 40.0;
const double fastestBpm = 240.0;
const double slowestTappedBpm = 60.0; // few listeners tap a slower beat
const double preferredBpm = 120.0;    // centre of the tempo prior
const double priorOctaves = 0.9;      // spread of the tempo prior, in octaves
const double changeOctaves = 0.05;    // usual tempo change from one window to the next
const double stepProbability = 1e-3;  // chance of a sudden tempo step between windows
const double tightness = 250.0;       // weight of the period penalty in the beat search
const int combHarmonics = 4;
const double edgeSeconds = 0.07; // beats kept this far outside the first and last onset
// How strongly one window's comb scores count against the cost of a tempo step: a step
// costs about as much as three windows of clear evidence for the new period.
const double evidenceWeight = 4.0;
// A harmonic of the comb counts at most this many times the first one: a level must pulse
// on its own beats, not only on the bars (every other beat of a slow click is empty).
const double harmonicCap = 2.0;
// Penalty (log units) for a level whose half or third pulses as strongly as itself, rising
// from levelRatio to the full amount when the ratio reaches 1.
const double levelPenalty = 1.5;
const double levelRatio = 0.9;
// An onset is a rise of at least this much raw flux (log-magnitude units summed over the
// bands): a note at -60 dB from silence rises by more, dither on a constant signal by far
// less. Without a few such onsets there is no rhythm to follow and no beat.
const float onsetFloor = 1.0f;
const int fewestOnsets = 4;
// A section of at least this many windows that the path runs at a period related to the
// song's main one by 2:3, 4:3, 3:2 or 3:4 (within this tolerance) returns to the main
// period when the comb gave the main period at least this share of the section's evidence.
const size_t sectionWindows = 6;
const double relatedTolerance = 0.04;
const double mainShare = 0.8;
// A pulse of two or four thirds of the path's period replaces it when its bars repeat this
// many times as strongly, within this many frames of the bar, and the comb gave it at least
// this share of the path's evidence, unless they repeat with less than this share of the
// detection function's energy: such bars tell nothing (a drum solo's random figures).
const double barGain = 1.2;
const int barReach = 2;
const double pulseShare = 0.5;
const double barFloor = 0.15;
} // namespace

BeatTracker::BeatTracker(double frameRate) : m_frameRate(frameRate) {}

void OnsetSeries::clear()
{
    for (std::vector<float> *series : {&flux, &level, &low, &bass}) {
        series->clear();
    }
    bands.clear();
    m_pending.clear();
    m_pendingFrames = 0;
}

void OnsetSeries::pushBands(const float *levels)
{
    m_pending.resize(bandCount, 0.0f);
    for (size_t k = 0; levels && k < bandCount; ++k) {
        m_pending[k] += levels[k];
    }
    if (++m_pendingFrames < bandHop) {
        return;
    }
    for (float &sum : m_pending) {
        const float scaled = sum * bandScale / float(bandHop);
        bands.push_back(static_cast<unsigned char>(std::clamp(scaled, 0.0f, 255.0f)));
        sum = 0.0f;
    }
    m_pendingFrames = 0;
}

void OnsetSeries::push(float fluxValue, float levelValue, float lowValue, float bassValue)
{
    flux.push_back(fluxValue);
    level.push_back(levelValue);
    low.push_back(lowValue);
    bass.push_back(bassValue);
}

void BeatTracker::track(const OnsetSeries &onsets)
{
    const std::vector<float> &flux = onsets.flux;
    const std::vector<float> &level = onsets.level;
    m_beats.clear();
    m_detection.assign(flux.size(), 0.0f);
    m_period.assign(flux.size(), m_frameRate * 60.0 / preferredBpm);
    m_tempo.assign(flux.size(), preferredBpm);
    size_t first = 0;
    while (first < level.size() && level[first] < silenceDb) {
        ++first;
    }
    size_t last = level.size();
    while (last > first && level[last - 1] < silenceDb) {
        --last;
    }
    const double shortest = m_frameRate * 60.0 / fastestBpm;
    if (last <= first || double(last - first) < 2.0 * shortest) {
        return;
    }
    int rises = 0;
    for (size_t i = first; i < last && rises < fewestOnsets; ++i) {
        if (flux[i] >= onsetFloor && (i == 0 || flux[i] > flux[i - 1])) {
            ++rises;
        }
    }
    if (rises < fewestOnsets) {
        return;
    }
    m_flux = flux;
    normalise(flux, first, last);
    if (onsets.low.size() == flux.size()) {
        m_lowAccent = sparse(onsets.low, first, last);
    }
    if (onsets.bass.size() == flux.size()) {
        m_bass = sparse(onsets.bass, first, last);
    }
    estimateTempo(first, last);
    placeBeats(first, last);
    trimEnds();
}

void BeatTracker::trimEnds()
{
    // The search carries the beat on through silence, reverb tails and noise before the
    // music starts or after it stops; nobody dances there. Beats are kept from a little
    // before the first clear onset to a little after the last one, a clear onset being one
    // at least half as strong as the median beat.
    if (m_beats.empty()) {
        return;
    }
    const int n = int(m_detection.size());
    std::vector<float> strengths;
    for (double beat : m_beats) {
        const int centre = int(std::lround(beat));
        float strength = 0.0f;
        for (int i = std::max(0, centre - 2); i <= std::min(n - 1, centre + 2); ++i) {
            strength = std::max(strength, m_detection[i]);
        }
        strengths.push_back(strength);
    }
    const float clear = 0.5f * median(strengths);
    auto isClear = [&](int i) { return m_detection[i] >= clear && m_flux[i] >= onsetFloor; };
    int firstOnset = 0;
    while (firstOnset < n && !isClear(firstOnset)) {
        ++firstOnset;
    }
    int lastOnset = n - 1;
    while (lastOnset > firstOnset && !isClear(lastOnset)) {
        --lastOnset;
    }
    const double margin = edgeSeconds * m_frameRate;
    std::vector<double> kept;
    for (double beat : m_beats) {
        if (beat >= firstOnset - margin && beat <= lastOnset + margin) {
            kept.push_back(beat);
        }
    }
    m_beats.swap(kept);
}

void BeatTracker::normalise(const std::vector<float> &flux, size_t first, size_t last)
{
    m_detection = sparse(flux, first, last);
}

std::vector<float> BeatTracker::sparse(const std::vector<float> &series, size_t first,
                                       size_t last) const
{
    // Minus a moving average, clipped at zero, over its standard deviation in the audible
    // part: peaks stand out of a steady background such as noise.
    const size_t n = series.size();
    std::vector<float> result(n, 0.0f);
    std::vector<double> prefix(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + series[i];
    }
    const size_t half = std::max<size_t>(1, size_t(std::lround(averageSeconds * m_frameRate / 2)));
    double sumSquares = 0.0;
    for (size_t i = first; i < last; ++i) {
        const size_t a = i > half ? i - half : 0;
        const size_t b = std::min(n, i + half + 1);
        const double mean = (prefix[b] - prefix[a]) / double(b - a);
        const double value = std::max(0.0, double(series[i]) - mean);
        result[i] = float(value);
        sumSquares += value * value;
    }
    const double deviation = std::sqrt(sumSquares / double(last - first));
    if (deviation > 0.0) {
        for (size_t i = first; i < last; ++i) {
            result[i] = float(result[i] / deviation);
        }
    }
    return result;
}

void BeatTracker::estimateTempo(size_t first, size_t last)
{
    const size_t n = m_detection.size();
    const int minLag = std::max(2, int(std::floor(m_frameRate * 60.0 / fastestBpm)));
    const int maxLag = int(std::ceil(m_frameRate * 60.0 / slowestBpm));
    const int states = maxLag - minLag + 1;
    const size_t windowLength = std::min(n, size_t(std::lround(windowSeconds * m_frameRate)));
    const size_t hop = std::max<size_t>(1, size_t(std::lround(hopSeconds * m_frameRate)));
    // Lags up to two thirds of the window: beyond, too few products remain for a fair mean.
    const int acfLength =
        std::min(int(windowLength) * 2 / 3, combHarmonics * maxLag + combHarmonics);
    if (acfLength < minLag + 1) {
        return;
    }
    const size_t windows = n <= windowLength ? 1 : 1 + (n - windowLength + hop - 1) / hop;
    auto windowStart = [&](size_t w) { return std::min(w * hop, n - windowLength); };

    std::vector<double> prior(states);
    const double preferredLag = m_frameRate * 60.0 / preferredBpm;
    for (int s = 0; s < states; ++s) {
        const double octaves = std::log2((minLag + s) / preferredLag) / priorOctaves;
        prior[s] = std::log(std::exp(-0.5 * octaves * octaves));
    }
    std::vector<double> transition(size_t(states) * states);
    const double floorProbability = stepProbability / states;
    for (int i = 0; i < states; ++i) {
        for (int j = 0; j < states; ++j) {
            const double octaves = std::log2(double(minLag + j) / (minLag + i)) / changeOctaves;
            transition[size_t(i) * states + j] = std::log(
                (1.0 - stepProbability) * std::exp(-0.5 * octaves * octaves) + floorProbability);
        }
    }

    // Peaks spread over three frames, so that a period between whole frames still lines up
    // in the autocorrelation.
    std::vector<float> smooth(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float left = i > 0 ? m_detection[i - 1] : 0.0f;
        const float right = i + 1 < n ? m_detection[i + 1] : 0.0f;
        smooth[i] = 0.25f * left + 0.5f * m_detection[i] + 0.25f * right;
    }
    std::vector<float> segment(windowLength);
    std::vector<double> acf(acfLength + 1);
    std::vector<double> comb(states);
    std::vector<std::vector<double>> combs(windows, std::vector<double>(states));
    std::vector<double> peaks(windows), energy(windows);
    std::vector<double> score(states), nextScore(states);
    std::vector<std::vector<int>> back(windows, std::vector<int>(states, 0));
    for (size_t w = 0; w < windows; ++w) {
        const size_t start = windowStart(w);
        double mean = 0.0;
        for (size_t i = 0; i < windowLength; ++i) {
            mean += smooth[start + i];
        }
        mean /= double(windowLength);
        for (size_t i = 0; i < windowLength; ++i) {
            segment[i] = float(smooth[start + i] - mean);
        }
        for (int lag = 0; lag <= acfLength; ++lag) {
            float sum = 0.0f;
            const float *a = segment.data();
            const float *b = segment.data() + lag;
            const size_t count = windowLength - size_t(lag);
            for (size_t i = 0; i < count; ++i) {
                sum += a[i] * b[i];
            }
            acf[lag] = sum / double(count);
        }
        double best = 0.0;
        for (int s = 0; s < states; ++s) {
            const int lag = minLag + s;
            double sum = 0.0;
            double first = 0.0;
            int terms = 0;
            for (int k = 1; k <= combHarmonics; ++k) {
                const int centre = k * lag;
                if (centre + k - 1 > acfLength) {
                    break;
                }
                double peak = acf[centre];
                for (int j = 1 - k; j <= k - 1; ++j) {
                    peak = std::max(peak, acf[centre + j]);
                }
                if (k == 1) {
                    first = peak;
                }
                sum += std::min(peak, harmonicCap * first);
                ++terms;
            }
            comb[s] = terms > 0 ? std::max(0.0, sum / terms) : 0.0;
            best = std::max(best, comb[s]);
        }
        combs[w] = comb;
        peaks[w] = best;
        energy[w] = acf[0];
    }

    // A window with little going on (a break, a fade) says little about the tempo: its
    // evidence counts in proportion to its onset energy, up to the median window's.
    const double typical = median(energy);
    // The level below: when the half or the third of a period pulses about as strongly as
    // the period itself, the faster level is the beat (a fast click track, a shuffle whose
    // triplets are all played), and the slower one only inherits its evidence. Read over
    // the whole song, so that a quiet ending cannot switch the level in its last windows.
    std::vector<double> pulse(states, 0.0);
    for (size_t w = 0; w < windows; ++w) {
        const double confidence = typical > 0.0 ? std::min(1.0, energy[w] / typical) : 1.0;
        for (int s = 0; s < states; ++s) {
            pulse[s] += peaks[w] > 0.0 ? confidence * combs[w][s] / peaks[w] : 0.0;
        }
    }
    std::vector<double> metrical(states, 0.0);
    for (int s = 0; s < states; ++s) {
        const double lag = minLag + s;
        double below = 0.0;
        for (double divisor : {2.0, 3.0}) {
            const double sub = lag / divisor - minLag;
            if (sub < -1.5) {
                continue;
            }
            const int a = std::max(0, int(std::floor(sub)));
            const int b = std::min(states - 1, a + 1);
            below = std::max(below, std::max(pulse[a], pulse[b]));
        }
        const double ratio = pulse[s] > 0.0 ? below / pulse[s] : 0.0;
        metrical[s] =
            -levelPenalty * std::clamp((ratio - levelRatio) / (1.0 - levelRatio), 0.0, 1.0);
    }
    for (size_t w = 0; w < windows; ++w) {
        const double confidence = typical > 0.0 ? std::min(1.0, energy[w] / typical) : 1.0;
        const double best = peaks[w];
        const std::vector<double> &c = combs[w];
        for (int s = 0; s < states; ++s) {
            const double observation =
                confidence * evidenceWeight *
                (std::log(best > 0.0 ? c[s] / best + 1e-3 : 1.0) + prior[s] + metrical[s]);
            if (w == 0) {
                nextScore[s] = observation;
                continue;
            }
            double bestScore = -std::numeric_limits<double>::infinity();
            int bestState = 0;
            for (int p = 0; p < states; ++p) {
                const double candidate = score[p] + transition[size_t(p) * states + s];
                if (candidate > bestScore) {
                    bestScore = candidate;
                    bestState = p;
                }
            }
            nextScore[s] = bestScore + observation;
            back[w][s] = bestState;
        }
        score.swap(nextScore);
    }

    std::vector<double> windowPeriod(windows);
    int state = int(std::max_element(score.begin(), score.end()) - score.begin());
    for (size_t w = windows; w-- > 0;) {
        double lag = minLag + state;
        const std::vector<double> &c = combs[w];
        if (state > 0 && state + 1 < states) {
            // Parabolic interpolation of the comb peak gives a period between whole frames.
            const double denominator = c[state - 1] - 2.0 * c[state] + c[state + 1];
            if (denominator < 0.0) {
                const double offset = 0.5 * (c[state - 1] - c[state + 1]) / denominator;
                lag += std::clamp(offset, -0.5, 0.5);
            }
        }
        windowPeriod[w] = lag;
        state = back[w][state];
    }

    // The song's main period, over the windows that hear it: after a short song, the path
    // drifts towards the prior through a long silence, which would outvote the music.
    std::vector<double> heard;
    for (size_t w = 0; w < windows; ++w) {
        const size_t centre = windowStart(w) + windowLength / 2;
        if (centre >= first && centre < last) {
            heard.push_back(windowPeriod[w]);
        }
    }
    const double mainPeriod = median(heard.empty() ? windowPeriod : heard);
    keepMainTempo(windowPeriod, combs, mainPeriod, minLag);
    // Accents three, three and two eighths apart can pull the path off the beat.
    const double factor = metreFactor(smooth, pulse, prior, mainPeriod, minLag);
    for (double &period : windowPeriod) {
        period *= factor;
    }

    const double centreOffset = double(windowLength) / 2.0;
    for (size_t i = 0; i < n; ++i) {
        const double position = (double(i) - centreOffset) / double(hop);
        double period;
        if (position <= 0.0) {
            period = windowPeriod.front();
        } else if (position >= double(windows - 1)) {
            period = windowPeriod.back();
        } else {
            const size_t w = size_t(position);
            const double fraction = position - double(w);
            period = windowPeriod[w] * (1.0 - fraction) + windowPeriod[w + 1] * fraction;
        }
        m_period[i] = period;
        m_tempo[i] = 60.0 * m_frameRate / period;
    }
}

void BeatTracker::keepMainTempo(std::vector<double> &windowPeriod,
                                const std::vector<std::vector<double>> &combs, double main,
                                int minLag)
{
    // A song keeps its tempo: a section that the path runs at two or four thirds of the
    // song's main period, or three halves or three quarters of it, while the comb there
    // still hears the main period nearly as well, follows accents (a triplet riff, eighths
    // grouped three, three and two), not a change of tempo. It returns to the main period.
    const int states = int(combs.front().size());
    auto stateOf = [&](double lag) {
        return std::clamp(int(std::lround(lag)) - minLag, 0, states - 1);
    };
    auto relation = [&](double period) {
        for (double ratio : {2.0 / 3.0, 4.0 / 3.0, 1.5, 0.75}) {
            if (std::fabs(period / (ratio * main) - 1.0) < relatedTolerance) {
                return ratio;
            }
        }
        return 0.0;
    };
    const size_t windows = windowPeriod.size();
    for (size_t first = 0; first < windows;) {
        const double ratio = relation(windowPeriod[first]);
        size_t end = first + 1;
        while (ratio > 0.0 && end < windows && relation(windowPeriod[end]) == ratio) {
            ++end;
        }
        if (ratio > 0.0 && end - first >= sectionWindows) {
            double own = 0.0, kept = 0.0;
            for (size_t w = first; w < end; ++w) {
                own += combs[w][size_t(stateOf(windowPeriod[w]))];
                kept += combs[w][size_t(stateOf(main))];
            }
            if (own > 0.0 && kept >= mainShare * own) {
                std::fill(windowPeriod.begin() + long(first), windowPeriod.begin() + long(end),
                          main);
            }
        }
        first = end;
    }
}

double BeatTracker::metreFactor(const std::vector<float> &smooth, const std::vector<double> &pulse,
                                const std::vector<double> &prior, double period, int minLag) const
{
    // Beats nest in bars: the detection function repeats after a bar of three, four, six or
    // eight beats (the autocorrelation over the whole song, normalised by its value at 0).
    // When a pulse of two thirds or four thirds of the path's period repeats clearly more
    // strongly over such bars, and the comb heard it too, the path was on the dotted
    // rhythm. Of the two, which are an octave apart, the comb and the tempo prior choose,
    // as on the path.
    const size_t n = smooth.size();
    double mean = 0.0;
    for (float v : smooth) {
        mean += v;
    }
    mean /= double(std::max<size_t>(1, n));
    auto correlation = [&](int lag) {
        if (lag < 0 || size_t(lag) * 2 >= n) {
            return 0.0;
        }
        double sum = 0.0;
        for (size_t i = 0; i + size_t(lag) < n; ++i) {
            sum += (smooth[i] - mean) * (smooth[i + size_t(lag)] - mean);
        }
        return sum / double(n - size_t(lag));
    };
    const double energy = correlation(0);
    if (energy <= 0.0) {
        return 1.0;
    }
    auto barEvidence = [&](double beat) {
        double best = 0.0;
        for (int beats : {3, 4, 6, 8}) {
            const int centre = int(std::lround(beats * beat));
            for (int lag = centre - barReach; lag <= centre + barReach; ++lag) {
                best = std::max(best, correlation(lag) / energy);
            }
        }
        return best;
    };
    const int states = int(pulse.size());
    auto stateOf = [&](double lag) { return int(std::lround(lag)) - minLag; };
    const int found = std::clamp(stateOf(period), 0, states - 1);
    const double other = std::max(barEvidence(period * 2.0 / 3.0), barEvidence(period * 4.0 / 3.0));
    if (other < barFloor || other < barGain * barEvidence(period)) {
        return 1.0;
    }
    double factor = 1.0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (double candidate : {2.0 / 3.0, 4.0 / 3.0}) {
        const int s = stateOf(period * candidate);
        if (s < 0 || s >= states || pulse[s] < pulseShare * pulse[found]) {
            continue;
        }
        const double score = std::log(pulse[s]) + prior[s];
        if (score > bestScore) {
            bestScore = score;
            factor = candidate;
        }
    }
    return factor;
}

std::vector<int> BeatTracker::followBeats(size_t first, size_t last, double scale) const
{
    const size_t n = last - first;
    std::vector<double> cumulative(n);
    std::vector<int> previous(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const double period = scale * m_period[first + i];
        const int nearest = int(std::lround(period / 2.0));
        const int farthest = int(std::lround(2.0 * period));
        double best = -std::numeric_limits<double>::infinity();
        int bestFrame = -1;
        for (int gap = std::max(1, nearest); gap <= farthest && gap <= int(i); ++gap) {
            const double ratio = std::log(gap / period);
            const double candidate = cumulative[i - gap] - tightness * ratio * ratio;
            if (candidate > best) {
                best = candidate;
                bestFrame = int(i) - gap;
            }
        }
        const double local = m_detection[first + i];
        if (bestFrame >= 0 && best > 0.0) {
            cumulative[i] = local + best;
            previous[i] = bestFrame;
        } else {
            cumulative[i] = local;
        }
    }
    // At least one frame: with a step of seconds a period rounds to 0 frames,
    // and the search for the last beat would start past the end.
    const size_t lastPeriod = std::max<size_t>(1, size_t(std::lround(scale * m_period[last - 1])));
    size_t end = n > lastPeriod ? n - lastPeriod : 0;
    for (size_t i = end + 1; i < n; ++i) {
        if (cumulative[i] > cumulative[end]) {
            end = i;
        }
    }
    std::vector<int> frames;
    for (int i = int(end); i >= 0; i = previous[i]) {
        frames.push_back(int(first) + i);
    }
    std::reverse(frames.begin(), frames.end());
    return frames;
}

void BeatTracker::placeBeats(size_t first, size_t last)
{
    std::vector<int> frames = followBeats(first, last, 1.0);
    MetricalLevel(m_detection, m_lowAccent, m_bass, m_period, m_frameRate * 60.0 / fastestBpm,
                  m_frameRate * 60.0 / slowestBpm, m_frameRate * 60.0 / slowestTappedBpm)
        .choose(frames);
    refineBeats(frames);
}

void BeatTracker::refineBeats(const std::vector<int> &frames)
{
    // The raw flux keeps the shape of the peak; the normalised curve is clipped at zero.
    const int n = int(m_flux.size());
    for (int frame : frames) {
        int peak = frame;
        for (int i = std::max(0, frame - 1); i <= std::min(n - 1, frame + 1); ++i) {
            if (m_flux[i] > m_flux[peak]) {
                peak = i;
            }
        }
        double position = peak;
        if (peak > 0 && peak + 1 < n) {
            const double left = m_flux[peak - 1];
            const double centre = m_flux[peak];
            const double right = m_flux[peak + 1];
            const double denominator = left - 2.0 * centre + right;
            if (denominator < 0.0) {
                position += std::clamp(0.5 * (left - right) / denominator, -0.5, 0.5);
            }
        }
        m_beats.push_back(position);
    }
}
