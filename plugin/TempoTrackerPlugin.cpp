#include "TempoTrackerPlugin.h"

#include "BarTracker.h"
#include "BeatTracker.h"

#include <algorithm>
#include <cmath>

namespace {
// Onset strength every 10 ms from a Hann window two steps long: the same durations at every
// sample rate, so that a song gives the same beats whatever its rate. Time-domain input with
// our own FFT, because the host's frequency-domain adapter only offers power-of-two windows.
const double frameSeconds = 0.01;
// A second of audio at the highest rates hosts use, with room to spare; a
// block beyond this comes from a header's absurd sample rate and would only
// tie the host up in building its transform.
const size_t maxBlockSize = size_t(1) << 20;
// A block that ends in a run of exact zeros right after a sample this loud (against the
// block's peak) was cut off: the host's zero padding of the last block, or a hard edit
// into digital silence. The cut would read as a broadband onset; the block counts as
// silence instead. A sound that decays into zeros (a click, a fade) is no cut.
const size_t cutZeros = 8;
const float cutLevel = 0.05f;
const float silentLevelDb = -120.0f;
const float sampleLimit = 1.0e4f; // 80 dB over full scale
enum Output
{
    BeatsOutput,
    DetectionOutput,
    TempoOutput,
    BarsOutput,
    MeterOutput
};

// "4/4", "3/4", "2/4"; a bar of beats that divide in three is counted in eighths: "6/8".
std::string meterLabel(int beatsPerBar, bool compound)
{
    return compound ? std::to_string(3 * beatsPerBar) + "/8" : std::to_string(beatsPerBar) + "/4";
}
} // namespace

TempoTrackerPlugin::TempoTrackerPlugin(float inputSampleRate)
    : Vamp::Plugin(inputSampleRate), m_stepSize(0), m_blockSize(0), m_started(false)
{
}

std::string TempoTrackerPlugin::getIdentifier() const
{
    return "qm-tempotracker";
}
std::string TempoTrackerPlugin::getName() const
{
    return "Tempo and Beat Tracker";
}
std::string TempoTrackerPlugin::getDescription() const
{
    return "Estimates the tempo and the beat positions of a piece of music";
}
std::string TempoTrackerPlugin::getMaker() const
{
    return "Zumbo Choreography Editor";
}
int TempoTrackerPlugin::getPluginVersion() const
{
    return 1;
}
std::string TempoTrackerPlugin::getCopyright() const
{
    return "GPL";
}

size_t TempoTrackerPlugin::getPreferredStepSize() const
{
    return std::max<size_t>(1, size_t(std::lround(m_inputSampleRate * frameSeconds)));
}

size_t TempoTrackerPlugin::getPreferredBlockSize() const
{
    return 2 * getPreferredStepSize();
}

namespace {

// One value per feature; only the identifiers, texts and timing differ.
Vamp::Plugin::OutputDescriptor output(const char *identifier, const char *name,
                                      const char *description, const char *unit, size_t binCount,
                                      Vamp::Plugin::OutputDescriptor::SampleType sampleType,
                                      float sampleRate)
{
    Vamp::Plugin::OutputDescriptor d;
    d.identifier = identifier;
    d.name = name;
    d.description = description;
    d.unit = unit;
    d.hasFixedBinCount = true;
    d.binCount = binCount;
    d.hasKnownExtents = false;
    d.isQuantized = false;
    d.sampleType = sampleType;
    d.sampleRate = sampleRate;
    return d;
}

} // namespace

TempoTrackerPlugin::OutputList TempoTrackerPlugin::getOutputDescriptors() const
{
    const double step = m_stepSize ? double(m_stepSize) : double(getPreferredStepSize());
    const float framesPerSecond = float(m_inputSampleRate / step);
    return {output("beats", "Beats", "Estimated beat positions", "", 0,
                   OutputDescriptor::VariableSampleRate, 0.0f),
            output("detection_fn", "Onset Detection Function",
                   "Normalised onset strength the beats are placed on", "", 1,
                   OutputDescriptor::FixedSampleRate, framesPerSecond),
            output("tempo", "Tempo", "Estimated tempo, one value wherever it changes", "bpm", 1,
                   OutputDescriptor::VariableSampleRate, framesPerSecond),
            output("bars", "Bars",
                   "Every beat with its position in the bar, labelled 1, 2, ...; 1 is the "
                   "bar's first beat",
                   "", 1, OutputDescriptor::VariableSampleRate, 0.0f),
            output("meter", "Meter",
                   "Beats per bar, labelled like 4/4 or 6/8, one value wherever it changes", "", 1,
                   OutputDescriptor::VariableSampleRate, 0.0f)};
}

bool TempoTrackerPlugin::initialise(size_t channels, size_t stepSize, size_t blockSize)
{
    if (channels < getMinChannelCount() || channels > getMaxChannelCount() || stepSize == 0 ||
        blockSize < 16 || blockSize > maxBlockSize || m_inputSampleRate <= 0.0f) {
        return false;
    }
    m_stepSize = stepSize;
    m_blockSize = blockSize;
    size_t fftSize = 16;
    while (fftSize < blockSize) {
        fftSize *= 2;
    }
    const double pi = std::acos(-1.0);
    m_window.resize(blockSize);
    for (size_t i = 0; i < blockSize; ++i) {
        m_window[i] = float(0.5 - 0.5 * std::cos(2.0 * pi * (double(i) + 0.5) / double(blockSize)));
    }
    m_frame.assign(fftSize, 0.0f);
    m_spectrum.assign(fftSize + 2, 0.0f);
    m_fft = std::make_unique<RealFft>(fftSize);
    m_detector = std::make_unique<OnsetDetector>(m_inputSampleRate, fftSize, blockSize);
    m_onsets.bandCount = m_detector->harmonyBands();
    reset();
    return true;
}

