#ifndef ZUMBO_BEATTEMPOMAP_H
#define ZUMBO_BEATTEMPOMAP_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "BeatMeter.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The grid as a Standard MIDI File tempo map, so that a sequencer lines its
// bars up with the dance: one track (format 0), one time signature, the
// song's meter (a beat is the note it counts: a quarter, an eighth in 6/8),
// a tempo event on every beat, tick 0 at the song's start. Before a first
// beat later than the song's start the file holds lead-in beats and a
// "Beat 1" marker on the first beat; there are as many lead-in beats as put
// the song's first downbeat on a bar line (more than a bar's worth only when
// a beat's longest tempo needs them). Later bars follow the meter from that
// one. The last beat keeps the tempo before it and the track ends there.
namespace BeatTempoMap {

// Ticks per quarter note.
constexpr int Division = 960;
// The marker text on the grid's first beat when lead-in beats precede it.
constexpr char FirstBeatMarker[] = "Beat 1";

struct WriteResult
{
    QByteArray bytes;
    // Empty when the file was made.
    QString error;
};
WriteResult write(const BeatGrid &grid, const BeatBars &bars);

struct ReadResult
{
    std::vector<qint32> beats;
    // The file's first time signature; unknown when it has none.
    BeatMeter meter;
    // Empty when the file gave a usable grid.
    QString error;
};
// Every note the file's first time signature counts (a quarter without one)
// from the "Beat 1" marker (else from tick 0) to the end of the longest track
// is a beat, timed through the file's tempo events.
ReadResult read(const QByteArray &bytes, qint32 length, int sampleRate);

} // namespace BeatTempoMap

#endif
