#ifndef ZUMBO_PRIMITIVEREMAP_H
#define ZUMBO_PRIMITIVEREMAP_H

#include "BeatGrid.h"

#include <vector>

// Where a placed primitive sits on its track: its start boundary and the
// number of beat intervals it covers. A span of 0 marks a dropped primitive.
struct Placement
{
    int start = 0;
    int span = 0;
    bool operator==(const Placement &o) const { return start == o.start && span == o.span; }
};

// Where the primitives of one track go when the grid under them changes. The
// input is in start order without overlaps, as a track holds it; the output
// has one entry per input entry, again without overlaps, every kept primitive
// at least one beat long and inside the new track.
namespace PrimitiveRemap {

// Keeps the stretch of music: start and end snap to the nearest new boundaries.
std::vector<Placement> byTime(const std::vector<qint32> &oldBoundaries,
                              const std::vector<qint32> &newBoundaries,
                              const std::vector<Placement> &placed);
// Keeps the beat indices: a primitive moves with the beats it started and ended on.
std::vector<Placement> byIndex(const BeatGrid &before, const BeatGrid &after,
                               const std::vector<Placement> &placed);
// byIndex when `keepsIndices`, else byTime.
std::vector<Placement> remap(const BeatGrid &before, const BeatGrid &after, bool keepsIndices,
                             const std::vector<Placement> &placed);
int droppedCount(const std::vector<Placement> &remapped);

} // namespace PrimitiveRemap

#endif
