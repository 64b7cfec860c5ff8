#ifndef ZUMBO_MOTORRECORD_H
#define ZUMBO_MOTORRECORD_H

#include <QtGlobal>

class QDataStream;

// One move of the robot's wheels in beat units: kind, frequency, velocities,
// start boundary and span on its track. It evaluates its own wheel state, so
// everything that computes what the robot does needs no widget.
class MotorRecord
{
public:
    enum Kind
    {
        DriveStraight = 0,
        Spin = 1,
        Twist = 2,
        BackAndForth = 3,
        DriveCustom = 4
    };
    static constexpr int KindCount = 5;

    static bool isKind(int code) { return code >= 0 && code < KindCount; }

    // Any code is kept; one outside 0 to 4 stands still.
    void setKind(int code) { m_kind = code; }
    int kind() const { return m_kind; }
    void setFrequency(double frequency) { m_frequency = frequency; }
    double frequency() const { return m_frequency; }
    void setVel(qint16 vel) { m_vel = vel; }
    qint16 vel() const { return m_vel; }
    void setVelRight(qint16 vel) { m_velRight = vel; }
    qint16 velRight() const { return m_velRight; }
    void setSpan(int span) { m_span = span; }
    int span() const { return m_span; }
    void setStartBeat(int startBeat) { m_startBeat = startBeat; }
    int startBeat() const { return m_startBeat; }

    // The drag record: kind, frequency, velocity, right velocity. A short
    // record leaves the stream's status at ReadPastEnd.
    void readDragRecord(QDataStream &in);
    void writeDragRecord(QDataStream &out) const;

    // Wheel velocities at beat offset x (beats since the first covered beat).
    void motorState(double x, qint16 &left, qint16 &right) const;

private:
    int m_kind = Twist;
    double m_frequency = 1.0;
    qint16 m_vel = 50;
    qint16 m_velRight = -10;
    int m_span = 0;
    int m_startBeat = 0;
};

#endif
