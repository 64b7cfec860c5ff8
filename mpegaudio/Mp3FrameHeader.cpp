/*
 * Turns four header bytes into the stream's properties and the frame's length in bytes. Sync bits
 * and reserved values are checked first, and a failure returns the default header, whose zero
 * length marks it as invalid. The remaining fields then index the tables.
 */
#include "Mp3FrameHeader.h"

namespace {

// Kilobits per second by [MPEG-1?][layer 1..3][index].
constexpr int BitRates[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};
// MPEG-1 rates; MPEG 2 halves them, MPEG 2.5 quarters them.
constexpr int SampleRates[3] = {44100, 48000, 32000};
constexpr int ReservedVersion = 1;
constexpr int ReservedLayer = 0;
constexpr int FreeBitRate = 0;
constexpr int BadBitRate = 15;
constexpr int ReservedRate = 3;
constexpr int MonoMode = 3;

} // namespace

Mp3FrameHeader Mp3FrameHeader::parse(const uchar *p)
{
    Mp3FrameHeader h;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return h;
    const int version = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int rateIndex = p[2] >> 4;
    const int frequencyIndex = (p[2] >> 2) & 3;
    // These checks also guard the tables: bit rate index 15 and sample rate index 3 lie past their
    // ends, and layer bits of 0 would give layer 4.
    if (version == ReservedVersion || layerBits == ReservedLayer || rateIndex == FreeBitRate ||
        rateIndex == BadBitRate || frequencyIndex == ReservedRate)
        return h;
    h.version = version;
    h.layer = 4 - layerBits;
    const bool mpeg1 = version == Mpeg1;
    // Index 0 gives 44100, 22050 or 11025 Hz for the three versions.
    h.sampleRate = SampleRates[frequencyIndex] >> (mpeg1 ? 0 : version == Mpeg2 ? 1 : 2);
    const int bitRate = BitRates[mpeg1][h.layer - 1][rateIndex] * 1000;
    const int padding = (p[2] >> 1) & 1;
    if (h.layer == 1) {
        h.samples = 384;
        h.frameBytes = (12 * bitRate / h.sampleRate + padding) * 4;
    } else {
        h.samples = h.layer == 3 && !mpeg1 ? 576 : 1152;
        // MPEG-1 layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 gives 417 bytes, or
        // 418 with padding.
        h.frameBytes = h.samples / 8 * bitRate / h.sampleRate + padding;
    }
    h.channels = (p[3] >> 6) == MonoMode ? 1 : 2;
    return h;
}
