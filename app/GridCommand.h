#ifndef ZUMBO_GRIDCOMMAND_H
#define ZUMBO_GRIDCOMMAND_H

#include "BeatGrid.h"

#include <QByteArray>
#include <QUndoCommand>

class BeatGridActions;

// One change of the beat grid together with what it did to the placed
// primitives. It keeps the grid and both track sections as they were before
// and after, so undo and redo restore them exactly whatever was remapped or
// dropped in between.
class GridCommand : public QUndoCommand
{
public:
    GridCommand(BeatGridActions *target, const QString &text, const BeatGrid &before,
                const BeatGrid &after, bool keepsIndices);

    void redo() override;
    void undo() override;

    // Primitives the first run could not keep.
    int dropped() const { return m_dropped; }

private:
    BeatGridActions *m_target;
    BeatGrid m_before;
    BeatGrid m_after;
    QByteArray m_sectionsBefore;
    QByteArray m_sectionsAfter;
    bool m_keepsIndices;
    bool m_done = false;
    int m_dropped = 0;
};

#endif
