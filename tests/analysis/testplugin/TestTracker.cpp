// A stand-in tempo tracker for the host tests. Its behaviour is chosen by
// environment variables read when an instance is constructed:
//   ZT_BLOCK, ZT_STEP   preferred block and step size (default 0)
//   ZT_DOMAIN           "frequency" for frequency-domain input (read at each library load)
//   ZT_OUTPUTS          "0" to offer no outputs
//   ZT_INIT             "refuse" to refuse initialisation
//   ZT_FEATURES         "stamped": one feature per block at its time stamp + 100 frames
//                       "unstamped": one feature without time stamp per block and at the end
//                       "remaining": at the end only, one without and one at 1.5 s
//                       anything else: no features
//   ZT_RECORD           file to which initialise and every block fed are appended
// Built with ZT_DECOY, every instance reports a beat at frame 424242 instead.
#include <vamp-sdk/Plugin.h>
#include <vamp-sdk/PluginAdapter.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef ZT_IDENTIFIER
#define ZT_IDENTIFIER "qm-tempotracker"
#endif

namespace {

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

size_t envSize(const char *name)
{
    const std::string value = env(name);
    return value.empty() ? 0 : std::stoul(value);
}

class TestTracker : public Vamp::Plugin
{
public:
    TestTracker(float inputSampleRate, bool frequencyDomain)
        : Plugin(inputSampleRate), m_block(envSize("ZT_BLOCK")), m_step(envSize("ZT_STEP")),
          m_frequencyDomain(frequencyDomain), m_noOutputs(env("ZT_OUTPUTS") == "0"),
          m_refuse(env("ZT_INIT") == "refuse"), m_features(env("ZT_FEATURES")),
          m_record(env("ZT_RECORD"))
    {
    }

    std::string getIdentifier() const override { return ZT_IDENTIFIER; }
    std::string getName() const override { return "Test tracker"; }
    std::string getDescription() const override { return "Host test stand-in"; }
    std::string getMaker() const override { return "Zumbo tests"; }
    std::string getCopyright() const override { return "none"; }
    int getPluginVersion() const override { return 1; }
    InputDomain getInputDomain() const override
    {
        return m_frequencyDomain ? FrequencyDomain : TimeDomain;
    }
    size_t getPreferredBlockSize() const override { return m_block; }
    size_t getPreferredStepSize() const override { return m_step; }

    OutputList getOutputDescriptors() const override
    {
        OutputList list;
        if (m_noOutputs) {
            return list;
        }
        OutputDescriptor beats;
        beats.identifier = "beats";
        beats.name = "Beats";
        beats.hasFixedBinCount = true;
        beats.binCount = 0;
        beats.sampleType = OutputDescriptor::VariableSampleRate;
        beats.sampleRate = m_inputSampleRate;
        list.push_back(beats);
        return list;
    }

    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override
    {
        m_blockSize = blockSize;
        append("init " + std::to_string(channels) + " " + std::to_string(stepSize) + " " +
               std::to_string(blockSize) + " " + std::to_string(m_inputSampleRate) + "\n");
        return !m_refuse;
    }

    void reset() override {}

    FeatureSet process(const float *const *inputBuffers, Vamp::RealTime timestamp) override
    {
        std::string line =
            "block " + std::to_string(timestamp.sec) + " " + std::to_string(timestamp.nsec);
        const size_t values = m_frequencyDomain ? m_blockSize + 2 : m_blockSize;
        char number[32];
        for (size_t i = 0; i < values; ++i) {
            std::snprintf(number, sizeof number, " %.9g", double(inputBuffers[0][i]));
            line += number;
        }
        append(line + "\n");

        FeatureSet set;
        if (m_features == "stamped") {
            set[0].push_back(stamped(
                timestamp +
                Vamp::RealTime::frame2RealTime(100, static_cast<unsigned>(m_inputSampleRate))));
        } else if (m_features == "unstamped") {
            set[0].push_back(Feature());
        }
        return set;
    }

    FeatureSet getRemainingFeatures() override
    {
        FeatureSet set;
#ifdef ZT_DECOY
        set[0].push_back(stamped(
            Vamp::RealTime::frame2RealTime(424242, static_cast<unsigned>(m_inputSampleRate))));
        return set;
#endif
        if (m_features == "unstamped") {
            set[0].push_back(Feature());
        } else if (m_features == "remaining") {
            set[0].push_back(Feature());
            set[0].push_back(stamped(Vamp::RealTime(1, 500000000)));
        }
        return set;
    }

private:
    static Feature stamped(const Vamp::RealTime &time)
    {
        Feature feature;
        feature.hasTimestamp = true;
        feature.timestamp = time;
        return feature;
    }

    void append(const std::string &text) const
    {
        if (m_record.empty()) {
            return;
        }
        if (FILE *file = std::fopen(m_record.c_str(), "a")) {
            std::fputs(text.c_str(), file);
            std::fclose(file);
        }
    }

    size_t m_block;
    size_t m_step;
    bool m_frequencyDomain;
    bool m_noOutputs;
    bool m_refuse;
    std::string m_features;
    std::string m_record;
    size_t m_blockSize = 0;
};

// The input domain is part of a library's descriptor, which hosts read once
// per library load; one adapter per domain lets the variable choose per load.
template <bool frequencyDomain> class DomainTracker : public TestTracker
{
public:
    explicit DomainTracker(float inputSampleRate) : TestTracker(inputSampleRate, frequencyDomain) {}
};

Vamp::PluginAdapter<DomainTracker<false>> timeAdapter;
Vamp::PluginAdapter<DomainTracker<true>> frequencyAdapter;

} // namespace

extern "C" __attribute__((visibility("default"))) const VampPluginDescriptor *
vampGetPluginDescriptor(unsigned int version, unsigned int index)
{
    if (version < 1 || index != 0) {
        return nullptr;
    }
    return env("ZT_DOMAIN") == "frequency" ? frequencyAdapter.getDescriptor()
                                           : timeAdapter.getDescriptor();
}
