#include "Mp3FrameWalker.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int Id3HeaderBytes = 10;
constexpr int Id3FooterFlag = 0x10;
// How far into a frame an information tag may start (after the side info).
constexpr int InfoSearchBytes = 64;
// The ID3v1 tag at a file's end: "TAG" and 125 bytes of fields.
constexpr int Id3v1Bytes = 128;

} // namespace

Mp3FrameWalker::Mp3FrameWalker(const uchar *data, qint64 size, StreamRule rule)
    : m_data(data), m_size(size), m_rule(rule), m_pos(qMin(size, id3TagBytes(data, size)))
{
}

bool Mp3FrameWalker::next()
{
    if (m_header.isValid())
        m_pos += m_header.frameBytes;
    m_header = Mp3FrameHeader();
    for (; m_size - m_pos >= Mp3FrameHeader::Bytes; ++m_pos) {
        const Mp3FrameHeader h = Mp3FrameHeader::parse(m_data + m_pos);
        if (confirmed(h)) {
            m_header = h;
            if (!m_stream.isValid())
                m_stream = h;
            return true;
        }
    }
    return false;
}

bool Mp3FrameWalker::confirmed(const Mp3FrameHeader &h) const
{
    if (!h.isValid() || h.frameBytes > m_size - m_pos)
        return false;
    if (m_rule == FirstStreamOnly && m_stream.isValid() && !h.sameStream(m_stream))
        return false;
    const qint64 next = m_pos + h.frameBytes;
    // The last frame is followed by the end or by an ID3v1 tag.
    if (m_size - next < Mp3FrameHeader::Bytes ||
        (m_size - next == Id3v1Bytes && std::memcmp(m_data + next, "TAG", 3) == 0))
        return true;
    const Mp3FrameHeader after = Mp3FrameHeader::parse(m_data + next);
    return after.isValid() && after.sameStream(h);
}

const uchar *Mp3FrameWalker::infoTag() const
{
    if (!m_header.isValid())
        return nullptr;
    const uchar *from = frame() + Mp3FrameHeader::Bytes;
    const uchar *to = frame() + qMin(m_header.frameBytes, InfoSearchBytes);
    if (const uchar *xing = findTag(from, to, "Xing"))
        return xing;
    return findTag(from, to, "Info");
}

qint64 Mp3FrameWalker::id3TagBytes(const uchar *data, qint64 size)
{
    if (size < Id3HeaderBytes || std::memcmp(data, "ID3", 3) != 0)
        return 0;
    // The tag's size is stored in 7-bit bytes.
    const qint64 body = qint64(data[6] & 0x7F) << 21 | qint64(data[7] & 0x7F) << 14 |
                        qint64(data[8] & 0x7F) << 7 | qint64(data[9] & 0x7F);
    return Id3HeaderBytes + body + ((data[5] & Id3FooterFlag) ? Id3HeaderBytes : 0);
}

const uchar *Mp3FrameWalker::findTag(const uchar *from, const uchar *to, const char *tag)
{
    const size_t n = std::strlen(tag);
    for (const uchar *p = from; to - p >= std::ptrdiff_t(n); ++p)
        if (std::memcmp(p, tag, n) == 0)
            return p;
    return nullptr;
}
