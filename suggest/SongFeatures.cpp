#include "SongFeatures.h"

#include <algorithm>
#include <cmath>
#include <complex>

// Method: the song is brought down to about 11 kHz (the mean of each run of
// samples; what is lost above 5.5 kHz matters little for sections). Frames
// of 1024 samples without overlap (about 93 ms) are windowed and transformed
// two at a time, as the real and imaginary parts of one complex transform.
// Each frame's band energies, chroma and centroid go to the beat holding its
// centre. Loudness comes from the samples of the beat itself, onsets from
// rises of the log energy of 128-sample blocks (about 12 ms).

namespace {

constexpr double Pi = 3.141592653589793;
constexpr int AnalysisRate = 11025;
constexpr int FrameSize = 1024;
constexpr int OnsetBlock = 128;
// A rise of the block energy by this many dB, at a local peak, is an onset.
constexpr double OnsetRiseDb = 6.0;
// Blocks quieter than this (dB below full scale) start no onset.
constexpr double OnsetFloorDb = -60.0;
constexpr double SilenceDb = -100.0;
constexpr double LowestBandHz = 60.0;
constexpr double HighestBandHz = 5500.0;
constexpr double LowestChromaHz = 65.0;
constexpr double HighestChromaHz = 2100.0;

using Complex = std::complex<double>;

class Fft
{
public:
    explicit Fft(int n) : m_n(n), m_twiddle(size_t(n / 2)), m_reversed(size_t(n))
    {
        for (int k = 0; k < n / 2; ++k)
            m_twiddle[size_t(k)] = std::polar(1.0, -2.0 * Pi * k / n);
        int bits = 0;
        while ((1 << bits) < n)
            ++bits;
        for (int i = 0; i < n; ++i) {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            m_reversed[size_t(i)] = r;
        }
    }

    void transform(std::vector<Complex> &data) const
    {
        for (int i = 0; i < m_n; ++i) {
            const int r = m_reversed[size_t(i)];
            if (r > i)
                std::swap(data[size_t(i)], data[size_t(r)]);
        }
        for (int len = 2; len <= m_n; len <<= 1) {
            const int half = len / 2;
            const int step = m_n / len;
            for (int i = 0; i < m_n; i += len) {
                for (int j = 0; j < half; ++j) {
                    const Complex t = m_twiddle[size_t(j * step)] * data[size_t(i + j + half)];
                    data[size_t(i + j + half)] = data[size_t(i + j)] - t;
                    data[size_t(i + j)] += t;
                }
            }
        }
    }

private:
    int m_n;
    std::vector<Complex> m_twiddle;
    std::vector<int> m_reversed;
};

// Which band and pitch class each spectrum bin adds to (-1: none).
struct BinMap
{
    std::vector<int> band;
    std::vector<int> pitchClass;
    std::vector<double> frequency;
};

BinMap binMap(double rate)
{
    BinMap map;
    const int bins = FrameSize / 2;
    map.band.assign(size_t(bins), -1);
    map.pitchClass.assign(size_t(bins), -1);
    map.frequency.resize(size_t(bins));
    const double ratio = std::log(HighestBandHz / LowestBandHz);
    for (int k = 1; k < bins; ++k) {
        const double f = k * rate / FrameSize;
        map.frequency[size_t(k)] = f;
        if (f >= LowestBandHz && f < HighestBandHz)
            map.band[size_t(k)] =
                std::min(SongFeatures::TimbreBands - 1,
                         int(std::log(f / LowestBandHz) / ratio * SongFeatures::TimbreBands));
        if (f >= LowestChromaHz && f < HighestChromaHz) {
            const int midi = int(std::lround(12.0 * std::log2(f / 440.0) + 69.0));
            map.pitchClass[size_t(k)] = ((midi % 12) + 12) % 12;
        }
    }
    return map;
}

double decibels(double meanSquare)
{
    return meanSquare > 0.0 ? std::max(SilenceDb, 10.0 * std::log10(meanSquare)) : SilenceDb;
}

} // namespace

