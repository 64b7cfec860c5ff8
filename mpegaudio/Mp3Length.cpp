#include "Mp3Length.h"

#include "Mp3FrameWalker.h"

#include <QFile>

namespace {

// In a LAME tag: the encoder delay and padding, 12 bits each, this far after "LAME".
constexpr int LameDelayOffset = 21;
// A song file larger than this is not read for its length.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

} // namespace

Mp3Length Mp3Length::scan(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || file.size() > MaxFileBytes)
        return Mp3Length();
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
    qint64 delayAndPadding = 0;
    qint64 taggedFrames = 0;
    bool first = true;
    // Frames of another stream after the first are damage, not audio.
    Mp3FrameWalker walker(data, size, Mp3FrameWalker::FirstStreamOnly);
    while (walker.next()) {
        const Mp3FrameHeader &h = walker.header();
        const uchar *next = walker.frame() + h.frameBytes;
        const uchar *info = walker.infoTag();
        if (first && info) {
            // The encoder's information frame decodes to nothing; it may
            // count the frames, which tells a file cut short.
            if (next - info >= 12 && (info[7] & 1))
                taggedFrames = qint64(info[8]) << 24 | info[9] << 16 | info[10] << 8 | info[11];
            if (const uchar *lame = Mp3FrameWalker::findTag(info, next, "LAME");
                lame && next - lame > LameDelayOffset + 3) {
                const uchar *d = lame + LameDelayOffset;
                delayAndPadding = (d[0] << 4 | d[1] >> 4) + ((d[1] & 0x0F) << 8 | d[2]);
            }
        } else {
            ++length.m_frames;
            length.m_sampleFrames += h.samples;
        }
        if (first) {
            length.m_sampleRate = h.sampleRate;
            length.m_samplesPerFrame = h.samples;
        }
        first = false;
    }
    if (taggedFrames > length.m_frames)
        length.m_sampleFrames += (taggedFrames - length.m_frames) * length.m_samplesPerFrame;
    length.m_sampleFrames = qMax<qint64>(0, length.m_sampleFrames - delayAndPadding);
    return length;
}

qint64 Mp3Length::milliseconds() const
{
    return m_sampleRate > 0 ? m_sampleFrames * 1000 / m_sampleRate : -1;
}
