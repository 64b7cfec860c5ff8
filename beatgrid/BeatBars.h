#ifndef ZUMBO_BEATBARS_H
#define ZUMBO_BEATBARS_H

#include "BeatGridSection.h"
#include "BeatMeter.h"
#include "BeatPosition.h"

#include <QtGlobal>

#include <vector>

class BeatGrid;

// How a song's beats group into bars: each bar's first beat (its downbeat)
// as an index into the beats, and the beats per bar new bars are laid with.
// A bar runs to the next downbeat; beats before the first one are a pickup
// (bar 0). Without any downbeat, bars start on the first beat. A value type,
// like the grid, so undo keeps copies.
class BeatBars
{
public:
    // The beats per bar a bar command may choose.
    static constexpr int Meters[] = {2, 3, 4, 6};

    BeatBars() = default;
    // Bars of fewer than one beat are four-beat bars.
    BeatBars(int beatsPerBar, std::vector<qint32> downbeats);

    // Bars of `beatsPerBar` beats over `beatCount` beats, one of them starting
    // on beat `anchor` (those before it counted back from there).
    static BeatBars regular(int beatCount, int beatsPerBar, int anchor = 0);
    // From the tracker: every beat's position in its bar (1 on a downbeat)
    // and the meter. Positions past `beatCount` are left out; without a
    // downbeat among them the bars are regular from the first beat, and
    // without a meter they have four beats.
    static BeatBars fromPositions(const std::vector<int> &positions, int beatsPerBar,
                                  int beatCount);
    // The bars stored with a grid of `beatCount` beats, or four-beat bars from
    // the first beat when none are stored or they do not fit.
    static BeatBars fromSection(const BeatGridSection::Bars &stored, int beatCount);
    BeatGridSection::Bars toSection() const;

    int beatsPerBar() const { return m_beatsPerBar; }
    // The time signature files write: beats that come in threes (6, 9 or 12
    // a bar) are eighths, as the tracker labels them ("6/8"); others are
    // quarters ("3/4").
    BeatMeter meter() const;
    const std::vector<qint32> &downbeats() const { return m_downbeats; }
    bool isDownbeat(int beat) const;
    // Bar (1 for the first full bar, 0 in the pickup) and beat in it (from 1)
    // of beat `index`.
    BeatPosition::BarBeat barBeatOf(int index) const;
    // The bar and beat a sample has reached; 0 and 0 before the first beat.
    BeatPosition::BarBeat barBeatAt(const BeatGrid &grid, qint64 sample) const;

    // The bars laid again with a bar starting on `beat`, keeping the meter.
    BeatBars startingAt(int beat, int beatCount) const;
    // The bars laid again with `beatsPerBar`, keeping the start of the bar
    // that holds `cursorBeat` (or of the first bar when it lies before it).
    BeatBars withMeter(int beatsPerBar, int cursorBeat, int beatCount) const;
    // The bars on `after`, a change of `before`: the same downbeats when the
    // change kept every beat's index, else regular bars laid again from the
    // first downbeat still on a beat (or the beat nearest to the first one).
    BeatBars following(const BeatGrid &before, const BeatGrid &after, bool keepsIndices) const;

    bool operator==(const BeatBars &other) const
    {
        return m_beatsPerBar == other.m_beatsPerBar && m_downbeats == other.m_downbeats;
    }
    bool operator!=(const BeatBars &other) const { return !(*this == other); }

private:
    int m_beatsPerBar = BeatPosition::BeatsPerBar;
    std::vector<qint32> m_downbeats;
};

#endif
