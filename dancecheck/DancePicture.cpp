/*
 * Draws the decoded frames of a control channel as rows of equal duration stacked down an image,
 * each with LED lanes, a velocity graph and a time axis. render() has the size worked out first
 * and refuses what cannot or may not be drawn, then one Painter adds the caption and the rows. The
 * drawing steps turn seconds and velocities into pixels through Row, so a change of layout belongs
 * there and in the constants. The lanes and the velocity curves rely on the frames being in time
 * order, as the decoder appends them.
 */
#include "DancePicture.h"

#include "Constants.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int Margin = 12;
constexpr int LabelWidth = 64;
// One pixel stands for 20 ms.
constexpr int PixelsPerSecond = 50;
constexpr int CaptionHeight = 40;
constexpr int RightMargin = 24;
constexpr int RowTitleHeight = 16;
constexpr int LaneHeight = 11;
constexpr int LedCount = 8;
constexpr int LaneGap = 6;
constexpr int VelocityHeight = 110;
constexpr int AxisHeight = 16;
constexpr int RowGap = 14;
constexpr int VelocityRange = 100;

const QColor Background(250, 250, 247);
const QColor LaneOff(228, 228, 224);
const QColor LaneOn(230, 150, 20);
const QColor BeatLine(110, 110, 140);
const QColor LeftWheel(30, 90, 200);
const QColor RightWheel(210, 40, 40);
const QColor Fault(200, 0, 0);

// The distance from one row's top to the next: 16 + 8 * 11 + 6 + 110 + 16 + 14 = 250 pixels. It
// must cover what Row and axis() lay out, or neighbouring rows overlap.
int rowHeight()
{
    return RowTitleHeight + LedCount * LaneHeight + LaneGap + VelocityHeight + AxisHeight + RowGap;
}

// Positions of one row of the picture.
struct Row
{
    int top;
    double from;
    double seconds;
    // Takes song time, not time within the row: in a row from 10 s, t = 12 gives 12 + 64 + 100 =
    // 176. It does not clip, so callers limit t to the row first.
    int x(double t) const
    {
        return Margin + LabelWidth + int(std::lround((t - from) * PixelsPerSecond));
    }
    int lanesTop() const { return top + RowTitleHeight; }
    int velocityTop() const { return lanesTop() + LedCount * LaneHeight + LaneGap; }
    // Zero lies in the middle and y grows downwards, hence the subtraction. Full speed moves 55 -
    // 4 = 51 pixels, so 100 lands 4 pixels below the top edge and -100 as far above the bottom
    // one.
    int velocityY(double v) const
    {
        return velocityTop() + VelocityHeight / 2 -
               int(std::lround(v * (VelocityHeight / 2 - 4) / VelocityRange));
    }
    int right() const { return x(from + seconds); }
};

// Paints on an image and reads a decoder result that it does not own; both must outlive it.
// caption() comes before the rows because it leaves behind the small font that they use.
class Painter
{
public:
    Painter(QImage &image, const ControlDecoder::Result &result, int rate, double end)
        : m_p(&image), m_result(result), m_rate(rate), m_end(end)
    {
        m_p.setRenderHint(QPainter::Antialiasing, false);
    }

    void caption(const QString &text)
    {
        QFont font = m_p.font();
        font.setPointSize(12);
        font.setBold(true);
        m_p.setFont(font);
        m_p.setPen(Qt::black);
        m_p.drawText(Margin, Margin + 14, text);
        font.setPointSize(8);
        font.setBold(false);
        m_p.setFont(font);
        legend(Margin + LabelWidth, Margin + 30);
    }

