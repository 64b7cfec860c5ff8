/*
 * Turns one track's placements into its section of the choreography file and back. Writing
 * collects entries that point at placements and sends each through writeRecord. Reading sends each
 * record through readRecord, skips or replaces those that cannot stand together on the timeline,
 * and sorts the rest by start. The two functions of a record type must name the same fields in the
 * same order, since the stream carries no names. What was wrong with the input is counted in the
 * report.
 */
#include "TrackSection.h"

#include "Constants.h"
#include "TimeScale.h"
#include "TrackModel.h"

#include <QDataStream>
#include <QDebug>
#include <QString>

#include <algorithm>
#include <limits>

namespace {

// One text for two cases in read(): a record cut short and a record outside the timeline.
constexpr char FishyLine[] = "sometin' fishy when loading, beat pos of loaded prim > m_nbeats";

} // namespace

template <> const char *TrackSection::tag<LedRecord>()
{
    return Zumbo::LedMimeType;
}

template <> const char *TrackSection::tag<MotorRecord>()
{
    return Zumbo::MotorMimeType;
}

void TrackSection::writeRecord(QDataStream &out, const LedRecord &record, const Layout &layout)
{
    record.writeDragRecord(out);
    out << layout.width << layout.height << layout.span << layout.start;
}

void TrackSection::writeRecord(QDataStream &out, const MotorRecord &record, const Layout &layout)
{
    // The kind sits between height and span here, so this layout is spelled out instead of going
    // through writeDragRecord. A kind of 200 goes out as the byte for -56 and comes back as 200
    // through the quint8 cast in readRecord.
    out << record.frequency() << record.vel() << record.velRight() << layout.width << layout.height
        << qint8(record.kind()) << layout.span << layout.start;
}

TrackSection::Layout TrackSection::readRecord(QDataStream &in, LedRecord &record)
{
    Layout layout;
    record.readDragRecord(in);
    in >> layout.width >> layout.height >> layout.span >> layout.start;
    record.setSpan(layout.span);
    record.setStartBeat(layout.start);
    return layout;
}

TrackSection::Layout TrackSection::readRecord(QDataStream &in, MotorRecord &record)
{
    Layout layout;
    double frequency = 0.0;
    qint16 vel = 0;
    qint16 velRight = 0;
    qint8 code = 0;
    in >> frequency >> vel >> velRight >> layout.width >> layout.height >> code >> layout.span >>
        layout.start;
    record.setFrequency(frequency);
    record.setVel(vel);
    record.setVelRight(velRight);
    // The one-byte kind reads as 0 to 255.
    record.setKind(quint8(code));
    record.setSpan(layout.span);
    record.setStartBeat(layout.start);
    return layout;
}

template <class R> bool TrackSection::write(QDataStream &out, const std::vector<Entry> &entries)
{
    // The count precedes the records in the stream, so the entries of kind R are gathered before
    // anything is written. Entries without a placement or of the other kind are not counted.
    std::vector<const Entry *> kept;
    for (const Entry &entry : entries) {
        if (entry.placement && entry.placement->record.get<R>())
            kept.push_back(&entry);
    }
    out << QString::fromLatin1(tag<R>()) << qint32(kept.size());
    for (const Entry *entry : kept) {
        const TrackPlacement &p = *entry->placement;
        writeRecord(out, *p.record.get<R>(),
                    Layout{entry->width, entry->height, qint32(p.span), qint32(p.start)});
    }
    return out.status() == QDataStream::Ok;
}

template <class R>
bool TrackSection::write(QDataStream &out, const TrackModel &track,
                         const std::vector<qint32> &boundaries, int sampleRate)
{
    std::vector<Entry> entries;
    track.forEach([&](const TrackPlacement &placed) {
        // A placement ending past the last given boundary has no sample to measure to and is filed
        // with width 0; its span and start are still written.
        const size_t end = size_t(placed.end());
        const qint32 width = end < boundaries.size() ? fileWidth(boundaries[size_t(placed.start)],
                                                                 boundaries[end], sampleRate)
                                                     : 0;
        // The entry points into the model, so the track must not change until the write below
        // returns.
        entries.push_back({&placed, width, PrimitiveHeight});
    });
    return write<R>(out, entries);
}

