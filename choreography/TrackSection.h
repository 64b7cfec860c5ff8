#ifndef ZUMBO_TRACKSECTION_H
#define ZUMBO_TRACKSECTION_H

#include "SectionReport.h"
#include "TrackChange.h"

#include <QtGlobal>

#include <vector>

class QDataStream;
class TrackModel;

// One track section of the choreography file and its file records, without
// any widget: the track's tag (its drag type as a Qt string), a record count,
// then one file record per placed primitive in ascending start order. R is
// the track's record type, LedRecord or MotorRecord.
//
// An LED file record is the drag record, then width, height, span and start
// boundary (30 bytes); a motor record is frequency, velocity, right velocity,
// width, height, a one-byte kind, span and start boundary (29 bytes). Width
// and height say how the primitive is drawn at the default zoom; no reader
// places by them.
class TrackSection
{
public:
    // A placed primitive as the file keeps it; the placement is not copied
    // (a Random record may hold thousands of states).
    struct Entry
    {
        const TrackPlacement *placement = nullptr;
        qint32 width = 0;
        qint32 height = 0;
    };
    // The fields of a file record beyond the record's drag record.
    struct Layout
    {
        qint32 width = 0;
        qint32 height = 0;
        qint32 span = 0;
        qint32 start = 0;
    };

    // The height every primitive is drawn and filed with.
    static constexpr qint32 PrimitiveHeight = 30;

    template <class R> static const char *tag();
    // The file width of a primitive from boundary sample `from` to `to`: its
    // drawn width at the default zoom, whatever the zoom on screen.
    static qint32 fileWidth(qint64 from, qint64 to, int sampleRate);

    // Span and start come from the layout, not from the record.
    static void writeRecord(QDataStream &out, const LedRecord &record, const Layout &layout);
    static void writeRecord(QDataStream &out, const MotorRecord &record, const Layout &layout);
    // Sets the record's span and start too. A short record leaves the
    // stream's status at ReadPastEnd.
    static Layout readRecord(QDataStream &in, LedRecord &record);
    static Layout readRecord(QDataStream &in, MotorRecord &record);

    // Writes the entries whose record is of kind R, in their order, with the
    // span and start of their placement. False when the stream failed.
    template <class R> static bool write(QDataStream &out, const std::vector<Entry> &entries);
    // Writes the placements of `track` on boundaries at those samples.
    template <class R>
    static bool write(QDataStream &out, const TrackModel &track,
                      const std::vector<qint32> &boundaries, int sampleRate);
    // Reads one section into placements fitting a timeline of boundaryCount
    // boundaries: records outside the timeline are skipped with their debug
    // line, a later record takes over the beats of an earlier one. False
    // when the tag is not this track's or the section ends early.
    template <class R>
    static bool read(QDataStream &in, unsigned boundaryCount, std::vector<TrackPlacement> &placed,
                     SectionReport &report);
};

template <> const char *TrackSection::tag<LedRecord>();
template <> const char *TrackSection::tag<MotorRecord>();

extern template bool TrackSection::write<LedRecord>(QDataStream &, const std::vector<Entry> &);
extern template bool TrackSection::write<MotorRecord>(QDataStream &, const std::vector<Entry> &);
extern template bool TrackSection::write<LedRecord>(QDataStream &, const TrackModel &,
                                                    const std::vector<qint32> &, int);
extern template bool TrackSection::write<MotorRecord>(QDataStream &, const TrackModel &,
                                                      const std::vector<qint32> &, int);
extern template bool TrackSection::read<LedRecord>(QDataStream &, unsigned,
                                                   std::vector<TrackPlacement> &, SectionReport &);
extern template bool TrackSection::read<MotorRecord>(QDataStream &, unsigned,
                                                     std::vector<TrackPlacement> &,
                                                     SectionReport &);

#endif