void TempoTrackerPlugin::reset()
{
    if (m_detector) {
        m_detector->reset();
    }
    m_onsets.clear();
    m_origin = Vamp::RealTime::zeroTime;
    m_start = Vamp::RealTime::zeroTime;
    m_started = false;
}

TempoTrackerPlugin::FeatureSet TempoTrackerPlugin::process(const float *const *inputBuffers,
                                                           Vamp::RealTime timestamp)
{
    if (!m_detector) {
        return FeatureSet();
    }
    const float *input = inputBuffers[0];
    if (!m_started) {
        // One frame more, a step before the first block, with silence before the signal: a
        // sound at the very start (a click at 0 s) is an onset centred where it begins.
        const size_t lead = std::min(m_stepSize, m_blockSize);
        std::vector<float> first(m_blockSize, 0.0f);
        std::copy(input, input + (m_blockSize - lead), first.begin() + long(lead));
        analyseBlock(first.data());
        m_start = timestamp;
        m_origin =
            timestamp + Vamp::RealTime::fromSeconds((0.5 * double(m_blockSize) - double(lead)) /
                                                    double(m_inputSampleRate));
        m_started = true;
    }
    analyseBlock(input);
    return FeatureSet();
}

bool TempoTrackerPlugin::endsInCut(const float *input) const
{
    size_t end = m_blockSize;
    while (end > 0 && input[end - 1] == 0.0f) {
        --end;
    }
    if (end == 0 || m_blockSize - end < cutZeros) {
        return false;
    }
    float peak = 0.0f;
    for (size_t i = 0; i < end; ++i) {
        peak = std::max(peak, std::fabs(input[i]));
    }
    float last = 0.0f;
    for (size_t i = end > cutZeros ? end - cutZeros : 0; i < end; ++i) {
        last = std::max(last, std::fabs(input[i]));
    }
    return last >= cutLevel * peak;
}

void TempoTrackerPlugin::analyseBlock(const float *input)
{
    if (endsInCut(input)) {
        m_onsets.push(0.0f, silentLevelDb, 0.0f, 0.0f);
        m_onsets.pushBands(nullptr);
        return;
    }
    for (size_t i = 0; i < m_blockSize; ++i) {
        // A host may hand over anything: a sample that is not a number counts as silence, and
        // one far beyond full scale is held where the spectrum's squares stay finite.
        const float sample = std::isfinite(input[i]) ? input[i] : 0.0f;
        m_frame[i] = std::clamp(sample, -sampleLimit, sampleLimit) * m_window[i];
    }
    m_fft->forward(m_frame.data(), m_spectrum.data());
    const float flux = m_detector->process(m_spectrum.data());
    m_onsets.push(flux, m_detector->level(), m_detector->lowFlux(), m_detector->bassFlux());
    m_onsets.pushBands(m_detector->bandLevels());
}

Vamp::RealTime TempoTrackerPlugin::frameTime(double frame) const
{
    const double seconds = frame * double(m_stepSize) / m_inputSampleRate;
    return m_origin + Vamp::RealTime::fromSeconds(seconds);
}

TempoTrackerPlugin::FeatureSet TempoTrackerPlugin::getRemainingFeatures()
{
    FeatureSet result;
    if (!m_detector || m_onsets.flux.empty()) {
        return result;
    }
    BeatTracker tracker(m_inputSampleRate / double(m_stepSize));
    tracker.track(m_onsets);

    for (double beat : tracker.beats()) {
        Feature feature;
        feature.hasTimestamp = true;
        // With a step longer than half the block the extra first frame is centred before
        // the signal starts; a beat is never placed there.
        feature.timestamp = std::max(frameTime(beat), m_start);
        result[BeatsOutput].push_back(feature);
    }

    addBars(result, tracker);

    const std::vector<float> &detection = tracker.detection();
    for (size_t i = 0; i < detection.size(); ++i) {
        Feature feature;
        feature.hasTimestamp = true;
        feature.timestamp = frameTime(double(i));
        feature.values.push_back(detection[i]);
        result[DetectionOutput].push_back(feature);
    }

    const std::vector<double> &tempo = tracker.tempo();
    double reported = -1.0;
    for (size_t i = 0; i < tempo.size(); ++i) {
        const double rounded = std::round(tempo[i] * 10.0) / 10.0;
        if (rounded != reported) {
            Feature feature;
            feature.hasTimestamp = true;
            feature.timestamp = frameTime(double(i));
            feature.values.push_back(float(rounded));
            feature.label = std::to_string(int(std::lround(rounded))) + " bpm";
            result[TempoOutput].push_back(feature);
            reported = rounded;
        }
    }
    return result;
}

void TempoTrackerPlugin::addBars(FeatureSet &result, const BeatTracker &tracker) const
{
    const std::vector<double> &beats = tracker.beats();
    const BarTracker bars(beats, m_onsets, tracker.detection());
    int reported = 0;
    for (size_t b = 0; b < beats.size(); ++b) {
        Feature feature;
        feature.hasTimestamp = true;
        feature.timestamp = std::max(frameTime(beats[b]), m_start);
        feature.values.push_back(float(bars.positions()[b]));
        feature.label = std::to_string(bars.positions()[b]);
        result[BarsOutput].push_back(feature);
        const int meter = bars.meters()[b];
        if (meter != reported) {
            feature.values.assign(1, float(meter));
            feature.label = meterLabel(meter, bars.compound());
            result[MeterOutput].push_back(feature);
            reported = meter;
        }
    }
}
