#ifndef TESTWAV_H
#define TESTWAV_H

// Small WAV files written byte by byte for the analysis tests, independent of
// the WavFile class they check.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <QtEndian>

namespace TestWav {

struct Layout
{
    QByteArray tag = "RIFF";
    quint16 formatCode = 1;
    quint16 channels = 2;
    quint32 rate = 44100;
    quint16 bits = 16;
};

inline void put(QByteArray &bytes, quint32 value, int width, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        bytes.append(char((value >> shift) & 0xff));
    }
}

// A 44-byte header; `dataSize` is what it announces at byte 40.
inline QByteArray header(const Layout &layout, quint32 dataSize)
{
    const bool big = layout.tag == "RIFX";
    QByteArray bytes = layout.tag;
    put(bytes, dataSize + 36, 4, big);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4, big);
    put(bytes, layout.formatCode, 2, big);
    put(bytes, layout.channels, 2, big);
    put(bytes, layout.rate, 4, big);
    put(bytes, layout.rate * layout.channels * layout.bits / 8, 4, big);
    put(bytes, layout.channels * layout.bits / 8, 2, big);
    put(bytes, layout.bits, 2, big);
    bytes += "data";
    put(bytes, dataSize, 4, big);
    return bytes;
}

// Samples in file order (interleaved), as 16-bit or unsigned 8-bit values.
inline QByteArray samples(const Layout &layout, const QVector<int> &values)
{
    QByteArray bytes;
    for (int v : values) {
        put(bytes, quint32(v), layout.bits / 8, layout.tag == "RIFX");
    }
    return bytes;
}

inline QByteArray file(const Layout &layout, const QVector<int> &values)
{
    const QByteArray data = samples(layout, values);
    return header(layout, quint32(data.size())) + data;
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

} // namespace TestWav

#endif
