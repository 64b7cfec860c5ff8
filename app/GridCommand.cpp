/*
 * Moves a choreography between two beat grids and keeps its placed primitives in step, as one
 * undoable edit. The constructor only reads the current state and works out where each primitive
 * lands; the grid itself first moves in redo(). Both redo() and undo() compare the tracks with the
 * stored places: on a match they replay what was stored, otherwise follow() works out new places
 * from what is on the tracks now.
 */
#include "GridCommand.h"

#include "Choreography.h"

// m_barsAfter is computed from m_before and m_barsBefore, so both must stay declared ahead of it
// in the class: members are initialised in declaration order.
GridCommand::GridCommand(Choreography *choreography, const QString &text, const BeatGrid &after,
                         bool keepsIndices, int mergeId)
    : QUndoCommand(text), m_choreography(choreography), m_before(choreography->grid()),
      m_after(after), m_barsBefore(choreography->bars()),
      m_barsAfter(m_barsBefore.following(m_before, after, keepsIndices)),
      m_keepsIndices(keepsIndices), m_mergeId(mergeId)
{
    m_motor = placesFor(m_before, after, keepsIndices, choreography->motor().places());
    m_led = placesFor(m_before, after, keepsIndices, choreography->led().places());
    m_dropped = PrimitiveRemap::droppedCount(m_motor.remapped) +
                PrimitiveRemap::droppedCount(m_led.remapped);
    // Only a dropped primitive cannot be moved back; the records are kept.
    if (m_dropped > 0) {
        m_motorRecords = choreography->motor().placements();
        m_ledRecords = choreography->led().placements();
    }
}

GridCommand::TrackPlaces GridCommand::placesFor(const BeatGrid &before, const BeatGrid &after,
                                                bool keepsIndices,
                                                const std::vector<Placement> &placed)
{
    TrackPlaces places;
    places.before = placed;
    places.remapped = PrimitiveRemap::remap(before, after, keepsIndices, placed);
    // With three primitives of which the middle one gets span 0, remapped keeps three entries
    // while keptAfter and keptBefore hold two each, the first and the third, still paired by
    // index.
    for (size_t i = 0; i < placed.size(); ++i) {
        if (places.remapped[i].span > 0) {
            places.keptAfter.push_back(places.remapped[i]);
            places.keptBefore.push_back(placed[i]);
        }
    }
    return places;
}

bool GridCommand::tracksAt(const std::vector<Placement> &motor,
                           const std::vector<Placement> &led) const
{
    return m_choreography->motor().places() == motor && m_choreography->led().places() == led;
}

bool GridCommand::keptRecordsAsLeft() const
{
    // The kept placements hold the records they had before, in the same order.
    const auto same = [](const TrackModel &track, const TrackPlaces &places,
                         const std::vector<TrackPlacement> &records) {
        const std::vector<TrackPlacement> now = track.placements();
        size_t k = 0;
        // k counts kept primitives only, so with entry 1 of three dropped, now[1] is checked
        // against records[2]; a track holding more primitives than were kept fails at the end.
        for (size_t i = 0; i < records.size(); ++i) {
            if (places.remapped[i].span <= 0)
                continue;
            if (k >= now.size() || now[k].record != records[i].record)
                return false;
            ++k;
        }
        return k == now.size();
    };
    return same(m_choreography->motor(), m_motor, m_motorRecords) &&
           same(m_choreography->led(), m_led, m_ledRecords);
}

void GridCommand::follow(const BeatGrid &from, const BeatGrid &to, bool keepsIndices,
                         const BeatBars &bars)
{
    m_choreography->moveGrid(
        to, bars, PrimitiveRemap::remap(from, to, keepsIndices, m_choreography->motor().places()),
        PrimitiveRemap::remap(from, to, keepsIndices, m_choreography->led().places()));
}

void GridCommand::redo()
{
    if (tracksAt(m_motor.before, m_led.before))
        m_choreography->moveGrid(m_after, m_barsAfter, m_motor.remapped, m_led.remapped);
    else
        follow(m_before, m_after, m_keepsIndices, m_barsAfter);
}

void GridCommand::undo()
{
    // Bringing the dropped primitives back puts every record back as it was,
    // so it is done only when no record was changed since.
    const bool asLeft =
        tracksAt(m_motor.keptAfter, m_led.keptAfter) && (m_dropped == 0 || keptRecordsAsLeft());
    // moveGrid can only move primitives that are still on the tracks, so with some dropped both
    // tracks are rebuilt from the stored records.
    if (asLeft && m_dropped == 0)
        m_choreography->moveGrid(m_before, m_barsBefore, m_motor.keptBefore, m_led.keptBefore);
    else if (asLeft)
        m_choreography->restoreGrid(m_before, m_barsBefore, m_motorRecords, m_ledRecords);
    else
        follow(m_after, m_before, false, m_barsBefore);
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
        // Nothing was dropped on either side, so remapped still has one entry per entry of before.
        // keptBefore stays untouched: nudges A to B and B to C become A to C, and undo returns to
        // A.
        mine->remapped = theirs->remapped;
        mine->keptAfter = theirs->keptAfter;
    }
    m_after = next->m_after;
    m_barsAfter = next->m_barsAfter;
    m_keepsIndices = m_keepsIndices && next->m_keepsIndices;
    // Nudges that cancel out can end on the grid and bars they began with; the undo stack then
    // removes the obsolete command.
    if (m_after == m_before && m_barsAfter == m_barsBefore)
        setObsolete(true);
    return true;
}
