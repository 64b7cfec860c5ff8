#include "ControlDecoder.h"

#include <vector>

namespace {

// A stretch of samples at one level, between two level changes. Positions lie
// between samples: a run starting at p begins with sample p + 0.5.
struct Run
{
    double start;
    double length;
    bool high;
    bool open; // the data ended before the level changed again
};

// Turns the stream of runs into frames. A sync candidate is trusted ("strong")
// when it lies at the low level or directly follows a complete frame: the
// unwritten idle stretch that ends a beat interval is always high and can look
// like a sync, so a high candidate of its own that does not read is no fault of
// the signal and is not reported.
class FrameParser
{
public:
    FrameParser(const ControlDecoder &decoder, ControlDecoder::Result &result)
        : m_decoder(decoder), m_result(result)
    {
    }

    void feed(const Run &run)
    {
        if (!m_inFrame) {
            tryStart(run);
            return;
        }
        // The song's last interval may end inside the last run of its last frame.
        const bool last = m_bitCount == BitsLast;
        const int bit = run.open && !last ? -1 : classifyBit(run.length, last);
        if (bit < 0 && last && !run.high && !run.open && splitAtIntervalStart(run))
            return;
        if (bit < 0) {
            if (m_syncStrong)
                m_result.undecodable.append(m_frame.start);
            m_inFrame = false;
            m_afterFrame = false;
            // The run that broke a frame may start the next one, but one damaged
            // stretch is reported once.
            tryStart(run, false);
            return;
        }
        addBit(bit, run);
    }

private:
private:
    static constexpr int BitsLast = ControlSignal::BitsPerFrame - 1;

    const ControlSignal &signal() const { return m_decoder.signal(); }

    void addBit(int bit, const Run &run)
    {
        m_bits |= quint32(bit) << m_bitCount;
        m_nominalEnd += bit ? signal().longPulse() : signal().shortPulse();
        if (++m_bitCount < ControlSignal::BitsPerFrame)
            return;
        m_lastExtension = run.start + run.length - m_nominalEnd;
        m_frame.leftByte = quint8(m_bits & 0xFF);
        m_frame.rightByte = quint8((m_bits >> 8) & 0xFF);
        m_frame.leds = quint8((m_bits >> 16) & 0xFF);
        m_result.frames.append(m_frame);
        m_inFrame = false;
        m_afterFrame = true;
    }

    // A beat interval can end with a single idle sample between the last
    // frame's low last run and the next interval's low sync. MP3 coding smooths
    // such a sample away, and the three runs arrive as one: the last bit, then a
    // sync. Both are taken from it when the length fits.
    bool splitAtIntervalStart(const Run &run)
    {
        const double rest = run.length - signal().syncPulse();
        constexpr double LostIdle = 1.0;
        if (rest < m_decoder.minimumBit() || rest >= m_decoder.lastBitLimit() + LostIdle)
            return false;
        addBit(rest < m_decoder.lastZeroOneLimit() + LostIdle ? 0 : 1,
               Run{run.start, rest, false, false});
        m_lastExtension = signal().shortPulse(); // the next frame opens an interval
        tryStart(Run{run.start + rest, double(signal().syncPulse()), false, false});
        return true;
    }

    // A frame follows the one before without a gap inside a beat interval; a
    // longer last run (closing low run or idle samples) marks the interval's end.
    void tryStart(const Run &run, bool mayReport = true)
    {
        const bool followsFrame = m_afterFrame && m_lastExtension < 0.5 * signal().shortPulse();
        const bool directlyAfter = m_afterFrame && m_lastExtension < 0.5;
        m_afterFrame = false;
        if (run.open || run.length < m_decoder.bitSyncLimit() ||
            run.length > m_decoder.syncMaximum())
            return;
        m_inFrame = true;
        m_syncStrong = mayReport && (!run.high || followsFrame);
        m_nominalEnd = run.start + signal().syncPulse();
        m_bitCount = 0;
        m_bits = 0;
        m_frame = DecodedFrame();
        m_frame.start = quint32(ControlSignal::roundHalfUp(run.start + 0.5));
        // Every beat interval starts at the low level.
        m_frame.startsInterval = !run.high && !directlyAfter;
    }

