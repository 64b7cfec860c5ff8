#ifndef ZUMBO_TIMERULER_H
#define ZUMBO_TIMERULER_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "TimeScale.h"

#include <QWidget>

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QFontMetrics;
class QPainter;
class QPoint;

// The strip above the waveform: mm:ss marks, the beats as ticks and their
// numbers (every beat when there is room, else every 2nd, 4th, 8th, ...),
// the bars' first beats as longer, thicker ticks with the bar numbers in bold
// (thinned out the same way).
// A click asks to seek; dragging a beat's tick asks to move that beat; a
// double click asks for a beat; Delete or the context menu asks to remove the
// beat under the pointer. It only announces: the owner decides.
class TimeRuler : public QWidget
{
    Q_OBJECT

public:
    // A section of the song (from the dance suggestion's analysis), drawn as
    // a band under the marks, tinted by its label, the label at its right.
    struct SectionBand
    {
        qint64 startSample = 0;
        qint64 endSample = 0;
        QString label;
    };

    static constexpr int RulerHeight = 50;
    // How near (in pixels) the pointer must be to grab a beat.
    static constexpr int GrabReach = 4;

    explicit TimeRuler(QWidget *parent);

    void setTimeScale(const TimeScale &scale);
    const TimeScale &timeScale() const { return m_scale; }
    void setGrid(const BeatGrid &grid);
    void setPosition(double seconds);
    // The play cursor, in seconds.
    double position() const { return m_position; }
    void setBars(const BeatBars &bars);
    const BeatBars &bars() const { return m_bars; }
    // Beats tapped along but not yet used, drawn as marks of their own.
    void setTaps(const std::vector<qint32> &taps);
    const std::vector<qint32> &taps() const { return m_taps; }
    void setSections(const std::vector<SectionBand> &sections);
    const std::vector<SectionBand> &sections() const { return m_sections; }

    // Numbers are drawn on every n-th beat at the current scale.
    int beatNumberStep() const;
    // Bar numbers are drawn on every n-th bar at the current scale.
    int barNumberStep() const;
    // A time mark's text, "mm:ss".
    static QString timeText(int seconds);
    // Seconds between two time marks at the current scale.
    int secondsStep() const;
    // The beat whose tick is at x, -1 when none is within reach.
    int beatAt(int x) const;
    int xForBeat(int index) const;

signals:
    void seekRequested(qint64 sample);
    void beatMoveRequested(int index, qint64 sample);
    void beatAddRequested(qint64 sample);
    void beatDeleteRequested(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateWidth();
    void paintSections(QPainter &painter, const QRect &exposed);
    void paintBeats(QPainter &painter, const QRect &exposed);
    // Where beat i is drawn (a dragged beat follows the pointer).
    int beatX(int i) const;
    // Draws a number at `baseline` over a light patch; none that the ruler's
    // end would cut.
    void drawLabel(QPainter &painter, const QFontMetrics &metrics, const QPoint &baseline,
                   const QString &text) const;
    qint64 sampleAt(int x) const;

    TimeScale m_scale;
    BeatGrid m_grid;
    BeatBars m_bars;
    std::vector<qint32> m_taps;
    std::vector<SectionBand> m_sections;
    double m_position = 0.0;
    int m_dragBeat = -1;
    int m_pressX = 0;
    int m_dragX = 0;
    // Where the pointer last was over the ruler, for the Delete key.
    int m_hoverX = -1;
};

#endif
