#include "BeatGridOps.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BeatGridOps", text);
}

GridChange refused(const QString &message)
{
    GridChange change;
    change.message = message;
    return change;
}

QString tooManyBeats(size_t count)
{
    return tr("The new grid would have %1 beats; a song may have at most %2. Nothing was changed.")
        .arg(count)
        .arg(BeatGrid::Capacity);
}

// Wraps a new set of beats, refusing it when it is unsound or no different.
GridChange accept(const BeatGrid &old, std::vector<qint32> beats, qint32 from, qint32 to)
{
    if (beats.size() > size_t(BeatGrid::Capacity))
        return refused(tooManyBeats(beats.size()));
    if (beats.empty())
        return refused(tr("The grid would have no beats left. Nothing was changed."));
    GridChange change;
    change.grid = BeatGrid(std::move(beats), old.length(), old.sampleRate());
    const QString problem = change.grid.problem();
    if (!problem.isEmpty())
        return refused(tr("The new grid is not usable: %1. Nothing was changed.").arg(problem));
    if (change.grid == old)
        return refused(tr("The grid is unchanged."));
    change.ok = true;
    change.keepsIndices = change.grid.count() == old.count();
    change.changedFrom = std::max<qint32>(0, from);
    change.changedTo = std::min(old.length(), to);
    return change;
}

GridChange acceptWhole(const BeatGrid &old, std::vector<qint32> beats)
{
    qint32 from = old.length();
    qint32 to = 0;
    for (const std::vector<qint32> *list :
         {&old.beats(), static_cast<const std::vector<qint32> *>(&beats)}) {
        if (!list->empty()) {
            from = std::min(from, list->front());
            to = std::max(to, list->back());
        }
    }
    return accept(old, std::move(beats), from, to);
}

bool noBeats(const BeatGrid &grid)
{
    return grid.isEmpty() || grid.sampleRate() <= 0;
}

qint32 median(std::vector<qint32> values)
{
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + qptrdiff(mid), values.end());
    return values[mid];
}

} // namespace

