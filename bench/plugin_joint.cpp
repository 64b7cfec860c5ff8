// A joint model of tempo, beat phase, bar position and meter, trained on the benchmark's
// development songs and written out for plugin_bench to score (--beats, --songs). It is an
// experiment beside the plugin's tracker, not part of it: see the README, "A joint model".
//
// Method. A bar pointer (Whiteley, Cemgil and Godsill 2006) in the state space of Krebs,
// Böck and Widmer (2015): at 50 frames a second, a state is a meter (2, 3 or 4 beats a bar),
// a bar length and the frame's position in the bar. Bars last a whole number of beats of 12
// to 75 frames (250 to 40 BPM); with --fine, bars of beats under 20 frames may last any
// whole number of frames, so a beat of 12.5 frames is a bar of 50. The position advances by
// one each frame; at a beat the bar length may move on to one of its 4 nearest on either
// side, or at a cost jump to any other (a tempo step). Each state scores the frame's
// features (onset strength, low-band and bass-heavy onsets, high-band onsets, harmonic
// change, a bias, and with --tracker-features the tracker's beats and bar starts) with
// weights that depend on where the frame lies: on a beat (which beat of which meter's bar),
// or halfway, a third, two thirds, a quarter or three quarters through it. Each beat also
// scores its tempo band (a learned tempo prior) and each bar its meter. The best path is
// found with Viterbi. The weights are learned on the annotated songs with the averaged
// structured perceptron (Collins 2002), loss-augmented (a beat off the annotation earns a
// bonus while training, so the model learns a margin), against the decoder's own best path
// held to the annotated beats, in batch updates summed in a fixed order, so training is
// deterministic. Both options help the click tracks and our generator's songs, and cost
// real music its level (README, seventh part), so they are off by default.
//
// usage: plugin_joint --out DIR [--heldout LIST] [--epochs N] [--folds K] [--weights FILE]
//                     [--fine] [--click-weight W] [--tracker-features]
//   Reads every set under bench-data that has songs.txt. Songs named in LIST ("set song"
//   per line) are held out of training. With --folds, the other songs are split in K folds
//   by a hash of their names, and each fold is decoded (only) by a model trained on the
//   rest: figures on songs the model did not learn from, without the held-out half. With
//   --weights, nothing is trained and FILE's weights are used. Writes DIR/weights.txt and,
//   for every song, DIR/joint/SET/SONG.beats and .downbeats (the model alone),
//   DIR/jointbars/... (the model's beats, the bar tracker's bars on them), DIR/rules/...
//   (the model, then the tracker's phase and level rules, bars from the bar tracker when
//   they moved it) and DIR/tracker/... (the tracker's beats and bars), and lists the songs
//   not held out in DIR/development.txt.
#include "BenchFiles.h"

#include "BarTracker.h"
#include "BeatTracker.h"
#include "MetricalLevel.h"
#include "OnsetDetector.h"
#include "RealFft.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const int analysisRate = 44100; // the rate of every benchmark song
const int analysisStep = 441;   // frames of 10 ms, as the plugin analyses them
const int analysisBlock = 882;
const int fftSize = 1024;
const int pooled = 2; // analysis frames per model frame: 50 frames a second
const double modelRate = 50.0;
const double silenceDb = -70.0;
const double highEdge = 5000.0; // the high band: hi-hats, cymbals, a snare's rattle

// ---- features -------------------------------------------------------------------------

// onset strength, low band, bass-heavy, high band, harmonic change, bias, and where the
// tracker puts its beats and its bars' first beats
const int NF = 8;
const int F_CHANGE = 4, F_BIAS = 5, F_TRACKER = 6;
bool trackerFeatures = false; // --tracker-features; without, those two stay 0
const int8_t freeFrame = -2;  // before or after the annotated beats

struct Song
{
    std::string set, name;
    int T = 0;                                     // model frames
    std::vector<float> f;                          // T x NF
    std::vector<float> detection, lowAccent, bass; // per analysis frame, for the rules
    OnsetSeries onsets;
    std::vector<double> trackerBeats;  // the plugin's beats, in analysis frames
    std::vector<int> trackerPositions; // and their places in the bar, from 1
    size_t first = 0, last = 0;        // audible analysis frames
    // annotation, in model frames, positions from 0 (the downbeat)
    std::vector<int> beats, positions;
    // per model frame: the annotated beat's position, -1 between beats, freeFrame outside
    std::vector<int8_t> goldPosition;
    int meter = 0;
    bool annotated = false;
};

// Harmonic change per model frame: the L1 distance between the mean band spectra of the
// 0.4 s after and before it, over its song mean, less one.
std::vector<double> harmonicChange(const OnsetSeries &onsets, int T)
{
    std::vector<double> change(size_t(T), 0.0);
    const size_t bands = onsets.bandCount;
    if (bands == 0) {
        return change;
    }
    const size_t rows = onsets.bands.size() / bands;
    const long reach = 10; // rows of 40 ms
    std::vector<double> prefix((rows + 1) * bands, 0.0);
    for (size_t j = 0; j < rows; ++j) {
        for (size_t k = 0; k < bands; ++k) {
            prefix[(j + 1) * bands + k] = prefix[j * bands + k] + onsets.bands[j * bands + k];
        }
    }
    double sum = 0.0;
    int count = 0;
    const long framesPerRow = long(OnsetSeries::bandHop) / pooled;
    for (int t = 0; t < T; ++t) {
        const long j = t / framesPerRow;
        if (j - reach < 0 || j + reach > long(rows)) {
            continue;
        }
        double distance = 0.0;
        for (size_t k = 0; k < bands; ++k) {
            const double after =
                prefix[size_t(j + reach) * bands + k] - prefix[size_t(j) * bands + k];
            const double before =
                prefix[size_t(j) * bands + k] - prefix[size_t(j - reach) * bands + k];
            distance += std::fabs(after - before) / double(reach);
        }
        change[size_t(t)] = distance;
        sum += distance;
        ++count;
    }
    const double mean = count && sum > 0.0 ? sum / count : 1.0;
    for (double &c : change) {
        c = c / mean - 1.0;
    }
    return change;
}

