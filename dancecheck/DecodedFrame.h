#ifndef ZUMBO_DECODEDFRAME_H
#define ZUMBO_DECODEDFRAME_H

#include "ControlFrame.h"

// One control frame read back from a control channel.
struct DecodedFrame : ControlFrame
{
    bool startsInterval = false; // no frame right before it: a beat boundary
};

#endif
