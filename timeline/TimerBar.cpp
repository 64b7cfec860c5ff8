#include "TimerBar.h"

#include "Constants.h"
#include "DragPayload.h"
#include "PrimitiveToolTip.h"
#include "TrackEditor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRubberBand>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int LineWidth = 2;
constexpr int CursorWidth = 3;
constexpr double LineOpacity = 0.5;
// Columns on either side of a line that its antialiased pen may touch.
constexpr int LineReach = 2;
// Columns left of a primitive's end in which a press grabs its right edge.
constexpr int EdgeReach = 3;
constexpr char FishyLine[] = "sometin' fishy when loading, beat pos of loaded prim > m_nbeats";

template <class T> TrackRecord recordOf(const T &primitive)
{
    return TrackRecord(primitive.record());
}

bool contains(const std::vector<int> &sorted, int value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

} // namespace

template <> const char *TimerBar<MotorPrimitive>::mimeType()
{
    return Zumbo::MotorMimeType;
}

template <> const char *TimerBar<LedPrimitive>::mimeType()
{
    return Zumbo::LedMimeType;
}

template <class T>
TimerBar<T>::TimerBar(QWidget *parent, int height, unsigned pixelsPerSecond)
    : QWidget(parent), m_height(height), m_pixelsPerSecond(pixelsPerSecond)
{
    setFixedSize(DefaultWidth, m_height);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    // The pointer shows where a primitive's right edge can be grabbed.
    setMouseTracking(true);
}

template <class T> TimerBar<T>::~TimerBar() = default;

template <class T> void TimerBar<T>::setBeats(BeatList *beats)
{
    removeAll();
    // Without beats (or without a rate to place them) the bar goes back to
    // how it was before any song: empty, 1000 pixels wide, refusing drops.
    if (!beats || beats->count() == 0 || beats->sampleRate() <= 0) {
        resetTables();
        setFixedSize(DefaultWidth, m_height);
        update();
        announceChange();
        return;
    }
    buildTables(beats);
    update();
    announceChange();
}

template <class T> void TimerBar<T>::buildTables(BeatList *beats)
{
    m_beatList = beats;
    m_sampleRate = unsigned(beats->sampleRate());

    const unsigned n = beats->count();
    const qint32 length = beats->length();
    m_beatSamples.clear();
    m_beatSamples.reserve(n + 3);
    m_beatSamples.push_back(0);
    if (beats->beat(0) != 0)
        m_beatSamples.push_back(0);
    for (unsigned i = 0; i < n; ++i)
        m_beatSamples.push_back(beats->beat(i));
    if (beats->beat(n - 1) != length)
        m_beatSamples.push_back(length);
    m_nbeats = unsigned(m_beatSamples.size());
    m_beatPixels.resize(m_nbeats);
    for (unsigned i = 0; i < m_nbeats; ++i)
        m_beatPixels[i] = unsigned(pixelColumn(m_beatSamples[i]));

    const int width = pixelColumn(length);
    setFixedSize(width, m_height);
    m_occupancy.assign(size_t(width), 0);
    m_primitives.assign(m_nbeats, nullptr);
    m_model.reset(m_nbeats);
}

template <class T> void TimerBar<T>::resetTables()
{
    m_model.reset(0);
    m_beatList = nullptr;
    m_sampleRate = 0;
    m_nbeats = 0;
    m_beatSamples.clear();
    m_beatPixels.clear();
    m_occupancy.clear();
    m_primitives.clear();
}

template <class T> T *TimerBar<T>::primitiveAt(unsigned i) const
{
    if (i == 0 || i >= m_nbeats)
        return nullptr;
    const TrackPlacement *holder = m_model.covering(int(i));
    return holder ? m_primitives[size_t(holder->start)] : nullptr;
}

template <class T> bool TimerBar<T>::hasPrimitives() const
{
    return std::any_of(m_primitives.begin() + (m_primitives.empty() ? 0 : 1), m_primitives.end(),
                       [](const T *p) { return p != nullptr; });
}

template <class T> int TimerBar<T>::columnHolder(int x) const
{
    if (x < 0 || size_t(x) >= m_occupancy.size())
        return 0;
    return m_occupancy[size_t(x)];
}

template <class T> void TimerBar<T>::setPosition(double seconds)
{
    m_playPosition = seconds;
    placeCursor();
}

template <class T> void TimerBar<T>::placeCursor()
{
    // The cursor is a thin child above the placed primitives, so it stays in
    // sight while it runs over them; the pointer and drops pass through it.
    if (!m_cursor) {
        m_cursor = new QWidget(this);
        m_cursor->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_cursor->setAutoFillBackground(true);
        QPalette colors = m_cursor->palette();
        colors.setColor(QPalette::Window, m_cursorColor);
        m_cursor->setPalette(colors);
    }
    if (!(m_playPosition > 0)) {
        m_cursor->hide();
        return;
    }
    const int x = cursorColumn(m_playPosition);
    m_cursor->setGeometry(x - CursorWidth / 2, 0, CursorWidth, height());
    m_cursor->raise();
    m_cursor->show();
}

