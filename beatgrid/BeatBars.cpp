/*
 * Groups beats into bars, kept as a sorted list of downbeat indices plus a meter; sample positions
 * never enter the list. The static builders make or check that list, and the queries find a beat's
 * bar in it by binary search. startingAt and withMeter lay new bars through regular, so uneven
 * bars become even ones. Because the list holds indices, it fits only the grid it was built for:
 * after the beats change, following carries it over to the new grid.
 */
#include "BeatBars.h"

#include "BeatGrid.h"

#include <algorithm>
#include <utility>

// The downbeats are taken as they come. The binary searches need them strictly increasing, which
// fromSection checks before calling this.
BeatBars::BeatBars(int beatsPerBar, std::vector<qint32> downbeats)
    : m_beatsPerBar(beatsPerBar >= 1 ? beatsPerBar : BeatPosition::BeatsPerBar),
      m_downbeats(std::move(downbeats))
{
}

BeatBars BeatBars::regular(int beatCount, int beatsPerBar, int anchor)
{
    BeatBars bars;
    bars.m_beatsPerBar = std::max(1, beatsPerBar);
    if (beatCount <= 0)
        return bars;
    // An anchor outside the beats is pulled to the nearest end, so there is always a bar to count
    // from.
    anchor = qBound(0, anchor, beatCount - 1);
    // The remainder is the earliest downbeat in step with the anchor. Anchor 6 with four beats a
    // bar gives downbeats 2, 6, 10 and so on, leaving beats 0 and 1 as the pickup.
    for (int b = anchor % bars.m_beatsPerBar; b < beatCount; b += bars.m_beatsPerBar)
        bars.m_downbeats.push_back(b);
    return bars;
}

BeatBars BeatBars::fromPositions(const std::vector<int> &positions, int beatsPerBar, int beatCount)
{
    const int meter = beatsPerBar >= 1 && beatsPerBar <= BeatGridSection::LongestBar
                          ? beatsPerBar
                          : BeatPosition::BeatsPerBar;
    BeatBars bars;
    bars.m_beatsPerBar = meter;
    // Either count may be the smaller one; reading stops at the end of the shorter.
    const int known = std::min(beatCount, int(positions.size()));
    for (int b = 0; b < known; ++b) {
        if (positions[size_t(b)] == 1)
            bars.m_downbeats.push_back(b);
    }
    return bars.m_downbeats.empty() ? regular(beatCount, meter) : bars;
}

BeatBars BeatBars::fromSection(const BeatGridSection::Bars &stored, int beatCount)
{
    // is_sorted lets equal neighbours through, so adjacent_find rules those out. Once the order
    // holds, checking the first and last index covers the rest. An empty list fits only a grid
    // without beats.
    const bool fits = stored.beatsPerBar >= 1 &&
                      stored.beatsPerBar <= BeatGridSection::LongestBar &&
                      std::is_sorted(stored.downbeats.begin(), stored.downbeats.end()) &&
                      std::adjacent_find(stored.downbeats.begin(), stored.downbeats.end()) ==
                          stored.downbeats.end() &&
                      (stored.downbeats.empty()
                           ? beatCount == 0
                           : stored.downbeats.front() >= 0 && stored.downbeats.back() < beatCount);
    if (!fits)
        return regular(beatCount, BeatPosition::BeatsPerBar);
    return BeatBars(stored.beatsPerBar, stored.downbeats);
}

BeatGridSection::Bars BeatBars::toSection() const
{
    BeatGridSection::Bars stored;
    stored.beatsPerBar = m_beatsPerBar;
    stored.downbeats = m_downbeats;
    return stored;
}

BeatMeter BeatBars::meter() const
{
    constexpr int Triple = 3;
    constexpr int Eighth = 8;
    // Three beats alone stay on the common unit, hence the strict comparison.
    const bool compound = m_beatsPerBar > Triple && m_beatsPerBar % Triple == 0;
    return {m_beatsPerBar, compound ? Eighth : BeatMeter::CommonUnit};
}

bool BeatBars::isDownbeat(int beat) const
{
    if (m_downbeats.empty())
        return beat >= 0 && beat % m_beatsPerBar == 0;
    return std::binary_search(m_downbeats.begin(), m_downbeats.end(), qint32(beat));
}

BeatPosition::BarBeat BeatBars::barBeatOf(int index) const
{
    if (index < 0)
        return {};
    if (m_downbeats.empty())
        return {index / m_beatsPerBar + 1, index % m_beatsPerBar + 1};
    if (index < m_downbeats.front()) {
        // A pickup counts back from the first downbeat: its last beat is the
        // bar's last.
        const int back = (index - m_downbeats.front()) % m_beatsPerBar;
        // In C++ the remainder of a negative number is negative or zero, so the meter is added and
        // the remainder taken again. With the first downbeat at 3 and four beats a bar, beat 2
        // gives -1 and place 4, beat 0 gives -3 and place 2.
        return {0, (back + m_beatsPerBar) % m_beatsPerBar + 1};
    }
    // The index is at or past the first downbeat here, so a downbeat precedes `after`, and the
    // number of them is the bar. With downbeats 2, 6 and 10, beat 7 is bar 2, place 2.
    const auto after = std::upper_bound(m_downbeats.begin(), m_downbeats.end(), qint32(index));
    const int bar = int(after - m_downbeats.begin());
    return {bar, index - *(after - 1) + 1};
}

BeatPosition::BarBeat BeatBars::barBeatAt(const BeatGrid &grid, qint64 sample) const
{
    return barBeatOf(BeatPosition::beatsReached(grid, sample) - 1);
}

BeatBars BeatBars::startingAt(int beat, int beatCount) const
{
    return regular(beatCount, m_beatsPerBar, beat);
}

BeatBars BeatBars::withMeter(int beatsPerBar, int cursorBeat, int beatCount) const
{
    // The last downbeat at or before the cursor starts its bar. With downbeats 1, 5 and 9, cursor
    // 6 and a new meter of 3, the anchor is 5 and the bars start on 2, 5, 8.
    const auto after =
        std::upper_bound(m_downbeats.begin(), m_downbeats.end(), qint32(std::max(0, cursorBeat)));
    int anchor = 0;
    if (after != m_downbeats.begin())
        anchor = *(after - 1);
    else if (!m_downbeats.empty())
        anchor = m_downbeats.front();
    return regular(beatCount, beatsPerBar, anchor);
}

BeatBars BeatBars::following(const BeatGrid &before, const BeatGrid &after, bool keepsIndices) const
{
    if (keepsIndices && before.count() == after.count())
        return *this;
    const std::vector<qint32> &beats = after.beats();
    for (qint32 d : m_downbeats) {
        // Downbeats ascend, so the later ones are out of range too, and beat() does not check its
        // index.
        if (d >= before.count())
            break;
        // A downbeat is recognised by its exact sample, as its index may have moved. If an earlier
        // beat was deleted, downbeat 4 is found at index 3 and the bars are laid from there.
        const auto kept = std::lower_bound(beats.begin(), beats.end(), before.beat(d));
        if (kept != beats.end() && *kept == before.beat(d))
            return regular(after.count(), m_beatsPerBar, int(kept - beats.begin()));
    }
    int anchor = 0;
    // The whole song length as tolerance lets a distant beat qualify; should none be found, the -1
    // becomes beat 0.
    if (!m_downbeats.empty() && m_downbeats.front() < before.count() && !after.isEmpty())
        anchor = std::max(0, after.beatNear(before.beat(m_downbeats.front()), after.length()));
    return regular(after.count(), m_beatsPerBar, anchor);
}
