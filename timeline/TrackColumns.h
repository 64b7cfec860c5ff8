#ifndef ZUMBO_TRACKCOLUMNS_H
#define ZUMBO_TRACKCOLUMNS_H

#include "TimeScale.h"

#include <QtGlobal>

#include <vector>

// Where a track's beat boundaries are drawn at one zoom, and which placed
// primitive holds each pixel column, without any widget. The boundaries are
// the choreography's (see BeatGrid::boundaries); only their columns are kept
// here.
//
// The column holders say only how the track is drawn: what the robot does is
// found by beat in the track model, never here.
class TrackColumns
{
public:
    explicit TrackColumns(double pixelsPerSecond = TimeScale::DefaultPixelsPerSecond)
        : m_pixelsPerSecond(pixelsPerSecond)
    {
    }

    // The columns of these boundaries of a song `length` samples long at
    // `sampleRate`; every column free.
    void setBoundaries(const std::vector<qint32> &boundaries, unsigned sampleRate, qint32 length);
    // No song: no boundaries and no columns, the zoom kept.
    void clear();
    // A new zoom: the boundaries (those laid) move to their new columns and
    // every column is free again, for the caller to fill. False (nothing
    // changed) for the same zoom or one that is not positive.
    bool setPixelsPerSecond(double pixelsPerSecond, const std::vector<qint32> &boundaries);

    TimeScale timeScale() const { return TimeScale(m_pixelsPerSecond, m_sampleRate); }
    unsigned count() const { return unsigned(m_pixels.size()); }
    // 0 for an index at or above count().
    unsigned pixel(unsigned i) const { return i < count() ? m_pixels[i] : 0; }
    // Columns of the whole song; 0 without one.
    int width() const { return int(m_holders.size()); }

    // Column of a sample, 0 without a rate or for a sample at or before 0.
    int pixelColumn(qint32 sample) const;
    // Column of a play position, 0 for one at or before the start.
    int cursorColumn(double seconds) const;
    // The boundary starting the interval that holds column left (at least 1,
    // at most count() - 2). Needs at least three boundaries.
    int startBoundaryAt(int left) const;
    // The boundary where a primitive reach columns wide that starts at
    // boundary i ends: the first boundary at or past its reach, one already
    // held, or the song's end, and at least i + 1.
    int endBoundaryFor(int i, int reach) const;
    // Width of a primitive from boundary s to e at this zoom, one column
    // short of the end.
    int placedWidth(int s, int e) const;

    // Start boundary of the primitive drawn at column x; 0 for a free column
    // or one outside the song.
    int holder(int x) const;
    // Columns from boundary s up to boundary e (the song's end for an e
    // outside) are held by s.
    void hold(int s, int e);
    // The columns held by s from its start are free again.
    void release(int s);
    // Every column is free again.
    void releaseAll();
    // True when boundaries s to s + m lie inside the song and none of their
    // columns is held.
    bool isFree(int s, int m) const;

private:
    double m_pixelsPerSecond;
    unsigned m_sampleRate = 0;
    qint32 m_length = 0;
    std::vector<unsigned> m_pixels;
    std::vector<int> m_holders;
};

#endif