SongFeatures SongFeatures::compute(const qint16 *samples, size_t count, int sampleRate,
                                   const std::vector<quint32> &beats)
{
    SongFeatures features;
    features.m_beats.resize(beats.size());
    if (!samples || count == 0 || sampleRate <= 0 || beats.empty())
        return features;

    const int factor = std::max(1, int(std::lround(double(sampleRate) / AnalysisRate)));
    const double rate = double(sampleRate) / factor;
    std::vector<float> reduced(count / size_t(factor));
    for (size_t i = 0; i < reduced.size(); ++i) {
        qint64 sum = 0;
        for (int j = 0; j < factor; ++j)
            sum += samples[i * size_t(factor) + size_t(j)];
        reduced[i] = float(sum) / (32768.0f * float(factor));
    }

    // The beat holding each reduced sample, found by walking the beats.
    std::vector<quint32> beatStarts(beats.size());
    for (size_t k = 0; k < beats.size(); ++k)
        beatStarts[k] = quint32(std::min<quint64>(beats[k], count) / quint64(factor));
    const auto beatOf = [&beatStarts](size_t position) -> int {
        const auto after = std::upper_bound(beatStarts.begin(), beatStarts.end(), position);
        return int(after - beatStarts.begin()) - 1;
    };

    // Loudness: mean square of the original samples of each beat.
    for (size_t k = 0; k < beats.size(); ++k) {
        const quint64 from = std::min<quint64>(beats[k], count);
        const quint64 to = k + 1 < beats.size() ? std::min<quint64>(beats[k + 1], count) : count;
        double sum = 0.0;
        for (quint64 i = from; i < to; ++i)
            sum += double(samples[i]) * samples[i];
        features.m_beats[k].loudness =
            to > from ? decibels(sum / double(to - from) / (32768.0 * 32768.0)) : SilenceDb;
    }

    // Onsets: rises of the block energy that are local peaks of the rise.
    std::vector<double> blockDb(reduced.size() / OnsetBlock);
    for (size_t b = 0; b < blockDb.size(); ++b) {
        double sum = 0.0;
        for (int i = 0; i < OnsetBlock; ++i) {
            const double v = reduced[b * OnsetBlock + size_t(i)];
            sum += v * v;
        }
        blockDb[b] = decibels(sum / OnsetBlock);
    }
    std::vector<int> onsets(beats.size(), 0);
    for (size_t b = 2; b + 1 < blockDb.size(); ++b) {
        const double rise = blockDb[b] - blockDb[b - 1];
        const double riseBefore = blockDb[b - 1] - blockDb[b - 2];
        const double riseAfter = blockDb[b + 1] - blockDb[b];
        if (rise >= OnsetRiseDb && rise > riseBefore && rise >= riseAfter &&
            blockDb[b] > OnsetFloorDb) {
            const int k = beatOf(b * OnsetBlock);
            if (k >= 0)
                ++onsets[size_t(k)];
        }
    }

    // Spectra, two frames per transform.
    const Fft fft(FrameSize);
    const BinMap map = binMap(rate);
    std::vector<double> window(FrameSize);
    for (int i = 0; i < FrameSize; ++i)
        window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * Pi * i / FrameSize);
    const size_t frameCount = reduced.size() / FrameSize;
    std::vector<int> framesInBeat(beats.size(), 0);
    std::vector<double> weightSum(beats.size(), 0.0);
    std::vector<double> centroidSum(beats.size(), 0.0);
    std::vector<std::array<double, TimbreBands>> bandSum(beats.size());
    std::vector<std::array<double, ChromaBins>> chromaSum(beats.size());
    for (auto &a : bandSum)
        a.fill(0.0);
    for (auto &a : chromaSum)
        a.fill(0.0);
    std::vector<Complex> data(FrameSize);
    std::array<double, TimbreBands> bands{};
    const auto addFrame = [&](size_t frame, const auto &spectrumAt) {
        const int k = beatOf(frame * FrameSize + FrameSize / 2);
        if (k < 0)
            return;
        const size_t beat = size_t(k);
        bands.fill(0.0);
        double total = 0.0;
        double weighted = 0.0;
        for (int bin = 1; bin < FrameSize / 2; ++bin) {
            const double power = std::norm(spectrumAt(bin));
            total += power;
            weighted += power * map.frequency[size_t(bin)];
            if (map.band[size_t(bin)] >= 0)
                bands[size_t(map.band[size_t(bin)])] += power;
            if (map.pitchClass[size_t(bin)] >= 0)
                chromaSum[beat][size_t(map.pitchClass[size_t(bin)])] += power;
        }
        for (int b = 0; b < TimbreBands; ++b)
            bandSum[beat][size_t(b)] += std::log10(bands[size_t(b)] + 1e-9);
        centroidSum[beat] += weighted;
        weightSum[beat] += total;
        ++framesInBeat[beat];
    };
    for (size_t frame = 0; frame < frameCount; frame += 2) {
        const bool pair = frame + 1 < frameCount;
        for (int i = 0; i < FrameSize; ++i) {
            const double a = reduced[frame * FrameSize + size_t(i)] * window[size_t(i)];
            const double b =
                pair ? reduced[(frame + 1) * FrameSize + size_t(i)] * window[size_t(i)] : 0.0;
            data[size_t(i)] = Complex(a, b);
        }
        fft.transform(data);
        addFrame(frame, [&data](int bin) {
            return 0.5 * (data[size_t(bin)] + std::conj(data[size_t(FrameSize - bin)]));
        });
        if (pair)
            addFrame(frame + 1, [&data](int bin) {
                return Complex(0.0, -0.5) *
                       (data[size_t(bin)] - std::conj(data[size_t(FrameSize - bin)]));
            });
    }

    for (size_t k = 0; k < beats.size(); ++k) {
        Beat &beat = features.m_beats[k];
        const quint64 from = std::min<quint64>(beats[k], count);
        const quint64 to = k + 1 < beats.size() ? std::min<quint64>(beats[k + 1], count) : count;
        const double seconds = double(to > from ? to - from : 0) / sampleRate;
        beat.onsetDensity = seconds > 0.0 ? onsets[k] / seconds : 0.0;
        if (framesInBeat[k] == 0)
            continue;
        beat.brightness = weightSum[k] > 0.0 ? centroidSum[k] / weightSum[k] : 0.0;
        for (int b = 0; b < TimbreBands; ++b)
            beat.timbre[size_t(b)] = float(bandSum[k][size_t(b)] / framesInBeat[k]);
        double chromaTotal = 0.0;
        for (double c : chromaSum[k])
            chromaTotal += c;
        if (chromaTotal > 0.0)
            for (int c = 0; c < ChromaBins; ++c)
                beat.chroma[size_t(c)] = float(chromaSum[k][size_t(c)] / chromaTotal);
    }
    // A beat too short to hold a frame's centre takes the features of the
    // beat before it, so sections do not see a hole.
    for (size_t k = 1; k < beats.size(); ++k)
        if (framesInBeat[k] == 0) {
            features.m_beats[k].timbre = features.m_beats[k - 1].timbre;
            features.m_beats[k].chroma = features.m_beats[k - 1].chroma;
            features.m_beats[k].brightness = features.m_beats[k - 1].brightness;
        }
    return features;
}
