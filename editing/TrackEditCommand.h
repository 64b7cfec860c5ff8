#ifndef ZUMBO_TRACKEDITCOMMAND_H
#define ZUMBO_TRACKEDITCOMMAND_H

#include "TrackChange.h"

#include <QUndoCommand>

class TrackModel;

// One undoable change of one track. It holds the track and copies of the
// placements taken away and put down (beats and records), never a primitive,
// so undo and redo rebuild exactly what was there.
class TrackEditCommand : public QUndoCommand
{
public:
    TrackEditCommand(TrackModel *track, const QString &text, TrackChange change,
                     QUndoCommand *parent = nullptr);

    void redo() override;
    void undo() override;
    // A mergeable command takes in the next mergeable one that changes the
    // same track on from where it left it: the steps of one slider drag.
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    void setMergeable(bool mergeable) { m_mergeable = mergeable; }
    // Whether an undo or a redo (after the first) selects what it put down,
    // so that the user sees what came back.
    void setSelectsOnReplay(bool selects) { m_selectsOnReplay = selects; }

    const TrackChange &change() const { return m_change; }

private:
    TrackModel *m_track;
    TrackChange m_change;
    bool m_mergeable = false;
    bool m_selectsOnReplay = true;
    bool m_done = false;
};

#endif