qint32 TrackSection::fileWidth(qint64 from, qint64 to, int sampleRate)
{
    const TimeScale standard(TimeScale::DefaultPixelsPerSecond, unsigned(std::max(0, sampleRate)));
    // One pixel less than the distance between the boundaries. Two samples on the same pixel give
    // -1, which the bound below raises to 0.
    const qint64 width = standard.xForSample(to) - standard.xForSample(from) - 1;
    return qint32(qBound<qint64>(0, width, std::numeric_limits<qint32>::max()));
}

template <class R>
bool TrackSection::read(QDataStream &in, unsigned boundaryCount,
                        std::vector<TrackPlacement> &placed, SectionReport &report)
{
    // Cleared first, so a section with a foreign tag also leaves the caller an empty list.
    placed.clear();
    QString readTag;
    qint32 count = 0;
    in >> readTag >> count;
    if (readTag != QString::fromLatin1(tag<R>())) {
        report.tagMatched = false;
        report.truncated = in.status() != QDataStream::Ok;
        return false;
    }
    // Reads nothing, as a track bar always did; the file as a whole is damaged.
    if (count < 0)
        report.impossibleCount = count;
    for (qint32 r = 0; r < count; ++r) {
        // A count larger than the file can hold stops at its end.
        if (in.status() != QDataStream::Ok || in.atEnd()) {
            // With a count of 5 and the data ending after 3 records, r is 3 and 2 are missing.
            report.missing += qint64(count) - r;
            break;
        }
        R record;
        const Layout layout = readRecord(in, record);
        const int s = layout.start;
        const int m = layout.span;
        if (in.status() != QDataStream::Ok) {
            qDebug() << FishyLine;
            // Record r was only partly read, so it counts as missing along with those after it.
            report.missing += qint64(count) - r;
            break;
        }
        // Records outside the table or of no length are skipped.
        if (s < 1 || m < 1 || qint64(s) + m >= qint64(boundaryCount)) {
            // The last boundary is boundaryCount - 1 and a primitive may end on it: with 10
            // boundaries, start 7 and span 2 is kept, span 3 is skipped. The sum is taken in 64
            // bits because both numbers come from the file and could overflow an int.
            qDebug() << FishyLine;
            ++report.outside;
            continue;
        }
        // A later record takes over the beats of earlier ones (this program
        // never writes such a file; a move that ended without a drop could).
        const auto before = placed.size();
        placed.erase(std::remove_if(placed.begin(), placed.end(),
                                    [s, m](const TrackPlacement &e) {
                                        // Ends are exclusive, so neighbours that only touch both
                                        // stay: a record at 5 with span 3 removes one starting at
                                        // 7, but not one starting at 8 or ending at 5.
                                        return e.start < s + m && s < e.end();
                                    }),
                     placed.end());
        report.overlapped += int(before - placed.size());
        // TrackRecord takes over only the drag fields, so the place of the primitive is carried by
        // s and m.
        placed.push_back(TrackPlacement{s, m, TrackRecord(record)});
    }
    // No two starts are equal after the overlap removal, so the order is unambiguous.
    std::sort(placed.begin(), placed.end(),
              [](const TrackPlacement &a, const TrackPlacement &b) { return a.start < b.start; });
    report.truncated = in.status() != QDataStream::Ok;
    // Data that ends exactly between two records leaves the status Ok, which is why missing is
    // tested too. Records outside or overlapped do not make the result false. Missing is added to,
    // so the report should come in fresh.
    return !report.truncated && report.missing == 0;
}

// The template bodies live in this file, so a further record type needs its instantiations here
// and their extern declarations in the header.
template bool TrackSection::write<LedRecord>(QDataStream &, const std::vector<Entry> &);
template bool TrackSection::write<MotorRecord>(QDataStream &, const std::vector<Entry> &);
template bool TrackSection::write<LedRecord>(QDataStream &, const TrackModel &,
                                             const std::vector<qint32> &, int);
template bool TrackSection::write<MotorRecord>(QDataStream &, const TrackModel &,
                                               const std::vector<qint32> &, int);
template bool TrackSection::read<LedRecord>(QDataStream &, unsigned, std::vector<TrackPlacement> &,
                                            SectionReport &);
template bool TrackSection::read<MotorRecord>(QDataStream &, unsigned,
                                              std::vector<TrackPlacement> &, SectionReport &);
