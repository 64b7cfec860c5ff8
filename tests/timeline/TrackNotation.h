#ifndef ZUMBO_TESTS_TRACKNOTATION_H
#define ZUMBO_TESTS_TRACKNOTATION_H

#include "TrackModel.h"

#include <QStringList>

#include <vector>

// A track written as text, "2:4a 10:1b" (start:span and a letter a placement),
// and records made from their fields, for the widget-free track tests.
namespace TrackNotation {

// Records told apart by a letter, which the LED record carries as its
// frequency; an upper-case letter is a Constant.
inline TrackRecord record(char letter)
{
    LedRecord led;
    led.setFrequency(letter);
    if (letter >= 'A' && letter <= 'Z')
        led.setKind(LedRecord::Constant);
    return TrackRecord(led);
}

inline QChar letter(const TrackRecord &record)
{
    const LedRecord *led = record.get<LedRecord>();
    return led ? QChar(int(led->frequency())) : QLatin1Char('?');
}

inline std::vector<TrackPlacement> parse(const QString &text)
{
    std::vector<TrackPlacement> all;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.left(item.size() - 1).split(QLatin1Char(':'));
        all.push_back({parts[0].toInt(), parts[1].toInt(), record(item.back().toLatin1())});
    }
    return all;
}

inline QString show(const std::vector<TrackPlacement> &all)
{
    QStringList items;
    for (const TrackPlacement &p : all)
        items << QStringLiteral("%1:%2%3").arg(p.start).arg(p.span).arg(letter(p.record));
    return items.join(QLatin1Char(' '));
}

inline TrackRecord ledRecord(int kind, double frequency, qint16 mask)
{
    LedRecord led;
    led.setKind(kind);
    led.setFrequency(frequency);
    led.setMask(mask);
    return TrackRecord(led);
}

inline TrackRecord motorRecord(int kind, double frequency, qint16 vel, qint16 velRight)
{
    MotorRecord motor;
    motor.setKind(kind);
    motor.setFrequency(frequency);
    motor.setVel(vel);
    motor.setVelRight(velRight);
    return TrackRecord(motor);
}

} // namespace TrackNotation

#endif
