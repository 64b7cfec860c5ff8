/*
 * Carries placed primitives from one set of beat boundaries to another, by sample position or by
 * beat number. remap() picks the way; both ways map start and end separately, leave a default
 * Placement where nothing fits, and let settle() clear the overlaps this can cause. Entries are
 * blanked rather than removed, so result i always belongs to input i and droppedCount() can count
 * the blanks.
 */
#include "PrimitiveRemap.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Index in [lo, hi] of the boundary nearest to `sample`; a tie goes to the
// earlier one for a start and to the later one for an end, so a primitive
// keeps rather than loses music.
int nearest(const std::vector<qint32> &b, int lo, int hi, qint32 sample, bool preferLater)
{
    if (lo > hi)
        return -1;
    const auto first = b.begin() + lo;
    const auto last = b.begin() + hi + 1;
    // The binary search needs the boundaries in ascending order. It finds the first one not before
    // the sample, so only that one and its left neighbour can be nearest.
    const auto it = std::lower_bound(first, last, sample);
    if (it == first)
        return lo;
    if (it == last)
        return hi;
    const qint64 after = qint64(*it) - sample;
    const qint64 before = qint64(sample) - *(it - 1);
    const int i = int(it - b.begin());
    // With boundaries at 100 and 200 and a sample at 150 both distances are 50: a start takes 100,
    // an end takes 200.
    if (after < before || (after == before && preferLater))
        return i;
    return i - 1;
}

// Pushes each start past the previous end and drops what no longer fits.
void settle(std::vector<Placement> &out, int boundaryCount)
{
    int previousEnd = 1;
    for (Placement &p : out) {
        if (p.span <= 0)
            continue;
        int s = std::max(p.start, previousEnd);
        // The old end is kept where possible, so a pushed primitive shrinks instead of shifting
        // its followers. {3,2} then {4,2} becomes {3,2} and {5,1}.
        int e = std::max(p.start + p.span, s + 1);
        // A dropped entry leaves previousEnd alone, so it takes no room from the ones after it.
        if (s < 1 || e > boundaryCount - 1) {
            p = Placement();
            continue;
        }
        p = Placement{s, e - s};
        previousEnd = e;
    }
}

} // namespace

namespace PrimitiveRemap {

std::vector<Placement> byTime(const std::vector<qint32> &oldB, const std::vector<qint32> &newB,
                              const std::vector<Placement> &placed)
{
    std::vector<Placement> out(placed.size());
    const int n = int(newB.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placement &p = placed[i];
        const int e = p.start + p.span;
        // Starts may use boundaries 1 to n - 2 and ends 2 to n - 1; with fewer than three
        // boundaries both ranges are empty.
        if (p.span <= 0 || p.start < 1 || e >= int(oldB.size()) || n < 3)
            continue;
        const int s2 = nearest(newB, 1, n - 2, oldB[size_t(p.start)], false);
        const int e2 = nearest(newB, 2, n - 1, oldB[size_t(e)], true);
        // On a coarser grid both ends can snap to the same boundary, so the span is raised to one
        // beat.
        out[i] = Placement{s2, std::max(1, e2 - s2)};
    }
    settle(out, n);
    return out;
}

std::vector<Placement> byIndex(const BeatGrid &before, const BeatGrid &after,
                               const std::vector<Placement> &placed)
{
    const std::vector<qint32> oldB = before.boundaries();
    const int oldN = int(oldB.size());
    const int newN = int(after.boundaries().size());
    const int oldOffset = before.boundaryOfBeat(0);
    // Song start and end stay the start and end; a beat boundary follows its beat.
    const auto map = [&](int b) {
        // The last boundary is the song's end only if the last beat lies elsewhere; otherwise it
        // is that beat and is mapped as one below.
        if (b == oldN - 1 && before.beats().back() != before.length())
            return newN - 1;
        if (b == 1 && oldOffset == 2)
            return 1;
        // With an offset of 2, boundary 5 is beat 3. A beat the new grid lacks gives -1, which the
        // check on s and e turns into a dropped entry.
        const int k = b - oldOffset;
        return k >= 0 && k < after.count() ? after.boundaryOfBeat(k) : -1;
    };
    std::vector<Placement> out(placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placement &p = placed[i];
        if (p.span <= 0 || p.start < 1 || p.start + p.span >= oldN)
            continue;
        const int s = map(p.start);
        const int e = map(p.start + p.span);
        if (s >= 1 && e > s)
            out[i] = Placement{s, e - s};
    }
    settle(out, newN);
    return out;
}

std::vector<Placement> remap(const BeatGrid &before, const BeatGrid &after, bool keepsIndices,
                             const std::vector<Placement> &placed)
{
    // Beat numbers correspond only between grids of equal count, and byIndex() reads the last
    // beat, so an empty grid must go by time.
    if (keepsIndices && before.count() == after.count() && !before.isEmpty())
        return byIndex(before, after, placed);
    return byTime(before.boundaries(), after.boundaries(), placed);
}

int droppedCount(const std::vector<Placement> &remapped)
{
    return int(std::count_if(remapped.begin(), remapped.end(),
                             [](const Placement &p) { return p.span <= 0; }));
}

} // namespace PrimitiveRemap
