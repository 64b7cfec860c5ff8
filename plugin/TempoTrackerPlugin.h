#ifndef TEMPOTRACKERPLUGIN_H
#define TEMPOTRACKERPLUGIN_H

#include "BeatTracker.h"
#include "OnsetDetector.h"
#include "RealFft.h"

#include <memory>
#include <vamp-sdk/Plugin.h>
#include <vector>

// The Vamp plugin "qm-tempotracker": beats (output 0), the onset detection function, the
// tempo curve, the beats' positions in their bars and the meter of a mono signal. Onset strength is
// gathered block by block; tempo and beats are found over the whole signal when the host asks for
// the remaining features.
class TempoTrackerPlugin : public Vamp::Plugin
{
public:
    explicit TempoTrackerPlugin(float inputSampleRate);

    std::string getIdentifier() const override;
    std::string getName() const override;
    std::string getDescription() const override;
    std::string getMaker() const override;
    int getPluginVersion() const override;
    std::string getCopyright() const override;

    InputDomain getInputDomain() const override { return TimeDomain; }
    size_t getPreferredBlockSize() const override;
    size_t getPreferredStepSize() const override;
    size_t getMinChannelCount() const override { return 1; }
    size_t getMaxChannelCount() const override { return 1; }
    OutputList getOutputDescriptors() const override;

    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;
    FeatureSet process(const float *const *inputBuffers, Vamp::RealTime timestamp) override;
    FeatureSet getRemainingFeatures() override;

private:
    Vamp::RealTime frameTime(double frame) const;
    bool endsInCut(const float *input) const;
    void analyseBlock(const float *input);
    void addBars(FeatureSet &result, const BeatTracker &tracker) const;

    size_t m_stepSize;
    size_t m_blockSize;
    std::unique_ptr<OnsetDetector> m_detector;
    std::unique_ptr<RealFft> m_fft;
    std::vector<float> m_window;
    std::vector<float> m_frame;
    std::vector<float> m_spectrum;
    OnsetSeries m_onsets;
    Vamp::RealTime m_origin; // time of the first frame's centre
    Vamp::RealTime m_start;  // time of the first block
    bool m_started;
};

#endif