// The plugin's analysis at 44.1 kHz, plus the high band's rise, pooled to model frames.
bool analyse(const std::vector<float> &x, int rate, Song &song)
{
    if (rate != analysisRate) {
        return false;
    }
    OnsetDetector detector(float(rate), fftSize, analysisBlock);
    RealFft fft(fftSize);
    std::vector<float> window(analysisBlock), frame(fftSize, 0.0f), spectrum(fftSize + 2);
    for (int i = 0; i < analysisBlock; ++i) {
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / analysisBlock));
    }
    OnsetSeries &on = song.onsets;
    on.bandCount = detector.harmonyBands();
    std::vector<float> high, previousHigh;
    const int highBin = int(highEdge / (double(rate) / fftSize));
    auto step = [&](const float *in) {
        for (int i = 0; i < analysisBlock; ++i) {
            frame[size_t(i)] = in[i] * window[size_t(i)];
        }
        fft.forward(frame.data(), spectrum.data());
        const float flux = detector.process(spectrum.data());
        on.push(flux, detector.level(), detector.lowFlux(), detector.bassFlux());
        on.pushBands(detector.bandLevels());
        std::vector<float> levels;
        for (int k = highBin; k <= fftSize / 2; k += 8) {
            float power = 0.0f;
            for (int j = k; j < std::min(k + 8, fftSize / 2 + 1); ++j) {
                power += spectrum[size_t(2 * j)] * spectrum[size_t(2 * j)] +
                         spectrum[size_t(2 * j + 1)] * spectrum[size_t(2 * j + 1)];
            }
            levels.push_back(std::log1p(1000.0f * std::sqrt(power / 8) / (analysisBlock / 4.0f)));
        }
        float rise = 0.0f;
        for (size_t k = 0; k < previousHigh.size() && k < levels.size(); ++k) {
            rise += std::max(0.0f, levels[k] - previousHigh[k]);
        }
        previousHigh = levels;
        high.push_back(rise);
    };
    // The first frame is centred on the first sample, as the plugin's.
    std::vector<float> block(analysisBlock, 0.0f);
    std::copy(x.begin(), x.begin() + long(std::min<size_t>(x.size(), analysisBlock - analysisStep)),
              block.begin() + analysisStep);
    step(block.data());
    for (size_t p = 0; p < x.size(); p += analysisStep) {
        std::fill(block.begin(), block.end(), 0.0f);
        for (size_t i = 0; i < size_t(analysisBlock) && p + i < x.size(); ++i) {
            block[i] = x[p + i];
        }
        step(block.data());
    }
    BeatTracker tracker(double(rate) / analysisStep);
    tracker.track(on);
    song.detection = tracker.detection();
    song.trackerBeats = tracker.beats();
    song.trackerPositions = BarTracker(song.trackerBeats, on, song.detection).positions();
    const size_t n = on.flux.size();
    while (song.first < n && on.level[song.first] < silenceDb) {
        ++song.first;
    }
    song.last = n;
    while (song.last > song.first && on.level[song.last - 1] < silenceDb) {
        --song.last;
    }
    if (song.last <= song.first + 100) {
        return true;
    }
    song.lowAccent = tracker.sparse(on.low, song.first, song.last);
    song.bass = tracker.sparse(on.bass, song.first, song.last);
    const std::vector<float> highAccent = tracker.sparse(high, song.first, song.last);
    song.T = int(n / pooled);
    const std::vector<double> change = harmonicChange(on, song.T);
    song.f.assign(size_t(song.T) * NF, 0.0f);
    for (int t = 0; t < song.T; ++t) {
        float *row = &song.f[size_t(t) * NF];
        for (int k = 0; k < pooled; ++k) {
            const size_t i = size_t(t) * pooled + size_t(k);
            row[0] = std::max(row[0], song.detection[i]);
            row[1] = std::max(row[1], song.lowAccent[i]);
            row[2] = std::max(row[2], song.bass[i]);
            row[3] = std::max(row[3], highAccent[i]);
        }
        row[F_CHANGE] = float(change[size_t(t)]);
        row[F_BIAS] = 1.0f;
    }
    for (size_t k = 0; trackerFeatures && k < song.trackerBeats.size(); ++k) {
        const int t = int(std::lround(song.trackerBeats[k] / pooled));
        if (t >= 0 && t < song.T) {
            song.f[size_t(t) * NF + F_TRACKER] = 1.0f;
            song.f[size_t(t) * NF + F_TRACKER + 1] = song.trackerPositions[k] == 1;
        }
    }
    return true;
}

// Click tracks at 40 to 240 BPM, 30 s long: the tracker must keep every click, at any tempo.
const int firstClick = 40, lastClick = 240, clickStep = 10;
const double clickSeconds = 30.0;
double clickWeight = 1.0; // the fast clicks need 2 with --fine

