#ifndef ZUMBO_BEATGRIDOPS_H
#define ZUMBO_BEATGRIDOPS_H

#include "BeatGrid.h"

#include <QString>

#include <vector>

// The result of one grid operation: the new grid and the stretch of the song
// (in samples) where it differs from the old one, or the reason nothing changed.
struct GridChange
{
    bool ok = false;
    QString message;
    BeatGrid grid;
    // True when every beat keeps its index, so primitives follow their beats;
    // otherwise primitives keep their stretch of music (see PrimitiveRemap).
    bool keepsIndices = false;
    qint32 changedFrom = 0;
    qint32 changedTo = 0;
};

// Operations on a beat grid. Each returns a new grid and leaves its argument
// alone; one that would leave the grid unsound (more than BeatGrid::Capacity
// beats, beats out of order or outside the song) changes nothing and says why.
namespace BeatGridOps {

// Moves every beat by numerator/denominator of its interval: later towards the
// next beat (or the song's end), earlier towards the previous beat (or the
// song's start). `numerator` is negative for earlier.
GridChange shift(const BeatGrid &grid, int numerator, int denominator);
// Inserts the midpoint of every interval between two beats.
GridChange doubleTempo(const BeatGrid &grid);
// Keeps every other beat: the 1st, 3rd, ... (`keepOdd`) or the 2nd, 4th, ...
GridChange halveTempo(const BeatGrid &grid, bool keepOdd);
// Moves the whole grid by `samples`; beats pushed past an end of the song stop
// there, and beats that then meet become one.
GridChange nudge(const BeatGrid &grid, qint32 samples);
// Replaces the beats over the tapped span with the taps, cleaned: double taps
// dropped, missed taps filled in, taps far off their neighbours' midpoint
// moved to it, then smoothed. Beats outside the span stay.
GridChange replaceWithTaps(const BeatGrid &grid, std::vector<qint32> taps);
// Moves one beat, kept strictly between its neighbours.
GridChange moveBeat(const BeatGrid &grid, int index, qint32 to);
GridChange addBeat(const BeatGrid &grid, qint32 at);
GridChange deleteBeat(const BeatGrid &grid, int index);
// A whole new set of beats (tracker, label file) for the same song.
GridChange replaceAll(const BeatGrid &grid, std::vector<qint32> beats);

// The cleaned taps alone, as replaceWithTaps uses them.
std::vector<qint32> cleanTaps(std::vector<qint32> taps);

} // namespace BeatGridOps

#endif
