#ifndef ZUMBO_MP3DURATION_H
#define ZUMBO_MP3DURATION_H

#include <QByteArray>
#include <QString>

// The length of an MPEG audio file as its own frame headers give it: every
// frame the walk through them confirms (Mp3FrameWalker) counts, the encoder's
// information frame too, and damaged stretches between frames are skipped, so
// a file with garbage in its middle still reports its whole length.
class Mp3Duration
{
public:
    // Milliseconds of audio in `bytes`, or -1 when it holds no MPEG audio frame.
    static qint64 ofBytes(const QByteArray &bytes);
    static qint64 ofBytes(const uchar *data, qint64 size);
    // The same for a file, read through a mapping; -1 also when it cannot be
    // read or is far too large for a song.
    static qint64 ofFile(const QString &fileName);
};

#endif
