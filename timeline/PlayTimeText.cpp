/*
 * Splits a millisecond count by integer division, so the tenths are cut off and not rounded.
 */
#include "PlayTimeText.h"

#include <algorithm>

namespace {
constexpr qint64 MsPerMinute = 60000;
constexpr qint64 MsPerSecond = 1000;
constexpr qint64 MsPerTenth = 100;
constexpr int SecondsPerMinute = 60;
constexpr int TenthsPerSecond = 10;
} // namespace

QString PlayTimeText::format(qint64 ms)
{
    // Negative times read 00:00:0.
    const qint64 time = std::max<qint64>(ms, 0);
    // 61999 ms gives 1, 1 and 9: "01:01:9".
    return QStringLiteral("%1:%2:%3")
        .arg(time / MsPerMinute, 2, 10, QLatin1Char('0'))
        .arg(int((time / MsPerSecond) % SecondsPerMinute), 2, 10, QLatin1Char('0'))
        .arg(int((time / MsPerTenth) % TenthsPerSecond));
}
