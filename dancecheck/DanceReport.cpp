/*
 * Turns decoded control frames into a readable summary and a CSV table. Frame positions are sample
 * counts, divided by the sample rate to give seconds; the summary folds the frames into spans of
 * wheel and LED activity, while the table keeps one line per frame. Both work from the same
 * decoder result, which is held by reference and so must outlive the report.
 */
#include "DanceReport.h"

#include <QIODevice>
#include <QTextStream>

namespace {

// Undecodable frames and active spans listed before the list is cut short.
constexpr int ListedFaults = 20;
constexpr int ListedSpans = 12;
// Pauses shorter than this (a wheel passing through standstill) join two spans.
constexpr double JoinedPause = 0.1;

// Bit 0 comes first, the reverse of how a binary number is written: 5 gives 10100000.
QString ledDigits(quint8 leds)
{
    QString digits;
    for (int led = 0; led < 8; ++led)
        digits += (leds >> led) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return digits;
}

// Total time, then the spans, the list cut short after the first few.
QString spanList(const QVector<DanceReport::Span> &spans)
{
    if (spans.isEmpty())
        return QStringLiteral("never");
    // The total covers every span, also those the list leaves out: of 15 spans all are added up,
    // 12 are written and the text ends in "and 3 more".
    double total = 0;
    for (const DanceReport::Span &span : spans)
        total += span.to - span.from;
    QStringList parts;
    for (int i = 0; i < spans.size() && i < ListedSpans; ++i)
        parts << DanceReport::formatTime(spans[i].from) + QLatin1Char('-') +
                     DanceReport::formatTime(spans[i].to);
    QString text = QStringLiteral("%1 in %2 span%3: ")
                       .arg(DanceReport::formatTime(total))
                       .arg(spans.size())
                       .arg(spans.size() == 1 ? "" : "s") +
                   parts.join(QStringLiteral(", "));
    if (spans.size() > ListedSpans)
        text += QStringLiteral(" and %1 more").arg(spans.size() - ListedSpans);
    return text;
}

} // namespace

DanceReport::DanceReport(const ControlDecoder::Result &result, int sampleRate, quint32 sampleCount)
    : m_result(result), m_signal(sampleRate), m_sampleCount(sampleCount)
{
}

// Rounds to whole milliseconds before splitting, so that a carry reaches the minutes: 59.9996 s
// becomes 60000 ms and reads 1:00.000.
QString DanceReport::formatTime(double seconds)
{
    const qint64 ms = qint64(seconds * 1000 + 0.5);
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

double DanceReport::frameSeconds(const DecodedFrame &frame) const
{
    return m_signal.sampleRate() > 0 ? double(frame.start) / m_signal.sampleRate() : 0.0;
}

// A frame's length depends on its content: after the sync pulse, each set bit takes a long pulse
// and each clear bit a short one.
double DanceReport::frameEndSeconds(const DecodedFrame &frame) const
{
    int ones = 0;
    for (quint8 byte : {frame.leftByte, frame.rightByte, frame.leds})
        ones += __builtin_popcount(byte);
    const quint32 length = m_signal.syncPulse() + quint32(ones) * m_signal.longPulse() +
                           quint32(ControlSignal::BitsPerFrame - ones) * m_signal.shortPulse();
    return double(frame.start + length) / m_signal.sampleRate();
}

// An active frame opens a span and the next inactive frame closes it at its own start; until then
// the end holds 0 as a placeholder. A gap without decoded frames does not close a span.
template <class Active> QVector<DanceReport::Span> DanceReport::spans(Active active) const
{
    QVector<Span> found;
    bool open = false;
    for (const DecodedFrame &frame : m_result.frames) {
        if (active(frame) && !open) {
            // After a span that ended at 2.00 s, an active frame at 2.05 s reopens it with its old
            // start; one at 2.20 s begins a new span.
            const double t = frameSeconds(frame);
            if (!found.isEmpty() && t - found.last().to < JoinedPause)
                found.last().to = 0;
            else
                found.append(Span{t, 0});
            open = true;
        } else if (!active(frame) && open) {
            found.last().to = frameSeconds(frame);
            open = false;
        }
    }
    // No inactive frame follows to give the end, so the last frame's own length does. An open span
    // implies at least one frame, which makes last() valid.
    if (open)
        found.last().to = frameEndSeconds(m_result.frames.last());
    return found;
}

QVector<DanceReport::Span> DanceReport::wheelSpans() const
{
    return spans([](const DecodedFrame &f) { return f.left() != 0 || f.right() != 0; });
}

QVector<DanceReport::Span> DanceReport::ledSpans() const
{
    return spans([](const DecodedFrame &f) { return f.leds != 0; });
}

int DanceReport::intervalCount() const
{
    int count = 0;
    for (const DecodedFrame &frame : m_result.frames)
        count += frame.startsInterval;
    return count;
}

QString DanceReport::text(const QString &fileName) const
{
    QString out;
    QTextStream s(&out);
    const int rate = m_signal.sampleRate();
    s << "File: " << fileName << '\n';
    s << "Sample rate: " << rate << " Hz\n";
    s << "Duration: " << formatTime(double(m_sampleCount) / rate) << " (" << m_sampleCount
      << " samples)\n";
    s << "Control levels: " << m_result.highLevel << " / " << m_result.lowLevel << '\n';
    s << "Frames decoded: " << m_result.frames.size() << '\n';
    s << "Beat intervals seen: " << intervalCount() << '\n';
    s << "Undecodable frames: " << m_result.undecodable.size();
    for (int i = 0; i < m_result.undecodable.size() && i < ListedFaults; ++i)
        s << (i == 0 ? " at " : ", ") << formatTime(double(m_result.undecodable[i]) / rate);
    if (m_result.undecodable.size() > ListedFaults)
        s << " and " << m_result.undecodable.size() - ListedFaults << " more";
    s << '\n';
    s << "Wheels active: " << spanList(wheelSpans()) << '\n';
    s << "LEDs active: " << spanList(ledSpans()) << '\n';
    return out;
}

bool DanceReport::writeCsv(QIODevice &out) const
{
    QTextStream s(&out);
    s << "time,left,right,leds\n";
    for (const DecodedFrame &frame : m_result.frames)
        s << QString::number(frameSeconds(frame), 'f', 6) << ',' << frame.left() << ','
          << frame.right() << ',' << ledDigits(frame.leds) << '\n';
    // Text may still sit in the stream's buffer; without the flush a failed write could be missing
    // from the status.
    s.flush();
    return s.status() == QTextStream::Ok;
}