    // The order is the stacking order: frame() fills the backgrounds and would wipe out whatever
    // was drawn before it, while beat lines and fault marks must lie on top. Steps that use a pen
    // set their own, as none is restored between them.
    void row(const Row &row)
    {
        frame(row);
        lanes(row);
        velocities(row);
        beats(row);
        faults(row);
        axis(row);
    }

private:
    double seconds(quint32 sample) const { return double(sample) / m_rate; }
    // A frame's state holds until the next frame; the idle stretch at the end of
    // a beat interval is shorter than two frames.
    double frameEnd(int i) const
    {
        const auto &frames = m_result.frames;
        const quint32 longest = ControlSignal(m_rate).maxFrameLength();
        // A larger gap means that frames between the two were not read, so the state is held for
        // one longest frame only instead of being stretched over the gap. The unsigned difference
        // needs ascending starts.
        if (i + 1 < frames.size() && frames[i + 1].start - frames[i].start <= 2 * longest)
            return seconds(frames[i + 1].start);
        return seconds(frames[i].start + longest);
    }

    void legend(int x, int y)
    {
        m_p.fillRect(x, y - 6, 14, 8, LaneOn);
        m_p.drawText(x + 18, y + 2, QStringLiteral("LED lit"));
        m_p.setPen(QPen(LeftWheel, 2));
        m_p.drawLine(x + 80, y - 2, x + 100, y - 2);
        m_p.setPen(Qt::black);
        m_p.drawText(x + 104, y + 2, QStringLiteral("left wheel"));
        m_p.setPen(QPen(RightWheel, 2));
        m_p.drawLine(x + 180, y - 2, x + 200, y - 2);
        m_p.setPen(Qt::black);
        m_p.drawText(x + 204, y + 2, QStringLiteral("right wheel"));
        m_p.setPen(BeatLine);
        m_p.drawLine(x + 280, y - 8, x + 280, y + 4);
        m_p.setPen(Qt::black);
        m_p.drawText(x + 286, y + 2, QStringLiteral("beat"));
        m_p.setPen(Fault);
        m_p.drawText(x + 330, y + 2, QStringLiteral("\u25B2 undecodable frame"));
    }

    void frame(const Row &row)
    {
        m_p.setPen(Qt::black);
        m_p.drawText(Margin, row.top + 12,
                     QStringLiteral("%1 s - %2 s")
                         .arg(row.from, 0, 'f', 0)
                         .arg(row.from + row.seconds, 0, 'f', 0));
        // In the last row the background ends with the song, not with the row.
        const int width = row.x(qMin(m_end, row.from + row.seconds)) - row.x(row.from);
        for (int led = 0; led < LedCount; ++led) {
            const int y = row.lanesTop() + led * LaneHeight;
            m_p.fillRect(row.x(row.from), y + 1, width, LaneHeight - 2, LaneOff);
            m_p.drawText(Margin, y + LaneHeight - 1, DancePicture::ledLaneLabel(led));
        }
        m_p.fillRect(row.x(row.from), row.velocityTop(), width, VelocityHeight,
                     QColor(240, 240, 236));
        m_p.setPen(QColor(190, 190, 190));
        for (int v : {-VelocityRange, -VelocityRange / 2, 0, VelocityRange / 2, VelocityRange}) {
            m_p.setPen(v == 0 ? QColor(120, 120, 120) : QColor(205, 205, 205));
            m_p.drawLine(row.x(row.from), row.velocityY(v), row.x(row.from) + width,
                         row.velocityY(v));
            m_p.setPen(Qt::black);
            m_p.drawText(Margin, row.velocityY(v) + 4, QString::number(v));
        }
        m_p.drawText(Margin + 28, row.velocityTop() + VelocityHeight / 2 - 8,
                     QStringLiteral("vel"));
    }

