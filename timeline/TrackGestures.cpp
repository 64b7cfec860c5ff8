#include "TrackGestures.h"

#include "DragPayload.h"
#include "TimerBar.h"
#include "TrackEditor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>
#include <cstdlib>

namespace {

// Columns left of a primitive's end in which a press grabs its right edge.
constexpr int EdgeReach = 3;

} // namespace

template <class T> void TrackGestures<T>::cancel()
{
    m_pressOnPrimitive = false;
    m_resizing = 0;
    m_banding = false;
}

template <class T> int TrackGestures<T>::edgeHolder(int x) const
{
    const int s = m_bar.columnHolder(x);
    if (s == 0 || !m_bar.m_primitives[size_t(s)])
        return 0;
    const int e = s + m_bar.spanAt(s);
    if (e < 0 || unsigned(e) >= m_bar.boundaryCount())
        return 0;
    return int(m_bar.boundaryPixel(unsigned(e))) - x <= EdgeReach ? s : 0;
}

template <class T> void TrackGestures<T>::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_resizing = edgeHolder(event->pos().x());
    m_pressOnPrimitive = m_resizing == 0 && m_bar.columnHolder(event->pos().x()) != 0;
    m_pressPos = m_pressOnPrimitive ? event->pos() : QPoint();
    m_pressOnFree = m_resizing == 0 && !m_pressOnPrimitive;
    m_bandOrigin = event->pos();
    event->accept();
}

template <class T> void TrackGestures<T>::release(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const bool moved =
        (event->pos() - m_bandOrigin).manhattanLength() >= QApplication::startDragDistance();
    if (m_resizing != 0 && !moved) {
        // A click on the edge selects, as anywhere else on the primitive.
        const int s = m_resizing;
        m_resizing = 0;
        if (T *p = m_bar.m_primitives[size_t(s)])
            p->setFixedWidth(m_bar.m_columns.placedWidth(s, s + m_bar.spanAt(s)));
        clickSelect(s, event->modifiers());
    } else if (m_resizing != 0) {
        finishResize(event->pos().x());
    } else if (m_banding) {
        finishBand(event->modifiers());
    } else {
        const int held = m_bar.columnHolder(event->pos().x());
        if (held == 0)
            m_bar.deselectAll();
        else if (m_pressOnPrimitive && held == m_bar.columnHolder(m_pressPos.x()))
            clickSelect(held, event->modifiers());
    }
    m_pressOnFree = false;
    m_pressOnPrimitive = false;
}

template <class T> void TrackGestures<T>::finishBand(Qt::KeyboardModifiers modifiers)
{
    m_banding = false;
    const QRect band = m_rubberBand->geometry();
    m_rubberBand->hide();
    // Every primitive the band reaches into is selected; Control adds them.
    std::vector<int> chosen;
    if (modifiers & Qt::ControlModifier)
        chosen = m_bar.m_selection.starts();
    for (unsigned s = 1; s < m_bar.boundaryCount(); ++s) {
        const T *p = m_bar.m_primitives[s];
        if (p && !p->isHidden() && p->geometry().left() <= band.right() &&
            int(m_bar.boundaryPixel(s + unsigned(m_bar.spanAt(int(s))))) > band.left())
            chosen.push_back(int(s));
    }
    m_bar.setSelection(chosen);
}

template <class T> void TrackGestures<T>::clickSelect(int held, Qt::KeyboardModifiers modifiers)
{
    // Control adds to the selection or takes a selected one out; Shift
    // extends from the last clicked primitive to this one.
    TrackSelection &selection = m_bar.m_selection;
    const int previous = selection.anchor();
    m_bar.setSelection(selection.clicked(held, modifiers & Qt::ControlModifier,
                                         modifiers & Qt::ShiftModifier, m_bar.isPlaced()));
    selection.anchorClick(held, previous);
}

template <class T> void TrackGestures<T>::move(QMouseEvent *event)
{
    const int x = event->pos().x();
    if (!(event->buttons() & Qt::LeftButton)) {
        if (edgeHolder(x) != 0)
            m_bar.setCursor(Qt::SizeHorCursor);
        else
            m_bar.unsetCursor();
        return;
    }
    if (m_resizing != 0) {
        // The primitive follows the pointer; its beats change on release.
        if (T *p = m_bar.m_primitives[size_t(m_resizing)])
            p->setFixedWidth(std::max(1, x - int(m_bar.boundaryPixel(unsigned(m_resizing)))));
        return;
    }
    if (m_pressOnFree) {
        updateRubberBand(event->pos());
        return;
    }
    if (!m_pressOnPrimitive || m_bar.columnHolder(m_pressPos.x()) == 0)
        return;
    if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag(event->modifiers() & Qt::ControlModifier);
}

