/*
 * Turns a grid and its bars into comma-separated text, and such text back into sample positions.
 * Only the times are read back; the beat numbers and bars are ignored. The reader goes through the
 * lines once: the first line with text may choose the time column, and each later one must give a
 * beat after the last. Reading is all or nothing, so one bad line discards the beats gathered
 * before it.
 */
#include "BeatCsv.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace {

// Six decimals are off by at most half a microsecond, about 0.02 samples at 48000 Hz, so rounding
// in read finds the same sample again.
constexpr int SecondsDecimals = 6;
constexpr QChar Separator = QLatin1Char(',');
constexpr char Header[] = "beat,time,bar,beat_in_bar";

QString tr(const char *text)
{
    return QCoreApplication::translate("BeatCsv", text);
}

// A field without the quotes a spreadsheet may put around it.
QString field(const QStringList &fields, int column)
{
    // A row too short for the column gives an empty text, which then fails to convert to a number.
    QString value = column < fields.size() ? fields[column].trimmed() : QString();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2).trimmed();
    return value;
}

// The column of the times in a header line, or -1.
int timeColumn(const QStringList &names)
{
    for (int column = 0; column < names.size(); ++column) {
        const QString name = field(names, column).toLower();
        if (name == QLatin1String("time") || name == QLatin1String("seconds"))
            return column;
    }
    return -1;
}

} // namespace

namespace BeatCsv {

QString write(const BeatGrid &grid, const BeatBars &bars)
{
    QString text = QLatin1String(Header) + QLatin1Char('\n');
    if (grid.sampleRate() <= 0)
        return text;
    for (int i = 0; i < grid.count(); ++i) {
        const BeatPosition::BarBeat place = bars.barBeatOf(i);
        // QString::number ignores the locale; a decimal comma would split the field in two. At
        // 48000 Hz a first beat on sample 24000, being a downbeat, gives "1,0.500000,1,1".
        text += QString::number(i + 1) + Separator +
                QString::number(double(grid.beat(i)) / grid.sampleRate(), 'f', SecondsDecimals) +
                Separator + QString::number(place.bar) + Separator + QString::number(place.beat) +
                QLatin1Char('\n');
    }
    return text;
}

ReadResult read(const QString &text, qint32 length, int sampleRate)
{
    ReadResult result;
    if (sampleRate <= 0) {
        result.error = tr("There is no song to place the beats on.");
        return result;
    }
    // Clears what was gathered so far, so a result with an error carries no beats.
    const auto refuse = [&result](const QString &error) {
        result.error = error;
        result.beats.clear();
        return result;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    int column = 0;
    bool first = true;
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the carriage return of Windows line endings.
        const QString line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(Separator);
        bool ok = false;
        const double seconds = field(fields, column).toDouble(&ok);
        // Only the first line with text may fail to be a number; a second line of words is an
        // error.
        if (first && !ok) {
            // A header line names the columns.
            first = false;
            column = timeColumn(fields);
            if (column < 0)
                return refuse(tr("The first line names no \"time\" column."));
            continue;
        }
        first = false;
        if (!ok || !std::isfinite(seconds))
            return refuse(tr("Line %1 holds no time in seconds.").arg(n + 1));
        const double sample = std::round(seconds * sampleRate);
        // The range is tested while the value is still a double, since converting one too large
        // for qint32 is undefined.
        if (sample < 0 || sample > length)
            return refuse(tr("Line %1: the beat at %2 s lies outside the song (0 to %3 s).")
                              .arg(n + 1)
                              .arg(seconds, 0, 'f', 3)
                              .arg(double(length) / sampleRate, 0, 'f', 3));
        // Compared after rounding: at 48000 Hz, 1.000000 and 1.000005 fall on the same sample and
        // are refused.
        if (!result.beats.empty() && qint32(sample) <= result.beats.back())
            return refuse(tr("Line %1: the beat does not come after the one before.").arg(n + 1));
        // Tested before adding, so a file with exactly the capacity passes.
        if (result.beats.size() == size_t(BeatGrid::Capacity))
            return refuse(tr("The file holds more than %1 beats, the most a song may have.")
                              .arg(BeatGrid::Capacity));
        result.beats.push_back(qint32(sample));
    }
    if (result.beats.empty())
        return refuse(tr("The file holds no beat times."));
    return result;
}

} // namespace BeatCsv
