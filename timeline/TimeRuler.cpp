/*
 * Draws the ruler in layers and turns pointer and key input into signals, with one TimeScale
 * converting between samples, seconds and columns. The setters copy their data and schedule a
 * repaint; grid and scale together also fix the widget's width. A press remembers the beat under
 * the pointer, moves shift only its drawn tick, and the release emits either a beat move or a
 * seek. The grid is never edited here, so a moved, added or deleted beat shows once setGrid()
 * brings a new one.
 */
#include "TimeRuler.h"

#include "PlayCursor.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// Least pixels between two time marks. Painting also starts this far left of the exposed area, so
// that text reaching in from outside is drawn.
constexpr int MinimumMarkSpacing = 60;
// Must ascend, because secondsStep() takes the first step that is wide enough.
constexpr std::array<int, 9> SecondSteps{1, 2, 5, 10, 15, 30, 60, 120, 300};
constexpr int NumberPadding = 10;
constexpr int TickHeight = 6;
// A bar's first beat: a tick through the bar numbers' row, twice as thick.
constexpr int DownbeatPenWidth = 2;
// Lightens the ticks behind a number and keeps a section's tint showing.
const QColor LabelPatch(255, 255, 255, 170);
// The pointer must go beyond this: 2 pixels still count as a click, 3 move the beat.
constexpr int DragThreshold = 2;
const QColor RulerBackground(235, 235, 235);
const QColor SectionLineColor(120, 120, 120);
const QColor BeatTickColor(40, 40, 160);
const QColor TapColor(255, 140, 0);

} // namespace

TimeRuler::TimeRuler(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(RulerHeight);
    // Without tracking, moves arrive only while a button is held, and the hover column that Delete
    // relies on would go stale.
    setMouseTracking(true);
    // Delete reaches the ruler only while it has the focus, which a click gives it.
    setFocusPolicy(Qt::ClickFocus);
    setToolTip(
        tr("Click to move the cursor here; drag a beat's tick to move it, double-click to add "
           "a beat, Delete removes the beat under the pointer"));
}

void TimeRuler::setTimeScale(const TimeScale &scale)
{
    m_scale = scale;
    updateWidth();
    update();
}

void TimeRuler::setGrid(const BeatGrid &grid)
{
    m_grid = grid;
    // The index belongs to the old grid and could name another beat, or none, in the new one.
    m_dragBeat = -1;
    updateWidth();
    update();
}

void TimeRuler::setBars(const BeatBars &bars)
{
    m_bars = bars;
    update();
}

void TimeRuler::setPosition(double seconds)
{
    // Kept so that moved() can also wipe the line at its old place.
    const double old = m_position;
    m_position = seconds;
    PlayCursor::moved(this, m_scale, old, seconds);
}

void TimeRuler::setTaps(const std::vector<qint32> &taps)
{
    m_taps = taps;
    update();
}

void TimeRuler::updateWidth()
{
    // Until there is a sample rate and a valid scale the width stays as it was.
    if (m_grid.sampleRate() > 0 && m_scale.isValid())
        setFixedWidth(std::max(1, int(m_scale.xForSample(m_grid.length()))));
}

