/*
 * Translates between a 44-byte block and the held audio format. Reading checks the tags first,
 * because the opening one decides the byte order in which the numbers after it are decoded;
 * writing picks the tag from the format's byte order and encodes to match. Both directions go
 * through one helper that works directly on the block and does not check offsets, so callers must
 * stay within it.
 */
#include "WavFile.h"

#include <QIODevice>
#include <QtEndian>
#include <array>
#include <cstring>

namespace {

constexpr quint16 PcmFormatCode = 1;
constexpr quint32 FormatChunkSize = 16;
// The size field after the first tag leaves out that tag and itself: 44 - 8 = 36 header bytes
// still count.
constexpr int RiffSizeBeyondData = 36;

// Header numbers follow the byte order that the first tag announces.
class HeaderNumbers
{
public:
    HeaderNumbers(uchar *bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    quint16 read16(int offset) const
    {
        return m_bigEndian ? qFromBigEndian<quint16>(m_bytes + offset)
                           : qFromLittleEndian<quint16>(m_bytes + offset);
    }
    quint32 read32(int offset) const
    {
        return m_bigEndian ? qFromBigEndian<quint32>(m_bytes + offset)
                           : qFromLittleEndian<quint32>(m_bytes + offset);
    }
    template <class T> void write(int offset, T value)
    {
        if (m_bigEndian) {
            qToBigEndian(value, m_bytes + offset);
        } else {
            qToLittleEndian(value, m_bytes + offset);
        }
    }
    void write16(int offset, quint16 value) { write(offset, value); }
    void write32(int offset, quint32 value) { write(offset, value); }

private:
    uchar *m_bytes;
    bool m_bigEndian;
};

bool hasTag(const QByteArray &block, int offset, const char *tag)
{
    return std::memcmp(block.constData() + offset, tag, 4) == 0;
}

// Byte rate and block align are 32-bit products; a nonsense format wraps
// instead of overflowing.
qint32 wrapped32(qint64 product)
{
    // Going through unsigned keeps the low 32 bits: 3000000000 becomes -1294967296.
    return static_cast<qint32>(static_cast<quint32>(product));
}

} // namespace

WavFile::WavFile(const QAudioFormat &format, qint64 dataLength)
    : m_format(format), m_dataLength(dataLength)
{
}

bool WavFile::readHeader(QIODevice &device)
{
    // A sequential device cannot seek, so its header is read from where it stands.
    if (!device.isSequential() && !device.seek(0)) {
        return false;
    }
    QByteArray block = device.read(HeaderSize);
    if (block.size() < HeaderSize) {
        return false;
    }
    const bool riff = hasTag(block, 0, "RIFF");
    const bool rifx = hasTag(block, 0, "RIFX");
    if (!riff && !rifx) {
        return false;
    }
    if (!hasTag(block, 8, "WAVE") || !hasTag(block, 12, "fmt ")) {
        return false;
    }
    const HeaderNumbers numbers(reinterpret_cast<uchar *>(block.data()), rifx);
    if (numbers.read16(20) != PcmFormatCode) {
        return false;
    }

    // From here on the members are overwritten, even when the sample size turns out to be
    // unsupported.
    bool verdict = true;
    m_format.setByteOrder(rifx ? QAudioFormat::BigEndian : QAudioFormat::LittleEndian);
    m_format.setChannelCount(numbers.read16(22));
    m_format.setCodec("audio/pcm");
    m_format.setSampleRate(static_cast<int>(numbers.read32(24)));
    const int sampleSize = numbers.read16(34);
    m_format.setSampleSize(sampleSize);
    // WAV stores 8-bit samples unsigned and 16-bit samples signed; the header has no field for it,
    // so the type follows from the size.
    if (sampleSize == 8) {
        m_format.setSampleType(QAudioFormat::UnSignedInt);
    } else if (sampleSize == 16) {
        m_format.setSampleType(QAudioFormat::SignedInt);
    } else {
        verdict = false;
    }
    // The length comes from the device, not the header: 1044 bytes give 1000 of data. The header's
    // own claim is kept separately and may differ.
    m_dataLength = device.size() - HeaderSize;
    m_headerDataLength = numbers.read32(40);
    return verdict;
}

bool WavFile::writeHeader(QIODevice &device) const
{
    std::array<uchar, HeaderSize> block{};
    const bool bigEndian = m_format.byteOrder() == QAudioFormat::BigEndian;
    HeaderNumbers numbers(block.data(), bigEndian);
    const int channels = m_format.channelCount();
    const int sampleSize = m_format.sampleSize();
    const int rate = m_format.sampleRate();

    std::memcpy(block.data(), bigEndian ? "RIFX" : "RIFF", 4);
    // 1000 data bytes are announced as 1036 here and as 1000 in the last field.
    numbers.write32(4, static_cast<quint32>(m_dataLength + RiffSizeBeyondData));
    std::memcpy(block.data() + 8, "WAVE", 4);
    std::memcpy(block.data() + 12, "fmt ", 4);
    numbers.write32(16, FormatChunkSize);
    numbers.write16(20, PcmFormatCode);
    numbers.write16(22, static_cast<quint16>(channels));
    numbers.write32(24, static_cast<quint32>(rate));
    // Bytes per second: 16 bits x 44100 Hz x 2 channels = 1411200 bits, or 176400 bytes. The
    // product is formed in 64 bits and wrapped before the division.
    numbers.write32(28, static_cast<quint32>(wrapped32(qint64(sampleSize) * rate * channels) / 8));
    // Bytes per frame: 2 channels x 16 bits / 8 = 4.
    numbers.write16(32, static_cast<quint16>(wrapped32(qint64(channels) * sampleSize) / 8));
    numbers.write16(34, static_cast<quint16>(sampleSize));
    std::memcpy(block.data() + 36, "data", 4);
    numbers.write32(40, static_cast<quint32>(m_dataLength));
    return device.write(reinterpret_cast<const char *>(block.data()), HeaderSize) == HeaderSize;
}
