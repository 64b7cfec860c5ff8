/*
 * Keeps positions in one zeroed array of fixed size, where a count marks how many leading entries
 * are valid and bounds both reads and appends.
 */
#include "BeatList.h"

#include <algorithm>

BeatList::BeatList(quint32 capacity) : m_beats(new qint32[capacity]()), m_capacity(capacity) {}

qint32 BeatList::beat(quint32 index) const
{
    if (index < m_capacity && index < m_count) {
        return m_beats[index];
    }
    return 0;
}

void BeatList::addBeat(qint32 position)
{
    if (m_beats && m_count < m_capacity) {
        m_beats[m_count++] = position;
    }
}

void BeatList::reset()
{
    std::fill(m_beats.get(), m_beats.get() + m_capacity, 0);
    m_count = 0;
}
