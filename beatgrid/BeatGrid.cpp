/*
 * Keeps a song's beats as sample positions, exchanges them with a beat list and derives track
 * boundaries and nearest beats from them. The constructor takes the values unchecked; problem() is
 * the separate test for count, range and order. beatNear and boundaries rely on that order, so
 * beats from elsewhere should pass problem() first.
 */
#include "BeatGrid.h"

#include "BeatList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

BeatGrid::BeatGrid(std::vector<qint32> beats, qint32 length, int sampleRate)
    : m_beats(std::move(beats)), m_length(length), m_sampleRate(sampleRate)
{
}

BeatGrid BeatGrid::fromBeatList(const BeatList &list)
{
    std::vector<qint32> beats(list.count());
    for (quint32 i = 0; i < list.count(); ++i)
        beats[i] = list.beat(i);
    return BeatGrid(std::move(beats), list.length(), list.sampleRate());
}

void BeatGrid::copyTo(BeatList &list) const
{
    list.clear();
    for (qint32 b : m_beats)
        list.addBeat(b);
    list.setLength(m_length);
    list.setSampleRate(m_sampleRate);
}

QString BeatGrid::problem() const
{
    if (m_beats.size() > size_t(Capacity))
        return QStringLiteral("%1 beats, more than the %2 a song may have")
            .arg(m_beats.size())
            .arg(Capacity);
    for (size_t i = 0; i < m_beats.size(); ++i) {
        // A beat exactly on the song's end is allowed. Messages count beats from 1, the loop from
        // 0.
        if (m_beats[i] < 0 || m_beats[i] > m_length)
            return QStringLiteral("beat %1 lies outside the song").arg(i + 1);
        if (i > 0 && m_beats[i] <= m_beats[i - 1])
            return QStringLiteral("beat %1 does not come after beat %2").arg(i + 1).arg(i);
    }
    return QString();
}

std::vector<qint32> BeatGrid::boundaries() const
{
    std::vector<qint32> out;
    if (m_beats.empty())
        return out;
    // Room for the most that can be added: the placeholder, the start and the end.
    out.reserve(m_beats.size() + 3);
    out.push_back(0);
    // Beats 100 and 200 in a song of 300 give 0, 0, 100, 200, 300. With beats 0 and 200 the first
    // beat serves as the start: 0, 0, 200, 300.
    if (m_beats.front() != 0)
        out.push_back(0);
    out.insert(out.end(), m_beats.begin(), m_beats.end());
    if (m_beats.back() != m_length)
        out.push_back(m_length);
    return out;
}

int BeatGrid::boundaryOfBeat(int index) const
{
    // Must match the layout boundaries() builds: two entries precede the first beat, or just the
    // placeholder when that beat is on 0.
    return index + (m_beats.empty() || m_beats.front() != 0 ? 2 : 1);
}

int BeatGrid::beatNear(qint32 sample, qint32 tolerance) const
{
    const auto it = std::lower_bound(m_beats.begin(), m_beats.end(), sample);
    int best = -1;
    // One more than the tolerance, so a beat exactly that far away still counts; 64 bits keep the
    // sum from overflowing.
    qint64 bestDistance = qint64(tolerance) + 1;
    // In sorted beats only the neighbours on either side can be nearest. The earlier one is tried
    // first and wins a tie: for 150 between 100 and 200 it is 100.
    for (auto c : {it - 1, it}) {
        if (c < m_beats.begin() || c >= m_beats.end())
            continue;
        const qint64 d = std::llabs(qint64(*c) - sample);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(c - m_beats.begin());
        }
    }
    return best;
}

qint32 BeatGrid::samplesForMs(double ms) const
{
    return qint32(std::lround(ms * m_sampleRate / 1000.0));
}

bool BeatGrid::operator==(const BeatGrid &other) const
{
    return m_beats == other.m_beats && m_length == other.m_length &&
           m_sampleRate == other.m_sampleRate;
}
