#include "TrackEditCommand.h"

#include "EditableTrack.h"

#include <utility>

TrackEditCommand::TrackEditCommand(EditableTrack *track, const QString &text, TrackChange change,
                                   QUndoCommand *parent)
    : QUndoCommand(text, parent), m_track(track), m_change(std::move(change))
{
}

void TrackEditCommand::redo()
{
    m_track->applyChange(m_change);
}

void TrackEditCommand::undo()
{
    m_track->applyChange(m_change.inverse());
}
