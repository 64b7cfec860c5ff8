#ifndef ZUMBO_MP3LENGTH_H
#define ZUMBO_MP3LENGTH_H

#include <QtGlobal>

class QString;

// The length an MP3 file promises by its own frame headers, found without
// decoding: every MPEG audio frame is counted, across damaged stretches too,
// so that a decoder that gives up part way can be caught out.
class Mp3Length
{
public:
    // Scans the file at `path`; an unreadable file has no frames.
    static Mp3Length scan(const QString &path);
    static Mp3Length scan(const uchar *data, qint64 size);

    // Audio frames (MPEG frames without the encoder's information frame).
    int frames() const { return m_frames; }
    // Sample frames a decoder should give: the frames' samples less the
    // encoder delay and padding named in a LAME tag; 0 when no frame was found
    // or the stream uses a free bit rate.
    qint64 sampleFrames() const { return m_sampleFrames; }
    int sampleRate() const { return m_sampleRate; }
    // Samples of one MPEG frame (1152 or 576 for layer III), 0 when unknown.
    int samplesPerFrame() const { return m_samplesPerFrame; }

private:
    int m_frames = 0;
    qint64 m_sampleFrames = 0;
    int m_sampleRate = 0;
    int m_samplesPerFrame = 0;
};

#endif
