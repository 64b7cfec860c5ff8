#include "TrackRecord.h"

#include "Constants.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Only the drag fields make the value: a fresh record keeps no Random table
// and no serial of the one it was made from.
template <class R> R dragFieldsOf(const R &record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    record.writeDragRecord(out);
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    R fresh;
    fresh.readDragRecord(in);
    return fresh;
}

} // namespace

TrackRecord::TrackRecord(const LedRecord &record) : m_track(Track::Led), m_led(dragFieldsOf(record))
{
}

TrackRecord::TrackRecord(const MotorRecord &record)
    : m_track(Track::Motor), m_motor(dragFieldsOf(record))
{
}

template <class R> TrackRecord TrackRecord::fromDragBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    TrackRecord record = read<R>(in);
    return in.status() == QDataStream::Ok ? record : TrackRecord();
}

template TrackRecord TrackRecord::fromDragBytes<LedRecord>(const QByteArray &bytes);
template TrackRecord TrackRecord::fromDragBytes<MotorRecord>(const QByteArray &bytes);

int TrackRecord::kind() const
{
    if (const LedRecord *led = get<LedRecord>())
        return led->kind();
    if (const MotorRecord *motor = get<MotorRecord>())
        return motor->kind();
    return -1;
}

void TrackRecord::writeDragRecord(QDataStream &out) const
{
    if (const LedRecord *led = get<LedRecord>())
        led->writeDragRecord(out);
    else if (const MotorRecord *motor = get<MotorRecord>())
        motor->writeDragRecord(out);
}

QByteArray TrackRecord::dragBytes() const
{
    QByteArray bytes;
    if (isEmpty())
        return bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    writeDragRecord(out);
    return bytes;
}
