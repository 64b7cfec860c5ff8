/*
 * Reduces mono samples to a low and a high per block in one pass, then answers range queries by
 * merging whole blocks.
 */
#include "WaveformSummary.h"

#include <algorithm>

WaveformSummary::WaveformSummary(const qint16 *mono, quint32 frames)
    : m_blocks((size_t(frames) + BlockSize - 1) / BlockSize), m_frames(frames)
{
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const qint16 *p = mono + b * BlockSize;
        const qint16 *end = mono + std::min<size_t>(size_t(frames), (b + 1) * BlockSize);
        qint16 low = *p;
        qint16 high = *p;
        for (; p < end; ++p) {
            low = std::min(low, *p);
            high = std::max(high, *p);
        }
        m_blocks[b] = Range{low, high};
        // Widened to int before negating: a low of -32768 gives 32768, which qint16 cannot hold.
        m_peak = std::max({m_peak, -int(low), int(high)});
    }
}

WaveformSummary::Range WaveformSummary::range(qint64 from, qint64 to) const
{
    const qint64 first = std::max<qint64>(0, from / BlockSize);
    // Rounded up, so blocks touched in part count whole: from 100 to 300 reads blocks 0 to 2.
    const qint64 last = std::min<qint64>(qint64(m_blocks.size()), (to + BlockSize - 1) / BlockSize);
    if (first >= last)
        return Range();
    Range r = m_blocks[size_t(first)];
    for (qint64 b = first + 1; b < last; ++b) {
        r.low = std::min(r.low, m_blocks[size_t(b)].low);
        r.high = std::max(r.high, m_blocks[size_t(b)].high);
    }
    return r;
}
