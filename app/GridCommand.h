#ifndef ZUMBO_GRIDCOMMAND_H
#define ZUMBO_GRIDCOMMAND_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "PrimitiveRemap.h"
#include "TrackChange.h"

#include <QUndoCommand>

class Choreography;

// One change of the choreography's beat grid together with what it did to
// the placed primitives and the bars. It records the grid, the bars and where
// every primitive of both tracks stood before and after, so undo and redo
// move the same primitives back and forth; when primitives had to be dropped
// it keeps the tracks' placements with their records as well, so that undo
// brings those back exactly. Each step is one change of the choreography,
// which its views follow.
class GridCommand : public QUndoCommand
{
public:
    // Commands with the same non-negative `mergeId` that follow one another
    // become one undo step (repeated nudges).
    // The grid, bars and placements before are the choreography's.
    GridCommand(Choreography *choreography, const QString &text, const BeatGrid &after,
                bool keepsIndices, int mergeId = -1);

    void redo() override;
    void undo() override;
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand *other) override;

    // Primitives the change could not keep.
    int dropped() const { return m_dropped; }

private:
    // Where one track's primitives stand on either side of the change.
    struct TrackPlaces
    {
        std::vector<Placement> before;
        // One entry per entry of `before`; span 0 for a dropped primitive.
        std::vector<Placement> remapped;
        // The kept ones: where they stand after, and where they stood before.
        std::vector<Placement> keptAfter;
        std::vector<Placement> keptBefore;
    };
    static TrackPlaces placesFor(const BeatGrid &before, const BeatGrid &after, bool keepsIndices,
                                 const std::vector<Placement> &placed);
    // The tracks changed outside the history: they follow the grid as a new change.
    void follow(const BeatGrid &from, const BeatGrid &to, bool keepsIndices, const BeatBars &bars);
    bool tracksAt(const std::vector<Placement> &motor, const std::vector<Placement> &led) const;
    // With primitives dropped: the kept ones still hold their records.
    bool keptRecordsAsLeft() const;

    Choreography *m_choreography;
    BeatGrid m_before;
    BeatGrid m_after;
    BeatBars m_barsBefore;
    BeatBars m_barsAfter;
    bool m_keepsIndices;
    TrackPlaces m_motor;
    TrackPlaces m_led;
    std::vector<TrackPlacement> m_motorRecords;
    std::vector<TrackPlacement> m_ledRecords;
    int m_dropped = 0;
    int m_mergeId;
};

#endif
