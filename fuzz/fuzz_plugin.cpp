// The beat tracker plugin, loaded through the host SDK from the program's own
// folder as the editor loads it, fed any sample rate, block and step size and
// samples. Its beats must be finite, non-negative, strictly increasing and
// inside the input it was handed: up to the end of the last block, whose tail
// the host pads with silence. (A beat on that last block's centre may lie up
// to half a block past the song's last sample; the plugin cannot tell padding
// from silence, so keeping beats inside the song is the host's part.)
//
// Input layout: rate (3 bytes, Hz), block size (2 bytes), step size (2 bytes),
// sample kind (1 byte: even = 16-bit samples, odd = 32-bit floats), repeat
// count (1 byte), then the samples, tiled `repeat count + 1` times so that a
// short input can still hold a few seconds of rhythm.
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vamp-hostsdk/PluginLoader.h>
#include <vector>

using Vamp::Plugin;
using Vamp::RealTime;
using Vamp::HostExt::PluginLoader;

namespace {

constexpr size_t HeaderBytes = 9;
// Keeps one input to a fraction of a second: samples, blocks (a 10-minute
// song at the preferred step has 60000) and samples handed over in all blocks.
constexpr size_t MaxSamples = size_t(1) << 20;
constexpr size_t MaxBlocks = size_t(1) << 15;
constexpr size_t MaxBlockSamples = size_t(1) << 21;

unsigned readUnsigned(const uint8_t *p, int bytes)
{
    unsigned value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

std::vector<float> samplesOf(const uint8_t *data, size_t size, bool floats)
{
    std::vector<float> samples;
    if (floats) {
        samples.resize(size / 4);
        for (size_t i = 0; i < samples.size(); ++i) {
            float value;
            std::memcpy(&value, data + 4 * i, 4);
            // A host converts PCM, so it never hands over anything but finite values.
            samples[i] = std::isfinite(value) ? value : 0.0f;
        }
    } else {
        samples.resize(size / 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            int16_t value;
            std::memcpy(&value, data + 2 * i, 2);
            samples[i] = float(value) / 32768.0f;
        }
    }
    return samples;
}

std::unique_ptr<Plugin> loadTracker(float rate)
{
    static const bool pathSet = [] {
        qputenv("VAMP_PATH", QFile::encodeName(QCoreApplication::applicationDirPath()));
        return true;
    }();
    (void)pathSet;
    PluginLoader *loader = PluginLoader::getInstance();
    const PluginLoader::PluginKey key =
        loader->composePluginKey("qm-vamp-plugins", "qm-tempotracker");
    return std::unique_ptr<Plugin>(loader->loadPlugin(key, rate, PluginLoader::ADAPT_INPUT_DOMAIN));
}

void checkBeats(const Plugin::FeatureList &beats, double seconds, double *previous)
{
    for (const Plugin::Feature &beat : beats) {
        if (!beat.hasTimestamp) {
            std::abort(); // the beats output has a variable rate
        }
        const double t = beat.timestamp.sec + beat.timestamp.nsec * 1e-9;
        if (!std::isfinite(t) || t < 0.0 || t <= *previous || t > seconds + 1e-6) {
            std::fprintf(stderr, "beat at %.9f s after %.9f s in %.9f s of input\n", t, *previous,
                         seconds);
            std::abort();
        }
        *previous = t;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < HeaderBytes) {
        return 0;
    }
    FuzzSupport::ensureApplication();
    const float rate = float(readUnsigned(data, 3));
    const size_t blockSize = readUnsigned(data + 3, 2);
    const size_t stepSize = readUnsigned(data + 5, 2);
    const bool floats = (data[7] & 1) != 0;
    const size_t repeats = size_t(data[8]) + 1;
    const std::vector<float> pattern = samplesOf(data + HeaderBytes, size - HeaderBytes, floats);
    if (pattern.empty()) {
        return 0;
    }
    std::unique_ptr<Plugin> plugin = loadTracker(rate);
    if (!plugin) {
        std::abort(); // the library lies beside this program
    }
    if (!plugin->initialise(1, stepSize, blockSize)) {
        return 0;
    }
    if (stepSize == 0 || blockSize == 0) {
        std::abort(); // nothing could ever advance
    }
    const size_t blocks = std::max<size_t>(1, std::min(MaxBlocks, MaxBlockSamples / blockSize));
    const size_t count = std::min({MaxSamples, pattern.size() * repeats, blocks * stepSize});
    std::vector<float> buffer(blockSize);
    float *channels[1] = {buffer.data()};
    const size_t lastBlock = (count - 1) / stepSize * stepSize;
    const double seconds = double(lastBlock + blockSize) / double(rate);
    double previous = -1.0;
    for (size_t s = 0; s < count; s += stepSize) {
        const size_t n = std::min(blockSize, count - s);
        for (size_t j = 0; j < n; ++j) {
            buffer[j] = pattern[(s + j) % pattern.size()];
        }
        std::fill(buffer.begin() + long(n), buffer.end(), 0.0f);
        const RealTime t = RealTime::frame2RealTime(long(s), unsigned(rate));
        Plugin::FeatureSet features = plugin->process(channels, t);
        checkBeats(features[0], seconds, &previous);
    }
    Plugin::FeatureSet remaining = plugin->getRemainingFeatures();
    checkBeats(remaining[0], seconds, &previous);
    return 0;
}
