#ifndef ZUMBO_TRACKRECORD_H
#define ZUMBO_TRACKRECORD_H

#include "LedRecord.h"
#include "MotorRecord.h"

#include <QByteArray>

class QDataStream;

// What one placed primitive is, as a value: an LED record or a motor record
// (kind, frequency, mask or velocities), without its place on the track.
// Two are equal when their drag records are equal byte for byte, which is
// what a drag, the clipboard and an undo compare.
class TrackRecord
{
public:
    TrackRecord() = default;
    explicit TrackRecord(const LedRecord &record);
    explicit TrackRecord(const MotorRecord &record);

    // Reads a drag record of kind R (LedRecord or MotorRecord). A short
    // record leaves the stream's status at ReadPastEnd.
    template <class R> static TrackRecord read(QDataStream &in)
    {
        R record;
        record.readDragRecord(in);
        return TrackRecord(record);
    }
    // Reads the drag record bytes of kind R; an empty record when they end early.
    template <class R> static TrackRecord fromDragBytes(const QByteArray &bytes);

    bool isEmpty() const { return m_track == Track::None; }
    // The record when it is of kind R, else nullptr.
    template <class R> const R *get() const;
    // The kind code; -1 for an empty record.
    int kind() const;

    // The same value as a new record: no Random table yet, a serial of its own.
    TrackRecord fresh() const;
    // This very record stands on its track at start for span beats (a
    // Random table already drawn grows to the span).
    void place(int start, int span);

    void writeDragRecord(QDataStream &out) const;
    // The drag record as the drag payload and the clipboard carry it.
    QByteArray dragBytes() const;

    bool operator==(const TrackRecord &other) const;
    bool operator!=(const TrackRecord &other) const { return !(*this == other); }

private:
    enum class Track
    {
        None,
        Led,
        Motor
    };

    Track m_track = Track::None;
    LedRecord m_led;
    MotorRecord m_motor;
};

template <> inline const LedRecord *TrackRecord::get<LedRecord>() const
{
    return m_track == Track::Led ? &m_led : nullptr;
}

template <> inline const MotorRecord *TrackRecord::get<MotorRecord>() const
{
    return m_track == Track::Motor ? &m_motor : nullptr;
}

extern template TrackRecord TrackRecord::fromDragBytes<LedRecord>(const QByteArray &bytes);
extern template TrackRecord TrackRecord::fromDragBytes<MotorRecord>(const QByteArray &bytes);

#endif
