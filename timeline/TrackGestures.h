#ifndef ZUMBO_TRACKGESTURES_H
#define ZUMBO_TRACKGESTURES_H

#include "TrackChange.h"

#include <QPoint>
#include <QtGlobal>

#include <memory>
#include <vector>

class DragPayload;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFocusEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QRubberBand;
class LedPrimitive;
class MotorPrimitive;
template <class T> class TimerBar;

// What the pointer and the keys do on one track: click and rubber-band
// selection, the right edge dragged to resize, move and copy drags, drops,
// the edit keys and the context menu. Each gesture ends in one edit that the
// bar commits; the gesture's state between its events lives here.
template <class T> class TrackGestures
{
public:
    explicit TrackGestures(TimerBar<T> &bar) : m_bar(bar) {}

    // The gesture under way is forgotten (new beats, a load).
    void cancel();

    void press(QMouseEvent *event);
    void release(QMouseEvent *event);
    void move(QMouseEvent *event);
    void key(QKeyEvent *event);
    void contextMenu(QContextMenuEvent *event);
    void focusIn(QFocusEvent *event);
    void focusOut(QFocusEvent *event);
    void dragEnter(QDragEnterEvent *event);
    void dragMove(QDragMoveEvent *event);
    void drop(QDropEvent *event);

private:
    int edgeHolder(int x) const;
    int leftEdge(int pointerX) const;
    bool acceptsDrag(const QMimeData *mimeData) const;
    std::unique_ptr<DragPayload> acceptedPayload(QDropEvent *event);
    void updateRubberBand(const QPoint &to);
    void finishBand(Qt::KeyboardModifiers modifiers);
    void clickSelect(int held, Qt::KeyboardModifiers modifiers);
    void finishResize(int x);
    void startDrag(bool copy);
    void landOwnDrag(const TrackPlacement &placed, QDropEvent *event);

    TimerBar<T> &m_bar;
    // Hot spot and width of the primitive a drag carries, from its payload.
    QPoint m_hotSpot;
    int m_primWidth = 0;
    QPoint m_pressPos;
    // True while the current left-button gesture began on a placed primitive.
    bool m_pressOnPrimitive = false;
    // The placements a move drag carries and where a drop on this bar put them.
    std::vector<TrackPlacement> m_moving;
    std::vector<TrackPlacement> m_landed;
    bool m_moveInProgress = false;
    bool m_copying = false;
    // Start boundary of a primitive whose right edge is being dragged.
    int m_resizing = 0;
    QRubberBand *m_rubberBand = nullptr; // child of the bar; made on first use
    bool m_pressOnFree = false;
    // True while a rubber band is being drawn.
    bool m_banding = false;
    QPoint m_bandOrigin;
};

extern template class TrackGestures<MotorPrimitive>;
extern template class TrackGestures<LedPrimitive>;

#endif
