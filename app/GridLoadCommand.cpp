/*
 * Swaps the choreography between the grid and bars found at construction and a loaded state,
 * handing restoreGrid whole lists both ways.
 */
#include "GridLoadCommand.h"

#include "Choreography.h"

GridLoadCommand::GridLoadCommand(Choreography *choreography, const BeatGrid &grid,
                                 const BeatBars &bars, std::vector<TrackPlacement> motor,
                                 std::vector<TrackPlacement> led, QUndoCommand *parent)
    : QUndoCommand(parent), m_choreography(choreography), m_before(choreography->grid()),
      m_after(grid), m_barsBefore(choreography->bars()), m_barsAfter(bars),
      m_motor(std::move(motor)), m_led(std::move(led))
{
}

void GridLoadCommand::redo()
{
    m_choreography->restoreGrid(m_after, m_barsAfter, m_motor, m_led);
}

void GridLoadCommand::undo()
{
    // The lists are empty because the parent undoes its children in reverse, so the former
    // primitives return only after this.
    m_choreography->restoreGrid(m_before, m_barsBefore, {}, {});
}
