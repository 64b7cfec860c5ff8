/*
 * Builds the tool tip line by line, with the start time formatted by clock().
 */
#include "PrimitiveToolTip.h"

#include <QCoreApplication>

#include <cmath>

QString PrimitiveToolTip::text(const QString &name, const QString &parameters, double startSeconds,
                               int spanBeats, double lengthSeconds)
{
    // An empty name takes its line break with it.
    QString text = name.isEmpty() ? parameters : name + QLatin1Char('\n') + parameters;
    text += QLatin1Char('\n') +
            QCoreApplication::translate("PrimitiveToolTip", "Start: %1").arg(clock(startSeconds));
    // The singular has no beat count, so its %1 is the seconds; in the plural they are %2.
    text +=
        QLatin1Char('\n') +
        (spanBeats == 1 ? QCoreApplication::translate("PrimitiveToolTip", "Length: 1 beat, %1 s")
                              .arg(lengthSeconds, 0, 'f', 2)
                        : QCoreApplication::translate("PrimitiveToolTip", "Length: %1 beats, %2 s")
                              .arg(spanBeats)
                              .arg(lengthSeconds, 0, 'f', 2));
    return text;
}

QString PrimitiveToolTip::clock(double seconds)
{
    // Rounding once, before the split, carries into the minutes: 59.996 s becomes 6000 and reads
    // 1:00.00, not 0:60.00.
    const qint64 centis = qint64(std::llround(qMax(0.0, seconds) * 100.0));
    return QStringLiteral("%1:%2.%3")
        .arg(centis / 6000)
        .arg((centis / 100) % 60, 2, 10, QLatin1Char('0'))
        .arg(centis % 100, 2, 10, QLatin1Char('0'));
}