template <class T> int TimerBar<T>::cursorColumn(double seconds) const
{
    const double column = seconds * double(m_pixelsPerSecond);
    return int(qBound(0.0, column, double(std::numeric_limits<int>::max())));
}

template <class T> void TimerBar<T>::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

template <class T> void TimerBar<T>::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

template <class T> int TimerBar<T>::pixelColumn(qint32 sample) const
{
    if (m_sampleRate == 0 || sample <= 0)
        return 0;
    return int(qMin<qint64>(timeScale().xForSample(sample), std::numeric_limits<int>::max()));
}

template <class T> int TimerBar<T>::recordWidth(int s, int e) const
{
    const TimeScale standard(TimeScale::DefaultPixelsPerSecond, m_sampleRate);
    const qint64 width = standard.xForSample(m_beatSamples[size_t(e)]) -
                         standard.xForSample(m_beatSamples[size_t(s)]) - 1;
    return int(qBound<qint64>(0, width, std::numeric_limits<int>::max()));
}

template <class T> void TimerBar<T>::setTimeScale(const TimeScale &scale)
{
    if (!(scale.pixelsPerSecond() > 0.0) || scale.pixelsPerSecond() == m_pixelsPerSecond)
        return;
    m_pixelsPerSecond = scale.pixelsPerSecond();
    relayout();
}

template <class T> void TimerBar<T>::relayout()
{
    if (m_nbeats == 0)
        return;
    for (unsigned i = 0; i < m_nbeats; ++i)
        m_beatPixels[i] = unsigned(pixelColumn(m_beatSamples[i]));
    const int width = pixelColumn(m_beatList->length());
    setFixedSize(width, m_height);
    m_occupancy.assign(size_t(width), 0);
    for (unsigned s = 1; s < m_nbeats; ++s) {
        T *p = m_primitives[s];
        if (!p)
            continue;
        const int e = int(std::min(s + unsigned(p->span()), m_nbeats - 1));
        if (!p->isHidden())
            fillOccupancy(int(s), e);
        p->setFixedWidth(placedWidth(int(s), e));
        p->move(int(m_beatPixels[s]), PrimitiveTop);
    }
    placeCursor();
    update();
}

template <class T> void TimerBar<T>::removeAll()
{
    for (unsigned s = 1; s < m_nbeats; ++s) {
        if (T *p = m_primitives[s]) {
            clearOccupancy(int(s));
            p->close();
            m_primitives[s] = nullptr;
        }
    }
    m_selectedIndex = 0;
    m_selection.clear();
    m_pressOnPrimitive = false;
    m_resizing = 0;
    m_banding = false;
    m_model.reset(m_nbeats);
}

template <class T> void TimerBar<T>::clearOccupancy(int s)
{
    if (s < 0 || unsigned(s) >= m_nbeats) {
        qDebug() << "INVALID INDEX RECEIVED IN DEL OCCUP";
        return;
    }
    if (s == 0)
        return;
    for (size_t x = m_beatPixels[size_t(s)]; x < m_occupancy.size() && m_occupancy[x] == s; ++x)
        m_occupancy[x] = 0;
}

template <class T> void TimerBar<T>::fillOccupancy(int s, int j)
{
    if (s <= 0 || unsigned(s) >= m_nbeats)
        return;
    size_t end = (j >= 0 && unsigned(j) < m_nbeats) ? m_beatPixels[size_t(j)] : m_occupancy.size();
    end = std::min(end, m_occupancy.size());
    for (size_t x = m_beatPixels[size_t(s)]; x < end; ++x)
        m_occupancy[x] = s;
}

template <class T> int TimerBar<T>::placedWidth(int s, int e) const
{
    return std::max(0, int(m_beatPixels[size_t(e)]) - int(m_beatPixels[size_t(s)]) - 1);
}

template <class T> bool TimerBar<T>::fits(int s, int m) const
{
    if (s < 1 || m < 1 || qint64(s) + m >= qint64(m_nbeats))
        return false;
    const size_t end = std::min<size_t>(m_beatPixels[size_t(s + m)], m_occupancy.size());
    for (size_t x = m_beatPixels[size_t(s)]; x < end; ++x) {
        if (m_occupancy[x] != 0)
            return false;
    }
    return true;
}

template <class T> int TimerBar<T>::leftEdge(int pointerX) const
{
    // Wide arithmetic: a damaged payload may carry any hot spot.
    const qint64 width = qint64(m_occupancy.size());
    const qint64 left = qint64(pointerX) - m_hotSpot.x();
    return int(std::min(std::max<qint64>(left, 0), width - 1));
}

