/*
 * Applies a stored change to a track and reverses it by applying the inverse, so redo and undo
 * share one path through the track model. After a successful apply, a replay also asks the track
 * to select the placements put down, found by their start beats. Consecutive mergeable commands
 * can fold into one.
 */
#include "TrackEditCommand.h"

#include "TrackModel.h"

#include <utility>

TrackEditCommand::TrackEditCommand(TrackModel *track, const QString &text, TrackChange change,
                                   QUndoCommand *parent)
    : QUndoCommand(text, parent), m_track(track), m_change(std::move(change))
{
}

namespace {

std::vector<int> startsOf(const std::vector<TrackPlacement> &placements)
{
    std::vector<int> starts;
    for (const TrackPlacement &p : placements)
        starts.push_back(p.start);
    return starts;
}

} // namespace

void TrackEditCommand::redo()
{
    // The first redo is the edit itself: the selection stays as the gesture left it.
    if (m_track->apply(m_change) && m_done && m_selectsOnReplay)
        m_track->requestSelection(startsOf(m_change.added));
    m_done = true;
}

void TrackEditCommand::undo()
{
    if (m_track->apply(m_change.inverse()) && m_selectsOnReplay)
        m_track->requestSelection(startsOf(m_change.removed));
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
    // The next step must remove exactly what this one added. Only the added side is then replaced,
    // so one undo goes back to before the first step.
    if (!next || !next->m_mergeable || next->m_track != m_track ||
        next->m_change.removed != m_change.added)
        return false;
    m_change.added = next->m_change.added;
    setText(next->text());
    return true;
}