    // Joins consecutive lit frames of one LED into a single bar. The scan starts at the first
    // frame for every row, so a bar that began in an earlier row is continued here.
    void lanes(const Row &row)
    {
        const auto &frames = m_result.frames;
        const double rowEnd = row.from + row.seconds;
        for (int led = 0; led < LedCount; ++led) {
            const int y = row.lanesTop() + led * LaneHeight;
            double litFrom = -1;
            double litTo = -1;
            // Draws the open stretch, clipped to this row, and closes it; litFrom below zero means
            // that none is open. A stretch wholly before the row is dropped by b > a, and a very
            // short one still gets one pixel.
            auto flush = [&]() {
                const double a = qMax(litFrom, row.from);
                const double b = qMin(litTo, rowEnd);
                if (litFrom >= 0 && b > a)
                    m_p.fillRect(row.x(a), y + 1, qMax(1, row.x(b) - row.x(a)), LaneHeight - 2,
                                 LaneOn);
                litFrom = -1;
            };
            for (int i = 0; i < frames.size(); ++i) {
                const double t = seconds(frames[i].start);
                if (t >= rowEnd)
                    break;
                if (!((frames[i].leds >> led) & 1)) {
                    flush();
                    continue;
                }
                // litTo is the next frame's start when the frames adjoin, computed the same way,
                // so t equals it and the bar goes on. A later t means a gap, and a new bar begins.
                if (litFrom < 0 || t > litTo) {
                    flush();
                    litFrom = t;
                }
                litTo = frameEnd(i);
            }
            flush();
        }
    }

    void velocities(const Row &row)
    {
        const auto &frames = m_result.frames;
        QPainterPath left;
        QPainterPath right;
        bool started = false;
        for (int i = 0; i < frames.size(); ++i) {
            const double t = seconds(frames[i].start);
            const double next = frameEnd(i);
            // Frames that ended before the row are skipped, but one that reaches into it is kept,
            // so the curve starts at the row's left edge.
            if (next < row.from)
                continue;
            if (t > row.from + row.seconds)
                break;
            const double a = qMax(t, row.from);
            const double b = qMin(next, row.from + row.seconds);
            // Steps: a frame's velocity holds until the next frame.
            const QPointF l1(row.x(a), row.velocityY(frames[i].left()));
            const QPointF r1(row.x(a), row.velocityY(frames[i].right()));
            if (!started) {
                left.moveTo(l1);
                right.moveTo(r1);
                started = true;
            } else {
                // Where frames adjoin, this is the vertical edge of the step, as the last one
                // ended at the same x. Over a gap it is a sloping line.
                left.lineTo(l1);
                right.lineTo(r1);
            }
            left.lineTo(row.x(b), row.velocityY(frames[i].left()));
            right.lineTo(row.x(b), row.velocityY(frames[i].right()));
        }
        m_p.setRenderHint(QPainter::Antialiasing, true);
        m_p.setBrush(Qt::NoBrush);
        // The right wheel goes first, so where both run at the same velocity the left wheel's line
        // covers it.
        m_p.setPen(QPen(RightWheel, 1.6));
        m_p.drawPath(right);
        m_p.setPen(QPen(LeftWheel, 1.6));
        m_p.drawPath(left);
        // Switched off again for the straight lines and marks that follow.
        m_p.setRenderHint(QPainter::Antialiasing, false);
    }

    void beats(const Row &row)
    {
        m_p.setPen(QPen(BeatLine, 1, Qt::DotLine));
        for (const DecodedFrame &frame : m_result.frames) {
            const double t = seconds(frame.start);
            // The row's end is excluded: with rows of 10 s, a beat at exactly 10 s is drawn once,
            // at the left edge of the second row.
            if (!frame.startsInterval || t < row.from || t >= row.from + row.seconds)
                continue;
            m_p.drawLine(row.x(t), row.lanesTop(), row.x(t), row.velocityTop() + VelocityHeight);
        }
    }

    void faults(const Row &row)
    {
        m_p.setPen(Fault);
        m_p.setBrush(Fault);
        for (quint32 sample : m_result.undecodable) {
            const double t = seconds(sample);
            if (t < row.from || t >= row.from + row.seconds)
                continue;
            const int x = row.x(t);
            const int y = row.velocityTop() + VelocityHeight;
            // A triangle 7 pixels high standing on the graph's lower edge, with a line up through
            // the lanes at the sample where the unread sync began.
            const QPoint mark[] = {QPoint(x, y - 7), QPoint(x - 4, y), QPoint(x + 4, y)};
            m_p.drawPolygon(mark, 3);
            m_p.drawLine(x, row.lanesTop(), x, y);
        }
        m_p.setBrush(Qt::NoBrush);
    }

