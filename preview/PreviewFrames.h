#ifndef ZUMBO_PREVIEWFRAMES_H
#define ZUMBO_PREVIEWFRAMES_H

#include "ControlFrame.h"
#include "ControlSignal.h"
#include "FrameEvaluator.h"

#include <vector>

// The frames of a whole choreography, as the encoder would write them, kept
// per beat interval so that an edit recomputes only the intervals whose
// primitives changed.
class PreviewFrames
{
public:
    // Takes the song's intervals (in boundary order) and recomputes those whose
    // place or primitives differ from the last call. Returns the index of the
    // first frame that may differ (frames().size() when none does).
    size_t update(int sampleRate, const std::vector<FrameEvaluator::Interval> &intervals);

    const std::vector<ControlFrame> &frames() const { return m_frames; }
    int sampleRate() const { return m_signal.sampleRate(); }
    // Intervals recomputed by the last update.
    int recomputedIntervals() const { return m_recomputed; }
    // Index of the frame that is on the wire at `sample`: the last frame
    // starting at or before it; -1 before the first frame.
    int frameIndexAt(quint32 sample) const;

private:
    // What an interval's frames depend on: its place and its primitives' records.
    struct Key
    {
        FrameEvaluator::Interval interval;
        int motorType = -1, motorStart = 0, motorSpan = 0;
        double motorFrequency = 0.0;
        qint16 vel = 0, velRight = 0;
        int ledType = -1, ledStart = 0, ledSpan = 0;
        double ledFrequency = 0.0;
        qint16 mask = 0;
        quint64 ledSerial = 0;
        bool operator==(const Key &other) const;
    };
    static Key keyOf(const FrameEvaluator::Interval &interval);

    ControlSignal m_signal;
    std::vector<Key> m_keys;
    std::vector<std::vector<ControlFrame>> m_intervalFrames;
    std::vector<bool> m_computed;
    std::vector<ControlFrame> m_frames;
    int m_recomputed = 0;
};

#endif