Beats clickTimes(int bpm)
{
    Beats times;
    for (double t = 0.0; t < clickSeconds - 0.2; t += 60.0 / bpm) {
        times.push_back(t);
    }
    return times;
}

// Runs work on every core at once; work takes its items from a shared counter.
void onEveryCore(const std::function<void()> &work)
{
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency()); ++k) {
        workers.emplace_back(work);
    }
    for (std::thread &t : workers) {
        t.join();
    }
}

// ---- model ----------------------------------------------------------------------------

const int meters[] = {2, 3, 4};
const int NM = 3;
const int maxMeter = 4;
const int NSUB = 5; // halfway, a third, two thirds, a quarter, three quarters
const double subFraction[NSUB] = {0.5, 1.0 / 3, 2.0 / 3, 0.25, 0.75};
const int NBIN = 12; // tempo bands, log-spaced from 40 to 250 BPM
const int PMIN = 12, PMAX = 75;
// With --fine, below a beat of this many frames (150 BPM) a bar may last any whole number of
// frames, so a beat of 12.5 frames is a bar of 50 with beats of 13, 12, 13 and 12; above it,
// and everywhere without --fine, whole beats.
const int fineEdge = 20;
int fineBelow = 0;
const int WIN = 4; // bar lengths a beat may move on by without a jump

// weight layout
const int W_BEAT = 0;                                // [meter][beat in bar][feature]
const int W_SUB = W_BEAT + NM * maxMeter * NF;       // [meter][beat in bar][place][feature]
const int W_BIN = W_SUB + NM * maxMeter * NSUB * NF; // [tempo band]
const int W_CHANGE = W_BIN + NBIN;                   // |log ratio|, a step of one, larger
const int W_JUMP = W_CHANGE + 3;
const int W_METER = W_JUMP + 1; // [meter], per bar
const int NW = W_METER + NM;

int meterIndex(int meter)
{
    return int(std::find(meters, meters + NM, meter) - meters);
}

int tempoBand(double period)
{
    const double bpm = 60.0 * modelRate / period;
    const double z = std::log2(bpm / 40.0) / std::log2(250.0 / 40.0);
    return std::clamp(int(z * NBIN), 0, NBIN - 1);
}

// The decoder's states, grouped in blocks of one meter and one bar length: a block has a
// bar's positions, kept in a ring (the state at position x at frame t sits in slot
// (t - x) mod length), so advancing costs nothing and only beat starts are written.
struct Block
{
    int meter = 0, mi = 0, length = 0;
    int index = 0;                  // among its meter's blocks, shortest first
    int start[maxMeter + 1] = {};   // where each beat starts in the bar; start[meter] = length
    int place[maxMeter][NSUB] = {}; // where in the bar each beat's places lie
    size_t offset = 0;              // of its ring in the scores
    size_t beat = 0;                // of its first beat among all blocks' beats
    double period() const { return double(length) / meter; }
    // The score of the state at a position of the bar, where the frame's slot is t % length.
    size_t at(long slot, int position) const
    {
        const long x = slot - position;
        return offset + size_t(x < 0 ? x + length : x);
    }
};

struct Lattice
{
    std::vector<Block> blocks;
    int first[NM + 1] = {}; // each meter's first block; first[NM] = all
    size_t states = 0, beats = 0;

    Lattice()
    {
        for (int mi = 0; mi < NM; ++mi) {
            const int m = meters[mi];
            first[mi] = int(blocks.size());
            for (int length = m * PMIN; length <= m * PMAX; ++length) {
                if (length > m * fineBelow && length % m != 0) {
                    continue;
                }
                Block B;
                B.meter = m;
                B.mi = mi;
                B.length = length;
                B.index = int(blocks.size()) - first[mi];
                for (int k = 0; k <= m; ++k) {
                    B.start[k] = int(std::lround(double(k) * length / m));
                }
                for (int k = 0; k < m; ++k) {
                    const int p = B.start[k + 1] - B.start[k];
                    for (int c = 0; c < NSUB; ++c) {
                        B.place[k][c] = B.start[k] + int(std::lround(subFraction[c] * p));
                    }
                }
                B.offset = states;
                B.beat = beats;
                states += size_t(length);
                beats += size_t(m);
                blocks.push_back(B);
            }
        }
        first[NM] = int(blocks.size());
    }
    int count(int mi) const { return first[mi + 1] - first[mi]; }
    const Block &of(int mi, int index) const { return blocks[size_t(first[mi] + index)]; }
};

const Lattice &lattice()
{
    static const Lattice l;
    return l;
}

// A back-pointer is a nibble per frame and beat: the change of block plus WIN, or jumpCode
// for a jump from the block the frame keeps for its meter and beat (the best of them all).
const uint8_t jumpCode = 2 * WIN + 1;

size_t backPointerBytes(int T)
{
    return size_t(T) * (lattice().beats / 2 + NM * maxMeter);
}

// What a beat's change from block `from` to block `to` of one meter (no jump) collects at
// W_CHANGE: |log ratio| of the bar lengths, a step of one block, a larger step.
void changeFeatures(const Block &from, const Block &to, double features[3])
{
    const int step = std::abs(to.index - from.index);
    features[0] = std::fabs(std::log(double(to.length) / from.length));
    features[1] = step == 1;
    features[2] = step > 1;
}

double changeCost(const std::vector<double> &w, const Block &from, const Block &to)
{
    double features[3];
    changeFeatures(from, to, features);
    return w[W_CHANGE] * features[0] + w[W_CHANGE + 1] * features[1] +
           w[W_CHANGE + 2] * features[2];
}