QString TimeRuler::timeText(int seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int TimeRuler::secondsStep() const
{
    // At 20 pixels per second the steps 1 and 2 give 20 and 40 pixels, so 5 is taken with 100.
    for (int step : SecondSteps) {
        if (m_scale.xForSeconds(step) >= MinimumMarkSpacing)
            return step;
    }
    // Zoomed out beyond the last step, marks stand closer than the minimum.
    return SecondSteps.back();
}

int TimeRuler::beatNumberStep() const
{
    if (m_grid.count() < 2 || !m_scale.isValid())
        return 1;
    // The tightest spacing decides, so no two numbers ever overlap.
    qint64 tightest = m_grid.length();
    for (int i = 1; i < m_grid.count(); ++i)
        tightest = std::min<qint64>(tightest, m_grid.beat(i) - m_grid.beat(i - 1));
    const double pixels = std::max(1e-9, double(m_scale.xForSample(tightest + m_grid.beat(0)) -
                                                m_scale.xForSample(m_grid.beat(0))));
    // The beat count stands in for the widest number.
    const int width =
        fontMetrics().horizontalAdvance(QString::number(m_grid.count())) + NumberPadding;
    int step = 1;
    // With 12 pixels between beats and 30 needed, the step goes 1, 2, 4, which gives 48. The
    // capacity bound ends the doubling when beats share almost the same place.
    while (pixels * step < width && step < BeatGrid::Capacity)
        step *= 2;
    return step;
}

int TimeRuler::barNumberStep() const
{
    const std::vector<qint32> &downbeats = m_bars.downbeats();
    // Bars and grid are set separately, so the downbeats may briefly point past the grid. Testing
    // the last one covers the rest as long as they ascend.
    if (downbeats.size() < 2 || !m_scale.isValid() || downbeats.back() >= m_grid.count())
        return 1;
    double pixels = width();
    for (size_t i = 1; i < downbeats.size(); ++i)
        pixels = std::min(pixels, double(m_scale.xForSample(m_grid.beat(downbeats[i])) -
                                         m_scale.xForSample(m_grid.beat(downbeats[i - 1]))));
    // Measured in bold because paintBeats() writes the bar numbers in bold.
    QFont bold = font();
    bold.setBold(true);
    const int width =
        QFontMetrics(bold).horizontalAdvance(QString::number(downbeats.size())) + NumberPadding;
    int step = 1;
    while (std::max(pixels, 1e-9) * step < width && step < BeatGrid::Capacity)
        step *= 2;
    return step;
}

int TimeRuler::xForBeat(int index) const
{
    return int(m_scale.xForSample(m_grid.beat(index)));
}

int TimeRuler::beatAt(int x) const
{
    // Searches one pixel wider than the reach, so that cutting to whole columns loses no beat at
    // the edge; the column test below has the final say.
    const qint32 reach = qint32(m_scale.sampleForX(GrabReach + 1));
    const int i = m_grid.beatNear(qint32(sampleAt(x)), reach);
    return i >= 0 && std::abs(xForBeat(i) - x) <= GrabReach ? i : -1;
}

qint64 TimeRuler::sampleAt(int x) const
{
    // Keeps requests inside the song even when the pointer is dragged beyond the ruler's ends.
    return qBound<qint64>(0, m_scale.sampleForX(x), m_grid.length());
}

void TimeRuler::paintEvent(QPaintEvent *event)
{
    const QRect exposed = event->rect();
    QPainter painter(this);
    painter.fillRect(exposed, RulerBackground);
    if (m_grid.sampleRate() <= 0 || !m_scale.isValid())
        return;
    // Each later layer covers the earlier ones: sections, time marks, beats, taps, and the cursor
    // on top.
    paintSections(painter, exposed);
    const QFontMetrics metrics = fontMetrics();

    // Time marks along the top half.
    painter.setPen(palette().color(QPalette::WindowText));
    const int step = secondsStep();
    const int firstSecond = int(m_scale.secondsForX(exposed.left() - MinimumMarkSpacing));
    // Starts at a multiple of the step, so marks keep their places whatever part is exposed:
    // second 13 with step 5 starts at 10.
    for (int s = std::max(0, firstSecond - firstSecond % step);; s += step) {
        const int x = int(m_scale.xForSeconds(s));
        if (x > exposed.right())
            break;
        painter.drawLine(x, 0, x, TickHeight);
        painter.drawText(x + 2, metrics.ascent(), timeText(s));
    }

    paintBeats(painter, exposed);

    // The pen is 2 wide, hence the extra column on both sides in the test below.
    painter.setPen(QPen(TapColor, 2));
    for (qint32 tap : m_taps) {
        const int x = int(m_scale.xForSample(tap));
        if (x >= exposed.left() - 1 && x <= exposed.right() + 1)
            painter.drawLine(x, height() / 2 - TickHeight / 2, x, height() / 2 + TickHeight / 2);
    }

    PlayCursor::paint(painter, m_scale, m_position, height());
}

void TimeRuler::paintBeats(QPainter &painter, const QRect &exposed)
{
    // Beats along the bottom, bar numbers in the row above them; only those
    // in view are drawn. The numbers go over all ticks, each on a patch of the
    // ruler's colour, so that close ticks never cross them out.
    const QFontMetrics metrics = fontMetrics();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    // The middle row, between the time marks' and the beat numbers'.
    const int barBaseline = (metrics.ascent() + height() - 2) / 2 + 1;
    const auto &beats = m_grid.beats();
    const qint64 firstSample = m_scale.sampleForX(exposed.left() - MinimumMarkSpacing);
    // The binary search needs the beats in ascending order.
    const int first =
        int(std::lower_bound(beats.begin(), beats.end(), qint32(std::max<qint64>(0, firstSample))) -
            beats.begin());
    // Outlives the loop, so that the numbers cover the same beats as the ticks.
    int end = first;
    for (; end < int(beats.size()); ++end) {
        const int x = beatX(end);
        if (x > exposed.right() + MinimumMarkSpacing)
            break;
        const bool downbeat = m_bars.isDownbeat(end);
        painter.setPen(QPen(BeatTickColor, downbeat ? DownbeatPenWidth : 1));
        painter.drawLine(x, downbeat ? barBaseline - boldMetrics.ascent() : height() - TickHeight,
                         x, height());
    }

    painter.setPen(BeatTickColor);
    const int numberStep = beatNumberStep();
    const int barStep = barNumberStep();
    for (int i = first; i < end; ++i) {
        const int x = beatX(i);
        // Step 4 labels the indexes 0, 4 and 8, shown as 1, 5 and 9.
        if (i % numberStep == 0)
            drawLabel(painter, metrics, QPoint(x + 2, height() - 2), QString::number(i + 1));
        // Bar 0 means no number here. With a step of 2, bars 1, 3 and 5 are labelled.
        const int bar = m_bars.isDownbeat(i) ? m_bars.barBeatOf(i).bar : 0;
        if (bar > 0 && (bar - 1) % barStep == 0) {
            painter.setFont(bold);
            drawLabel(painter, boldMetrics, QPoint(x + 3, barBaseline), QString::number(bar));
            // The next beat number is measured with the plain font's metrics, so it must be drawn
            // in that font.
            painter.setFont(font());
        }
    }
}

int TimeRuler::beatX(int i) const
{
    return i == m_dragBeat ? m_dragX : xForBeat(i);
}

void TimeRuler::drawLabel(QPainter &painter, const QFontMetrics &metrics, const QPoint &baseline,
                          const QString &text) const
{
    const int advance = metrics.horizontalAdvance(text);
    // A number cut by the song's end would read as another one.
    if (baseline.x() + advance > width())
        return;
    painter.fillRect(QRect(baseline.x() - 1, baseline.y() - metrics.ascent(), advance + 2,
                           metrics.ascent() + metrics.descent()),
                     LabelPatch);
    painter.drawText(baseline, text);
}

void TimeRuler::setSections(const std::vector<SectionBand> &sections)
{
    m_sections = sections;
    update();
}

void TimeRuler::paintSections(QPainter &painter, const QRect &exposed)
{
    // One light tint per label, so repeats of a section look alike.
    static const QColor tints[] = {QColor(255, 224, 178), QColor(187, 222, 251),
                                   QColor(200, 230, 201), QColor(248, 187, 208),
                                   QColor(225, 190, 231), QColor(255, 249, 196)};
    QFont bold = font();
    bold.setBold(true);
    // Keeps the bold font and the pens from leaking into the layers painted afterwards.
    painter.save();
    painter.setFont(bold);
    for (const SectionBand &band : m_sections) {
        const int left = int(m_scale.xForSample(band.startSample));
        const int right = int(m_scale.xForSample(band.endSample));
        if (right < exposed.left() || left > exposed.right())
            continue;
        // The label's first character picks the tint: A is 65, and 65 % 6 is 5, the last one. The
        // divisor must equal the number of tints.
        const int tint = band.label.isEmpty() ? 0 : band.label.at(0).unicode() % 6;
        painter.fillRect(QRect(left, 0, right - left, height()), tints[tint]);
        painter.setPen(SectionLineColor);
        painter.drawLine(left, 0, left, height());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(left + 2, 0, right - left - 4, height()),
                         Qt::AlignRight | Qt::AlignVCenter, band.label);
    }
    painter.restore();
}

