#ifndef ZUMBO_BEATGRID_H
#define ZUMBO_BEATGRID_H

#include <QString>
#include <QtGlobal>

#include <vector>

class BeatList;

// The beats of one song as strictly increasing sample positions inside
// [0, length], with the song's length and sample rate. A value type: every
// operation returns a new grid (see BeatGridOps) and undo keeps copies.
class BeatGrid
{
public:
    // The beat list's capacity: no grid holds more beats.
    static constexpr int Capacity = 2000;

    BeatGrid() = default;
    BeatGrid(std::vector<qint32> beats, qint32 length, int sampleRate);

    static BeatGrid fromBeatList(const BeatList &list);
    // Replaces the list's positions; the caller keeps count() within its capacity.
    void copyTo(BeatList &list) const;

    const std::vector<qint32> &beats() const { return m_beats; }
    int count() const { return int(m_beats.size()); }
    qint32 beat(int index) const { return m_beats[size_t(index)]; }
    qint32 length() const { return m_length; }
    int sampleRate() const { return m_sampleRate; }
    bool isEmpty() const { return m_beats.empty(); }

    // Empty when the grid is sound, else why not (order, range, count).
    QString problem() const;

    // The track boundaries built on this grid: a placeholder 0, the song's
    // start, the beats and the song's end, without doubling a beat that lies
    // on the start or the end.
    std::vector<qint32> boundaries() const;
    // Boundary index of beat `index` in boundaries().
    int boundaryOfBeat(int index) const;
    // The beat nearest to `sample`, or -1 when none lies within `tolerance`.
    int beatNear(qint32 sample, qint32 tolerance) const;
    qint32 samplesForMs(double ms) const;

    bool operator==(const BeatGrid &other) const;
    bool operator!=(const BeatGrid &other) const { return !(*this == other); }

private:
    std::vector<qint32> m_beats;
    qint32 m_length = 0;
    int m_sampleRate = 0;
};

#endif