struct Path
{
    int meter = 4;
    std::vector<int> beats, positions; // model frames (the first may be before 0)
    std::vector<int> blocks;           // per beat, its block among the meter's
};

// The features a path collects in frames [from, to).
void pathFeatures(const Song &s, const Path &path, int from, int to, std::vector<double> &phi)
{
    const int mi = meterIndex(path.meter);
    const std::vector<int> &b = path.beats;
    auto add = [&](int t, int index) {
        if (t >= from && t < to && t >= 0 && t < s.T) {
            for (int j = 0; j < NF; ++j) {
                phi[size_t(index + j)] += s.f[size_t(t) * NF + size_t(j)];
            }
        }
    };
    for (size_t k = 0; k + 1 < b.size(); ++k) {
        const Block &B = lattice().of(mi, path.blocks[k]);
        const int start = b[k];
        if (start > from && start < to && k >= 1) {
            const Block &before = lattice().of(mi, path.blocks[k - 1]);
            phi[size_t(W_BIN + tempoBand(B.period()))] += 1;
            if (std::abs(B.index - before.index) > WIN) {
                phi[W_JUMP] += 1;
            } else {
                double features[3];
                changeFeatures(before, B, features);
                for (int j = 0; j < 3; ++j) {
                    phi[size_t(W_CHANGE + j)] += features[j];
                }
            }
            if (path.positions[k] == 0) {
                phi[size_t(W_METER + mi)] += 1;
            }
        }
        const int kb = path.positions[k];
        const int beatIndex = mi * maxMeter + kb;
        add(start, W_BEAT + beatIndex * NF);
        for (int c = 0; c < NSUB; ++c) {
            add(start + B.place[kb][c] - B.start[kb], W_SUB + (beatIndex * NSUB + c) * NF);
        }
    }
}

long wrap(long v, long n)
{
    return ((v % n) + n) % n;
}

// What training adds to a beat's score: a bonus for every beat start, so the model learns
// a margin, or (gold) a path held to the annotated beats and bar positions.
struct Guide
{
    const std::vector<float> *bonus = nullptr; // per frame
    const Song *gold = nullptr;
};

