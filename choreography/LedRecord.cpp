#include "LedRecord.h"

#include <QDataStream>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double Pi = 3.141592653589793;
// Knight Rider maps the sine onto the seven positions of an LED pair.
constexpr double SweepAmplitude = 3.49;
constexpr double SweepCentre = 3.5;
constexpr int SweepPositions = 7;

// Parity of trunc(value) without converting a possibly huge value to int.
bool truncIsEven(double value)
{
    return std::fmod(std::trunc(value), 2.0) == 0.0;
}

} // namespace

LedRecord::LedRecord()
{
    static quint64 made = 0;
    m_serial = ++made;
}

void LedRecord::setKind(int code)
{
    if (isKind(code))
        m_kind = code;
}

void LedRecord::setFrequency(double frequency)
{
    m_frequency = frequency;
    if (m_randomBuilt)
        growRandomTable();
}

void LedRecord::setSpan(int span)
{
    m_span = span;
    if (m_randomBuilt)
        growRandomTable();
}

void LedRecord::readDragRecord(QDataStream &in)
{
    qint32 code = 0;
    double frequency = 0.0;
    qint16 mask = 0;
    in >> code >> frequency >> mask;
    setKind(code);
    setFrequency(frequency);
    setMask(mask);
}

void LedRecord::writeDragRecord(QDataStream &out) const
{
    out << qint32(m_kind) << m_frequency << m_mask;
}

quint16 LedRecord::ledState(double x) const
{
    const double f = m_frequency;
    switch (m_kind) {
    case KnightRider: {
        const double k = std::trunc(std::sin(2.0 * Pi * f * x) * SweepAmplitude + SweepCentre);
        // Only a non-finite frequency from a damaged file lands outside.
        if (!(k >= 0.0 && k < SweepPositions))
            return 0;
        return quint16(3u << int(k));
    }
    case Random: {
        if (!m_randomBuilt) {
            m_randomBuilt = true;
            growRandomTable();
        }
        // A negative frequency leaves the table empty: all LEDs stay off.
        if (m_randomCount == 0)
            return 0;
        const double i = std::trunc(2.0 * f * x);
        int index = 0;
        if (i >= m_randomCount)
            index = m_randomCount - 1;
        else if (i > 0.0)
            index = int(i);
        return m_randomTable[size_t(index)];
    }
    case Alternate:
        return truncIsEven(f * x) ? quint16(~quint16(m_mask)) : quint16(m_mask);
    case Blink:
        return truncIsEven(f * x) ? quint16(m_mask) : quint16(0);
    case Constant:
        return quint16(m_mask);
    default:
        return 0;
    }
}

// The table is drawn when the record is first evaluated, which the preview
// does as soon as it is placed. A later, longer span or higher frequency
// appends states instead of freezing on the last one; the states already
// drawn never change, so the preview and every generated dance keep agreeing.
void LedRecord::growRandomTable() const
{
    const double f = m_frequency;
    // A negative frequency leaves the table empty.
    if (!(f >= 0.0))
        return;
    // Clamped as a double: a count past 16 bits must not wrap to a small table.
    const double count = std::trunc(2.0 * m_span * f) + 1.0;
    const quint16 wanted = quint16(qBound(1.0, count, double(MaxRandomStates)));
    if (wanted <= m_randomCount)
        return;
    m_randomTable.resize(wanted);
    // Never seeded, so every run of the program draws the same tables.
    for (int i = m_randomCount; i < wanted; ++i)
        m_randomTable[size_t(i)] = quint16(std::rand());
    m_randomCount = wanted;
}