template <class T> void TrackGestures<T>::updateRubberBand(const QPoint &to)
{
    if ((to - m_bandOrigin).manhattanLength() < QApplication::startDragDistance() && !m_banding)
        return;
    m_banding = true;
    if (!m_rubberBand)
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle, &m_bar);
    m_rubberBand->setGeometry(QRect(m_bandOrigin, to).normalized());
    m_rubberBand->show();
}

template <class T> void TrackGestures<T>::finishResize(int x)
{
    const int s = m_resizing;
    m_resizing = 0;
    const std::vector<T *> &primitives = m_bar.m_primitives;
    T *p = primitives[size_t(s)];
    if (!p)
        return;
    p->setFixedWidth(m_bar.m_columns.placedWidth(s, s + m_bar.spanAt(s)));
    // The edge stops at the next primitive or at the song's end.
    int limit = int(m_bar.boundaryCount()) - 1;
    for (int k = s + 1; k < limit; ++k) {
        if (primitives[size_t(k)] && !primitives[size_t(k)]->isHidden()) {
            limit = k;
            break;
        }
    }
    int end = s + 1;
    for (int k = s + 1; k <= limit; ++k) {
        if (std::abs(int(m_bar.boundaryPixel(unsigned(k))) - x) <
            std::abs(int(m_bar.boundaryPixel(unsigned(end))) - x))
            end = k;
    }
    m_bar.commit(m_bar.edits().respanning(s, end - s));
}

template <class T> void TrackGestures<T>::startDrag(bool copy)
{
    const int k = m_bar.columnHolder(m_pressPos.x());
    // The drag consumes the gesture: its release never reaches the bar.
    m_pressOnPrimitive = false;
    auto *drag = new QDrag(&m_bar);
    qDebug() << "drag enter event at" << m_pressPos << "occupancy: " << k;
    // A selected primitive carries the rest of the selection with it.
    std::vector<int> group{k};
    if (m_bar.m_selection.contains(k))
        group = m_bar.m_selection.starts();
    m_bar.deselectAll();
    T *p = m_bar.m_primitives[size_t(k)];
    if (!p) {
        drag->deleteLater();
        return;
    }
    const QPoint hotSpot = m_pressPos - p->pos();
    drag->setHotSpot(hotSpot);
    drag->setMimeData(DragPayload::create(TimerBar<T>::mimeType(), hotSpot, *p));
    drag->setPixmap(*p->dragPixmap());

    // The grabbed primitive goes first; a drop on this bar fills m_landed.
    m_moving.clear();
    m_moving.push_back(m_bar.placementAt(k));
    for (int s : group) {
        if (s != k)
            m_moving.push_back(m_bar.placementAt(s));
    }
    m_landed.clear();
    m_moveInProgress = true;
    m_copying = copy;
    const auto edits = m_bar.edits();
    if (copy) {
        m_bar.execDrag(drag, Qt::CopyAction);
        m_moveInProgress = false;
        if (!m_landed.empty())
            m_bar.commit(edits.describe(QString::fromLatin1(EditVerb::Copy), m_landed),
                         TrackChange{{}, m_landed});
        return;
    }

    // Free the old places so that the primitives may land over them.
    for (const TrackPlacement &item : m_moving) {
        m_bar.m_columns.release(item.start);
        m_bar.m_primitives[size_t(item.start)]->hide();
    }
    const Qt::DropAction action = m_bar.execDrag(drag, Qt::MoveAction);
    m_moveInProgress = false;
    // Back in place until the change (if any) is applied as one step.
    for (const TrackPlacement &item : m_moving) {
        if (T *moved = m_bar.m_primitives[size_t(item.start)]) {
            m_bar.m_columns.hold(item.start, item.end());
            moved->show();
        }
    }
    if (action == Qt::MoveAction)
        m_bar.commit(edits.describe(QString::fromLatin1(EditVerb::Move), m_moving),
                     TrackChange{m_moving, m_landed});
}

template <class T> void TrackGestures<T>::key(QKeyEvent *event)
{
    // Keys stop here whether or not they act: the parent never sees them.
    event->accept();
    if (m_bar.m_selection.isEmpty())
        return;
    switch (event->key()) {
    case Qt::Key_Delete:
        m_bar.deleteSelection(QString::fromLatin1(EditVerb::Delete));
        break;
    case Qt::Key_Left:
        m_bar.resizeSelection(-1);
        break;
    case Qt::Key_Right:
        m_bar.resizeSelection(1);
        break;
    default:
        qDebug() << "got key" << event->key() << "doing nothing";
        break;
    }
}

template <class T> void TrackGestures<T>::contextMenu(QContextMenuEvent *event)
{
    const int s = m_bar.columnHolder(event->pos().x());
    if (s == 0 || !m_bar.m_editor) {
        event->ignore();
        return;
    }
    if (!m_bar.m_selection.contains(s)) {
        m_bar.setSelection({s});
        m_bar.m_selection.setAnchor(s);
    }
    event->accept();
    m_bar.m_editor->contextMenuRequested(&m_bar.m_model, event->globalPos());
}