// Viterbi over the bar pointer.
Path decode(const Song &s, const std::vector<double> &w, const Guide &guide = Guide())
{
    Path best;
    const int T = s.T;
    if (T < 2 * PMAX) {
        return best;
    }
    const Lattice &L = lattice();
    const std::vector<Block> &blocks = L.blocks;
    const size_t nb = blocks.size();
    const double held = 1000.0; // a gold path's reward for a beat on the annotation
    const int goldMeter = guide.gold ? meterIndex(guide.gold->meter) : -1;
    std::vector<double> v(L.states, 0.0), ends(nb * maxMeter);
    std::vector<uint8_t> back((size_t(T) * L.beats + 1) / 2, 0);
    std::vector<uint8_t> jumpFrom(size_t(T) * NM * maxMeter, 0);
    auto setBack = [&](size_t i, uint8_t code) {
        back[i / 2] =
            uint8_t(i % 2 ? (back[i / 2] & 0x0f) | (code << 4) : (back[i / 2] & 0xf0) | code);
    };
    auto getBack = [&](size_t i) { return uint8_t(i % 2 ? back[i / 2] >> 4 : back[i / 2] & 0x0f); };
    std::vector<double> band(nb), change(nb * (2 * WIN + 1), 0.0);
    for (size_t bi = 0; bi < nb; ++bi) {
        const Block &B = blocks[bi];
        band[bi] = w[size_t(W_BIN + tempoBand(B.period()))];
        for (int dp = -WIN; dp <= WIN; ++dp) {
            if (B.index + dp >= 0 && B.index + dp < L.count(B.mi)) {
                change[bi * (2 * WIN + 1) + size_t(dp + WIN)] =
                    changeCost(w, L.of(B.mi, B.index + dp), B);
            }
        }
    }
    double onBeat[NM * maxMeter], onPlace[NM * maxMeter * NSUB];
    for (int t = 0; t < T; ++t) {
        if (t > 0) {
            for (size_t bi = 0; bi < nb; ++bi) {
                const Block &B = blocks[bi];
                const long slot = t % B.length;
                for (int kb = 0; kb < B.meter; ++kb) {
                    ends[bi * maxMeter + size_t(kb)] = v[B.at(slot, B.start[kb + 1])];
                }
            }
            double jumpBest[NM][maxMeter];
            int jumpIndex[NM][maxMeter];
            for (int mi = 0; mi < NM; ++mi) {
                for (int kb = 0; kb < maxMeter; ++kb) {
                    jumpBest[mi][kb] = -1e300;
                    jumpIndex[mi][kb] = 0;
                }
            }
            for (size_t bi = 0; bi < nb; ++bi) {
                const Block &B = blocks[bi];
                for (int kb = 0; kb < B.meter; ++kb) {
                    if (ends[bi * maxMeter + size_t(kb)] > jumpBest[B.mi][kb]) {
                        jumpBest[B.mi][kb] = ends[bi * maxMeter + size_t(kb)];
                        jumpIndex[B.mi][kb] = B.index;
                    }
                }
            }
            for (int mi = 0; mi < NM; ++mi) {
                for (int kb = 0; kb < maxMeter; ++kb) {
                    jumpFrom[(size_t(t) * NM + size_t(mi)) * maxMeter + size_t(kb)] =
                        uint8_t(jumpIndex[mi][kb]);
                }
            }
            for (size_t bi = 0; bi < nb; ++bi) {
                const Block &B = blocks[bi];
                const double *changeInto = &change[bi * (2 * WIN + 1)];
                const long slot = t % B.length;
                const size_t firstOfMeter = size_t(L.first[B.mi]);
                for (int kb = 0; kb < B.meter; ++kb) {
                    const int next = (kb + 1) % B.meter;
                    double score = -1e300;
                    uint8_t code = 0;
                    if (std::abs(jumpIndex[B.mi][kb] - B.index) > WIN) {
                        score = jumpBest[B.mi][kb] + w[W_JUMP];
                        code = jumpCode;
                    }
                    for (int dp = std::max(-WIN, -B.index);
                         dp <= std::min(WIN, L.count(B.mi) - 1 - B.index); ++dp) {
                        const double c =
                            ends[(firstOfMeter + size_t(B.index + dp)) * maxMeter + size_t(kb)] +
                            changeInto[dp + WIN];
                        if (c >= score) {
                            score = c;
                            code = uint8_t(dp + WIN);
                        }
                    }
                    score += band[bi] + (next == 0 ? w[size_t(W_METER + B.mi)] : 0.0);
                    v[B.at(slot, B.start[next])] = score;
                    setBack(size_t(t) * L.beats + B.beat + size_t(next), code);
                }
            }
        }
        // what this frame adds to a state on each beat, or at each place within it
        const float *f = &s.f[size_t(t) * NF];
        const double extra = guide.bonus ? double((*guide.bonus)[size_t(t)]) : 0.0;
        for (int i = 0; i < NM * maxMeter; ++i) {
            onBeat[i] = extra;
            const int8_t gold = guide.gold ? guide.gold->goldPosition[size_t(t)] : freeFrame;
            if (gold != freeFrame) {
                onBeat[i] += i / maxMeter == goldMeter && gold == i % maxMeter ? held : -held;
            }
            for (int j = 0; j < NF; ++j) {
                onBeat[i] += w[size_t(W_BEAT + i * NF + j)] * f[j];
            }
            for (int c = 0; c < NSUB; ++c) {
                double q = 0.0;
                for (int j = 0; j < NF; ++j) {
                    q += w[size_t(W_SUB + (i * NSUB + c) * NF + j)] * f[j];
                }
                onPlace[i * NSUB + c] = q;
            }
        }
        for (size_t bi = 0; bi < nb; ++bi) {
            const Block &B = blocks[bi];
            const long slot = t % B.length;
            for (int kb = 0; kb < B.meter; ++kb) {
                const int beatIndex = B.mi * maxMeter + kb;
                v[B.at(slot, B.start[kb])] += onBeat[beatIndex];
                for (int c = 0; c < NSUB; ++c) {
                    v[B.at(slot, B.place[kb][c])] += onPlace[beatIndex * NSUB + c];
                }
            }
        }
    }
    size_t bestBlock = 0;
    long bestSlot = 0;
    double bestScore = -1e300;
    for (size_t bi = 0; bi < nb; ++bi) {
        for (int q = 0; q < blocks[bi].length; ++q) {
            if (v[blocks[bi].offset + size_t(q)] > bestScore) {
                bestScore = v[blocks[bi].offset + size_t(q)];
                bestBlock = bi;
                bestSlot = q;
            }
        }
    }
    const Block *B = &blocks[bestBlock];
    const int mi = B->mi;
    const long position = wrap(long(T - 1) - bestSlot, B->length);
    int kb = B->meter - 1;
    while (B->start[kb] > position) {
        --kb;
    }
    long start = long(T - 1) - (position - B->start[kb]);
    std::vector<int> beats, positions, blockIndices;
    // one beat past the end, so the last beat has a period too
    beats.push_back(int(start) + B->start[kb + 1] - B->start[kb]);
    positions.push_back((kb + 1) % B->meter);
    blockIndices.push_back(B->index);
    while (true) {
        beats.push_back(int(start));
        positions.push_back(kb);
        blockIndices.push_back(B->index);
        if (start <= 0) {
            break;
        }
        const uint8_t code = getBack(size_t(start) * L.beats + B->beat + size_t(kb));
        kb = (kb + B->meter - 1) % B->meter;
        const int index =
            code == jumpCode
                ? int(jumpFrom[(size_t(start) * NM + size_t(mi)) * maxMeter + size_t(kb)])
                : B->index + int(code) - WIN;
        B = &L.of(mi, index);
        const long previous = start - (B->start[kb + 1] - B->start[kb]);
        if (previous < 0) {
            beats.push_back(int(previous));
            positions.push_back(kb);
            blockIndices.push_back(B->index);
            break;
        }
        start = previous;
    }
    std::reverse(beats.begin(), beats.end());
    std::reverse(positions.begin(), positions.end());
    std::reverse(blockIndices.begin(), blockIndices.end());
    best.meter = meters[mi];
    best.beats = beats;
    best.positions = positions;
    best.blocks = blockIndices;
    return best;
}

// Beats in model frames, their places in the bar from 0, if every beat is one the model has.
void setAnnotation(Song &s, const std::vector<int> &frames, const std::vector<int> &position,
                   int meter)
{
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i] - frames[i - 1] < PMIN || frames[i] - frames[i - 1] > PMAX) {
            return;
        }
    }
    s.beats = frames;
    s.positions = position;
    s.goldPosition.assign(size_t(s.T), freeFrame);
    for (int t = std::max(0, frames.front()); t < std::min(s.T, frames.back()); ++t) {
        s.goldPosition[size_t(t)] = -1;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] >= 0 && frames[i] < s.T) {
            s.goldPosition[size_t(frames[i])] = int8_t(position[i]);
        }
    }
    s.meter = meter;
    s.annotated = true;
}

