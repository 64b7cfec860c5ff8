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

namespace {
constexpr int ParameterDragId = 1;
} // namespace

int TrackEditCommand::id() const
{
    return m_mergeable ? ParameterDragId : -1;
}

bool TrackEditCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const TrackEditCommand *>(other);
    if (!next || !next->m_mergeable || next->m_track != m_track ||
        next->m_change.removed != m_change.added)
        return false;
    m_change.added = next->m_change.added;
    setText(next->text());
    return true;
}
