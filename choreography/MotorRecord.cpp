#include "MotorRecord.h"

#include <QDataStream>

#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;

// trunc(s * v) as a 16-bit velocity; |s| <= 1 keeps the product inside int.
qint16 scaled(double s, int v)
{
    return qint16(int(std::trunc(s * v)));
}

} // namespace

void MotorRecord::readDragRecord(QDataStream &in)
{
    qint32 code = 0;
    double frequency = 0.0;
    qint16 vel = 0;
    qint16 velRight = 0;
    in >> code >> frequency >> vel >> velRight;
    m_kind = code;
    m_frequency = frequency;
    m_vel = vel;
    m_velRight = velRight;
}

void MotorRecord::writeDragRecord(QDataStream &out) const
{
    out << qint32(m_kind) << m_frequency << m_vel << m_velRight;
}

void MotorRecord::motorState(double x, qint16 &left, qint16 &right) const
{
    const int v = m_vel;
    double s = std::sin(2.0 * Pi * m_frequency * x);
    // Only a non-finite frequency from a damaged file gives no sine: stand still.
    if (std::isnan(s))
        s = 0.0;
    switch (m_kind) {
    case DriveStraight:
        left = right = m_vel;
        break;
    case Spin:
        left = m_vel;
        right = qint16(-v);
        break;
    case Twist:
        left = scaled(s, v);
        right = scaled(s, -v);
        break;
    case BackAndForth:
        left = right = scaled(s, v);
        break;
    case DriveCustom:
        left = m_vel;
        right = m_velRight;
        break;
    default:
        left = right = 0;
        break;
    }
}