void annotate(Song &s, const std::vector<double> &beats, const std::vector<double> &downbeats)
{
    if (beats.size() < 8 || s.T == 0) {
        return;
    }
    std::vector<int> position(beats.size(), -1);
    size_t k = 0;
    int current = -1;
    for (size_t i = 0; i < beats.size(); ++i) {
        while (k < downbeats.size() && downbeats[k] < beats[i] - 0.03) {
            ++k;
        }
        if (k < downbeats.size() && std::fabs(downbeats[k] - beats[i]) <= 0.03) {
            current = 0;
        } else if (current >= 0) {
            ++current;
        }
        position[i] = current;
    }
    std::vector<int> lengths;
    int lastDown = -1, firstDown = -1;
    for (size_t i = 0; i < beats.size(); ++i) {
        if (position[i] == 0) {
            if (lastDown >= 0) {
                lengths.push_back(int(i) - lastDown);
            } else {
                firstDown = int(i);
            }
            lastDown = int(i);
        }
    }
    if (lengths.empty()) {
        return;
    }
    std::sort(lengths.begin(), lengths.end());
    const int meter = lengths[lengths.size() / 2];
    if (meter < 2 || meter > maxMeter) {
        return; // 5, 6, 7: not a meter of the model
    }
    for (size_t i = 0; i < beats.size(); ++i) {
        position[i] = int(wrap(long(i) - firstDown, meter));
    }
    std::vector<int> frames;
    for (double b : beats) {
        frames.push_back(int(std::lround(b * modelRate)));
    }
    setAnnotation(s, frames, position, meter);
}

// FNV-1a: the same folds on every machine.
unsigned nameHash(const std::string &name)
{
    unsigned h = 2166136261u;
    for (unsigned char c : name) {
        h = (h ^ c) * 16777619u;
    }
    return h;
}

double songWeight(const Song &s)
{
    return s.set == "clicks" ? clickWeight : 1.0;
}

std::vector<double> train(const std::vector<const Song *> &songs, int epochs)
{
    const double rate = 0.1;   // step of each batch update
    const double margin = 0.5; // bonus of a beat off the annotation while training
    std::vector<double> w(NW, 0.0), sum(NW, 0.0);
    // start from onsets on the beats and a tempo prior around 120 BPM
    for (int i = 0; i < NM * maxMeter; ++i) {
        w[size_t(W_BEAT + i * NF)] = 1.0;
        w[size_t(W_BEAT + i * NF + F_BIAS)] = -0.7;
    }
    for (int p = PMIN; p <= PMAX; ++p) {
        const double z = std::log2(60.0 * modelRate / p / 120.0) / 0.9;
        w[size_t(W_BIN + tempoBand(p))] = -0.5 * z * z;
    }
    w[W_CHANGE] = -20.0;
    w[W_JUMP] = -10.0;
    for (int e = 0; e < epochs; ++e) {
        std::vector<std::vector<double>> deltas(songs.size());
        std::atomic<size_t> next(0);
        auto work = [&]() {
            for (size_t i; (i = next++) < songs.size();) {
                const Song &s = *songs[i];
                std::vector<float> bonus(size_t(s.T), float(margin));
                for (int b : s.beats) {
                    for (int d = -1; d <= 1; ++d) {
                        if (b + d >= 0 && b + d < s.T) {
                            bonus[size_t(b + d)] = 0.0f;
                        }
                    }
                }
                Guide held, loss;
                held.gold = &s;
                loss.bonus = &bonus;
                const Path gold = decode(s, w, held);
                const Path predicted = decode(s, w, loss);
                const int from = s.beats.front(), to = s.beats.back();
                std::vector<double> g(NW, 0.0), q(NW, 0.0);
                pathFeatures(s, gold, from, to, g);
                pathFeatures(s, predicted, from, to, q);
                deltas[i].resize(NW);
                for (int j = 0; j < NW; ++j) {
                    deltas[i][size_t(j)] =
                        songWeight(s) * (g[size_t(j)] - q[size_t(j)]) * 100.0 / (to - from);
                }
            }
        };
        onEveryCore(work);
        for (const std::vector<double> &d : deltas) {
            for (int j = 0; j < NW; ++j) {
                w[size_t(j)] += rate * d[size_t(j)] / double(songs.size());
            }
        }
        for (int j = 0; j < NW; ++j) {
            sum[size_t(j)] += w[size_t(j)];
        }
        std::fprintf(stderr, "epoch %d of %d\n", e + 1, epochs);
    }
    for (double &x : sum) {
        x /= epochs;
    }
    return sum;
}

// Model frames to analysis frames at the strongest onset near each beat.
std::vector<int> analysisFrames(const Song &s, const Path &path, std::vector<int> &positions)
{
    std::vector<int> frames;
    const size_t n = s.detection.size();
    for (size_t k = 0; k + 1 < path.beats.size(); ++k) {
        if (path.beats[k] < 0) {
            continue;
        }
        const size_t i = size_t(path.beats[k]) * pooled;
        size_t peak = std::min(i, n - 1);
        for (size_t j = i > 1 ? i - 1 : 0; j < std::min(n, i + pooled + 1); ++j) {
            if (s.detection[j] > s.detection[peak]) {
                peak = j;
            }
        }
        if (peak >= s.first && peak < s.last) {
            frames.push_back(int(peak));
            positions.push_back(path.positions[k]);
        }
    }
    return frames;
}

