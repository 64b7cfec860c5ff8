#ifndef ZUMBO_CONTROLFRAME_H
#define ZUMBO_CONTROLFRAME_H

#include "ControlSignal.h"

// One control frame as it travels on the wire: the two velocity bytes and the
// LED byte, and the sample at which its sync run starts. The encoder writes
// these, the decoder reads them back and the preview shows them.
struct ControlFrame
{
    quint32 start = 0;   // first sample of the sync run
    quint8 leftByte = 0; // bytes as they travel on the wire
    quint8 rightByte = 0;
    quint8 leds = 0; // bit k is LED k, numbered 0 to 7 as in the editor

    qint16 left() const { return ControlSignal::velocityFromByte(leftByte); }
    qint16 right() const { return ControlSignal::velocityFromByte(rightByte); }
    bool sameContent(const ControlFrame &other) const
    {
        return leftByte == other.leftByte && rightByte == other.rightByte && leds == other.leds;
    }
    bool operator==(const ControlFrame &other) const
    {
        return start == other.start && sameContent(other);
    }
    bool operator!=(const ControlFrame &other) const { return !(*this == other); }
    // Samples of the frame's 25 runs under `signal`.
    quint32 length(const ControlSignal &signal) const
    {
        return signal.frameLength(leftByte, rightByte, leds);
    }
};

#endif
