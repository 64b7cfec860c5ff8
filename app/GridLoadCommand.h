#ifndef ZUMBO_GRIDLOADCOMMAND_H
#define ZUMBO_GRIDLOADCOMMAND_H

#include "BeatGrid.h"
#include "TrackChange.h"

#include <QUndoCommand>

#include <vector>

class BeatGridActions;

// The part of loading a choreography that brings its own grid: the last
// child of the load step, run after its siblings took the current primitives
// away. It puts the saved grid under the empty tracks and the file's
// primitives on it; undo takes them away and puts the old grid back, before
// the siblings' undo returns the old primitives.
class GridLoadCommand : public QUndoCommand
{
public:
    GridLoadCommand(BeatGridActions *target, const BeatGrid &before, const BeatGrid &after,
                    std::vector<TrackPlacement> motor, std::vector<TrackPlacement> led,
                    QUndoCommand *parent);

    void redo() override;
    void undo() override;

private:
    BeatGridActions *m_target;
    BeatGrid m_before;
    BeatGrid m_after;
    std::vector<TrackPlacement> m_motor;
    std::vector<TrackPlacement> m_led;
};

#endif
