#include "GridCommand.h"

#include "BeatGridActions.h"

GridCommand::GridCommand(BeatGridActions *target, const QString &text, const BeatGrid &before,
                         const BeatGrid &after, bool keepsIndices, int mergeId)
    : QUndoCommand(text), m_target(target), m_before(before), m_after(after),
      m_barsBefore(target->beatBars()),
      m_barsAfter(m_barsBefore.following(before, after, keepsIndices)),
      m_keepsIndices(keepsIndices), m_mergeId(mergeId)
{
    m_motor = placesFor(before, after, keepsIndices, target->motorPlacements());
    m_led = placesFor(before, after, keepsIndices, target->ledPlacements());
    m_dropped = PrimitiveRemap::droppedCount(m_motor.remapped) +
                PrimitiveRemap::droppedCount(m_led.remapped);
    // Only a dropped primitive cannot be moved back; the records are kept.
    if (m_dropped > 0) {
        m_motorRecords = target->motorRecords();
        m_ledRecords = target->ledRecords();
    }
}

GridCommand::TrackPlaces GridCommand::placesFor(const BeatGrid &before, const BeatGrid &after,
                                                bool keepsIndices,
                                                const std::vector<Placement> &placed)
{
    TrackPlaces places;
    places.before = placed;
    places.remapped = PrimitiveRemap::remap(before, after, keepsIndices, placed);
    for (size_t i = 0; i < placed.size(); ++i) {
        if (places.remapped[i].span > 0) {
            places.keptAfter.push_back(places.remapped[i]);
            places.keptBefore.push_back(placed[i]);
        }
    }
    return places;
}

void GridCommand::redo()
{
    if (m_target->motorPlacements() == m_motor.before && m_target->ledPlacements() == m_led.before)
        m_target->moveGrid(m_after, m_motor.remapped, m_led.remapped);
    else // The tracks changed outside the history: they follow the grid as a new change.
        m_target->applyGrid(m_before, m_after, m_keepsIndices);
    m_target->setBeatBars(m_barsAfter);
}

void GridCommand::undo()
{
    const bool asLeft = m_target->motorPlacements() == m_motor.keptAfter &&
                        m_target->ledPlacements() == m_led.keptAfter;
    if (asLeft && m_dropped == 0)
        m_target->moveGrid(m_before, m_motor.keptBefore, m_led.keptBefore);
    else if (asLeft)
        m_target->restoreGrid(m_before, m_motorRecords, m_ledRecords);
    else
        m_target->applyGrid(m_after, m_before, false);
    m_target->setBeatBars(m_barsBefore);
}

bool GridCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const GridCommand *>(other);
    // A dropped primitive is only brought back by the sections before it.
    if (!next || next->m_mergeId != m_mergeId || m_dropped > 0 || next->m_dropped > 0 ||
        next->m_before != m_after)
        return false;
    // Each kept primitive goes where the next command put it.
    for (auto [mine, theirs] :
         {std::pair<TrackPlaces *, const TrackPlaces *>{&m_motor, &next->m_motor},
          {&m_led, &next->m_led}}) {
        if (theirs->before != mine->keptAfter)
            return false;
        mine->remapped = theirs->remapped;
        mine->keptAfter = theirs->keptAfter;
    }
    m_after = next->m_after;
    m_barsAfter = next->m_barsAfter;
    m_keepsIndices = m_keepsIndices && next->m_keepsIndices;
    if (m_after == m_before && m_barsAfter == m_barsBefore)
        setObsolete(true);
    return true;
}
