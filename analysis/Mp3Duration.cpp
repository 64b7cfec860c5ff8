#include "Mp3Duration.h"

#include <QFile>

namespace {

constexpr int HeaderBytes = 4;
constexpr int Id3HeaderBytes = 10;
// A song file larger than this is not read for its length.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

struct Frame
{
    int bytes = 0;
    int samples = 0;
    int rate = 0;
};

// Decodes the 4-byte header at `p`; a frame of 0 bytes means no valid header.
Frame frameAt(const uchar *p)
{
    Frame frame;
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return frame;
    const int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return frame;
    static const int bitrates[2][3][15] = {
        // MPEG 1: layers I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG 2 and 2.5: layers I, II, III
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    const int bitrate = bitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    frame.rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layerIndex == 0) {
        frame.samples = 384;
        frame.bytes = (12 * bitrate / frame.rate + padding) * 4;
    } else {
        frame.samples = layerIndex == 2 && !mpeg1 ? 576 : 1152;
        frame.bytes = frame.samples / 8 * bitrate / frame.rate + padding;
    }
    return frame;
}

// Bytes of an ID3v2 tag at the start, with its footer.
qint64 id3Size(const uchar *p, qint64 size)
{
    if (size < Id3HeaderBytes || p[0] != 'I' || p[1] != 'D' || p[2] != '3')
        return 0;
    if ((p[6] | p[7] | p[8] | p[9]) & 0x80)
        return 0;
    const qint64 tagBytes = (p[6] << 21) | (p[7] << 14) | (p[8] << 7) | p[9];
    const bool footer = p[5] & 0x10;
    return Id3HeaderBytes + tagBytes + (footer ? Id3HeaderBytes : 0);
}

} // namespace

qint64 Mp3Duration::ofBytes(const QByteArray &bytes)
{
    return ofBytes(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}

qint64 Mp3Duration::ofBytes(const uchar *data, qint64 size)
{
    double seconds = 0.0;
    bool found = false;
    for (qint64 pos = id3Size(data, size); pos + HeaderBytes <= size;) {
        const Frame frame = frameAt(data + pos);
        const qint64 next = pos + frame.bytes;
        // A header counts when the next one follows it (or the file ends
        // there): a stray sync pattern in damaged data rarely passes both.
        const bool confirmed = frame.bytes > HeaderBytes &&
                               (next == size || (next + HeaderBytes <= size &&
                                                 frameAt(data + next).rate == frame.rate));
        if (!confirmed) {
            ++pos;
            continue;
        }
        seconds += double(frame.samples) / frame.rate;
        found = true;
        pos = next;
    }
    return found ? qint64(seconds * 1000.0) : -1;
}

qint64 Mp3Duration::ofFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return -1;
    if (file.size() == 0)
        return -1;
    const qint64 size = file.size();
    uchar *data = file.map(0, size);
    if (!data)
        return ofBytes(file.readAll());
    const qint64 ms = ofBytes(data, size);
    file.unmap(data);
    return ms;
}
