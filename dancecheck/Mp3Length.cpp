/*
 * Works out how many sample frames an MP3 stream should decode to by walking its frame headers.
 * The scan skips a leading ID3 tag, moves byte by byte until a header is confirmed by what follows
 * it, then jumps from frame to frame and adds up their samples. An encoder's information frame at
 * the start is not counted but corrects the sum: frames it lists beyond those found are added,
 * encoder delay and padding are taken off.
 */
#include "Mp3Length.h"

#include <QFile>

#include <cstring>

namespace {

constexpr int HeaderBytes = 4;
constexpr int Id3HeaderBytes = 10;
// In a LAME tag: the encoder delay and padding, 12 bits each, this far after "LAME".
constexpr int LameDelayOffset = 21;
// Where an information frame ("Xing" for VBR, "Info" for CBR) may put its tag.
constexpr int InfoSearchBytes = 64;

enum Version
{
    Mpeg25 = 0,
    Mpeg2 = 2,
    Mpeg1 = 3
};

// Kilobits per second by [MPEG-1?][layer 1..3][index].
constexpr int BitRates[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};
constexpr int SampleRates[3] = {44100, 48000, 32000};

struct Header
{
    int version = 0;
    int layer = 0; // 1..3
    int sampleRate = 0;
    int frameBytes = 0;
    int samples = 0;
    int channels = 0;

    // Bit rate is left out because it may change from frame to frame in a VBR stream.
    bool sameStream(const Header &o) const
    {
        return version == o.version && layer == o.layer && sampleRate == o.sampleRate;
    }
};

// The frame header at `p`; frameBytes stays 0 for anything else (and for a
// free bit rate, whose frame length the header does not tell).
Header parse(const uchar *p)
{
    Header h;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return h;
    const int version = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int rateIndex = p[2] >> 4;
    const int frequencyIndex = (p[2] >> 2) & 3;
    // Reserved values and the free bit rate end here, which also keeps the indexes within the
    // tables of 15 bit rates and 3 sample rates.
    if (version == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || frequencyIndex == 3)
        return h;
    h.version = version;
    h.layer = 4 - layerBits;
    const bool mpeg1 = version == Mpeg1;
    h.sampleRate = SampleRates[frequencyIndex] >> (mpeg1 ? 0 : version == Mpeg2 ? 1 : 2);
    const int bitRate = BitRates[mpeg1][h.layer - 1][rateIndex] * 1000;
    const int padding = (p[2] >> 1) & 1;
    if (h.layer == 1) {
        h.samples = 384;
        h.frameBytes = (12 * bitRate / h.sampleRate + padding) * 4;
    } else {
        h.samples = h.layer == 3 && !mpeg1 ? 576 : 1152;
        // MPEG-1 layer III at 128 kbit/s and 44100 Hz: 1152 / 8 * 128000 / 44100 gives 417 whole
        // bytes, 418 with padding.
        h.frameBytes = h.samples / 8 * bitRate / h.sampleRate + padding;
    }
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    return h;
}

// Bytes taken up by the tag, 0 without one. The size field carries 7 bits per byte, so 0, 0, 2, 1
// means 2 * 128 + 1 = 257, plus 10 for the header and 10 more if a footer is flagged.
qint64 id3Size(const uchar *data, qint64 size)
{
    if (size < Id3HeaderBytes || std::memcmp(data, "ID3", 3) != 0)
        return 0;
    const qint64 body = qint64(data[6] & 0x7F) << 21 | qint64(data[7] & 0x7F) << 14 |
                        qint64(data[8] & 0x7F) << 7 | qint64(data[9] & 0x7F);
    return Id3HeaderBytes + body + ((data[5] & 0x10) ? Id3HeaderBytes : 0);
}

const uchar *find(const uchar *from, const uchar *to, const char *tag)
{
    const size_t n = std::strlen(tag);
    for (const uchar *p = from; p + n <= to; ++p)
        if (std::memcmp(p, tag, n) == 0)
            return p;
    return nullptr;
}

} // namespace

Mp3Length Mp3Length::scan(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return Mp3Length();
    // Mapping spares a copy of the whole file in memory; where it fails, the bytes are read
    // instead. The result holds only numbers, so it stays valid after the unmapping.
    if (const uchar *mapped = file.map(0, file.size())) {
        const Mp3Length length = scan(mapped, file.size());
        file.unmap(const_cast<uchar *>(mapped));
        return length;
    }
    const QByteArray bytes = file.readAll();
    return scan(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}

Mp3Length Mp3Length::scan(const uchar *data, qint64 size)
{
    Mp3Length length;
    const uchar *end = data + size;
    // A tag that claims more than the data holds puts the start at the end, and the loop does not
    // run.
    const uchar *p = data + qMin(size, id3Size(data, size));
    Header stream;
    qint64 delayAndPadding = 0;
    qint64 taggedFrames = 0;
    bool first = true;
    while (end - p >= HeaderBytes) {
        const Header h = parse(p);
        // A frame counts when the next one follows right behind it (or the
        // file ends there): a sync pattern inside damaged bytes rarely does.
        const bool fits = h.frameBytes > HeaderBytes && h.frameBytes <= end - p;
        const uchar *next = p + h.frameBytes;
        bool confirmed = false;
        // The first confirmed frame sets the stream; later ones must match its version, layer and
        // sample rate.
        if (fits && (first || h.sameStream(stream))) {
            if (end - next < HeaderBytes) {
                confirmed = true;
            } else {
                const Header after = parse(next);
                confirmed = after.frameBytes > 0 && after.sameStream(h);
            }
        }
        if (!confirmed) {
            ++p;
            continue;
        }
        const uchar *info = find(p + HeaderBytes, p + qMin(h.frameBytes, InfoSearchBytes), "Xing");
        if (!info)
            info = find(p + HeaderBytes, p + qMin(h.frameBytes, InfoSearchBytes), "Info");
        // Only the first confirmed frame can be the information frame; a later one that happens to
        // contain the same letters counts as audio.
        if (first && info) {
            // The encoder's information frame decodes to nothing; it may
            // count the frames, which tells a file cut short.
            if (next - info >= 12 && (info[7] & 1))
                taggedFrames = qint64(info[8]) << 24 | info[9] << 16 | info[10] << 8 | info[11];
            if (const uchar *lame = find(info, next, "LAME");
                lame && next - lame > LameDelayOffset + 3) {
                // Three bytes hold two 12-bit numbers: 0x24 0x04 0x50 gives 0x240 = 576 and 0x450
                // = 1104, together 1680 samples.
                const uchar *d = lame + LameDelayOffset;
                delayAndPadding = (d[0] << 4 | d[1] >> 4) + ((d[1] & 0x0F) << 8 | d[2]);
            }
        } else {
            ++length.m_frames;
            length.m_sampleFrames += h.samples;
        }
        if (first) {
            stream = h;
            length.m_sampleRate = h.sampleRate;
            length.m_samplesPerFrame = h.samples;
        }
        first = false;
        p = next;
    }
    // With 1000 frames in the tag and 900 found at 1152 samples each, 100 * 1152 samples are
    // added. Without a count in the tag, taggedFrames is 0 and the sum stays.
    if (taggedFrames > length.m_frames)
        length.m_sampleFrames += (taggedFrames - length.m_frames) * length.m_samplesPerFrame;
    length.m_sampleFrames = qMax<qint64>(0, length.m_sampleFrames - delayAndPadding);
    return length;
}