// The payload of a drag this bar takes, its head read; none, and the event
// ignored, for a drag of another kind, before the first song or cut short.
template <class T> std::unique_ptr<DragPayload> TimerBar<T>::acceptedPayload(QDropEvent *event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return nullptr;
    }
    auto payload =
        std::make_unique<DragPayload>(event->mimeData()->data(QString::fromLatin1(mimeType())));
    if (!payload->readHead()) {
        event->ignore();
        return nullptr;
    }
    // Hot spot and width of the dragged primitive, from the front of its payload.
    m_hotSpot = payload->hotSpot();
    m_primWidth = payload->width();
    return payload;
}

template <class T> bool TimerBar<T>::acceptsDrag(const QMimeData *mimeData) const
{
    // Before the first song there is no table to place anything on.
    return mimeData && m_nbeats > 0 && !m_occupancy.empty() &&
           mimeData->hasFormat(QString::fromLatin1(mimeType()));
}

template <class T> int TimerBar<T>::startBoundaryAt(int left) const
{
    unsigned k = 1;
    while (k < m_nbeats && qint64(m_beatPixels[k]) <= left)
        ++k;
    return int(std::min(k - 1, m_nbeats - 2));
}

template <class T> int TimerBar<T>::endBoundaryFor(int i) const
{
    const qint64 reach = qint64(m_beatPixels[size_t(i)]) + m_primWidth;
    unsigned j = unsigned(i) + 1;
    while (qint64(m_beatPixels[j]) < reach && j < m_nbeats - 1 &&
           columnHolder(int(m_beatPixels[j])) == 0)
        ++j;
    return int(j);
}

template <class T> void TimerBar<T>::deselectAll()
{
    const bool had = !m_selection.empty();
    for (int s : m_selection) {
        if (T *p = m_primitives[size_t(s)])
            p->deselect();
    }
    m_selection.clear();
    m_selectedIndex = 0;
    if (had)
        selectionTouched();
}

template <class T> bool TimerBar<T>::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int s = hasPrimitives() ? columnHolder(help->pos().x()) : 0;
    if (s != 0 && m_primitives[size_t(s)]) {
        QToolTip::showText(help->globalPos(), placedToolTip(s));
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

template <class T> QString TimerBar<T>::placedToolTip(int s) const
{
    const T *p = (s > 0 && unsigned(s) < m_nbeats) ? m_primitives[size_t(s)] : nullptr;
    if (!p || m_sampleRate == 0)
        return QString();
    const unsigned end = std::min(unsigned(s + p->span()), m_nbeats - 1);
    const double start = double(m_beatSamples[size_t(s)]) / m_sampleRate;
    const double length = double(m_beatSamples[end] - m_beatSamples[size_t(s)]) / m_sampleRate;
    const char *name = T::kindName(p->type());
    return PrimitiveToolTip::text(name ? QString::fromLatin1(name) : QString(), p->toolTipText(),
                                  start, p->span(), length);
}

template <class T> int TimerBar<T>::edgeHolder(int x) const
{
    const int s = columnHolder(x);
    if (s == 0 || !m_primitives[size_t(s)])
        return 0;
    const int e = s + m_primitives[size_t(s)]->span();
    if (e < 0 || unsigned(e) >= m_nbeats)
        return 0;
    return int(m_beatPixels[size_t(e)]) - x <= EdgeReach ? s : 0;
}

template <class T> void TimerBar<T>::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_resizing = edgeHolder(event->pos().x());
    m_pressOnPrimitive = m_resizing == 0 && columnHolder(event->pos().x()) != 0;
    m_pressPos = m_pressOnPrimitive ? event->pos() : QPoint();
    m_pressOnFree = m_resizing == 0 && !m_pressOnPrimitive;
    m_bandOrigin = event->pos();
    event->accept();
}

template <class T> void TimerBar<T>::mouseReleaseEvent(QMouseEvent *event)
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
        if (T *p = m_primitives[size_t(s)])
            p->setFixedWidth(placedWidth(s, s + p->span()));
        clickSelect(s, event->modifiers());
    } else if (m_resizing != 0) {
        finishResize(event->pos().x());
    } else if (m_banding) {
        finishBand(event->modifiers());
    } else {
        const int held = columnHolder(event->pos().x());
        if (held == 0)
            deselectAll();
        else if (m_pressOnPrimitive && held == columnHolder(m_pressPos.x()))
            clickSelect(held, event->modifiers());
    }
    m_pressOnFree = false;
    m_pressOnPrimitive = false;
}

