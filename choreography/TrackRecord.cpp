#include "TrackRecord.h"

#include "Constants.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace {

// Only the drag fields make the value: a fresh record keeps no Random table
// and no serial of the one it was made from.
LedRecord dragFieldsOf(const LedRecord &record)
{
    LedRecord fresh;
    fresh.setKind(record.kind());
    fresh.setFrequency(record.frequency());
    fresh.setMask(record.mask());
    return fresh;
}

MotorRecord dragFieldsOf(const MotorRecord &record)
{
    MotorRecord fresh;
    fresh.setKind(record.kind());
    fresh.setFrequency(record.frequency());
    fresh.setVel(record.vel());
    fresh.setVelRight(record.velRight());
    return fresh;
}

// The frequency as the drag record writes it: its bits, so that equal bytes
// mean equal values (a NaN equals itself, 0.0 differs from -0.0).
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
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

TrackRecord TrackRecord::fresh() const
{
    if (const LedRecord *led = get<LedRecord>())
        return TrackRecord(*led);
    if (const MotorRecord *motor = get<MotorRecord>())
        return TrackRecord(*motor);
    return TrackRecord();
}

void TrackRecord::place(int start, int span)
{
    if (m_track == Track::Led) {
        m_led.setStartBeat(start);
        m_led.setSpan(span);
    } else if (m_track == Track::Motor) {
        m_motor.setStartBeat(start);
        m_motor.setSpan(span);
    }
}

// Field by field, the same answer as comparing the drag bytes, without
// writing them: undo and every edit compare records.
bool TrackRecord::operator==(const TrackRecord &other) const
{
    if (m_track != other.m_track)
        return false;
    switch (m_track) {
    case Track::Led:
        return m_led.kind() == other.m_led.kind() &&
               sameBits(m_led.frequency(), other.m_led.frequency()) &&
               m_led.mask() == other.m_led.mask();
    case Track::Motor:
        return m_motor.kind() == other.m_motor.kind() &&
               sameBits(m_motor.frequency(), other.m_motor.frequency()) &&
               m_motor.vel() == other.m_motor.vel() &&
               m_motor.velRight() == other.m_motor.velRight();
    case Track::None:
        break;
    }
    return true;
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
