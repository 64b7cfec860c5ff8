/*
 * Switches the choreography between two complete sets of bars, so redo and undo each need only
 * their own copy.
 */
#include "BarCommand.h"

#include "Choreography.h"

BarCommand::BarCommand(Choreography *choreography, const QString &text, const BeatBars &before,
                       const BeatBars &after, QUndoCommand *parent)
    : QUndoCommand(text, parent), m_choreography(choreography), m_before(before), m_after(after)
{
}

void BarCommand::redo()
{
    m_choreography->setBars(m_after);
}

void BarCommand::undo()
{
    m_choreography->setBars(m_before);
}
