#include "GridCommand.h"

#include "BeatGridActions.h"

GridCommand::GridCommand(BeatGridActions *target, const QString &text, const BeatGrid &before,
                         const BeatGrid &after, bool keepsIndices)
    : QUndoCommand(text), m_target(target), m_before(before), m_after(after),
      m_sectionsBefore(target->trackSections()), m_keepsIndices(keepsIndices)
{
}

void GridCommand::redo()
{
    // The first run moves the primitives it has; later runs restore the record.
    if (!m_done) {
        m_dropped = m_target->applyGrid(m_before, m_after, m_keepsIndices);
        m_sectionsAfter = m_target->trackSections();
        m_done = true;
        return;
    }
    m_target->restoreGrid(m_after, m_sectionsAfter);
}

void GridCommand::undo()
{
    m_target->restoreGrid(m_before, m_sectionsBefore);
}
