/*
 * Turns a beat grid into tab-separated label text and back. Writing divides sample positions by
 * the sample rate; reading multiplies the seconds by it and rounds to the nearest sample. The
 * positions are sorted and merged after the loop, so labels may come in any order. A read gives
 * either beats or an error, not both.
 */
#include "BeatLabels.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Half a microsecond of rounding is about 0.02 samples at 44100 Hz, so reading restores the same
// sample.
constexpr int SecondsDecimals = 6;
constexpr QChar Separator = QLatin1Char('\t');

QString tr(const char *text)
{
    return QCoreApplication::translate("BeatLabels", text);
}

} // namespace

namespace BeatLabels {

QString write(const BeatGrid &grid)
{
    QString text;
    if (grid.sampleRate() <= 0)
        return text;
    for (int i = 0; i < grid.count(); ++i) {
        const QString at =
            QString::number(double(grid.beat(i)) / grid.sampleRate(), 'f', SecondsDecimals);
        text += at + Separator + at + Separator + QString::number(i + 1) + QLatin1Char('\n');
    }
    return text;
}

ReadResult read(const QString &text, qint32 length, int sampleRate)
{
    ReadResult result;
    if (sampleRate <= 0) {
        result.error = tr("There is no song to place the labels on.");
        return result;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return of a CRLF line end.
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('\\')))
            continue;
        bool ok = false;
        // Label files use a dot whatever the user's locale.
        const double seconds = line.section(Separator, 0, 0).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(seconds)) {
            result.error = tr("Line %1 does not start with a time in seconds.").arg(n + 1);
            result.beats.clear();
            return result;
        }
        // Stays a double until the range check, since a huge time would not fit a qint32.
        const double sample = std::round(seconds * sampleRate);
        if (sample < 0 || sample > length) {
            ++result.outside;
            continue;
        }
        result.beats.push_back(qint32(sample));
        // The slack above Capacity leaves room for duplicates, which merge only after the loop.
        if (result.beats.size() > size_t(BeatGrid::Capacity) * 4) {
            // Far beyond any grid; no need to read on.
            break;
        }
    }
    std::sort(result.beats.begin(), result.beats.end());
    result.beats.erase(std::unique(result.beats.begin(), result.beats.end()), result.beats.end());
    if (result.beats.empty() && result.outside > 0)
        result.error = tr("The file holds no label inside the song: all %1 lie outside it.")
                           .arg(result.outside);
    else if (result.beats.empty())
        result.error = tr("The file holds no label inside the song.");
    else if (result.beats.size() > size_t(BeatGrid::Capacity))
        result.error = tr("The file holds %1 labels; a song may have at most %2 beats.")
                           .arg(result.beats.size())
                           .arg(BeatGrid::Capacity);
    if (!result.error.isEmpty())
        result.beats.clear();
    return result;
}

} // namespace BeatLabels
