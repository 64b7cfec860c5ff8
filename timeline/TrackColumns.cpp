/*
 * Turns boundary samples into pixel columns and records for each column the start boundary of the
 * primitive drawn there, 0 meaning free. Laying boundaries or changing the zoom of a laid song
 * empties the holders, so the caller must call hold again for each primitive. endBoundaryFor and
 * isFree then read the holders to keep primitives from overlapping.
 */
#include "TrackColumns.h"

#include <QDebug>

#include <algorithm>
#include <limits>

void TrackColumns::setBoundaries(const std::vector<qint32> &boundaries, unsigned sampleRate,
                                 qint32 length)
{
    m_sampleRate = sampleRate;
    m_length = length;
    m_pixels.resize(boundaries.size());
    for (size_t i = 0; i < boundaries.size(); ++i)
        m_pixels[i] = unsigned(pixelColumn(boundaries[i]));
    m_holders.assign(size_t(pixelColumn(m_length)), 0);
}

void TrackColumns::clear()
{
    m_sampleRate = 0;
    m_length = 0;
    m_pixels.clear();
    m_holders.clear();
}

bool TrackColumns::setPixelsPerSecond(double pixelsPerSecond, const std::vector<qint32> &boundaries)
{
    // The negated test also refuses NaN.
    if (!(pixelsPerSecond > 0.0) || pixelsPerSecond == m_pixelsPerSecond)
        return false;
    m_pixelsPerSecond = pixelsPerSecond;
    if (!m_pixels.empty())
        setBoundaries(boundaries, m_sampleRate, m_length);
    return true;
}

int TrackColumns::pixelColumn(qint32 sample) const
{
    if (m_sampleRate == 0 || sample <= 0)
        return 0;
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
    while (k < n && qint64(m_pixels[k]) <= left)
        ++k;
    // The song's end cannot start an interval, hence the cap at n - 2, which would wrap around for
    // fewer than two boundaries.
    return int(std::min(k - 1, n - 2));
}

int TrackColumns::endBoundaryFor(int i, int reach) const
{
    const qint64 end = qint64(m_pixels[size_t(i)]) + reach;
    const unsigned last = count() - 1;
    unsigned j = unsigned(i) + 1;
    // Stops at a boundary whose column is held, so the new primitive ends where the next one
    // begins.
    while (qint64(m_pixels[j]) < end && j < last && holder(int(m_pixels[j])) == 0)
        ++j;
    return int(j);
}

int TrackColumns::placedWidth(int s, int e) const
{
    return std::max(0, int(m_pixels[size_t(e)]) - int(m_pixels[size_t(s)]) - 1);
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
    // The end column itself stays free for a neighbour starting there.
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
    // Stops at the first column not held by s, so a neighbour's columns are left alone.
    for (size_t x = m_pixels[size_t(s)]; x < m_holders.size() && m_holders[x] == s; ++x)
        m_holders[x] = 0;
}

void TrackColumns::releaseAll()
{
    std::fill(m_holders.begin(), m_holders.end(), 0);
}

bool TrackColumns::isFree(int s, int m) const
{
    // The sum is made in 64 bits so that a large m cannot overflow.
    if (s < 1 || m < 1 || qint64(s) + m >= qint64(count()))
        return false;
    const size_t end = std::min<size_t>(m_pixels[size_t(s + m)], m_holders.size());
    for (size_t x = m_pixels[size_t(s)]; x < end; ++x) {
        if (m_holders[x] != 0)
            return false;
    }
    return true;
}