    void axis(const Row &row)
    {
        const int y = row.velocityTop() + VelocityHeight;
        m_p.setPen(Qt::black);
        // Both ends count here, unlike for beats: a full row from 0 to 10 s has ticks at 0 and 10,
        // and the next row starts with 10 again.
        const int last = int(std::floor(qMin(m_end, row.from + row.seconds)));
        for (int s = int(std::ceil(row.from)); s <= last; ++s) {
            const int x = row.x(s);
            const bool labelled = s % 5 == 0;
            m_p.drawLine(x, y, x, y + (labelled ? 5 : 3));
            if (labelled)
                m_p.drawText(
                    x - 20, y + 6, 40, AxisHeight, Qt::AlignHCenter | Qt::AlignTop,
                    QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')));
        }
    }

    QPainter m_p;
    const ControlDecoder::Result &m_result;
    int m_rate;
    double m_end;
};

} // namespace

namespace {

// Rows and pixels of a picture, in double: a long dance in short rows must not
// overflow an int before it is refused.
struct PictureSize
{
    // Must stay declared before height, whose initializer uses it.
    double rows;
    double width;
    double height;

    // Divides by the rate and the row length, so both must have been checked. At 44100 Hz, 25 s in
    // rows of 10 s give 3 rows, a width of 12 + 64 + 500 + 24 = 600 and a height of 12 + 40 + 750
    // + 12 = 814. An empty channel still gets one row.
    PictureSize(int sampleRate, quint32 sampleCount, double secondsPerRow)
        : rows(qMax(1.0, std::ceil(double(sampleCount) / sampleRate / secondsPerRow))),
          width(Margin + LabelWidth + std::ceil(secondsPerRow * PixelsPerSecond) + RightMargin),
          height(Margin + CaptionHeight + rows * rowHeight() + Margin)
    {
    }
};

} // namespace

bool DancePicture::isValidSecondsPerRow(double secondsPerRow)
{
    // Written so that NaN fails too.
    return secondsPerRow >= MinSecondsPerRow && secondsPerRow <= MaxSecondsPerRow;
}

// Returns 0 for a rate or row length that cannot be drawn. Valid input never gives 0, since even
// an empty channel has a row, so render() can use it as the refusal.
qint64 DancePicture::pixelCount(int sampleRate, quint32 sampleCount, double secondsPerRow)
{
    if (sampleRate <= 0 || !isValidSecondsPerRow(secondsPerRow))
        return 0;
    const PictureSize size(sampleRate, sampleCount, secondsPerRow);
    return qint64(size.width * size.height);
}

// Returns a null image when the input is invalid or the picture would exceed MaxPixels; callers
// have to test for that.
QImage DancePicture::render(const ControlDecoder::Result &result, int sampleRate,
                            quint32 sampleCount, const QString &caption, double secondsPerRow)
{
    const qint64 pixels = pixelCount(sampleRate, sampleCount, secondsPerRow);
    if (pixels == 0 || pixels > MaxPixels)
        return QImage();
    const PictureSize size(sampleRate, sampleCount, secondsPerRow);
    // Narrowed to int only after the pixel limit has been checked.
    const int rows = int(size.rows);
    const int width = int(size.width);
    const int height = int(size.height);
    const double end = double(sampleCount) / sampleRate;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Background);
    Painter painter(image, result, sampleRate, end);
    painter.caption(caption);
    for (int r = 0; r < rows; ++r)
        painter.row(
            Row{Margin + CaptionHeight + r * rowHeight(), r * secondsPerRow, secondsPerRow});
    return image;
}

// Takes the bit's position in a frame's LED byte, counted from 0 as the lanes are from the top,
// and shifts it to the numbering shown to the user.
QString DancePicture::ledLaneLabel(int bit)
{
    return QStringLiteral("LED %1").arg(bit + Zumbo::FirstLedNumber);
}
