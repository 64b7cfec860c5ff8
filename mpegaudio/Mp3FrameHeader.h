#ifndef ZUMBO_MP3FRAMEHEADER_H
#define ZUMBO_MP3FRAMEHEADER_H

#include <QtGlobal>

// One MPEG audio frame header (MPEG 1, 2 and 2.5, layers I to III), read from
// its four bytes without looking at anything around them.
struct Mp3FrameHeader
{
    static constexpr int Bytes = 4;

    enum Version
    {
        Mpeg25 = 0,
        Mpeg2 = 2,
        Mpeg1 = 3
    };

    // The header at `p` (at least `Bytes` readable); frameBytes stays 0 for
    // anything else, and for a free bit rate, whose frame length the header
    // does not tell.
    static Mp3FrameHeader parse(const uchar *p);

    bool isValid() const { return frameBytes > Bytes; }
    // Frames of one stream share version, layer and sample rate; bit rate and
    // padding change from frame to frame.
    bool sameStream(const Mp3FrameHeader &other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }

    int version = 0;
    int layer = 0; // 1..3
    int sampleRate = 0;
    int frameBytes = 0; // with the header and the padding byte (or slot)
    int samples = 0;    // per channel
    int channels = 0;
};

#endif
