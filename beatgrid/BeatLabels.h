#ifndef ZUMBO_BEATLABELS_H
#define ZUMBO_BEATLABELS_H

#include "BeatGrid.h"

#include <QString>

#include <vector>

// The grid as a label file of the kind audio editors read and write: one
// label per line, "start<TAB>end<TAB>text", times in seconds.
namespace BeatLabels {

// One point label per beat, numbered from 1.
QString write(const BeatGrid &grid);

struct ReadResult
{
    std::vector<qint32> beats;
    // Empty when the text gave a usable grid.
    QString error;
    // Labels that start outside the song, left out.
    int outside = 0;
};
// Each label's start becomes a beat; lines beginning with a backslash (an
// editor's extra frequency lines) and blank lines are skipped, duplicates merge.
ReadResult read(const QString &text, qint32 length, int sampleRate);

} // namespace BeatLabels

#endif
