#ifndef ZUMBO_TRACKEDITCOMMAND_H
#define ZUMBO_TRACKEDITCOMMAND_H

#include "TrackChange.h"

#include <QUndoCommand>

class EditableTrack;

// One undoable change of one track. It holds the track and copies of the
// placements taken away and put down (beats and records), never a primitive,
// so undo and redo rebuild exactly what was there.
class TrackEditCommand : public QUndoCommand
{
public:
    TrackEditCommand(EditableTrack *track, const QString &text, TrackChange change,
                     QUndoCommand *parent = nullptr);

    void redo() override;
    void undo() override;

    const TrackChange &change() const { return m_change; }

private:
    EditableTrack *m_track;
    TrackChange m_change;
};

#endif
