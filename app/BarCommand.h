#ifndef ZUMBO_BARCOMMAND_H
#define ZUMBO_BARCOMMAND_H

#include "BeatBars.h"

#include <QUndoCommand>

class Choreography;

// One change of the bars on the grid ("Bar Starts Here", a meter, the bars a
// loaded dance brings): the choreography's bars before and after. The beats
// and the placed primitives stay where they are.
class BarCommand : public QUndoCommand
{
public:
    BarCommand(Choreography *choreography, const QString &text, const BeatBars &before,
               const BeatBars &after, QUndoCommand *parent = nullptr);

    void redo() override;
    void undo() override;

private:
    Choreography *m_choreography;
    BeatBars m_before;
    BeatBars m_after;
};

#endif
