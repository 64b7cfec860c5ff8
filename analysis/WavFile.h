#ifndef WAVFILE_H
#define WAVFILE_H

#include <QAudioFormat>

class QIODevice;

// The fixed 44-byte header of a PCM WAV file: data begins at byte 44.
// "RIFF" files hold little-endian numbers and samples, "RIFX" files
// big-endian ones; both are read and written in their own byte order.
class WavFile
{
public:
    static constexpr int HeaderSize = 44;

    WavFile(const QAudioFormat &format, qint64 dataLength);

    // Reads and checks the header. A short read, a wrong tag or a code other
    // than PCM change nothing; an unsupported sample size returns false with
    // the members already updated.
    bool readHeader(QIODevice &device);
    // Writes the header for the held format and data length at the device's
    // current position; true when all 44 bytes were written.
    bool writeHeader(QIODevice &device) const;

    QAudioFormat format() const { return m_format; }
    qint64 dataLength() const { return m_dataLength; }
    quint32 headerDataLength() const { return m_headerDataLength; }

private:
    QAudioFormat m_format;
    qint64 m_dataLength;
    quint32 m_headerDataLength = 0;
};

#endif
