/*
 * Builds one flat list of control frames from a list of beat intervals, reusing the results it
 * kept for each interval. update() makes a key per interval, evaluates those whose key differs
 * from the one held at the same index, and rebuilds the flat list from the first changed interval
 * on. frameIndexAt() then searches the list the last update() left.
 */
#include "PreviewFrames.h"

#include "LedRecord.h"
#include "MotorRecord.h"

#include <algorithm>

bool PreviewFrames::Key::operator==(const Key &o) const
{
    const FrameEvaluator::Interval &a = interval;
    const FrameEvaluator::Interval &b = o.interval;
    return a.index == b.index && a.start == b.start && a.length == b.length && a.motor == b.motor &&
           a.led == b.led && motorType == o.motorType && motorStart == o.motorStart &&
           motorSpan == o.motorSpan && motorFrequency == o.motorFrequency && vel == o.vel &&
           velRight == o.velRight && ledType == o.ledType && ledStart == o.ledStart &&
           ledSpan == o.ledSpan && ledFrequency == o.ledFrequency && mask == o.mask &&
           ledSerial == o.ledSerial;
}

// Copies the records' values beside the interval's pointers: a record edited in place keeps its
// address, so the pointers alone would not show the edit.
PreviewFrames::Key PreviewFrames::keyOf(const FrameEvaluator::Interval &interval)
{
    Key key;
    key.interval = interval;
    if (const MotorRecord *m = interval.motor) {
        key.motorType = m->kind();
        key.motorStart = m->startBeat();
        key.motorSpan = m->span();
        key.motorFrequency = m->frequency();
        key.vel = m->vel();
        key.velRight = m->velRight();
    }
    if (const LedRecord *l = interval.led) {
        key.ledType = l->kind();
        key.ledStart = l->startBeat();
        key.ledSpan = l->span();
        key.ledFrequency = l->frequency();
        key.mask = l->mask();
        key.ledSerial = l->serial();
    }
    return key;
}

size_t PreviewFrames::update(int sampleRate, const std::vector<FrameEvaluator::Interval> &intervals)
{
    // Clearing m_computed makes the resize below fill it with false, so every interval is
    // evaluated again at the new rate.
    if (sampleRate != m_signal.sampleRate()) {
        m_signal = ControlSignal(sampleRate);
        m_keys.clear();
        m_intervalFrames.clear();
        m_computed.clear();
    }
    m_keys.resize(intervals.size());
    m_intervalFrames.resize(intervals.size());
    m_computed.resize(intervals.size(), false);
    m_recomputed = 0;
    size_t firstChanged = intervals.size();
    for (size_t i = 0; i < intervals.size(); ++i) {
        Key key = keyOf(intervals[i]);
        if (m_computed[i] && key == m_keys[i])
            continue;
        m_keys[i] = key;
        m_computed[i] = true;
        m_intervalFrames[i].clear();
        FrameEvaluator::intervalFrames(m_signal, intervals[i], m_intervalFrames[i]);
        ++m_recomputed;
        firstChanged = std::min(firstChanged, i);
    }
    // Frames before the first changed interval stay. With 3, 2 and 4 frames per interval and a
    // change in interval 1, firstFrame is 3 and intervals 1 and 2 are appended again.
    size_t firstFrame = 0;
    for (size_t i = 0; i < firstChanged && i < m_intervalFrames.size(); ++i)
        firstFrame += m_intervalFrames[i].size();
    // The length test catches intervals removed at the end: nothing is recomputed then, but the
    // list must still be cut.
    if (firstChanged == intervals.size() && firstFrame == m_frames.size())
        return m_frames.size();
    m_frames.resize(firstFrame);
    for (size_t i = firstChanged; i < m_intervalFrames.size(); ++i)
        m_frames.insert(m_frames.end(), m_intervalFrames[i].begin(), m_intervalFrames[i].end());
    return firstFrame;
}

int PreviewFrames::frameIndexAt(quint32 sample) const
{
    // Needs frames sorted by start. With starts 0, 100 and 200, sample 150 finds index 2 and gives
    // 1.
    const auto after =
        std::upper_bound(m_frames.begin(), m_frames.end(), sample,
                         [](quint32 s, const ControlFrame &frame) { return s < frame.start; });
    return int(after - m_frames.begin()) - 1;
}