template <class T> void TrackGestures<T>::focusIn(QFocusEvent *event)
{
    // The focus may come from a palette control that kept the other track's
    // selection; a click here ends it.
    if (event->reason() == Qt::MouseFocusReason && m_bar.m_editor)
        m_bar.m_editor->trackClicked(&m_bar.m_model);
}

template <class T> void TrackGestures<T>::focusOut(QFocusEvent *event)
{
    // Each bar takes focus on a click, so only one bar holds a selection: a
    // click on the other track deselects this one. Focus going anywhere else
    // (a palette control that edits the selection, a menu opened on it,
    // another window) leaves the selection as it is.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Qt names the widget that takes the focus before this bar hears of it.
    QWidget *next = QApplication::focusWidget();
    if (dynamic_cast<TimerBar<MotorPrimitive> *>(next) ||
        dynamic_cast<TimerBar<LedPrimitive> *>(next))
        m_bar.deselectAll();
}

template <class T> int TrackGestures<T>::leftEdge(int pointerX) const
{
    // Wide arithmetic: a damaged payload may carry any hot spot.
    const qint64 width = qint64(m_bar.m_columns.width());
    const qint64 left = qint64(pointerX) - m_hotSpot.x();
    return int(std::min(std::max<qint64>(left, 0), width - 1));
}

template <class T> bool TrackGestures<T>::acceptsDrag(const QMimeData *mimeData) const
{
    // Before the first song there is no table to place anything on.
    return mimeData && m_bar.boundaryCount() > 0 && m_bar.m_columns.width() > 0 &&
           mimeData->hasFormat(QString::fromLatin1(TimerBar<T>::mimeType()));
}

// The payload of a drag this bar takes, its head read; none, and the event
// ignored, for a drag of another kind, before the first song or cut short.
template <class T> std::unique_ptr<DragPayload> TrackGestures<T>::acceptedPayload(QDropEvent *event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return nullptr;
    }
    auto payload = std::make_unique<DragPayload>(
        event->mimeData()->data(QString::fromLatin1(TimerBar<T>::mimeType())));
    if (!payload->readHead()) {
        event->ignore();
        return nullptr;
    }
    m_hotSpot = payload->hotSpot();
    m_primWidth = payload->width();
    return payload;
}

template <class T> void TrackGestures<T>::dragEnter(QDragEnterEvent *event)
{
    if (!acceptedPayload(event))
        return;
    qDebug() << "entered motor bar, hotstop at:" << m_hotSpot << "prim width = " << m_primWidth;
    event->acceptProposedAction();
}

template <class T> void TrackGestures<T>::dragMove(QDragMoveEvent *event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const int left = leftEdge(event->pos().x());
    const bool free = m_bar.columnHolder(left) == 0;
    qDebug() << "entered move motor with left edge at:" << left << "occ ok: " << free;
    if (free)
        event->acceptProposedAction();
    else
        event->ignore();
}

template <class T> void TrackGestures<T>::drop(QDropEvent *event)
{
    const std::unique_ptr<DragPayload> payload = acceptedPayload(event);
    if (!payload)
        return;
    const int left = leftEdge(event->pos().x());
    if (m_bar.columnHolder(left) != 0) {
        event->ignore();
        return;
    }
    const TrackColumns &columns = m_bar.m_columns;
    const int i = columns.startBoundaryAt(left);
    const int j = columns.endBoundaryFor(i, m_primWidth);
    qDebug() << "left edge:" << left << "closest, ind, pos: " << i << columns.pixel(unsigned(i))
             << "right beat:" << j;

    m_primWidth = columns.placedWidth(i, j);
    const TrackRecord record = TrackRecord::read<typename T::Record>(payload->stream());
    if (payload->stream().status() != QDataStream::Ok) {
        // A payload cut short carries no primitive worth placing.
        event->ignore();
        return;
    }
    const TrackPlacement placed{i, j - i, record};
    // Only one drag runs at a time: while this bar's own drag runs, a drop
    // here is that drag's.
    if (m_moveInProgress) {
        landOwnDrag(placed, event);
        return;
    }
    m_bar.commit(m_bar.edits().describe(QString::fromLatin1(EditVerb::Drop), {placed}),
                 TrackChange{{}, {placed}});
    event->setDropAction(event->source() == &m_bar ? Qt::MoveAction : event->proposedAction());
    event->accept();
}

// A move or copy of this bar's own primitives, applied as one change once the
// drag is over.
template <class T>
void TrackGestures<T>::landOwnDrag(const TrackPlacement &placed, QDropEvent *event)
{
    const auto landed = m_bar.edits().landing(m_moving, placed, m_copying);
    if (!landed) {
        event->ignore();
        return;
    }
    m_landed = *landed;
    event->setDropAction(m_copying ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

template class TrackGestures<MotorPrimitive>;
template class TrackGestures<LedPrimitive>;
