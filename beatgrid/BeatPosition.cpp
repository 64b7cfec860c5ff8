/*
 * Counts the beats at or before a sample by binary search, derives bar and beat numbers from that
 * count, and computes a tempo from the median interval. Both searches need the beats in ascending
 * order. A sample exactly on a beat counts that beat as reached.
 */
#include "BeatPosition.h"

#include "BeatGrid.h"
#include "BeatList.h"

#include <algorithm>
#include <vector>

int BeatPosition::beatsReached(const BeatGrid &grid, qint64 sample)
{
    const std::vector<qint32> &beats = grid.beats();
    return int(std::upper_bound(beats.begin(), beats.end(), sample,
                                [](qint64 s, qint32 beat) { return s < beat; }) -
               beats.begin());
}

int BeatPosition::beatsReached(const BeatList &beats, qint64 sample)
{
    // The first beat after `sample`, by bisection over the sorted list.
    quint32 low = 0;
    quint32 high = beats.count();
    while (low < high) {
        const quint32 middle = low + (high - low) / 2;
        if (beats.beat(middle) <= sample)
            low = middle + 1;
        else
            high = middle;
    }
    return int(low);
}

BeatPosition::BarBeat BeatPosition::barBeatAt(const BeatGrid &grid, qint64 sample)
{
    const int reached = beatsReached(grid, sample);
    if (reached == 0)
        return {};
    // With 6 beats reached, 5 / 4 + 1 and 5 % 4 + 1 give bar 2, beat 2.
    return {(reached - 1) / BeatsPerBar + 1, (reached - 1) % BeatsPerBar + 1};
}

double BeatPosition::beatsPerMinute(const BeatGrid &grid)
{
    const std::vector<qint32> &beats = grid.beats();
    if (beats.size() < 2 || grid.sampleRate() <= 0)
        return 0.0;
    std::vector<qint32> intervals(beats.size() - 1);
    for (size_t i = 1; i < beats.size(); ++i)
        intervals[i - 1] = beats[i] - beats[i - 1];
    const size_t middle = intervals.size() / 2;
    // Nothing before the middle is larger than it afterwards, so the lower middle is the maximum
    // of that front part. Intervals 20000, 22000, 21000 and 40000 give 22000 and 21000, hence
    // 21500.
    std::nth_element(intervals.begin(), intervals.begin() + long(middle), intervals.end());
    double median = intervals[middle];
    if (intervals.size() % 2 == 0) {
        // The mean of the two middle intervals.
        const qint32 lower = *std::max_element(intervals.begin(), intervals.begin() + long(middle));
        median = (median + lower) / 2.0;
    }
    return 60.0 * grid.sampleRate() / median;
}