template <class T> void TimerBar<T>::finishBand(Qt::KeyboardModifiers modifiers)
{
    m_banding = false;
    const QRect band = m_rubberBand->geometry();
    m_rubberBand->hide();
    // Every primitive the band reaches into is selected; Control adds them.
    std::vector<int> chosen;
    if (modifiers & Qt::ControlModifier)
        chosen = m_selection;
    for (unsigned s = 1; s < m_nbeats; ++s) {
        const T *p = m_primitives[s];
        if (p && !p->isHidden() && p->geometry().left() <= band.right() &&
            int(m_beatPixels[s + unsigned(p->span())]) > band.left())
            chosen.push_back(int(s));
    }
    setSelection(chosen);
}

template <class T> void TimerBar<T>::clickSelect(int held, Qt::KeyboardModifiers modifiers)
{
    std::vector<int> chosen{held};
    if (modifiers & Qt::ControlModifier) {
        // Control adds to the selection, or takes a selected one out.
        chosen = m_selection;
        const auto at = std::find(chosen.begin(), chosen.end(), held);
        if (at != chosen.end())
            chosen.erase(at);
        else
            chosen.push_back(held);
    } else if ((modifiers & Qt::ShiftModifier) && m_selectedIndex != 0) {
        // Shift extends from the last clicked primitive to this one.
        chosen = m_selection;
        for (int s = std::min(m_selectedIndex, held); s <= std::max(m_selectedIndex, held); ++s) {
            if (m_primitives[size_t(s)])
                chosen.push_back(s);
        }
    }
    const int anchor = m_selectedIndex;
    setSelection(chosen);
    // The last clicked primitive anchors the next Shift-click.
    if (contains(m_selection, held))
        m_selectedIndex = held;
    else if (contains(m_selection, anchor))
        m_selectedIndex = anchor;
}

template <class T> void TimerBar<T>::mouseMoveEvent(QMouseEvent *event)
{
    const int x = event->pos().x();
    if (!(event->buttons() & Qt::LeftButton)) {
        if (edgeHolder(x) != 0)
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        return;
    }
    if (m_resizing != 0) {
        // The primitive follows the pointer; its beats change on release.
        if (T *p = m_primitives[size_t(m_resizing)])
            p->setFixedWidth(std::max(1, x - int(m_beatPixels[size_t(m_resizing)])));
        return;
    }
    if (m_pressOnFree) {
        updateRubberBand(event->pos());
        return;
    }
    if (!m_pressOnPrimitive || columnHolder(m_pressPos.x()) == 0)
        return;
    if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag(event->modifiers() & Qt::ControlModifier);
}

template <class T> void TimerBar<T>::updateRubberBand(const QPoint &to)
{
    if ((to - m_bandOrigin).manhattanLength() < QApplication::startDragDistance() && !m_banding)
        return;
    m_banding = true;
    if (!m_rubberBand)
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    m_rubberBand->setGeometry(QRect(m_bandOrigin, to).normalized());
    m_rubberBand->show();
}

template <class T> void TimerBar<T>::finishResize(int x)
{
    const int s = m_resizing;
    m_resizing = 0;
    T *p = m_primitives[size_t(s)];
    if (!p)
        return;
    const int span = p->span();
    p->setFixedWidth(placedWidth(s, s + span));
    // The edge stops at the next primitive or at the song's end.
    int limit = int(m_nbeats) - 1;
    for (int k = s + 1; k < limit; ++k) {
        if (m_primitives[size_t(k)] && !m_primitives[size_t(k)]->isHidden()) {
            limit = k;
            break;
        }
    }
    int end = s + 1;
    for (int k = s + 1; k <= limit; ++k) {
        if (std::abs(int(m_beatPixels[size_t(k)]) - x) <
            std::abs(int(m_beatPixels[size_t(end)]) - x))
            end = k;
    }
    if (end - s == span)
        return;
    const TrackPlacement before = placementAt(s);
    TrackPlacement after = before;
    after.span = end - s;
    commit(describe(QString::fromLatin1(EditVerb::Resize), {before}),
           TrackChange{{before}, {after}});
}

