/*
 * Scales the three reference pulse lengths to a sample rate once, in the constructor, and derives
 * frame lengths from them. A rate that gives no workable lengths still constructs an object, so
 * isUsable() has to be asked before frames are timed.
 */
#include "ControlSignal.h"

#include <cstdlib>
#include <limits>

int ControlSignal::roundHalfUp(double y)
{
    if (y >= 0)
        return static_cast<int>(y + 0.5);
    // The cast truncates toward zero, so b is a whole number below y and the second cast sees a
    // positive value: -2.5 gives b = -3, then -3 + 1 = -2.
    const int b = static_cast<int>(y - 1);
    return b + static_cast<int>(y - b + 0.5);
}

quint8 ControlSignal::velocityByte(qint16 velocity)
{
    // Only seven bits remain, so 130 is sent as 2.
    const int magnitude = std::abs(static_cast<int>(velocity)) & 0x7F;
    return static_cast<quint8>((velocity >= 0 ? 0x80 : 0x00) | magnitude);
}

qint16 ControlSignal::velocityFromByte(quint8 byte)
{
    const qint16 magnitude = byte & 0x7F;
    return (byte & 0x80) ? magnitude : static_cast<qint16>(-magnitude);
}

ControlSignal::ControlSignal(int sampleRate) : m_sampleRate(sampleRate)
{
    if (sampleRate <= 0)
        return;
    const double scale = sampleRate / ReferenceRate;
    // Pulses longer than a 16-bit length leave the signal unusable, as do
    // pulses that round to nothing.
    if (SyncReference * scale >= std::numeric_limits<quint16>::max())
        return;
    m_shortPulse = static_cast<quint16>(roundHalfUp(ShortReference * scale));
    m_longPulse = static_cast<quint16>(roundHalfUp(LongReference * scale));
    m_syncPulse = static_cast<quint16>(roundHalfUp(SyncReference * scale));
}

quint32 ControlSignal::maxFrameLength() const
{
    return quint32(BitsPerFrame) * m_longPulse + m_syncPulse;
}

quint32 ControlSignal::minFrameLength() const
{
    return quint32(BitsPerFrame) * m_shortPulse + m_syncPulse;
}

bool ControlSignal::isUsable() const
{
    return m_shortPulse > 0 && m_longPulse > m_shortPulse && m_syncPulse > m_longPulse;
}

quint32 ControlSignal::frameLength(quint8 leftByte, quint8 rightByte, quint8 leds) const
{
    int ones = 0;
    for (quint8 byte : {leftByte, rightByte, leds}) {
        // Each pass clears the lowest set bit, so the loop runs once per one.
        for (; byte != 0; byte &= quint8(byte - 1))
            ++ones;
    }
    // At 44100 Hz, two ones give 40 + 2 * 24 + 22 * 8 = 264 samples.
    return quint32(m_syncPulse) + quint32(ones) * m_longPulse +
           quint32(BitsPerFrame - ones) * m_shortPulse;
}
