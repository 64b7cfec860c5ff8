/*
 * Turns a gesture on a track into data: the placements to remove, the placements to add and a text
 * for the undo history. The model is only read here; a change takes effect when TrackModel::apply
 * accepts it. Placements are copied out by start boundary, then given new starts or spans in
 * beats. Where a group is placed, resized or landed, TrackModel::fits judges the outcome as a
 * whole, so no group is split.
 */
#include "TrackEdits.h"

#include <algorithm>

template <class R> QString TrackEdits<R>::kindName(const TrackRecord &record) const
{
    const char *name = m_kindName ? m_kindName(record.kind()) : nullptr;
    return name ? QString::fromLatin1(name) : QStringLiteral("Primitive");
}

template <class R>
QString TrackEdits<R>::describe(const QString &verb, const std::vector<TrackPlacement> &items) const
{
    if (items.size() == 1)
        return QStringLiteral("%1 %2").arg(verb, kindName(items.front().record));
    return QStringLiteral("%1 %2 Primitives").arg(verb).arg(items.size());
}

// Returns copies, so the result outlives later changes to the model. A start listed twice gives
// its placement twice, and TrackModel::apply refuses to remove one start twice.
template <class R>
std::vector<TrackPlacement> TrackEdits<R>::placementsAt(const std::vector<int> &starts) const
{
    std::vector<TrackPlacement> items;
    for (int s : starts) {
        if (const TrackPlacement *placed = m_model.at(s))
            items.push_back(*placed);
    }
    return items;
}

template <class R>
std::optional<TrackEdit> TrackEdits<R>::removal(const std::vector<int> &starts,
                                                const QString &verb) const
{
    const std::vector<TrackPlacement> items = placementsAt(starts);
    if (items.empty())
        return std::nullopt;
    // The change holds whole placements because apply compares them with what is stored and the
    // inverse puts them back.
    return TrackEdit{describe(verb, items), TrackChange{items, {}}};
}

template <class R>
std::optional<TrackEdit> TrackEdits<R>::resizing(const std::vector<int> &starts, int delta) const
{
    const std::vector<TrackPlacement> items = placementsAt(starts);
    if (items.empty())
        return std::nullopt;
    std::vector<TrackPlacement> resized = items;
    std::vector<int> freed;
    for (TrackPlacement &item : resized) {
        item.span += delta;
        freed.push_back(item.start);
    }
    // The old places count as free, or each item would clash with itself. With 4 to 6 and 6 to 8
    // both selected, a delta of 1 ends the first at 7, inside the second, so the whole edit is
    // refused.
    if (!m_model.fits(resized, freed))
        return std::nullopt;
    const char *verb = delta > 0 ? EditVerb::Lengthen : EditVerb::Shorten;
    return TrackEdit{describe(QString::fromLatin1(verb), items), TrackChange{items, resized}};
}

template <class R>
std::optional<TrackEdit> TrackEdits<R>::duplication(const std::vector<int> &starts) const
{
    const std::vector<TrackPlacement> items = placementsAt(starts);
    if (items.empty())
        return std::nullopt;
    int end = 0;
    for (const TrackPlacement &item : items)
        end = std::max(end, item.end());
    // The first item lands on the furthest end and the others keep their distance to it. Items 4
    // to 6 and 8 to 11 give end 11, a shift of 7 and copies at 11 and 15.
    return placing(end, items, QString::fromLatin1(EditVerb::Duplicate));
}

template <class R>
std::optional<TrackEdit> TrackEdits<R>::placing(int s, const std::vector<TrackPlacement> &group,
                                                const QString &verb) const
{
    if (group.empty())
        return std::nullopt;
    std::vector<TrackPlacement> placed = group;
    const int shift = s - group.front().start;
    for (TrackPlacement &item : placed) {
        item.start += shift;
        // Only records of this track's kind are placed on it.
        if (!item.record.template get<R>())
            return std::nullopt;
    }
    if (!m_model.fits(placed))
        return std::nullopt;
    return TrackEdit{describe(verb, placed), TrackChange{{}, placed}};
}

template <class R> std::optional<TrackEdit> TrackEdits<R>::respanning(int s, int span) const
{
    const TrackPlacement *before = m_model.at(s);
    if (!before || before->span == span)
        return std::nullopt;
    // The start stays, so apply can carry the stored record over. It also decides whether the new
    // span fits.
    TrackPlacement after = *before;
    after.span = span;
    return TrackEdit{describe(QString::fromLatin1(EditVerb::Resize), {*before}),
                     TrackChange{{*before}, {after}}};
}

template <class R>
std::optional<std::vector<TrackPlacement>>
TrackEdits<R>::landing(const std::vector<TrackPlacement> &moving, const TrackPlacement &placed,
                       bool copying) const
{
    if (moving.empty())
        return std::nullopt;
    std::vector<int> freed;
    if (!copying) {
        for (const TrackPlacement &item : moving)
            freed.push_back(item.start);
        std::sort(freed.begin(), freed.end());
    }
    // Every primitive keeps its span in beats, wherever the beats are denser
    // or sparser. One alone that does not fit so is shortened to the room
    // there, as a drop would be; a group is refused whole.
    std::vector<TrackPlacement> landed{placed};
    const int span = moving.front().span;
    landed.front().span = span;
    // Shortening never lengthens: a span of 4 becomes 2 if placed has 2, but stays 4 if placed has
    // 6.
    if (moving.size() == 1 && !m_model.fits(landed, freed))
        landed.front().span = std::min(placed.span, span);
    const int shift = placed.start - moving.front().start;
    for (size_t g = 1; g < moving.size(); ++g) {
        TrackPlacement item = moving[g];
        item.start += shift;
        landed.push_back(item);
    }
    if (landed.size() > 1 && !m_model.fits(landed, freed))
        return std::nullopt;
    return landed;
}

template class TrackEdits<LedRecord>;
template class TrackEdits<MotorRecord>;