template <typename Frame>
void writeBeats(const std::string &dir, const Song &s, const std::vector<Frame> &frames,
                const std::vector<int> &positions, int downbeat = 0)
{
    std::filesystem::create_directories(dir + "/" + s.set);
    std::ofstream beats(dir + "/" + s.set + "/" + s.name + ".beats");
    std::ofstream downbeats(dir + "/" + s.set + "/" + s.name + ".downbeats");
    for (size_t k = 0; k < frames.size(); ++k) {
        const double seconds = frames[k] * double(analysisStep) / analysisRate;
        beats << seconds << "\n";
        if (positions[k] == downbeat) {
            downbeats << seconds << "\n";
        }
    }
}

// The model's beats, then all the tracker's phase and level rules, with the bar tracker's
// bars if the rules moved them.
void applyRules(const Song &s, std::vector<int> &frames, std::vector<int> &positions)
{
    if (frames.size() < 5) {
        return;
    }
    const size_t n = s.detection.size();
    std::vector<double> period(n, 50.0);
    for (size_t k = 1; k < frames.size(); ++k) {
        for (int i = frames[k - 1]; i < frames[k]; ++i) {
            period[size_t(i)] = frames[k] - frames[k - 1];
        }
    }
    std::fill(period.begin(), period.begin() + frames.front(), period[size_t(frames.front())]);
    std::fill(period.begin() + frames.back(), period.end(), period[size_t(frames.back() - 1)]);
    const double framesPerSecond = double(analysisRate) / analysisStep;
    const MetricalLevel level(s.detection, s.lowAccent, s.bass, period, framesPerSecond * 60 / 240,
                              framesPerSecond * 60 / 40, framesPerSecond * 60 / 60);
    const std::vector<int> before = frames;
    level.choose(frames);
    if (frames == before) {
        return;
    }
    std::vector<int> kept;
    for (int f : frames) {
        if (f >= int(s.first) && f < int(s.last)) {
            kept.push_back(f);
        }
    }
    frames = kept;
    const BarTracker bars(std::vector<double>(frames.begin(), frames.end()), s.onsets, s.detection);
    positions.clear();
    for (int p : bars.positions()) {
        positions.push_back(p - 1);
    }
}

// How many click tracks the model keeps whole (F 1 at 70 ms), and the tempo of the others.
void reportClicks(const std::string &dir)
{
    int whole = 0, all = 0;
    std::string others;
    for (int bpm = firstClick; bpm <= lastClick; bpm += clickStep) {
        std::ifstream in(dir + "/clicks/click" + std::to_string(bpm) + ".beats");
        const Beats found = parseTimes(in);
        const double f = fMeasure(clickTimes(bpm), found);
        ++all;
        if (f > 0.999) {
            ++whole;
            continue;
        }
        std::vector<double> gaps;
        for (size_t k = 1; k < found.size(); ++k) {
            gaps.push_back(found[k] - found[k - 1]);
        }
        std::sort(gaps.begin(), gaps.end());
        char line[80];
        std::snprintf(line, sizeof line, " %d BPM (F %.2f, found %.0f BPM)", bpm, f,
                      gaps.empty() ? 0.0 : 60.0 / gaps[gaps.size() / 2]);
        others += line;
    }
    std::printf("click tracks: %d of %d whole;%s\n", whole, all, others.c_str());
}

// The decoder alone, on a 4-minute song made of the songs' features end to end, on one core.
void timeFourMinutes(const std::vector<Song> &songs, const std::vector<double> &w)
{
    const int frames = int(240 * modelRate);
    Song song;
    for (const Song &s : songs) {
        if (s.set != "clicks" && song.T < frames) {
            song.f.insert(song.f.end(), s.f.begin(), s.f.end());
            song.T += s.T;
        }
    }
    song.T = std::min(song.T, frames);
    song.f.resize(size_t(song.T) * NF);
    const std::clock_t start = std::clock();
    decode(song, w);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("4-minute song: the decoder takes %.3f CPU seconds (%.0fx real time), "
                "%.1f MB of back-pointers\n",
                seconds, 240.0 / seconds, double(backPointerBytes(song.T)) / (1 << 20));
}

} // namespace

// Renders a click track or reads a song's WAV and annotations, and analyses it.
void load(const std::string &root, Song &s)
{
    std::vector<float> samples;
    int rate = analysisRate;
    std::vector<double> beats, downbeats;
    if (s.set == "clicks") {
        beats = clickTimes(std::stoi(s.name.substr(5)));
        samples.assign(size_t(clickSeconds * rate), 0.0f);
        for (size_t k = 0; k < beats.size(); ++k) {
            const size_t at = size_t(std::lround(beats[k] * rate));
            for (size_t j = 0; j < size_t(0.01 * rate) && at + j < samples.size(); ++j) {
                samples[at + j] += 0.8f * float(std::sin(2 * M_PI * 1000.0 * j / rate) *
                                                std::exp(-double(j) / (0.002 * rate)));
            }
            if (k % 4 == 0) {
                downbeats.push_back(beats[k]);
            }
        }
    } else {
        const std::string base = root + "/" + s.set + "/" + s.name;
        Audio audio;
        if (!readWav(base + ".wav", audio)) {
            return;
        }
        rate = audio.rate;
        for (short v : audio.samples) {
            samples.push_back(float(v) / 32768.0f);
        }
        std::ifstream beatFile(base + ".beats"), downbeatFile(base + ".downbeats");
        beats = parseTimes(beatFile);
        downbeats = parseTimes(downbeatFile);
    }
    if (analyse(samples, rate, s)) {
        annotate(s, beats, downbeats);
    }
}