namespace BeatGridOps {

GridChange shift(const BeatGrid &grid, int numerator, int denominator)
{
    if (noBeats(grid))
        return refused(tr("There are no beats to shift."));
    if (denominator <= 0 || numerator == 0 || std::abs(numerator) >= denominator)
        return refused(tr("A beat can only move within its interval."));
    const double f = double(std::abs(numerator)) / denominator;
    const std::vector<qint32> &b = grid.beats();
    std::vector<qint32> out(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        // Rounded towards the beat itself, so no beat reaches its neighbour.
        if (numerator > 0) {
            const qint32 next = i + 1 < b.size() ? b[i + 1] : grid.length();
            out[i] = b[i] + qint32(std::floor(f * (next - b[i])));
        } else {
            const qint32 prev = i > 0 ? b[i - 1] : 0;
            out[i] = b[i] - qint32(std::floor(f * (b[i] - prev)));
        }
    }
    return acceptWhole(grid, std::move(out));
}

GridChange doubleTempo(const BeatGrid &grid)
{
    if (noBeats(grid))
        return refused(tr("There are no beats to double."));
    const std::vector<qint32> &b = grid.beats();
    std::vector<qint32> out;
    out.reserve(b.size() * 2);
    for (size_t i = 0; i < b.size(); ++i) {
        out.push_back(b[i]);
        if (i + 1 < b.size() && b[i + 1] - b[i] >= 2)
            out.push_back(b[i] + (b[i + 1] - b[i]) / 2);
    }
    return acceptWhole(grid, std::move(out));
}

GridChange halveTempo(const BeatGrid &grid, bool keepOdd)
{
    if (noBeats(grid))
        return refused(tr("There are no beats to halve."));
    std::vector<qint32> out;
    for (size_t i = keepOdd ? 0 : 1; i < grid.beats().size(); i += 2)
        out.push_back(grid.beats()[i]);
    return acceptWhole(grid, std::move(out));
}

GridChange nudge(const BeatGrid &grid, qint32 samples)
{
    if (noBeats(grid))
        return refused(tr("There are no beats to nudge."));
    std::vector<qint32> out;
    out.reserve(grid.beats().size());
    for (qint32 b : grid.beats()) {
        const qint32 moved = qint32(qBound<qint64>(0, qint64(b) + samples, grid.length()));
        if (out.empty() || moved > out.back())
            out.push_back(moved);
    }
    return acceptWhole(grid, std::move(out));
}

std::vector<qint32> cleanTaps(std::vector<qint32> taps)
{
    std::sort(taps.begin(), taps.end());
    taps.erase(std::unique(taps.begin(), taps.end()), taps.end());
    if (taps.size() < 2)
        return taps;
    std::vector<qint32> gaps;
    // Sorted, so every gap is positive; in 64 bits, since taps may lie far apart.
    for (size_t i = 1; i < taps.size(); ++i)
        gaps.push_back(qint32(
            std::min<qint64>(qint64(taps[i]) - taps[i - 1], std::numeric_limits<qint32>::max())));
    const double period = median(gaps);

    // A tap far sooner than a beat after the last one is a double tap; a gap
    // of several beats is filled with evenly spaced beats.
    std::vector<qint32> kept{taps.front()};
    for (size_t i = 1; i < taps.size(); ++i) {
        const double gap = double(taps[i]) - kept.back();
        if (gap < period / 2)
            continue;
        // More beats than a grid holds are refused later; no need to make them.
        const double missing = std::min(std::round(gap / period) - 1, double(BeatGrid::Capacity));
        const qint32 step = qint32(std::lround(gap / (missing + 1)));
        for (int k = 1; k <= int(missing); ++k)
            kept.push_back(kept.back() + step);
        kept.push_back(taps[i]);
        if (kept.size() > size_t(BeatGrid::Capacity))
            break;
    }
    // A tap a quarter beat or more off its neighbours' midpoint is an outlier.
    std::vector<qint32> fixed = kept;
    for (size_t i = 1; i + 1 < kept.size(); ++i) {
        const double mid = (double(kept[i - 1]) + kept[i + 1]) / 2;
        if (std::abs(kept[i] - mid) > period / 4)
            fixed[i] = qint32(std::lround(mid));
    }
    // Human timing jitter: a [1 2 1] filter over the inner taps.
    std::vector<qint32> smooth = fixed;
    for (size_t i = 1; i + 1 < fixed.size(); ++i)
        smooth[i] = qint32(std::lround((double(fixed[i - 1]) + 2.0 * fixed[i] + fixed[i + 1]) / 4));
    return smooth;
}

GridChange replaceWithTaps(const BeatGrid &grid, std::vector<qint32> taps)
{
    if (grid.sampleRate() <= 0)
        return refused(tr("There is no song to tap along with."));
    // Taps are moments of the song; any other is no tap.
    taps.erase(std::remove_if(taps.begin(), taps.end(),
                              [&grid](qint32 t) { return t < 0 || t > grid.length(); }),
               taps.end());
    const std::vector<qint32> cleaned = cleanTaps(std::move(taps));
    if (cleaned.size() < 2)
        return refused(tr("Tap at least two beats while the song plays. Nothing was changed."));
    // The grid's own beats within half a beat of the tapped span belong to it.
    // Taps far outside the song must not overflow: the span is taken in 64 bits.
    const qint64 half = (qint64(cleaned[1]) - cleaned[0]) / 2;
    const qint64 from = cleaned.front() - half;
    const qint64 to = cleaned.back() + half;
    std::vector<qint32> out;
    for (qint32 b : grid.beats()) {
        if (b < from)
            out.push_back(b);
    }
    for (qint32 t : cleaned) {
        if (t >= 0 && t <= grid.length())
            out.push_back(t);
    }
    for (qint32 b : grid.beats()) {
        if (b > to)
            out.push_back(b);
    }
    // New beats in place of old ones: even an equal count is not the same beats.
    // Every beat lies in the song: the reported range is kept to it.
    GridChange change = accept(grid, std::move(out), qint32(qBound<qint64>(0, from, grid.length())),
                               qint32(qBound<qint64>(0, to, grid.length())));
    change.keepsIndices = false;
    return change;
}

GridChange moveBeat(const BeatGrid &grid, int index, qint32 to)
{
    if (index < 0 || index >= grid.count())
        return refused(tr("There is no such beat."));
    const qint32 low = index > 0 ? grid.beat(index - 1) + 1 : 0;
    const qint32 high = index + 1 < grid.count() ? grid.beat(index + 1) - 1 : grid.length();
    if (low > high)
        return refused(tr("The beat has no room to move."));
    std::vector<qint32> out = grid.beats();
    const qint32 old = out[size_t(index)];
    const qint32 moved = qBound(low, to, high);
    out[size_t(index)] = moved;
    // The span is taken before `out` is handed over: arguments may be
    // evaluated in any order, and the vector is empty once moved from.
    return accept(grid, std::move(out), std::min(old, moved), std::max(old, moved));
}

GridChange addBeat(const BeatGrid &grid, qint32 at)
{
    if (grid.sampleRate() <= 0)
        return refused(tr("There is no song to add a beat to."));
    if (grid.count() >= BeatGrid::Capacity)
        return refused(tooManyBeats(size_t(grid.count()) + 1));
    if (at < 0 || at > grid.length())
        return refused(tr("A beat must lie inside the song."));
    std::vector<qint32> out = grid.beats();
    const auto it = std::lower_bound(out.begin(), out.end(), at);
    if (it != out.end() && *it == at)
        return refused(tr("There is a beat there already."));
    out.insert(it, at);
    return accept(grid, std::move(out), at, at);
}

GridChange deleteBeat(const BeatGrid &grid, int index)
{
    if (index < 0 || index >= grid.count())
        return refused(tr("There is no such beat."));
    if (grid.count() == 1)
        return refused(tr("A song keeps at least one beat."));
    std::vector<qint32> out = grid.beats();
    const qint32 at = out[size_t(index)];
    out.erase(out.begin() + index);
    return accept(grid, std::move(out), at, at);
}

GridChange replaceAll(const BeatGrid &grid, std::vector<qint32> beats)
{
    GridChange change = acceptWhole(grid, std::move(beats));
    change.keepsIndices = false;
    return change;
}

} // namespace BeatGridOps
