#include "DanceAudio.h"

#include "Mp3Decoder.h"
#include "Mp3Length.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <limits>

namespace {

constexpr int ChunkHeaderBytes = 8;
constexpr quint16 FormatPcm = 1;
constexpr quint16 FormatExtensible = 0xFFFE;
// Frames read per block while the control channel is picked out.
constexpr qint64 BlockFrames = 1 << 16;
// Below this much free space the temporary folder's disk counts as full: not
// even a few frames of decoded audio fit.
constexpr qint64 FullDiskBytes = 64 * 1024;
// The decoder's own words shown in a message, at most.
constexpr int DecoderLineChars = 200;

// The last line the decoder wrote to stderr, shortened.
QString lastLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last().trimmed()).left(DecoderLineChars);
}

// Channels of an MPEG audio stream from its first frame header (after an ID3v2
// tag): 1 or 2, or 0 when no header is found.
int mpegChannels(QFile &file)
{
    constexpr int ScanBytes = 1 << 16;
    QByteArray head = file.read(10);
    qint64 start = 0;
    if (head.size() == 10 && head.startsWith("ID3")) {
        const auto b = reinterpret_cast<const uchar *>(head.constData());
        start =
            10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
        if (b[5] & 0x10)
            start += 10; // footer
    }
    if (!file.seek(start))
        return 0;
    const QByteArray bytes = file.read(ScanBytes);
    const auto b = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i + 4 <= bytes.size(); ++i) {
        const bool sync = b[i] == 0xFF && (b[i + 1] & 0xE0) == 0xE0;
        const int version = (b[i + 1] >> 3) & 3;
        const int layer = (b[i + 1] >> 1) & 3;
        const int bitrate = b[i + 2] >> 4;
        const int rate = (b[i + 2] >> 2) & 3;
        if (sync && version != 1 && layer != 0 && bitrate != 15 && rate != 3)
            return (b[i + 3] >> 6) == 3 ? 1 : 2;
    }
    return 0;
}

// "RIFF" for the usual little-endian WAV, "RIFX" for its big-endian twin.
bool startsWithWave(QFile &file, bool *bigEndian)
{
    const QByteArray head = file.peek(12);
    if (head.size() < 12 || head.mid(8, 4) != "WAVE")
        return false;
    *bigEndian = head.startsWith("RIFX");
    return *bigEndian || head.startsWith("RIFF");
}

template <class T> T fromEndian(const void *p, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
}

} // namespace

bool DanceAudio::fail(Status status, const QString &message)
{
    m_status = status;
    m_error = message;
    m_control.clear();
    return false;
}

double DanceAudio::durationSeconds() const
{
    return m_sampleRate > 0 ? double(frameCount()) / m_sampleRate : 0.0;
}

bool DanceAudio::cutShort() const
{
    return m_promisedFrames > 0 && frameCount() + m_mpegFrameSamples < m_promisedFrames;
}

bool DanceAudio::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Unreadable, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    bool bigEndian = false;
    const bool wav = startsWithWave(file, &bigEndian);
    file.close();
    return wav ? loadWav(path) : loadMp3(path);
}

bool DanceAudio::loadWav(const QString &path)
{
    return readWav(path, path, false);
}

