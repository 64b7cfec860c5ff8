#ifndef ZUMBO_CONTROLSIGNAL_H
#define ZUMBO_CONTROLSIGNAL_H

#include <QtGlobal>

// The robot's pulse-length code: the two levels, the frame layout and the run
// lengths for a sample rate. The encoder writes with it, the inspector reads
// with it and the preview times its frames with it, so all agree on every
// number.
class ControlSignal
{
public:
    static constexpr qint16 HighLevel = 26214;
    static constexpr qint16 LowLevel = -26214;
    static constexpr int BitsPerFrame = 24;
    // Run lengths in samples at the reference rate.
    static constexpr double ReferenceRate = 44100.0;
    static constexpr int ShortReference = 8;
    static constexpr int LongReference = 24;
    static constexpr int SyncReference = 40;

    // floor(y + 0.5) as an int.
    static int roundHalfUp(double y);

    // Velocity -> byte: bit 7 set for v >= 0, bits 0..6 the low seven bits of |v|.
    static quint8 velocityByte(qint16 velocity);
    // Byte -> velocity, the inverse for |v| <= 127.
    static qint16 velocityFromByte(quint8 byte);

    ControlSignal() = default;
    explicit ControlSignal(int sampleRate);

    int sampleRate() const { return m_sampleRate; }
    quint16 shortPulse() const { return m_shortPulse; }
    quint16 longPulse() const { return m_longPulse; }
    quint16 syncPulse() const { return m_syncPulse; }
    // Samples of the longest and the shortest frame.
    quint32 maxFrameLength() const;
    quint32 minFrameLength() const;
    // Samples of a frame carrying these three bytes.
    quint32 frameLength(quint8 leftByte, quint8 rightByte, quint8 leds) const;
    // Every run must have at least one sample, or the code loses its runs.
    bool isUsable() const;

private:
    int m_sampleRate = 0;
    quint16 m_shortPulse = 0;
    quint16 m_longPulse = 0;
    quint16 m_syncPulse = 0;
};

#endif
