#ifndef ZUMBO_WAVEFORMLANE_H
#define ZUMBO_WAVEFORMLANE_H

#include "BeatGrid.h"
#include "TimeScale.h"
#include "WaveformSummary.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class QMouseEvent;
class QPaintEvent;

// The song's waveform (min/max of the mono mix per pixel column) under the
// time ruler, with the beat lines continued faintly through it. Only the part
// in view is drawn: the peaks from a pixmap kept until the zoom, the size or
// the song changes, the beat lines over it. A click asks to seek.
class WaveformLane : public QWidget
{
    Q_OBJECT

public:
    // The least height; the lane grows with the room the timeline has.
    static constexpr int LaneHeight = 24;

    explicit WaveformLane(QWidget *parent);

    void setTimeScale(const TimeScale &scale);
    // A new song: its summary, made once by the caller.
    void setSummary(std::shared_ptr<const WaveformSummary> summary);
    void setGrid(const BeatGrid &grid);
    void setPosition(double seconds);
    // Columns [left, right) the cache holds; empty before the first paint.
    QPair<int, int> cachedColumns() const { return {m_cacheLeft, m_cacheLeft + m_cache.width()}; }

signals:
    void seekRequested(qint64 sample);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void dropCache();
    void renderCache(int left, int right);
    void updateWidth();

    TimeScale m_scale;
    std::shared_ptr<const WaveformSummary> m_summary;
    BeatGrid m_grid;
    double m_position = 0.0;
    QPixmap m_cache;
    int m_cacheLeft = 0;
};

#endif