bool DanceAudio::readWav(const QString &path, const QString &name, bool controlOnly)
{
    m_sampleRate = 0;
    m_channels = 0;
    m_promisedFrames = 0;
    m_mpegFrameSamples = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Unreadable, QStringLiteral("cannot open %1: %2").arg(name, file.errorString()));
    bool bigEndian = false;
    if (!startsWithWave(file, &bigEndian))
        return fail(Unreadable, QStringLiteral("%1 is not a WAV file").arg(name));
    file.seek(12);

    // Walk the chunks: "fmt " gives the layout, "data" the samples.
    quint16 format = 0;
    quint16 bits = 0;
    bool haveFormat = false;
    for (;;) {
        const QByteArray header = file.read(ChunkHeaderBytes);
        if (header.size() < ChunkHeaderBytes)
            return fail(Unreadable, QStringLiteral("%1 has no audio data").arg(name));
        const QByteArray id = header.left(4);
        const auto size = fromEndian<quint32>(header.constData() + 4, bigEndian);
        if (id == "fmt ") {
            const QByteArray fmt = file.read(qMin<quint32>(size, 40));
            if (fmt.size() < 16)
                return fail(Unreadable, QStringLiteral("%1 has a damaged format").arg(name));
            format = fromEndian<quint16>(fmt.constData(), bigEndian);
            m_channels = fromEndian<quint16>(fmt.constData() + 2, bigEndian);
            m_sampleRate = int(fromEndian<quint32>(fmt.constData() + 4, bigEndian));
            bits = fromEndian<quint16>(fmt.constData() + 14, bigEndian);
            if (format == FormatExtensible && fmt.size() >= 26)
                format = fromEndian<quint16>(fmt.constData() + 24, bigEndian);
            haveFormat = true;
            file.seek(file.pos() - fmt.size() + size + (size & 1));
        } else if (id == "data") {
            if (!haveFormat)
                return fail(Unreadable,
                            QStringLiteral("%1 has no format before its data").arg(name));
            break;
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            return fail(Unreadable, QStringLiteral("%1 is damaged").arg(name));
        }
    }
    if (format != FormatPcm || bits != 16 || m_sampleRate <= 0 || m_channels < 1)
        return fail(Unreadable,
                    QStringLiteral("%1 is not 16-bit PCM audio (format %2, %3 bits, %4 Hz)")
                        .arg(name)
                        .arg(format)
                        .arg(bits)
                        .arg(m_sampleRate));
    if (m_channels == 1 && !controlOnly)
        return fail(Mono, QStringLiteral("%1 is mono: a dance file carries the robot's control "
                                         "signal on a second channel")
                              .arg(name));

    // Writers that stream may leave the data size open; the file's end counts.
    const qint64 frameBytes = qint64(m_channels) * 2;
    const int controlOffset = controlOnly ? 0 : 2;
    const qint64 dataStart = file.pos();
    const qint64 frames =
        qMin<qint64>((file.size() - dataStart) / frameBytes, std::numeric_limits<int>::max() / 2);
    m_control.resize(int(frames));
    // Mapped, the second channel is picked out without copying the file twice.
    const uchar *mapped = frames > 0 ? file.map(dataStart, frames * frameBytes) : nullptr;
    if (mapped) {
        const uchar *frame = mapped + controlOffset;
        qint16 *control = m_control.data();
        for (qint64 i = 0; i < frames; ++i, frame += frameBytes)
            control[i] = fromEndian<qint16>(frame, bigEndian);
        file.unmap(const_cast<uchar *>(mapped));
    } else {
        qint64 done = 0;
        while (done < frames) {
            const qint64 want = qMin<qint64>(BlockFrames, frames - done);
            const QByteArray block = file.read(want * frameBytes);
            const qint64 got = block.size() / frameBytes;
            const char *frame = block.constData() + controlOffset;
            for (qint64 i = 0; i < got; ++i, frame += frameBytes)
                m_control[int(done + i)] = fromEndian<qint16>(frame, bigEndian);
            done += got;
            if (got < want)
                break;
        }
        m_control.resize(int(done));
    }
    m_status = Ok;
    m_error.clear();
    return true;
}

bool DanceAudio::loadMp3(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return fail(Unreadable, QStringLiteral("cannot open %1").arg(path));
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(
            Unreadable,
            QStringLiteral("cannot create a temporary folder: %1").arg(folder.errorString()));
    const QString decoded = folder.filePath(QStringLiteral("decoded.wav"));
    QFile file(path);
    const int channels = file.open(QIODevice::ReadOnly) ? mpegChannels(file) : 0;
    file.close();
    if (channels == 1)
        return fail(Mono, QStringLiteral("%1 is mono: a dance file carries the robot's control "
                                         "signal on a second channel")
                              .arg(path));
    // With the stream known to be stereo, only the control channel is decoded:
    // half the work and half the file. Otherwise mpg123 decides. Damage that
    // reads as a frame of another rate or layer ends the decoding: mpg123
    // would start its WAV file again there and keep only the part after it.
    QStringList options{QStringLiteral("-q"), QStringLiteral("--no-frankenstein")};
    if (channels == 2)
        options << QStringLiteral("--right");
    Mp3Decoder decoder;
    // An absolute path never reads as an option of the decoder.
    decoder.start(QFileInfo(path).absoluteFilePath(), decoded, options);
    const Mp3Decoder::Result result = decoder.wait();
    if (result == Mp3Decoder::Result::NotStarted)
        return fail(
            Unreadable,
            QStringLiteral("cannot run mpg123 (is it installed?): %1").arg(decoder.errorString()));
    if (result != Mp3Decoder::Result::Decoded || !QFileInfo(decoded).isFile()) {
        // A full disk under the temporary folder fails mpg123 as badly as a
        // file that is no MP3; the user needs to know which.
        const QStorageInfo disk(folder.path());
        if (disk.isValid() && disk.bytesAvailable() < FullDiskBytes)
            return fail(Unreadable,
                        QStringLiteral("cannot decode %1: the temporary folder %2 is on a full "
                                       "disk (%3 bytes free; mpg123: %4)")
                            .arg(path, QFileInfo(folder.path()).absolutePath())
                            .arg(disk.bytesAvailable())
                            .arg(lastLine(decoder.standardError())));
        return fail(Unreadable,
                    QStringLiteral("mpg123 could not decode %1 (not an MP3 file?)").arg(path));
    }
    if (!readWav(decoded, path, channels == 2))
        return false;
    if (channels == 2)
        m_channels = 2;
    if (m_control.isEmpty())
        return fail(Unreadable, QStringLiteral("%1 holds no audio").arg(path));
    // mpg123 may give up resyncing after damaged bytes and still succeed.
    const Mp3Length promised = Mp3Length::scan(path);
    m_promisedFrames = promised.sampleFrames();
    m_mpegFrameSamples = promised.samplesPerFrame();
    return true;
}
