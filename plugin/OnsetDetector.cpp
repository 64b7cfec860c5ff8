#include "OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace {
// Bands a quarter of an octave wide between these edges: fine enough to tell a new note
// from a held one, coarse enough to keep the per-frame cost small.
const double lowestFrequency = 40.0;
const double highestFrequency = 14000.0;
const double bandsPerOctave = 4.0;
// Log compression log(1 + gamma * magnitude): makes the flux nearly independent of the
// song's level, so quiet intros count as much as the loud chorus.
const float compression = 1000.0f;
const float silenceFloor = 1e-12f;
const double lowEdge = 160.0;      // kick drum and bass fundamentals below this
const double bassEdge = 350.0;     // low notes with their first partials below this
const double middleEdge = 900.0;   // chord stabs and snare bodies between the two edges
const double harmonyEdge = 5000.0; // notes and chords below this; above, mostly cymbals
const size_t pairLength = 2;       // frames on each side of a low-band rise
const size_t historyLength = 2 * pairLength - 1; // earlier frames kept per low band
} // namespace

OnsetDetector::OnsetDetector(float sampleRate, size_t fftSize, size_t windowLength)
    : m_levelScale(0.0f), m_level(-120.0f), m_low(0.0f), m_bass(0.0f), m_lowBands(0),
      m_bassBands(0), m_middleBands(0), m_harmonyBands(0)
{
    const size_t bins = fftSize / 2 + 1;
    const double binWidth = sampleRate / double(fftSize);
    const double top = std::min(highestFrequency, 0.5 * sampleRate);
    size_t previousBin = std::max<size_t>(1, size_t(std::lround(lowestFrequency / binWidth)));
    for (double f = lowestFrequency; f < top;) {
        f *= std::pow(2.0, 1.0 / bandsPerOctave);
        size_t bin = std::min(bins - 1, size_t(std::lround(std::min(f, top) / binWidth)));
        if (bin > previousBin) {
            m_bandStart.push_back(previousBin);
            previousBin = bin;
        }
    }
    m_bandStart.push_back(previousBin);
    const size_t bands = m_bandStart.size() - 1;
    while (m_lowBands < bands && double(m_bandStart[m_lowBands]) * binWidth < lowEdge) {
        ++m_lowBands;
    }
    while (m_bassBands < bands && double(m_bandStart[m_bassBands]) * binWidth < bassEdge) {
        ++m_bassBands;
    }
    m_middleBands = m_bassBands;
    while (m_middleBands < bands && double(m_bandStart[m_middleBands]) * binWidth < middleEdge) {
        ++m_middleBands;
    }
    while (m_harmonyBands < bands && double(m_bandStart[m_harmonyBands]) * binWidth < harmonyEdge) {
        ++m_harmonyBands;
    }
    // A full-scale sine under the Hann window peaks at windowLength / 4 in magnitude.
    const float fullScale = float(windowLength) / 4.0f;
    for (size_t b = 0; b < bands; ++b) {
        const float width = float(m_bandStart[b + 1] - m_bandStart[b]);
        m_bandScale.push_back(1.0f / (width * fullScale * fullScale));
    }
    m_levelScale = 1.0f / (fullScale * fullScale);
    m_previous.assign(bands, 0.0f);
    m_current.assign(bands, 0.0f);
    m_history.assign(m_middleBands * historyLength, 0.0f);
}

void OnsetDetector::reset()
{
    std::fill(m_previous.begin(), m_previous.end(), 0.0f);
    std::fill(m_history.begin(), m_history.end(), 0.0f);
    m_level = -120.0f;
    m_low = 0.0f;
    m_bass = 0.0f;
}

float OnsetDetector::process(const float *spectrum)
{
    const size_t bands = m_bandScale.size();
    float total = 0.0f;
    float flux = 0.0f;
    float low = 0.0f;
    float bass = 0.0f;
    float middle = 0.0f;
    for (size_t b = 0; b < bands; ++b) {
        float power = 0.0f;
        for (size_t k = m_bandStart[b]; k < m_bandStart[b + 1]; ++k) {
            const float re = spectrum[2 * k];
            const float im = spectrum[2 * k + 1];
            power += re * re + im * im;
        }
        total += power;
        const float value = std::log1p(compression * std::sqrt(power * m_bandScale[b]));
        m_current[b] = value;
        flux += std::max(0.0f, value - m_previous[b]);
        if (b < m_middleBands) {
            // The low bands hold a bin or two each, and their noise flickers from frame to
            // frame: their rise is read between pairs of frames.
            float *history = &m_history[b * historyLength];
            float recent = value, earlier = 0.0f;
            for (size_t k = 0; k + 1 < pairLength; ++k) {
                recent += history[k];
            }
            for (size_t k = pairLength - 1; k < historyLength; ++k) {
                earlier += history[k];
            }
            const float rise = std::max(0.0f, (recent - earlier) / float(pairLength));
            for (size_t k = historyLength - 1; k > 0; --k) {
                history[k] = history[k - 1];
            }
            history[0] = value;
            if (b < m_lowBands) {
                low += rise;
            }
            if (b < m_bassBands) {
                bass += rise;
            } else {
                middle += rise;
            }
        }
    }
    m_low = low;
    m_bass = std::max(0.0f, bass - middle);
    m_level = 10.0f * std::log10(std::max(silenceFloor, total * m_levelScale));
    // The first frame is compared with silence: sound from the very start is an onset.
    m_previous.swap(m_current);
    return flux;
}
