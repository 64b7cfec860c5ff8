/*
 * Adds up the playing time of each frame the walker yields; a file is mapped, or read whole when
 * mapping fails.
 */
#include "Mp3Duration.h"

#include "Mp3FrameWalker.h"

#include <QFile>

namespace {

// A song file larger than this is not read for its length.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

} // namespace

qint64 Mp3Duration::ofBytes(const QByteArray &bytes)
{
    return ofBytes(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
}

qint64 Mp3Duration::ofBytes(const uchar *data, qint64 size)
{
    double seconds = 0.0;
    bool found = false;
    Mp3FrameWalker walker(data, size);
    while (walker.next()) {
        // 1152 samples at 44100 Hz add about 26.12 ms.
        seconds += double(walker.header().samples) / walker.header().sampleRate;
        found = true;
    }
    // Truncated once, after the sum, so that fractions of a millisecond are not lost per frame;
    // the flag tells no frames from a very short sum.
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
