#ifndef ZUMBO_BEATGRIDSECTION_H
#define ZUMBO_BEATGRIDSECTION_H

#include "BeatGrid.h"

#include <QByteArray>
#include <QString>

class QDataStream;

// The choreography file's optional last section: the beat grid the dance was
// made on. It follows the LED section, so a reader that stops there reads the
// file as before. Layout (big-endian, the stream format of the whole file):
// the tag as a QString, a qint32 count, then count qint32 sample positions.
// The bars may follow the positions, where a reader of the positions alone
// stops: BarsTag as a QString, the qint32 beats per bar, a qint32 count, then
// count qint32 indices into the positions of the beats that start a bar.
namespace BeatGridSection {

constexpr char Tag[] = "application/x-zumboBeatGrid";
constexpr char BarsTag[] = "application/x-zumboBars";
constexpr qint32 LongestBar = 16; // beats per bar

// The bars on the grid: each bar's first beat as an index into its beats.
struct Bars
{
    qint32 beatsPerBar = 0;
    std::vector<qint32> downbeats;

    bool operator==(const Bars &other) const
    {
        return beatsPerBar == other.beatsPerBar && downbeats == other.downbeats;
    }
};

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
    // Empty (beatsPerBar 0) when the file holds none or damaged ones; the
    // beats still read.
    Bars bars;
    // Why damaged bars were dropped.
    QString barsMessage;
};

bool write(QDataStream &out, const BeatGrid &grid);
// Right after write(), for the same grid.
bool writeBars(QDataStream &out, const Bars &bars);
// Reads from just after the LED section. Bytes that do not start with the
// tag are no grid section (Absent). After the tag, the count must lie in
// [1, BeatGrid::Capacity] and the positions increase strictly within
// [0, songLength] (the length from the file's header). Then the bars, when
// BarsTag follows: beats per bar in [1, LongestBar], indices increasing
// strictly within the beats. Bytes after the positions that do not start
// with BarsTag are left unread for a later section.
ReadResult read(QDataStream &in, qint32 songLength);
// True when `bytes` (all that follows the LED section) are the start of the
// tag and nothing more: a section cut inside its tag, which read() takes for
// no section at all.
bool cutInsideTag(const QByteArray &bytes);

} // namespace BeatGridSection

#endif
