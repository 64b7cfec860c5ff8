#ifndef ZUMBO_TIMERBAR_H
#define ZUMBO_TIMERBAR_H

#include "BeatList.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "TimeScale.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <vector>

class DragPayload;
class QDataStream;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFocusEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QPaintEvent;

// One track of the timeline: a strip as long as the song, divided at the
// beats, on which primitives of kind T sit on runs of whole beats. Boundary 0
// is a placeholder at sample 0 so that 0 can mean "no primitive"; boundary 1
// is the start of the song, the last boundary its end.
template <class T> class TimerBar : public QWidget
{
public:
    static constexpr int DefaultWidth = 1000;
    static constexpr int PrimitiveHeight = 30;
    static constexpr int PrimitiveTop = 5;

    TimerBar(QWidget *parent, int height, unsigned pixelsPerSecond);
    ~TimerBar() override;

    // The drag type this bar accepts and produces, also its file section tag.
    static const char *mimeType();

    void setBeats(BeatList *beats);
    unsigned boundaryCount() const { return m_nbeats; }
    // Both answer 0 for an index at or above boundaryCount().
    int boundarySample(unsigned i) const { return i < m_nbeats ? m_beatSamples[i] : 0; }
    unsigned boundaryPixel(unsigned i) const { return i < m_nbeats ? m_beatPixels[i] : 0; }
    // The primitive covering beat interval i (1 <= i <= boundaryCount() - 2).
    T *primitiveAt(unsigned i) const;
    BeatList *beatList() const { return m_beatList; }
    bool hasPrimitives() const;
    // Start boundary of the selected primitive, 0 when none is selected.
    int selectedIndex() const { return m_selectedIndex; }
    // Start boundary held at column x, 0 for a free column or one outside the bar.
    int columnHolder(int x) const;

    // Tool tip of the primitive starting at boundary s: name, parameters,
    // start time, length in beats and seconds; empty when there is none.
    QString placedToolTip(int s) const;

    // Draws the track at another zoom: beat lines, width and primitives move to
    // the new columns; the choreography and the file records stay as they are.
    void setTimeScale(const TimeScale &scale);
    TimeScale timeScale() const { return TimeScale(m_pixelsPerSecond, m_sampleRate); }

    void setPosition(double seconds);
    double position() const { return m_playPosition; }

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

    bool save(QDataStream &out) const;
    bool load(QDataStream &in);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Runs a drag started on a placed primitive in the toolkit's nested loop
    // and returns the action it ended with. Kept separate so that a test on a
    // platform without a window system can deliver the drag's events itself.
    virtual Qt::DropAction execDrag(QDrag *drag, Qt::DropAction action);

private:
    void removeAll();
    void clearOccupancy(int s);
    void fillOccupancy(int s, int j);

    int pixelColumn(qint32 sample) const;
    int cursorColumn(double seconds) const;
    int leftEdge(int pointerX) const;
    bool acceptsDrag(const QMimeData *mimeData) const;
    bool takePayloadHead(DragPayload &payload);
    int startBoundaryAt(int left) const;
    int endBoundaryFor(int i) const;
    int placedWidth(int s, int e) const;
    bool fits(int s, int m) const;
    void deselectAll();
    void startDrag(bool copy);
    void resetTables();
    void relayout();
    void placeCursor();
    // Width of a primitive from boundary s to e at the default zoom.
    int recordWidth(int s, int e) const;

    BeatList *m_beatList = nullptr;
    unsigned m_nbeats = 0;
    std::vector<qint32> m_beatSamples;
    std::vector<unsigned> m_beatPixels;
    std::vector<int> m_occupancy;
    double m_playPosition = 0.0;
    int m_height;
    double m_pixelsPerSecond;
    QColor m_backgroundColor{20, 20, 20};
    QColor m_lineColor{255, 255, 255};
    QColor m_cursorColor{255, 0, 0};
    QWidget *m_cursor = nullptr; // child; made on first use
    unsigned m_sampleRate = 0;
    double m_opacity = 0.5;
    std::vector<T *> m_primitives;
    QPoint m_hotSpot;
    int m_primWidth = 0;
    int m_selectedIndex = 0;
    QPoint m_pressPos;
    // True while the current left-button gesture began on a placed primitive.
    bool m_pressOnPrimitive = false;
};

template <> const char *TimerBar<MotorPrimitive>::mimeType();
template <> const char *TimerBar<LedPrimitive>::mimeType();

extern template class TimerBar<MotorPrimitive>;
extern template class TimerBar<LedPrimitive>;

#endif
