#ifndef ZUMBO_BEATGRIDSECTION_H
#define ZUMBO_BEATGRIDSECTION_H

#include "BeatGrid.h"

#include <QString>

class QDataStream;

// The choreography file's optional last section: the beat grid the dance was
// made on. It follows the LED section, so a reader that stops there reads the
// file as before. Layout (big-endian, the stream format of the whole file):
// the tag as a QString, a qint32 count, then count qint32 sample positions.
namespace BeatGridSection {

constexpr char Tag[] = "application/x-zumboBeatGrid";

enum class Status
{
    Absent,
    Read,
    Damaged
};

struct ReadResult
{
    Status status = Status::Absent;
    std::vector<qint32> beats;
    // Why a damaged section was refused.
    QString message;
};

bool write(QDataStream &out, const BeatGrid &grid);
// Reads from just after the LED section. Bytes that do not start with the
// tag are no grid section (Absent). After the tag, the count must lie in
// [1, BeatGrid::Capacity] and the positions increase strictly within
// [0, songLength] (the length from the file's header).
ReadResult read(QDataStream &in, qint32 songLength);

} // namespace BeatGridSection

#endif
