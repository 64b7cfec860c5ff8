#ifndef ZUMBO_BARCOMMAND_H
#define ZUMBO_BARCOMMAND_H

#include "BeatBars.h"

#include <QUndoCommand>

class BeatGridActions;

// One change of the bars on the grid ("Bar Starts Here", a meter, the bars a
// loaded dance brings): the bars before and after. The beats and the placed
// primitives stay where they are.
class BarCommand : public QUndoCommand
{
public:
    BarCommand(BeatGridActions *target, const QString &text, const BeatBars &before,
               const BeatBars &after, QUndoCommand *parent = nullptr);

    void redo() override;
    void undo() override;

private:
    BeatGridActions *m_target;
    BeatBars m_before;
    BeatBars m_after;
};

#endif
