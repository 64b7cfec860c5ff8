#ifndef ZUMBO_BEATCSV_H
#define ZUMBO_BEATCSV_H

#include "BeatBars.h"
#include "BeatGrid.h"

#include <QString>

#include <vector>

// The grid as comma-separated values for spreadsheets and scripts: a header
// line "beat,time,bar,beat_in_bar", then one line per beat with its number
// from 1, its time in seconds (a dot, whatever the locale), its bar (from 1;
// 0 for a pickup) and its place in the bar from 1, as the song's bars count
// them.
namespace BeatCsv {

QString write(const BeatGrid &grid, const BeatBars &bars);

struct ReadResult
{
    std::vector<qint32> beats;
    // Empty when the text gave a usable grid.
    QString error;
};
// The times come from the column the header names "time" (or "seconds"), or
// from the first column of a file without a header. They must increase, lie
// inside the song and be no more than a grid holds.
ReadResult read(const QString &text, qint32 length, int sampleRate);

} // namespace BeatCsv

#endif
