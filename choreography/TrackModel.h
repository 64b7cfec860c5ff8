#ifndef ZUMBO_TRACKMODEL_H
#define ZUMBO_TRACKMODEL_H

#include "PrimitiveRemap.h"
#include "TrackChange.h"

#include <map>
#include <vector>

// One track of the choreography in beat units, without any widget: the
// placed primitives keyed by start boundary on a timeline of a given number
// of boundaries. Changes are applied exactly or not at all, and announced to
// its listeners (the track widget, which shows them). Undo commands hold this
// model, a beat index and copies of the records.
//
// Each placement's record is the one the dance is evaluated with: it knows
// its start and span, and a Random pattern draws its table on its first
// evaluation and keeps it while the placement stays. A placement put down
// anew (a drop, a move, an undo) starts a new table; one that only changes
// its span keeps its table and grows it.
class TrackModel
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A change was applied; the placements it added are in the model.
        virtual void placementsChanged(const TrackChange &applied) = 0;
        // The track was laid on other boundaries (a grid change, or a new
        // song that empties it): each placement that was there, in order,
        // went to the same entry of `after` with its record, span 0 for one
        // that was dropped. The model holds the new placements already.
        virtual void placementsMoved(const std::vector<Placement> &before,
                                     const std::vector<Placement> &after)
        {
            Q_UNUSED(before)
            Q_UNUSED(after)
        }
        // Someone (an undo) asks to select the primitives at these starts.
        virtual void selectionRequested(const std::vector<int> &starts) = 0;
        // The model is going away; it must not be reached any more.
        virtual void modelDestroyed() {}
    };

    explicit TrackModel(Listener *listener = nullptr);
    ~TrackModel();
    TrackModel(const TrackModel &) = delete;
    TrackModel &operator=(const TrackModel &) = delete;

    // Listeners are not owned; each hears every applied change in the order
    // they were added.
    void addListener(Listener *listener);
    void removeListener(Listener *listener);

    // Empties the track for a timeline of boundaryCount boundaries (0: none),
    // announced as a move that drops every placement.
    void reset(unsigned boundaryCount);
    // Lays the track on a timeline of boundaryCount boundaries, each
    // placement (in order) going to the same entry of `places` with its own
    // record, so a Random table stays; span 0 drops one, and so does a place
    // outside the timeline or over one kept before it. A list of another
    // length than the placements drops them all. Announced as one move.
    void relay(unsigned boundaryCount, const std::vector<Placement> &places);
    unsigned boundaryCount() const { return m_boundaryCount; }
    bool isEmpty() const { return m_placements.empty(); }
    // In ascending order of start boundary.
    std::vector<TrackPlacement> placements() const;
    // Where each placement stands, without its record, in the same order.
    std::vector<Placement> places() const;
    // Calls visit(const TrackPlacement &) for each placement in ascending
    // order of start boundary, without copying any.
    template <class Visit> void forEach(Visit visit) const
    {
        for (const auto &entry : m_placements)
            visit(entry.second);
    }
    // The placement starting at boundary start, or none.
    const TrackPlacement *at(int start) const;
    // The placement whose beats hold beat interval i (start <= i < end), or
    // none. Found by beat, so it cannot depend on how the track is drawn.
    const TrackPlacement *covering(int i) const;

    // True when every placement of the group lies on the timeline (start at
    // least 1, span at least 1, end at most the last boundary), overlaps no
    // other of the group and no placed primitive but those starting at freed.
    bool fits(const std::vector<TrackPlacement> &group, const std::vector<int> &freed = {}) const;
    // Takes away every removed placement (each must be there as given) and
    // puts down every added one (all must fit then). False, and nothing
    // changed, otherwise.
    bool apply(const TrackChange &change);
    void requestSelection(const std::vector<int> &starts);

private:
    unsigned m_boundaryCount = 0;
    std::map<int, TrackPlacement> m_placements;
    std::vector<Listener *> m_listeners;
};

#endif
