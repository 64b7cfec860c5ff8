#ifndef ZUMBO_GRIDLOADCOMMAND_H
#define ZUMBO_GRIDLOADCOMMAND_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "TrackChange.h"

#include <QUndoCommand>

#include <vector>

class Choreography;

// The part of loading a choreography that brings its own grid: the last
// child of the load step, run after its siblings took the current primitives
// away. It puts the saved grid with its bars under the empty tracks and the
// file's primitives on it; undo takes them away and puts the old grid and
// bars back, before the siblings' undo returns the old primitives.
class GridLoadCommand : public QUndoCommand
{
public:
    // The grid and bars before are the choreography's.
    GridLoadCommand(Choreography *choreography, const BeatGrid &grid, const BeatBars &bars,
                    std::vector<TrackPlacement> motor, std::vector<TrackPlacement> led,
                    QUndoCommand *parent);

    void redo() override;
    void undo() override;

private:
    Choreography *m_choreography;
    BeatGrid m_before;
    BeatGrid m_after;
    BeatBars m_barsBefore;
    BeatBars m_barsAfter;
    std::vector<TrackPlacement> m_motor;
    std::vector<TrackPlacement> m_led;
};

#endif
