#ifndef ZUMBO_GRIDVIEWS_H
#define ZUMBO_GRIDVIEWS_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "PrimitiveRemap.h"
#include "TrackChange.h"

#include <vector>

// What a grid command has done to the window when the grid changes: the beat
// list the track widgets draw from, the widgets moved with their primitives
// (the tracks' placements follow them), the grid and its bars handed to the
// choreography in one change, and the metronome's clicks laid again.
class GridViews
{
public:
    virtual ~GridViews() = default;

    // The grid with its bars, each track's primitives moved to the given
    // places, one per placement in order (span 0: dropped).
    virtual void moveGrid(const BeatGrid &grid, const BeatBars &bars,
                          const std::vector<Placement> &motorPlaces,
                          const std::vector<Placement> &ledPlaces) = 0;
    // The grid with its bars and exactly these primitives (records included).
    virtual void restoreGrid(const BeatGrid &grid, const BeatBars &bars,
                             const std::vector<TrackPlacement> &motor,
                             const std::vector<TrackPlacement> &led) = 0;
};

#endif
