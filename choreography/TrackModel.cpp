/*
 * Keeps one track's placements in a map keyed by start boundary and changes them by relay(), which
 * lays the whole track on new boundaries, or apply(), which makes one edit. Both alter the map
 * first and call the listeners afterwards, so a listener that queries the model sees the new
 * state. Placements never overlap and start at boundary 1 or later; covering() and fits() rely on
 * this to search only the neighbours of a beat.
 */
#include "TrackModel.h"

#include <algorithm>

namespace {

// Ends are exclusive, so placements that merely touch, such as 1 to 3 and 3 to 5, do not overlap.
bool overlaps(const TrackPlacement &a, const TrackPlacement &b)
{
    return a.start < b.end() && b.start < a.end();
}

} // namespace

TrackModel::TrackModel(Listener *listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

TrackModel::~TrackModel()
{
    // A listener must not add or remove listeners from within a callback, as that would invalidate
    // the iterators of this loop.
    for (Listener *listener : m_listeners)
        listener->modelDestroyed();
}

void TrackModel::addListener(Listener *listener)
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TrackModel::removeListener(Listener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

void TrackModel::reset(unsigned boundaryCount)
{
    // The empty list differs in length from a track that holds anything, so relay() drops every
    // placement.
    relay(boundaryCount, {});
}

void TrackModel::relay(unsigned boundaryCount, const std::vector<Placement> &places)
{
    // The parameter hides the method of the same name, hence this->.
    const std::vector<Placement> before = this->places();
    std::vector<Placement> after(before.size());
    std::map<int, TrackPlacement> moved;
    if (places.size() == before.size()) {
        auto from = m_placements.begin();
        // Starting at 1 also keeps boundary 0 from being used as a start.
        int lastEnd = 1;
        for (size_t k = 0; k < places.size(); ++k, ++from) {
            const Placement &to = places[k];
            // Places come in start order without overlaps; anything else is dropped.
            if (to.span < 1 || to.start < lastEnd ||
                qint64(to.start) + to.span >= qint64(boundaryCount))
                continue;
            // Moving the record rather than copying its value through fresh() is what keeps a
            // Random table already drawn.
            TrackPlacement placed{to.start, to.span, std::move(from->second.record)};
            placed.record.place(to.start, to.span);
            moved.emplace(to.start, std::move(placed));
            after[k] = to;
            lastEnd = to.start + to.span;
        }
    }
    m_boundaryCount = boundaryCount;
    m_placements = std::move(moved);
    for (Listener *listener : m_listeners)
        listener->placementsMoved(before, after);
}

std::vector<Placement> TrackModel::places() const
{
    std::vector<Placement> all;
    all.reserve(m_placements.size());
    for (const auto &entry : m_placements)
        all.push_back(Placement{entry.second.start, entry.second.span});
    return all;
}

std::vector<TrackPlacement> TrackModel::placements() const
{
    std::vector<TrackPlacement> all;
    all.reserve(m_placements.size());
    for (const auto &entry : m_placements)
        all.push_back(entry.second);
    return all;
}

const TrackPlacement *TrackModel::at(int start) const
{
    const auto found = m_placements.find(start);
    return found == m_placements.end() ? nullptr : &found->second;
}

const TrackPlacement *TrackModel::covering(int i) const
{
    // Finds the first start after i, then steps back to the last one at or before it. With
    // placements 1 to 4 and 6 to 8, beat 3 finds the first, while beat 4 steps back to it too but
    // gets nullptr since its end is not above 4.
    auto after = m_placements.upper_bound(i);
    if (after == m_placements.begin())
        return nullptr;
    --after;
    return after->second.end() > i ? &after->second : nullptr;
}

bool TrackModel::fits(const std::vector<TrackPlacement> &group, const std::vector<int> &freed) const
{
    for (size_t g = 0; g < group.size(); ++g) {
        const TrackPlacement &item = group[g];
        // The end must be an existing boundary: with 10 boundaries, start 7 fits with span 2 (end
        // 9) but not with span 3. The sum is taken in 64 bits so that large values cannot
        // overflow.
        if (item.start < 1 || item.span < 1 ||
            qint64(item.start) + item.span >= qint64(m_boundaryCount))
            return false;
        for (size_t h = 0; h < g; ++h) {
            if (overlaps(item, group[h]))
                return false;
        }
        // Only a placement starting before the item's end can reach into it.
        auto next = m_placements.lower_bound(item.end());
        // Walks backwards and stops at the first placement ending at or before the item's start,
        // since those before it end earlier still.
        while (next != m_placements.begin()) {
            --next;
            if (next->second.end() <= item.start)
                break;
            if (std::find(freed.begin(), freed.end(), next->first) == freed.end())
                return false;
        }
    }
    return true;
}

bool TrackModel::apply(const TrackChange &change)
{
    std::vector<int> freed;
    // All checks come before the first change to the map, so a refusal leaves it untouched. A
    // start listed twice is refused.
    for (const TrackPlacement &item : change.removed) {
        const TrackPlacement *there = at(item.start);
        if (!there || *there != item ||
            std::find(freed.begin(), freed.end(), item.start) != freed.end())
            return false;
        freed.push_back(item.start);
    }
    if (!fits(change.added, freed))
        return false;
    std::map<int, TrackPlacement> taken;
    for (int start : freed) {
        auto found = m_placements.find(start);
        taken.emplace(start, std::move(found->second));
        m_placements.erase(found);
    }
    for (const TrackPlacement &item : change.added) {
        TrackPlacement &placed = m_placements[item.start];
        const auto kept = taken.find(item.start);
        // Same start and equal record with another span means a resize, so the old record lives
        // on. With an unchanged span the placement counts as put down anew and gets a fresh
        // record.
        if (kept != taken.end() && kept->second.record == item.record &&
            kept->second.span != item.span) {
            placed = std::move(kept->second);
            taken.erase(kept);
            placed.span = item.span;
        } else {
            placed = item;
            placed.record = item.record.fresh();
        }
        placed.record.place(item.start, item.span);
    }
    for (Listener *listener : m_listeners)
        listener->placementsChanged(change);
    return true;
}

void TrackModel::requestSelection(const std::vector<int> &starts)
{
    for (Listener *listener : m_listeners)
        listener->selectionRequested(starts);
}
