#ifndef ZUMBO_TRACKCHANGE_H
#define ZUMBO_TRACKCHANGE_H

#include "TrackRecord.h"

#include <vector>

// One placed primitive in beat units: its start boundary, its span in beats
// and its record (kind, frequency, mask or velocities). Widths follow from
// the beats, so they are not kept.
struct TrackPlacement
{
    int start = 0;
    int span = 0;
    TrackRecord record;

    int end() const { return start + span; }
    bool operator==(const TrackPlacement &other) const
    {
        return start == other.start && span == other.span && record == other.record;
    }
    bool operator!=(const TrackPlacement &other) const { return !(*this == other); }
};

// An edit of one track: the placements taken away, then the placements put
// down. Its inverse swaps the two, which is all an undo needs.
struct TrackChange
{
    std::vector<TrackPlacement> removed;
    std::vector<TrackPlacement> added;

    bool isEmpty() const { return removed.empty() && added.empty(); }
    TrackChange inverse() const { return TrackChange{added, removed}; }
};

// The verbs that name an edit in the undo history ("Delete Twist"), shared
// by the tracks' gestures and the Edit menu's commands.
namespace EditVerb {
constexpr char Drop[] = "Drop";
constexpr char Move[] = "Move";
constexpr char Copy[] = "Copy";
constexpr char Resize[] = "Resize";
constexpr char Lengthen[] = "Lengthen";
constexpr char Shorten[] = "Shorten";
constexpr char Duplicate[] = "Duplicate";
constexpr char Delete[] = "Delete";
constexpr char Cut[] = "Cut";
constexpr char Paste[] = "Paste";
} // namespace EditVerb

#endif