template <class T> void TimerBar<T>::startDrag(bool copy)
{
    const int k = columnHolder(m_pressPos.x());
    // The drag consumes the gesture: its release never reaches the bar.
    m_pressOnPrimitive = false;
    auto *drag = new QDrag(this);
    qDebug() << "drag enter event at" << m_pressPos << "occupancy: " << k;
    // A selected primitive carries the rest of the selection with it.
    std::vector<int> group{k};
    if (contains(m_selection, k))
        group = m_selection;
    deselectAll();
    T *p = m_primitives[size_t(k)];
    if (!p) {
        drag->deleteLater();
        return;
    }
    const QPoint hotSpot = m_pressPos - p->pos();
    drag->setHotSpot(hotSpot);
    drag->setMimeData(DragPayload::create(mimeType(), hotSpot, *p));
    drag->setPixmap(*p->dragPixmap());

    // The grabbed primitive goes first; a drop on this bar fills m_landed.
    m_moving.clear();
    m_moving.push_back(placementAt(k));
    for (int s : group) {
        if (s != k)
            m_moving.push_back(placementAt(s));
    }
    m_landed.clear();
    m_moveInProgress = true;
    m_copying = copy;
    if (copy) {
        execDrag(drag, Qt::CopyAction);
        m_moveInProgress = false;
        if (!m_landed.empty())
            commit(describe(QString::fromLatin1(EditVerb::Copy), m_landed),
                   TrackChange{{}, m_landed});
        return;
    }

    // Free the old places so that the primitives may land over them.
    for (const TrackPlacement &item : m_moving) {
        clearOccupancy(item.start);
        m_primitives[size_t(item.start)]->hide();
    }
    const Qt::DropAction action = execDrag(drag, Qt::MoveAction);
    m_moveInProgress = false;
    // Back in place until the change (if any) is applied as one step.
    for (const TrackPlacement &item : m_moving) {
        if (T *moved = m_primitives[size_t(item.start)]) {
            fillOccupancy(item.start, item.end());
            moved->show();
        }
    }
    if (action == Qt::MoveAction)
        commit(describe(QString::fromLatin1(EditVerb::Move), m_moving),
               TrackChange{m_moving, m_landed});
}

template <class T> Qt::DropAction TimerBar<T>::execDrag(QDrag *drag, Qt::DropAction action)
{
    return drag->exec(action);
}

template <class T> void TimerBar<T>::keyPressEvent(QKeyEvent *event)
{
    // Keys stop here whether or not they act: the parent never sees them.
    event->accept();
    if (m_selection.empty())
        return;
    switch (event->key()) {
    case Qt::Key_Delete:
        deleteSelection(QString::fromLatin1(EditVerb::Delete));
        break;
    case Qt::Key_Left:
        resizeSelection(-1);
        break;
    case Qt::Key_Right:
        resizeSelection(1);
        break;
    default:
        qDebug() << "got key" << event->key() << "doing nothing";
        break;
    }
}

template <class T> void TimerBar<T>::contextMenuEvent(QContextMenuEvent *event)
{
    const int s = columnHolder(event->pos().x());
    if (s == 0 || !m_editor) {
        event->ignore();
        return;
    }
    if (!contains(m_selection, s)) {
        setSelection({s});
        m_selectedIndex = s;
    }
    event->accept();
    m_editor->contextMenuRequested(&m_model, event->globalPos());
}

template <class T> void TimerBar<T>::focusInEvent(QFocusEvent *event)
{
    // The focus may come from a palette control that kept the other track's
    // selection; a click here ends it.
    if (event->reason() == Qt::MouseFocusReason && m_editor)
        m_editor->trackClicked(&m_model);
}

template <class T> void TimerBar<T>::focusOutEvent(QFocusEvent *event)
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
        deselectAll();
}

template <class T> void TimerBar<T>::paintEvent(QPaintEvent *event)
{
    const QRect exposed = event->rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(exposed, m_backgroundColor);

    painter.setPen(QPen(m_lineColor, LineWidth));
    painter.setBrush(m_lineColor);
    painter.setOpacity(LineOpacity);
    for (unsigned i = 0; i < m_nbeats; ++i) {
        const int x = pixelColumn(m_beatSamples[i]);
        if (x + LineReach < exposed.left() || x - LineReach > exposed.right())
            continue;
        painter.drawLine(x, 0, x, height());
    }
}

template <class T> void TimerBar<T>::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptedPayload(event))
        return;
    qDebug() << "entered motor bar, hotstop at:" << m_hotSpot << "prim width = " << m_primWidth;
    event->acceptProposedAction();
}

template <class T> void TimerBar<T>::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const int left = leftEdge(event->pos().x());
    const bool free = columnHolder(left) == 0;
    qDebug() << "entered move motor with left edge at:" << left << "occ ok: " << free;
    if (free)
        event->acceptProposedAction();
    else
        event->ignore();
}

template <class T> void TimerBar<T>::dropEvent(QDropEvent *event)
{
    const std::unique_ptr<DragPayload> payload = acceptedPayload(event);
    if (!payload)
        return;
    const int left = leftEdge(event->pos().x());
    if (columnHolder(left) != 0) {
        event->ignore();
        return;
    }
    const int i = startBoundaryAt(left);
    const int j = endBoundaryFor(i);
    qDebug() << "left edge:" << left << "closest, ind, pos: " << i << m_beatPixels[size_t(i)]
             << "right beat:" << j;

    m_primWidth = placedWidth(i, j);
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
    commit(describe(QString::fromLatin1(EditVerb::Drop), {placed}), TrackChange{{}, {placed}});
    event->setDropAction(event->source() == this ? Qt::MoveAction : event->proposedAction());
    event->accept();
}

