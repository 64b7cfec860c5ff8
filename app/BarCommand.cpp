#include "BarCommand.h"

#include "BeatGridActions.h"

BarCommand::BarCommand(BeatGridActions *target, const QString &text, const BeatBars &before,
                       const BeatBars &after, QUndoCommand *parent)
    : QUndoCommand(text, parent), m_target(target), m_before(before), m_after(after)
{
}

void BarCommand::redo()
{
    m_target->setBeatBars(m_after);
}

void BarCommand::undo()
{
    m_target->setBeatBars(m_before);
}