int main(int argc, char **argv)
{
    std::string out, heldoutList, weightsFile;
    int epochs = 100, folds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool valued = i + 1 < argc;
        if (a == "--fine") {
            fineBelow = fineEdge;
        } else if (a == "--tracker-features") {
            trackerFeatures = true;
        } else if (a == "--out" && valued) {
            out = argv[++i];
        } else if (a == "--heldout" && valued) {
            heldoutList = argv[++i];
        } else if (a == "--epochs" && valued) {
            epochs = std::atoi(argv[++i]);
        } else if (a == "--click-weight" && valued) {
            clickWeight = std::atof(argv[++i]);
        } else if (a == "--folds" && valued) {
            folds = std::atoi(argv[++i]);
        } else if (a == "--weights" && valued) {
            weightsFile = argv[++i];
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: plugin_joint --out DIR [--heldout LIST] [--epochs N] "
                             "[--folds K] [--weights FILE] [--fine] [--click-weight W] "
                             "[--tracker-features]\n");
        return 2;
    }
    std::set<std::string> heldout;
    {
        std::ifstream in(heldoutList);
        for (std::string set, name; in >> set >> name;) {
            heldout.insert(set + "/" + name);
        }
    }
    const std::string root = std::string(ZUMBO_SOURCE_DIR) + "/bench-data";
    std::vector<Song> songs;
    for (const auto &entry : std::filesystem::directory_iterator(root)) {
        std::ifstream list(entry.path() / "songs.txt");
        for (std::string name; list >> name;) {
            Song s;
            s.set = entry.path().filename().string();
            s.name = name;
            songs.push_back(std::move(s));
        }
    }
    for (int bpm = firstClick; bpm <= lastClick; bpm += clickStep) {
        Song s;
        s.set = "clicks";
        s.name = "click" + std::to_string(bpm);
        songs.push_back(std::move(s));
    }
    std::sort(songs.begin(), songs.end(),
              [](const Song &a, const Song &b) { return a.set + a.name < b.set + b.name; });
    std::fprintf(stderr, "Analysing %zu songs ...\n", songs.size());
    std::atomic<size_t> next(0);
    onEveryCore([&]() {
        for (size_t i; (i = next++) < songs.size();) {
            load(root, songs[i]);
        }
    });
    std::vector<double> w;
    if (!weightsFile.empty()) {
        std::ifstream in(weightsFile);
        for (double x; in >> x;) {
            w.push_back(x);
        }
        if (w.size() != size_t(NW)) {
            std::fprintf(stderr, "%s: %zu weights, not %d\n", weightsFile.c_str(), w.size(), NW);
            return 1;
        }
    }
    auto heldOut = [&](const Song &s) { return heldout.count(s.set + "/" + s.name) > 0; };
    // With folds, each development song is decoded by a model trained without its fold.
    auto foldOf = [&](const Song &s) {
        if (s.set == "clicks" || heldOut(s)) {
            return -1;
        }
        return folds > 1 ? int(nameHash(s.set + "/" + s.name) % unsigned(folds)) : 0;
    };
    std::filesystem::create_directories(out);
    {
        std::ofstream development(out + "/development.txt");
        for (const Song &s : songs) {
            if (s.set != "clicks" && !heldOut(s)) {
                development << s.set << " " << s.name << "\n";
            }
        }
    }
    for (int fold = 0; fold < std::max(1, folds); ++fold) {
        if (weightsFile.empty()) {
            std::vector<const Song *> training;
            for (const Song &s : songs) {
                if (s.annotated && !heldOut(s) && (folds < 2 || foldOf(s) != fold)) {
                    training.push_back(&s);
                }
            }
            std::fprintf(stderr, "Training on %zu songs ...\n", training.size());
            w = train(training, epochs);
        }
        std::ofstream weights(out + "/weights" + (folds > 1 ? std::to_string(fold) : "") + ".txt");
        weights.precision(9);
        for (double x : w) {
            weights << x << "\n";
        }
        std::fprintf(stderr, "Decoding ...\n");
        next = 0;
        auto run = [&]() {
            for (size_t i; (i = next++) < songs.size();) {
                const Song &s = songs[i];
                if (folds > 1 && foldOf(s) != fold) {
                    continue;
                }
                std::vector<int> positions;
                std::vector<int> frames;
                if (s.T > 0) {
                    frames = analysisFrames(s, decode(s, w), positions);
                }
                writeBeats(out + "/tracker", s, s.trackerBeats, s.trackerPositions, 1);
                writeBeats(out + "/joint", s, frames, positions);
                if (!frames.empty()) {
                    const BarTracker bars(std::vector<double>(frames.begin(), frames.end()),
                                          s.onsets, s.detection);
                    writeBeats(out + "/jointbars", s, frames, bars.positions(), 1);
                }
                applyRules(s, frames, positions);
                writeBeats(out + "/rules", s, frames, positions);
            }
        };
        onEveryCore(run);
    }
    if (folds < 2) {
        reportClicks(out + "/joint");
    }
    timeFourMinutes(songs, w);
    return 0;
}
