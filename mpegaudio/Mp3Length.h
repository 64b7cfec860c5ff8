#ifndef ZUMBO_MP3LENGTH_H
#define ZUMBO_MP3LENGTH_H

#include <QtGlobal>

class QString;

// The length of an MP3 file by its own frame headers, found without decoding;
// the one definition the editor and the inspector share. What counts, by the
// rules of MPEG audio and of the encoder's information frame:
// - the frames of the first stream; a header of another version, layer or
//   sample rate after it is damage (one stream never changes them);
// - damaged stretches between frames are skipped, not taken as the end;
// - the first frame, when it carries the encoder's "Xing" or "Info" tag,
//   decodes to nothing and does not count;
// - the encoder delay and padding that a LAME tag names are taken off, as a
//   decoder does;
// - a frame count in that tag above the frames found means a file cut short:
//   the missing frames count, so that the loss can be told.
class Mp3Length
{
public:
    // Scans the file at `path`; an unreadable file, or one over 1 GiB, has
    // no frames.
    static Mp3Length scan(const QString &path);
    static Mp3Length scan(const uchar *data, qint64 size);

    // Audio frames (MPEG frames without the encoder's information frame).
    int frames() const { return m_frames; }
    // Sample frames a decoder should give; 0 when no frame was found.
    qint64 sampleFrames() const { return m_sampleFrames; }
    int sampleRate() const { return m_sampleRate; }
    // Samples of one MPEG frame (1152 or 576 for layer III), 0 when unknown.
    int samplesPerFrame() const { return m_samplesPerFrame; }
    // The same length in milliseconds (rounded down), -1 without any frame.
    qint64 milliseconds() const;

private:
    int m_frames = 0;
    qint64 m_sampleFrames = 0;
    int m_sampleRate = 0;
    int m_samplesPerFrame = 0;
};

#endif
