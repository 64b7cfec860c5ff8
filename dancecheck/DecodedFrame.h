#ifndef ZUMBO_DECODEDFRAME_H
#define ZUMBO_DECODEDFRAME_H

#include "ControlSignal.h"

// One control frame read back from a control channel.
struct DecodedFrame
{
    quint32 start = 0;   // first sample of the sync run
    quint8 leftByte = 0; // bytes as they travel on the wire
    quint8 rightByte = 0;
    quint8 leds = 0;             // bit k is LED k+1
    bool startsInterval = false; // no frame right before it: a beat boundary

    qint16 left() const { return ControlSignal::velocityFromByte(leftByte); }
    qint16 right() const { return ControlSignal::velocityFromByte(rightByte); }
    bool sameContent(const DecodedFrame &other) const
    {
        return leftByte == other.leftByte && rightByte == other.rightByte && leds == other.leds;
    }
};

#endif
