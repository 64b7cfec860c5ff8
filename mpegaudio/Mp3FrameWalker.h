#ifndef ZUMBO_MP3FRAMEWALKER_H
#define ZUMBO_MP3FRAMEWALKER_H

#include "Mp3FrameHeader.h"

// Walks the MPEG audio frames of a file in memory without decoding them. An
// ID3v2 tag at the start is skipped whole. A header counts as a frame when the
// frame fits and the next header of the same stream follows right behind it
// (or fewer bytes than a header, or just an ID3v1 tag, are left): a sync
// pattern inside damaged bytes rarely passes both, and such stretches are
// skipped byte by byte.
class Mp3FrameWalker
{
public:
    enum StreamRule
    {
        AnyStream,      // every confirmed frame, whatever stream it belongs to
        FirstStreamOnly // only frames of the first confirmed frame's stream
    };

    // `data` must stay readable while the walker is used.
    Mp3FrameWalker(const uchar *data, qint64 size, StreamRule rule = AnyStream);

    // Moves to the next frame; false when there is none left.
    bool next();

    // The current frame (valid after next() answered true).
    const Mp3FrameHeader &header() const { return m_header; }
    const uchar *frame() const { return m_data + m_pos; }
    qint64 offset() const { return m_pos; }
    // The encoder's information tag ("Xing" for VBR, "Info" for CBR) where it
    // puts it inside the current frame, or nullptr.
    const uchar *infoTag() const;

    // Bytes of an ID3v2 tag (with its footer) at the start of `data`, 0 for none.
    static qint64 id3TagBytes(const uchar *data, qint64 size);
    // The first `tag` (a C string) lying whole in [from, to), or nullptr.
    static const uchar *findTag(const uchar *from, const uchar *to, const char *tag);

private:
    bool confirmed(const Mp3FrameHeader &h) const;

    const uchar *m_data;
    qint64 m_size;
    StreamRule m_rule;
    qint64 m_pos;
    Mp3FrameHeader m_header;
    Mp3FrameHeader m_stream;
};

#endif
