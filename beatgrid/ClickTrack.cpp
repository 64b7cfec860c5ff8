/*
 * Adds a short decaying tone to a copy of the mono song at each beat and saves the sum as a WAV
 * file. write() gets one tone from click(), adds it at every beat position, then builds the header
 * and samples in memory. The finished bytes go to FreshFile::replace in one call, whose failure is
 * the one way write() returns false.
 */
#include "ClickTrack.h"

#include "FreshFile.h"

#include <QByteArray>
#include <QDataStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Sets the envelope's time constant to a fifth of the click. At 44100 Hz the click has 1102
// samples and falls by a factor of e every 220.4, so it ends near 0.7 % of its start.
constexpr int DecayDivisor = 5;
constexpr quint16 PcmFormat = 1;
constexpr quint16 Channels = 1;
constexpr quint16 BitsPerSample = 16;
constexpr quint32 FormatChunkSize = 16;
// The RIFF size leaves out its own eight bytes: 4 for "WAVE", 24 for the format chunk and 8 for
// the data chunk's header make 36.
constexpr quint32 HeaderRest = 36;

} // namespace

namespace ClickTrack {

std::vector<qint16> click(int sampleRate)
{
    const int n = std::max(1, int(sampleRate * ClickMs / 1000.0));
    std::vector<qint16> out(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const double envelope = std::exp(-double(i) / (n / double(DecayDivisor)));
        out[size_t(i)] = qint16(std::lround(32767.0 * ClickLevel * envelope *
                                            std::sin(2.0 * Pi * ClickHz * i / sampleRate)));
    }
    return out;
}

bool write(const QString &fileName, const qint16 *mono, quint32 frames, int sampleRate,
           const std::vector<qint32> &beats, QString *error)
{
    std::vector<qint16> mix(mono, mono + frames);
    const std::vector<qint16> tick = click(sampleRate);
    for (qint32 b : beats) {
        // A negative beat gets no click, and a click near the end is cut at the last frame. The
        // sum is 64-bit, so it cannot wrap past the bound.
        for (size_t i = 0; i < tick.size() && b >= 0 && quint64(b) + i < frames; ++i) {
            qint16 &s = mix[size_t(b) + i];
            // Clicks on close beats pile up on the song, so the sum is made as int and clamped:
            // 30000 + 19000 gives 32767, not a wrapped negative value.
            s = qint16(qBound(-32768, int(s) + tick[i], 32767));
        }
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = frames * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(HeaderRest + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << FormatChunkSize << PcmFormat << Channels << quint32(sampleRate)
        << quint32(sampleRate * Channels * BitsPerSample / 8)
        << quint16(Channels * BitsPerSample / 8) << BitsPerSample;
    out.writeRawData("data", 4);
    out << dataBytes;
    // Converts in place, so from here on the samples are in file byte order and no longer fit for
    // arithmetic on a big-endian machine.
    qToLittleEndian<qint16>(mix.data(), qsizetype(mix.size()), mix.data());
    bytes.append(reinterpret_cast<const char *>(mix.data()), int(mix.size() * sizeof(qint16)));
    // Made new in one rename: a link at the name is replaced, never written through.
    QString reason;
    if (!FreshFile::replace(fileName, bytes, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

} // namespace ClickTrack