    // 0 or 1, or -1 for a run that is no bit. The last run of a frame may be
    // longer by up to one short pulse: the low run that closes a beat interval
    // continues it when both lie at the low level, and a short idle stretch
    // continues it at the high level.
    int classifyBit(double length, bool last) const
    {
        if (length < m_decoder.minimumBit())
            return -1;
        if (last) {
            if (length < m_decoder.lastZeroOneLimit())
                return 0;
            return length < m_decoder.lastBitLimit() ? 1 : -1;
        }
        if (length < m_decoder.zeroOneLimit())
            return 0;
        return length < m_decoder.bitSyncLimit() ? 1 : -1;
    }

    const ControlDecoder &m_decoder;
    ControlDecoder::Result &m_result;
    bool m_inFrame = false;
    bool m_afterFrame = false;
    bool m_syncStrong = false;
    int m_bitCount = 0;
    quint32 m_bits = 0;
    double m_nominalEnd = 0;    // where the frame read so far would end unextended
    double m_lastExtension = 0; // how much longer the last frame's last run was
    DecodedFrame m_frame;
};

// Median of the positive and of the negative samples: the two levels of a
// square wave, whatever ringing the MP3 coding added at its edges.
bool findLevels(const qint16 *samples, quint32 count, qint16 &high, qint16 &low)
{
    std::vector<quint32> histogram(65536, 0);
    quint64 positives = 0;
    quint64 negatives = 0;
    for (quint32 i = 0; i < count; ++i) {
        const qint16 x = samples[i];
        ++histogram[quint16(x)];
        positives += x > 0;
        negatives += x < 0;
    }
    if (positives == 0 || negatives == 0)
        return false;
    quint64 seen = 0;
    for (int v = 1; v <= 32767; ++v) {
        seen += histogram[quint16(v)];
        if (2 * seen >= positives) {
            high = qint16(v);
            break;
        }
    }
    seen = 0;
    for (int v = -1; v >= -32768; --v) {
        seen += histogram[quint16(qint16(v))];
        if (2 * seen >= negatives) {
            low = qint16(v);
            break;
        }
    }
    // A channel of near silence has no usable levels.
    constexpr int MinimumSwing = 1024;
    return int(high) - int(low) >= MinimumSwing;
}

} // namespace

ControlDecoder::ControlDecoder(int sampleRate) : m_signal(sampleRate)
{
    const double s = m_signal.shortPulse();
    const double l = m_signal.longPulse();
    const double y = m_signal.syncPulse();
    m_minimumBit = s / 2;
    m_zeroOneLimit = (s + l) / 2;
    m_bitSyncLimit = (l + y) / 2;
    m_syncMaximum = y + (y - l) / 2;
    m_lastZeroOneLimit = (2 * s + l) / 2;
    m_lastBitLimit = (l + s + y) / 2;
}

ControlDecoder::Result ControlDecoder::decode(const qint16 *samples, quint32 count) const
{
    Result result;
    if (!m_signal.isUsable() || samples == nullptr || count == 0)
        return result;
    result.levelsFound = findLevels(samples, count, result.highLevel, result.lowLevel);
    if (!result.levelsFound)
        return result;

    // Level changes with a little hysteresis, so ringing near a crossing makes
    // no runs; each change is placed where the signal crosses the midpoint. At
    // low bit rates a short pulse may reach only a quarter of its level, so the
    // hysteresis stays well below that.
    const double mid = (double(result.highLevel) + result.lowLevel) / 2;
    const double hysteresis = (double(result.highLevel) - result.lowLevel) / 16;
    FrameParser parser(*this, result);
    bool high = samples[0] >= mid;
    quint32 lastOnSide = 0;
    double runStart = -0.5;
    for (quint32 i = 1; i < count; ++i) {
        const double x = samples[i];
        if (high ? x >= mid : x <= mid) {
            lastOnSide = i;
            continue;
        }
        if (high ? x >= mid - hysteresis : x <= mid + hysteresis)
            continue;
        const double a = samples[lastOnSide];
        const double b = samples[lastOnSide + 1];
        const double crossing = lastOnSide + (a - mid) / (a - b);
        parser.feed(Run{runStart, crossing - runStart, high, false});
        runStart = crossing;
        high = !high;
        lastOnSide = i;
    }
    parser.feed(Run{runStart, count - 0.5 - runStart, high, true});
    return result;
}
