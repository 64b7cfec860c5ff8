#ifndef ZUMBO_TRACKEDITS_H
#define ZUMBO_TRACKEDITS_H

#include "TrackModel.h"

#include <QString>

#include <optional>
#include <vector>

// An edit ready for the undo history: its text ("Delete Twist") and the
// change it makes.
struct TrackEdit
{
    QString text;
    TrackChange change;
};

// The edit operations of one track, as changes of its model in beat units,
// without any widget. Each either yields one change that fits as a whole or
// is refused (no value); nothing is applied here. R is the track's record
// type (LedRecord or MotorRecord); only records of that kind are placed.
template <class R> class TrackEdits
{
public:
    // Name of a kind code ("Twist"), nullptr for a code without one.
    using KindName = const char *(*)(int code);

    TrackEdits(const TrackModel &model, KindName kindName) : m_model(model), m_kindName(kindName) {}

    // "Primitive" for a kind without a name.
    QString kindName(const TrackRecord &record) const;
    // "Verb Kind" for one placement, "Verb n Primitives" for several.
    QString describe(const QString &verb, const std::vector<TrackPlacement> &items) const;
    // The placements starting at these boundaries, in their order; starts
    // where nothing starts are left out.
    std::vector<TrackPlacement> placementsAt(const std::vector<int> &starts) const;

    std::optional<TrackEdit> removal(const std::vector<int> &starts, const QString &verb) const;
    // Every placement's span changes by delta beats.
    std::optional<TrackEdit> resizing(const std::vector<int> &starts, int delta) const;
    // A copy of the placements right after the last one ends.
    std::optional<TrackEdit> duplication(const std::vector<int> &starts) const;
    // The group, its starts relative to the first, put down from boundary s.
    std::optional<TrackEdit> placing(int s, const std::vector<TrackPlacement> &group,
                                     const QString &verb) const;
    // The placement at boundary s takes a new span (an edge dragged);
    // refused when nothing starts there or the span stays.
    std::optional<TrackEdit> respanning(int s, int span) const;
    // Where a drag of this track's own placements lands when its grabbed
    // placement (moving's first) is dropped as placed: every placement keeps
    // its span in beats and its distance to the grabbed one. One alone that
    // does not fit so is shortened to placed's span; a group that does not
    // fit is refused whole. A move frees the old places, a copy does not.
    std::optional<std::vector<TrackPlacement>> landing(const std::vector<TrackPlacement> &moving,
                                                       const TrackPlacement &placed,
                                                       bool copying) const;

private:
    const TrackModel &m_model;
    KindName m_kindName;
};

extern template class TrackEdits<LedRecord>;
extern template class TrackEdits<MotorRecord>;

#endif
