#ifndef BEATLIST_H
#define BEATLIST_H

#include <QtGlobal>
#include <memory>

// Beat positions of one song in sample frames, with the song's sample rate and
// length. The capacity is fixed at construction; adding never allocates.
class BeatList
{
public:
    explicit BeatList(quint32 capacity);

    BeatList(const BeatList &) = delete;
    BeatList &operator=(const BeatList &) = delete;

    quint32 count() const { return m_count; }
    qint32 beat(quint32 index) const;
    int sampleRate() const { return m_sampleRate; }
    int length() const { return m_length; }
    void setSampleRate(int rate) { m_sampleRate = rate; }
    void setLength(int frames) { m_length = frames; }

    // Forgets the positions without overwriting them.
    void clear() { m_count = 0; }
    // Drops the position silently when the list is full.
    void addBeat(qint32 position);
    // Forgets the positions and zeroes them.
    void reset();

private:
    quint32 m_count = 0;
    std::unique_ptr<qint32[]> m_beats;
    qint32 m_sampleRate = 0;
    qint32 m_length = 0;
    quint32 m_capacity;
};

#endif
