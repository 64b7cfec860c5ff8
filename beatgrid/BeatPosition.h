#ifndef ZUMBO_BEATPOSITION_H
#define ZUMBO_BEATPOSITION_H

#include <QtGlobal>

class BeatGrid;
class BeatList;

// Where a sample lies in a song's beats, counted as a musician does (bars of
// four beats from the first beat), and the song's tempo.
class BeatPosition
{
public:
    static constexpr int BeatsPerBar = 4;

    // Bar and beat, both from 1; 0 and 0 before the first beat.
    struct BarBeat
    {
        int bar = 0;
        int beat = 0;
    };

    // Number of beats at or before `sample`.
    static int beatsReached(const BeatGrid &grid, qint64 sample);
    static int beatsReached(const BeatList &beats, qint64 sample);
    static BarBeat barBeatAt(const BeatGrid &grid, qint64 sample);
    // The tempo of the median beat interval, so a few missed or doubled beats
    // do not move it; 0 with fewer than two beats or no sample rate.
    static double beatsPerMinute(const BeatGrid &grid);
};

#endif
