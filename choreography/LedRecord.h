#ifndef ZUMBO_LEDRECORD_H
#define ZUMBO_LEDRECORD_H

#include <QtGlobal>

class QDataStream;

#include <vector>

// One LED pattern of a choreography in beat units: kind, frequency, LED mask,
// start boundary and span on its track. It evaluates its own LED state, so
// everything that computes what the robot does needs no widget.
class LedRecord
{
public:
    enum Kind
    {
        KnightRider = 0,
        Random = 1,
        Alternate = 2,
        Blink = 3,
        Constant = 4
    };
    static constexpr int KindCount = 5;
    // The Random table never grows beyond this many states.
    static constexpr int MaxRandomStates = 10000;

    LedRecord();

    static bool isKind(int code) { return code >= 0 && code < KindCount; }

    // A code outside 0 to 4 leaves the kind as it is.
    void setKind(int code);
    int kind() const { return m_kind; }
    void setFrequency(double frequency);
    double frequency() const { return m_frequency; }
    void setMask(qint16 mask) { m_mask = mask; }
    qint16 mask() const { return m_mask; }
    void setSpan(int span);
    int span() const { return m_span; }
    void setStartBeat(int startBeat) { m_startBeat = startBeat; }
    int startBeat() const { return m_startBeat; }

    // The drag record: kind, frequency, mask. Reading a kind code outside 0
    // to 4 keeps the kind as it is; a short record leaves the stream's status
    // at ReadPastEnd.
    void readDragRecord(QDataStream &in);
    void writeDragRecord(QDataStream &out) const;

    // LED state at beat offset x (beats since the first covered beat). The
    // Random pattern draws its table on first evaluation; the table is part of
    // this record's identity from then on, not of its value.
    quint16 ledState(double x) const;
    // Number of states in the Random table; 0 until it is built.
    int randomCount() const { return m_randomCount; }
    // Tells this record from every other one made in this run, even one made
    // later at the same address: each draws its own Random table.
    quint64 serial() const { return m_serial; }

private:
    void growRandomTable() const;

    int m_kind = KnightRider;
    double m_frequency = 1.0;
    qint16 m_mask = 0x00FF;
    int m_span = 0;
    int m_startBeat = 0;
    quint64 m_serial = 0;
    mutable std::vector<quint16> m_randomTable;
    mutable quint16 m_randomCount = 0;
    mutable bool m_randomBuilt = false;
};

#endif