// A move or copy of this bar's own primitives, applied as one change once the
// drag is over. A group keeps its beats relative to the grabbed primitive and
// is refused whole where it does not fit.
template <class T> void TimerBar<T>::landOwnDrag(const TrackPlacement &placed, QDropEvent *event)
{
    std::vector<int> freed;
    if (!m_copying) {
        for (const TrackPlacement &item : m_moving)
            freed.push_back(item.start);
        std::sort(freed.begin(), freed.end());
    }
    // Every primitive keeps its span in beats, wherever the beats are denser
    // or sparser. One alone that does not fit so is shortened to the room
    // there, as a drop would be; a group is refused whole.
    std::vector<TrackPlacement> landed{placed};
    const int span = m_moving.front().span;
    landed.front().span = span;
    if (m_moving.size() == 1 && !groupFits(landed, freed))
        landed.front().span = std::min(placed.span, span);
    const int shift = placed.start - m_moving.front().start;
    for (size_t g = 1; g < m_moving.size(); ++g) {
        TrackPlacement item = m_moving[g];
        item.start += shift;
        landed.push_back(item);
    }
    if (landed.size() > 1 && !groupFits(landed, freed)) {
        event->ignore();
        return;
    }
    m_landed = landed;
    event->setDropAction(m_copying ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

template <class T> bool TimerBar<T>::save(QDataStream &out) const
{
    // A primitive hidden by a move in progress is not part of the choreography.
    std::vector<T *> placed;
    for (unsigned s = 1; s < m_nbeats; ++s) {
        if (m_primitives[s] && !m_primitives[s]->isHidden())
            placed.push_back(m_primitives[s]);
    }
    out << QString::fromLatin1(mimeType()) << qint32(placed.size());
    for (T *p : placed)
        p->writeFileRecord(out);
    return out.status() == QDataStream::Ok;
}

template <class T> bool TimerBar<T>::load(QDataStream &in)
{
    removeAll();
    std::vector<TrackPlacement> placed;
    SectionReport report;
    const bool whole = readSection(in, m_nbeats, placed, report);
    m_model.apply(TrackChange{{}, placed});
    return whole;
}

template <class T>
bool TimerBar<T>::readSection(QDataStream &in, unsigned boundaryCount,
                              std::vector<TrackPlacement> &placed, SectionReport &report)
{
    placed.clear();
    QString tag;
    qint32 count = 0;
    in >> tag >> count;
    if (tag != QString::fromLatin1(mimeType())) {
        report.tagMatched = false;
        report.truncated = in.status() != QDataStream::Ok;
        return false;
    }
    // Reads nothing, as a track bar always did; the file as a whole is damaged.
    if (count < 0)
        report.impossibleCount = count;
    for (qint32 r = 0; r < count; ++r) {
        // A count larger than the file can hold stops at its end.
        if (in.status() != QDataStream::Ok || in.atEnd()) {
            report.missing += qint64(count) - r;
            break;
        }
        T p(nullptr, in);
        const int s = p.startBeat();
        const int m = p.span();
        if (in.status() != QDataStream::Ok) {
            qDebug() << FishyLine;
            report.missing += qint64(count) - r;
            break;
        }
        // Records outside the table or of no length are skipped.
        if (s < 1 || m < 1 || qint64(s) + m >= qint64(boundaryCount)) {
            qDebug() << FishyLine;
            ++report.outside;
            continue;
        }
        // A later record takes over the beats of earlier ones (this program
        // never writes such a file; a move that ended without a drop could).
        const auto before = placed.size();
        placed.erase(std::remove_if(placed.begin(), placed.end(),
                                    [s, m](const TrackPlacement &e) {
                                        return e.start < s + m && s < e.end();
                                    }),
                     placed.end());
        report.overlapped += int(before - placed.size());
        placed.push_back(TrackPlacement{s, m, recordOf(p)});
    }
    std::sort(placed.begin(), placed.end(),
              [](const TrackPlacement &a, const TrackPlacement &b) { return a.start < b.start; });
    report.truncated = in.status() != QDataStream::Ok;
    return !report.truncated && report.missing == 0;
}

template <class T> int TimerBar<T>::placeFor(const TrackPlacement &item, std::vector<T *> &created)
{
    // The width follows from the beats, whatever a record or payload said.
    const QByteArray bytes = item.record.dragBytes();
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    auto *p = new T(this, placedWidth(item.start, item.end()), PrimitiveHeight, in);
    // The file keeps the width at the default zoom, whatever the zoom now.
    p->setRecordWidth(recordWidth(item.start, item.end()));
    p->setSpan(item.span);
    p->setStartBeat(item.start);
    p->move(int(m_beatPixels[size_t(item.start)]), PrimitiveTop);
    p->setAttribute(Qt::WA_DeleteOnClose);
    p->show();
    m_primitives[size_t(item.start)] = p;
    fillOccupancy(item.start, item.end());
    created.push_back(p);
    return item.start;
}

template <class T> void TimerBar<T>::placementsChanged(const TrackChange &change)
{
    if (m_adopting)
        return;
    std::vector<std::pair<TrackPlacement, T *>> detached;
    for (const TrackPlacement &item : change.removed) {
        clearOccupancy(item.start);
        detached.emplace_back(item, m_primitives[size_t(item.start)]);
        m_primitives[size_t(item.start)] = nullptr;
    }
    std::vector<T *> created;
    for (const TrackPlacement &item : change.added) {
        // A primitive that only changes its span keeps its widget.
        T *kept = nullptr;
        for (auto &d : detached) {
            if (d.second && d.first.start == item.start && d.first.span != item.span &&
                d.first.record == item.record) {
                kept = d.second;
                d.second = nullptr;
                break;
            }
        }
        if (!kept) {
            placeFor(item, created);
            continue;
        }
        kept->setSpan(item.span);
        kept->setFixedWidth(placedWidth(item.start, item.end()));
        kept->setRecordWidth(recordWidth(item.start, item.end()));
        kept->update();
        m_primitives[size_t(item.start)] = kept;
        fillOccupancy(item.start, item.end());
    }
    for (const auto &d : detached) {
        if (d.second)
            d.second->close();
    }
    // The selection keeps the primitives that are still there, and those put
    // back at the same start (a changed record).
    std::vector<int> still;
    for (int s : m_selection) {
        if (m_primitives[size_t(s)])
            still.push_back(s);
    }
    for (T *p : created) {
        if (contains(still, p->startBeat()))
            p->select();
    }
    if (still != m_selection) {
        m_selection = still;
        if (!contains(m_selection, m_selectedIndex))
            m_selectedIndex = 0;
        selectionTouched();
    }
    // New primitives stack above the cursor; it goes back on top.
    placeCursor();
    update();
    announceChange();
}

template <class T> QString TimerBar<T>::kindName(const TrackRecord &record) const
{
    const char *name = T::kindName(record.kind());
    return name ? QString::fromLatin1(name) : QStringLiteral("Primitive");
}

template <class T> QByteArray TimerBar<T>::recordAt(int s) const
{
    const TrackPlacement *placed = m_model.at(s);
    return placed ? placed->record.dragBytes() : QByteArray();
}

template <class T> TrackPlacement TimerBar<T>::placementAt(int s) const
{
    const TrackPlacement *placed = m_model.at(s);
    return placed ? *placed : TrackPlacement();
}

template <class T> void TimerBar<T>::setSelection(const std::vector<int> &starts)
{
    std::vector<int> chosen;
    for (int s : starts) {
        if (s >= 1 && size_t(s) < m_primitives.size() && m_primitives[size_t(s)])
            chosen.push_back(s);
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    const bool changed = chosen != m_selection;
    m_selection = chosen;
    if (!contains(m_selection, m_selectedIndex))
        m_selectedIndex = m_selection.empty() ? 0 : m_selection.front();
    showSelection();
    if (changed)
        selectionTouched();
}

template <class T> void TimerBar<T>::selectAll()
{
    std::vector<int> all;
    for (const TrackPlacement &item : placements())
        all.push_back(item.start);
    setSelection(all);
}

template <class T> void TimerBar<T>::clearSelection()
{
    deselectAll();
}

template <class T> void TimerBar<T>::showSelection()
{
    for (unsigned s = 1; s < m_nbeats; ++s) {
        if (T *p = m_primitives[s]) {
            if (contains(m_selection, int(s)))
                p->select();
            else if (p->isSelected())
                p->deselect();
        }
    }
}

template <class T> void TimerBar<T>::selectionTouched()
{
    if (m_editor)
        m_editor->selectionChanged(&m_model);
}

template <class T> void TimerBar<T>::commit(const QString &text, const TrackChange &change)
{
    if (change.isEmpty())
        return;
    if (m_editor)
        m_editor->submit(&m_model, text, change);
    else
        applyChange(change);
}

template <class T>
QString TimerBar<T>::describe(const QString &verb, const std::vector<TrackPlacement> &items) const
{
    if (items.size() == 1)
        return QStringLiteral("%1 %2").arg(verb, kindName(items.front().record));
    return QStringLiteral("%1 %2 Primitives").arg(verb).arg(items.size());
}

template <class T> std::vector<TrackPlacement> TimerBar<T>::selectedPlacements() const
{
    std::vector<TrackPlacement> items;
    for (int s : m_selection)
        items.push_back(placementAt(s));
    return items;
}

template <class T>
bool TimerBar<T>::groupFits(const std::vector<TrackPlacement> &group,
                            const std::vector<int> &freed) const
{
    return m_model.fits(group, freed);
}

template <class T> bool TimerBar<T>::deleteSelection(const QString &verb)
{
    const std::vector<TrackPlacement> items = selectedPlacements();
    if (items.empty())
        return false;
    commit(describe(verb, items), TrackChange{items, {}});
    return true;
}

template <class T> bool TimerBar<T>::resizeSelection(int delta)
{
    const std::vector<TrackPlacement> items = selectedPlacements();
    if (items.empty())
        return false;
    std::vector<TrackPlacement> resized = items;
    std::vector<int> freed;
    for (TrackPlacement &item : resized) {
        item.span += delta;
        freed.push_back(item.start);
    }
    if (!groupFits(resized, freed))
        return false;
    commit(describe(delta > 0 ? QString::fromLatin1(EditVerb::Lengthen)
                              : QString::fromLatin1(EditVerb::Shorten),
                    items),
           TrackChange{items, resized});
    return true;
}

template <class T> bool TimerBar<T>::duplicateSelection()
{
    const std::vector<TrackPlacement> items = selectedPlacements();
    if (items.empty())
        return false;
    int end = 0;
    for (const TrackPlacement &item : items)
        end = std::max(end, item.end());
    return placeGroup(end, items, QString::fromLatin1(EditVerb::Duplicate));
}

template <class T>
bool TimerBar<T>::placeGroup(int s, const std::vector<TrackPlacement> &group, const QString &verb)
{
    if (group.empty())
        return false;
    std::vector<TrackPlacement> placed = group;
    const int shift = s - group.front().start;
    for (TrackPlacement &item : placed) {
        item.start += shift;
        // Only records of this track's kind are placed on it.
        if (!item.record.template get<typename T::Record>())
            return false;
    }
    if (!groupFits(placed, {}))
        return false;
    commit(describe(verb, placed), TrackChange{{}, placed});
    return true;
}

template <class T>
bool TimerBar<T>::placePayload(int left, const QByteArray &bytes, const QString &verb)
{
    if (m_nbeats < 3 || m_occupancy.empty())
        return false;
    DragPayload payload(bytes);
    if (!payload.readHead())
        return false;
    left = std::min(std::max(left, 0), int(m_occupancy.size()) - 1);
    if (columnHolder(left) != 0)
        return false;
    const int i = startBoundaryAt(left);
    m_primWidth = payload.width();
    const int j = endBoundaryFor(i);
    const TrackRecord record = TrackRecord::read<typename T::Record>(payload.stream());
    if (payload.stream().status() != QDataStream::Ok)
        return false;
    const TrackPlacement placed{i, j - i, record};
    commit(describe(verb, {placed}), TrackChange{{}, {placed}});
    return true;
}

template <class T>
void TimerBar<T>::setBeatsKeeping(BeatList *beats, const std::vector<Placement> &places)
{
    const std::vector<TrackPlacement> before = m_model.placements();
    std::vector<T *> widgets;
    for (const TrackPlacement &p : before)
        widgets.push_back(m_primitives[size_t(p.start)]);
    const bool hadSelection = !m_selection.empty();
    deselectAll();
    for (T *p : widgets) {
        if (p)
            p->deselect();
    }
    m_selection.clear();
    m_pressOnPrimitive = false;
    m_resizing = 0;
    m_banding = false;
    if (!beats || beats->count() == 0 || beats->sampleRate() <= 0 ||
        places.size() != before.size() ||
        std::find(widgets.begin(), widgets.end(), nullptr) != widgets.end()) {
        setBeats(beats);
        if (hadSelection)
            selectionTouched();
        return;
    }
    buildTables(beats);
    std::vector<TrackPlacement> kept;
    for (size_t k = 0; k < widgets.size(); ++k) {
        T *p = widgets[k];
        const Placement &at = places[k];
        if (at.span <= 0 || !fits(at.start, at.span)) {
            p->close();
            continue;
        }
        const int e = at.start + at.span;
        fillOccupancy(at.start, e);
        p->setStartBeat(at.start);
        p->setSpan(at.span);
        p->setFixedWidth(placedWidth(at.start, e));
        p->move(int(m_beatPixels[size_t(at.start)]), PrimitiveTop);
        m_primitives[size_t(at.start)] = p;
        kept.push_back(TrackPlacement{at.start, at.span, before[k].record});
    }
    // The widgets are in place already; the model only records them.
    m_adopting = true;
    const bool recorded = m_model.apply(TrackChange{{}, kept});
    m_adopting = false;
    if (!recorded)
        setBeats(beats); // Never expected: widgets and model must not disagree.
    if (hadSelection)
        selectionTouched();
    update();
    announceChange();
}

template class TimerBar<MotorPrimitive>;
template class TimerBar<LedPrimitive>;