void TimeRuler::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressX = event->pos().x();
    // A repaint before the first move then leaves the grabbed tick under the pointer instead of at
    // an earlier drag's column.
    m_dragX = m_pressX;
    m_dragBeat = beatAt(m_pressX);
}

void TimeRuler::mouseMoveEvent(QMouseEvent *event)
{
    const int x = event->pos().x();
    m_hoverX = x;
    setCursor(m_dragBeat >= 0 || beatAt(x) >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
    // Hovering ends here, after the hover column and the cursor shape are up to date.
    if (m_dragBeat < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragX = x;
    update();
}

void TimeRuler::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->pos().x();
    const int beat = m_dragBeat;
    // Cleared before the signals go out, so a slot that repaints or sets a new grid finds no drag
    // in progress.
    m_dragBeat = -1;
    // One gesture, one request: a drag moves the beat, a click seeks.
    if (beat >= 0 && std::abs(x - m_pressX) > DragThreshold)
        emit beatMoveRequested(beat, sampleAt(x));
    else
        emit seekRequested(sampleAt(x));
    // Puts the tick back on its grid column if the owner left the beat where it was.
    update();
}

void TimeRuler::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the first click's press and release before this event, so a seek to that place has
    // already been requested.
    if (event->button() == Qt::LeftButton && beatAt(event->pos().x()) < 0)
        emit beatAddRequested(sampleAt(event->pos().x()));
}

void TimeRuler::keyPressEvent(QKeyEvent *event)
{
    // The beat is looked up at the key press, so a grid changed under a resting pointer is
    // respected.
    const int beat = m_hoverX >= 0 ? beatAt(m_hoverX) : -1;
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && beat >= 0)
        emit beatDeleteRequested(beat);
    else
        QWidget::keyPressEvent(event);
}

void TimeRuler::contextMenuEvent(QContextMenuEvent *event)
{
    const int beat = beatAt(event->pos().x());
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Delete Beat %1").arg(beat + 1));
    remove->setEnabled(beat >= 0);
    QAction *add = menu.addAction(tr("Add Beat Here"));
    add->setEnabled(beat < 0 && m_grid.sampleRate() > 0);
    // Blocks until the menu closes; a dismissed menu returns null, which matches neither action.
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == remove)
        emit beatDeleteRequested(beat);
    else if (chosen == add)
        emit beatAddRequested(sampleAt(event->pos().x()));
}

void TimeRuler::leaveEvent(QEvent *event)
{
    // Delete must not hit a beat the pointer has left.
    m_hoverX = -1;
    QWidget::leaveEvent(event);
}
