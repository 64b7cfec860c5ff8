/*
 * Turns a song's beats into boundary samples, maps those to pixel columns at the current zoom, and
 * keeps one entry per column naming the start boundary that holds it. Samples are the lasting
 * data; columns and holders are derived from them. Loading beats or changing the zoom therefore
 * rebuilds both and drops the holds, which the caller must set again. Placing works by asking
 * where a start and end fall, testing that the range is free, then holding it.
 */
#include "TrackColumns.h"

#include "BeatList.h"
#include "TrackSection.h"

#include <QDebug>

#include <algorithm>
#include <limits>

void TrackColumns::setBeats(const BeatList &beats)
{
    m_sampleRate = unsigned(std::max(0, beats.sampleRate()));
    m_length = beats.length();
    const unsigned n = beats.count();
    m_samples.clear();
    m_samples.reserve(n + 3);
    m_samples.push_back(0);
    // Boundary 1 must be the song start, so a 0 is added unless the first beat supplies it: beats
    // 100 and 200 in a song of length 300 give 0, 0, 100, 200, 300.
    if (n == 0 || beats.beat(0) != 0)
        m_samples.push_back(0);
    for (unsigned i = 0; i < n; ++i)
        m_samples.push_back(beats.beat(i));
    if (n == 0 || beats.beat(n - 1) != m_length)
        m_samples.push_back(m_length);
    placeBoundaries();
}

void TrackColumns::clear()
{
    m_sampleRate = 0;
    m_length = 0;
    m_samples.clear();
    m_pixels.clear();
    m_holders.clear();
}

bool TrackColumns::setPixelsPerSecond(double pixelsPerSecond)
{
    // Written as a negated test so that NaN is refused too.
    if (!(pixelsPerSecond > 0.0) || pixelsPerSecond == m_pixelsPerSecond)
        return false;
    m_pixelsPerSecond = pixelsPerSecond;
    if (!m_samples.empty())
        placeBoundaries();
    return true;
}

void TrackColumns::placeBoundaries()
{
    m_pixels.resize(m_samples.size());
    for (size_t i = 0; i < m_samples.size(); ++i)
        m_pixels[i] = unsigned(pixelColumn(m_samples[i]));
    m_holders.assign(size_t(pixelColumn(m_length)), 0);
}

int TrackColumns::pixelColumn(qint32 sample) const
{
    if (m_sampleRate == 0 || sample <= 0)
        return 0;
    // The limit is applied in 64 bits, before narrowing, so a far sample cannot wrap to a negative
    // column.
    return int(qMin<qint64>(timeScale().xForSample(sample), std::numeric_limits<int>::max()));
}

int TrackColumns::cursorColumn(double seconds) const
{
    const double column = seconds * m_pixelsPerSecond;
    return int(qBound(0.0, column, double(std::numeric_limits<int>::max())));
}

int TrackColumns::startBoundaryAt(int left) const
{
    const unsigned n = count();
    unsigned k = 1;
    // With columns 0, 0, 50, 100 and left 60, k stops at 3 and the answer is 2; left 200 runs k to
    // 4, and the cap still gives 2.
    while (k < n && qint64(m_pixels[k]) <= left)
        ++k;
    return int(std::min(k - 1, n - 2));
}

int TrackColumns::endBoundaryFor(int i, int reach) const
{
    const qint64 end = qint64(m_pixels[size_t(i)]) + reach;
    const unsigned last = count() - 1;
    unsigned j = unsigned(i) + 1;
    // With columns 0, 0, 50, 100, 150, i 1 and reach 60, j passes 50 and stops at 100, boundary 3.
    // A holder at column 50 would stop it at 2.
    while (qint64(m_pixels[j]) < end && j < last && holder(int(m_pixels[j])) == 0)
        ++j;
    return int(j);
}

int TrackColumns::placedWidth(int s, int e) const
{
    return std::max(0, int(m_pixels[size_t(e)]) - int(m_pixels[size_t(s)]) - 1);
}

int TrackColumns::recordWidth(int s, int e) const
{
    return TrackSection::fileWidth(m_samples[size_t(s)], m_samples[size_t(e)], int(m_sampleRate));
}

int TrackColumns::holder(int x) const
{
    if (x < 0 || size_t(x) >= m_holders.size())
        return 0;
    return m_holders[size_t(x)];
}

void TrackColumns::hold(int s, int e)
{
    if (s <= 0 || unsigned(s) >= count())
        return;
    // Column e itself stays out, so the next primitive can start there. Existing holders are
    // overwritten without a check.
    size_t end = (e >= 0 && unsigned(e) < count()) ? m_pixels[size_t(e)] : m_holders.size();
    end = std::min(end, m_holders.size());
    for (size_t x = m_pixels[size_t(s)]; x < end; ++x)
        m_holders[x] = s;
}

void TrackColumns::release(int s)
{
    if (s < 0 || unsigned(s) >= count()) {
        qDebug() << "INVALID INDEX RECEIVED IN DEL OCCUP";
        return;
    }
    if (s == 0)
        return;
    // No end is needed: the run stops at the first column with another holder.
    for (size_t x = m_pixels[size_t(s)]; x < m_holders.size() && m_holders[x] == s; ++x)
        m_holders[x] = 0;
}

bool TrackColumns::isFree(int s, int m) const
{
    // The sum is taken in 64 bits so that a huge m cannot overflow past the range test.
    if (s < 1 || m < 1 || qint64(s) + m >= qint64(count()))
        return false;
    const size_t end = std::min<size_t>(m_pixels[size_t(s + m)], m_holders.size());
    for (size_t x = m_pixels[size_t(s)]; x < end; ++x) {
        if (m_holders[x] != 0)
            return false;
    }
    return true;
}
