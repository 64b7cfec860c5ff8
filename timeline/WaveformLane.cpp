/*
 * Draws a song's peaks, beat lines and play cursor, and turns a left click into a sample to seek
 * to. The setters store new state and drop the peak pixmap where it no longer fits; painting then
 * renders the exposed columns again, with a margin on both sides. Columns and samples are
 * converted through the one time scale, so peaks, lines and clicks agree.
 */
#include "WaveformLane.h"

#include "PlayCursor.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor LaneBackground(30, 30, 30);
const QColor PeakColor(120, 200, 255);
const QColor GridLineColor(255, 255, 255, 70);
// The cache reaches this many view widths beyond what is exposed, so that
// scrolling mostly blits.
constexpr int CacheMargin = 1;
constexpr int MaximumCacheWidth = 8192;

} // namespace

WaveformLane::WaveformLane(QWidget *parent) : QWidget(parent)
{
    // Takes the timeline's spare height: a taller waveform shows more.
    setMinimumHeight(LaneHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setToolTip(tr("Click to move the cursor here"));
}

void WaveformLane::setTimeScale(const TimeScale &scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    dropCache();
    updateWidth();
}

void WaveformLane::setSummary(std::shared_ptr<const WaveformSummary> summary)
{
    m_summary = std::move(summary);
    // Dropped here as well, because a song of equal length leaves the width unchanged and no
    // resize event would clear the old peaks.
    dropCache();
    updateWidth();
}

void WaveformLane::setGrid(const BeatGrid &grid)
{
    // A new song's length changes the width, which drops the cache.
    m_grid = grid;
    updateWidth();
    update();
}

void WaveformLane::setPosition(double seconds)
{
    const double old = m_position;
    m_position = seconds;
    PlayCursor::moved(this, m_scale, old, seconds);
}

void WaveformLane::updateWidth()
{
    // Until both a song and a scale are set, the width stays as it is.
    if (m_grid.sampleRate() > 0 && m_scale.isValid())
        setFixedWidth(std::max(1, int(m_scale.xForSample(m_grid.length()))));
}

void WaveformLane::dropCache()
{
    m_cache = QPixmap();
    update();
}

void WaveformLane::resizeEvent(QResizeEvent *)
{
    dropCache();
}

void WaveformLane::renderCache(int left, int right)
{
    m_cacheLeft = left;
    m_cache = QPixmap(std::max(1, right - left), height());
    m_cache.fill(LaneBackground);
    // With nothing to draw, the plain background is still cached, so later paints reuse it.
    if (!m_summary || m_summary->isEmpty() || !m_scale.isValid())
        return;
    QPainter painter(&m_cache);
    painter.setPen(PeakColor);
    const double mid = height() / 2.0;
    // The largest peak reaches the top: with height 100 and peak 16384, a high of 16384 lands at y
    // 0 and silence at 50. The 1 avoids dividing by zero in a silent song.
    const double scale = mid / std::max(1, m_summary->peak());
    for (int x = left; x < right; ++x) {
        const WaveformSummary::Range r =
            m_summary->range(m_scale.sampleForX(x), m_scale.sampleForX(x + 1));
        painter.drawLine(x - left, int(mid - r.high * scale), x - left, int(mid - r.low * scale));
    }
}

void WaveformLane::paintEvent(QPaintEvent *event)
{
    const QRect exposed = event->rect();
    if (m_cache.isNull() || exposed.left() < m_cacheLeft ||
        exposed.right() >= m_cacheLeft + m_cache.width()) {
        // Columns 1000 to 1799 exposed give a reach of 800, so 200 to 2599 are rendered, within
        // the lane.
        const int reach = std::min(MaximumCacheWidth / 2, exposed.width() * CacheMargin);
        renderCache(std::max(0, exposed.left() - reach),
                    std::min(width(), exposed.right() + 1 + reach));
    }
    QPainter painter(this);
    painter.drawPixmap(
        exposed.topLeft(), m_cache,
        QRect(exposed.left() - m_cacheLeft, exposed.top(), exposed.width(), exposed.height()));
    // Beat lines over the cached peaks: a grid change redraws no waveform.
    painter.setPen(GridLineColor);
    const auto &beats = m_grid.beats();
    // The search needs the beats in ascending order, as does the break below.
    auto it =
        std::lower_bound(beats.begin(), beats.end(), qint32(m_scale.sampleForX(exposed.left())));
    for (; it != beats.end(); ++it) {
        const int x = int(m_scale.xForSample(*it));
        if (x > exposed.right())
            break;
        painter.drawLine(x, exposed.top(), x, exposed.bottom());
    }
    PlayCursor::paint(painter, m_scale, m_position, height());
}

void WaveformLane::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here too.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void WaveformLane::mouseReleaseEvent(QMouseEvent *event)
{
    // A release may lie outside the lane while the button holds the mouse, so the sample is
    // clamped to the song.
    if (event->button() == Qt::LeftButton && m_scale.isValid())
        emit seekRequested(
            qBound<qint64>(0, m_scale.sampleForX(event->pos().x()), m_grid.length()));
}
