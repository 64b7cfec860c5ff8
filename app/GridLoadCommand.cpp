#include "GridLoadCommand.h"

#include "BeatGridActions.h"

GridLoadCommand::GridLoadCommand(BeatGridActions *target, const BeatGrid &before,
                                 const BeatGrid &after, std::vector<TrackPlacement> motor,
                                 std::vector<TrackPlacement> led, QUndoCommand *parent)
    : QUndoCommand(parent), m_target(target), m_before(before), m_after(after),
      m_motor(std::move(motor)), m_led(std::move(led))
{
}

void GridLoadCommand::redo()
{
    m_target->restoreGrid(m_after, m_motor, m_led);
}

void GridLoadCommand::undo()
{
    m_target->restoreGrid(m_before, {}, {});
}
