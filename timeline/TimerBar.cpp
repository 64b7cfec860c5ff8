#include "TimerBar.h"

#include "Constants.h"
#include "DragPayload.h"
#include "PrimitiveToolTip.h"

#include <QApplication>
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
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace {

constexpr int LineWidth = 2;
constexpr int CursorWidth = 3;
constexpr double LineOpacity = 0.5;
// Columns on either side of a line that its antialiased pen may touch.
constexpr int LineReach = 2;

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
        return;
    }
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
    update();
}

template <class T> void TimerBar<T>::resetTables()
{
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
    const int s = columnHolder(int(m_beatPixels[i]));
    return s == 0 ? nullptr : m_primitives[size_t(s)];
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
        // The file keeps the width the record had before any zoom.
        p->setRecordWidth(p->recordWidth());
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
    m_pressOnPrimitive = false;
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

// Hot spot and width of the dragged primitive, read from the front of its payload.
template <class T> bool TimerBar<T>::takePayloadHead(DragPayload &payload)
{
    if (!payload.readHead())
        return false;
    m_hotSpot = payload.hotSpot();
    m_primWidth = payload.width();
    return true;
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
    if (m_selectedIndex != 0 && m_primitives[size_t(m_selectedIndex)])
        m_primitives[size_t(m_selectedIndex)]->deselect();
    m_selectedIndex = 0;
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

template <class T> void TimerBar<T>::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressOnPrimitive = columnHolder(event->pos().x()) != 0;
    m_pressPos = m_pressOnPrimitive ? event->pos() : QPoint();
    event->accept();
}

template <class T> void TimerBar<T>::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int held = columnHolder(event->pos().x());
    if (held == 0) {
        deselectAll();
    } else if (m_pressOnPrimitive && held == columnHolder(m_pressPos.x())) {
        deselectAll();
        m_selectedIndex = held;
        if (T *p = m_primitives[size_t(held)])
            p->select();
    }
    m_pressOnPrimitive = false;
    event->accept();
}

template <class T> void TimerBar<T>::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressOnPrimitive || !(event->buttons() & Qt::LeftButton) ||
        columnHolder(m_pressPos.x()) == 0)
        return;
    if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag(event->modifiers() & Qt::ControlModifier);
}

template <class T> void TimerBar<T>::startDrag(bool copy)
{
    const int k = columnHolder(m_pressPos.x());
    // The drag consumes the gesture: its release never reaches the bar.
    m_pressOnPrimitive = false;
    auto *drag = new QDrag(this);
    qDebug() << "drag enter event at" << m_pressPos << "occupancy: " << k;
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
    if (copy) {
        execDrag(drag, Qt::CopyAction);
        return;
    }

    // Free the old place so that the primitive may land over it.
    const int span = p->span();
    clearOccupancy(k);
    p->hide();
    if (execDrag(drag, Qt::MoveAction) == Qt::MoveAction) {
        p->close();
        if (m_primitives[size_t(k)] == p)
            m_primitives[size_t(k)] = nullptr;
        return;
    }
    // Nothing was dropped on the bar: the primitive goes back where it was.
    // Should its place have been taken meanwhile, it is removed rather than
    // left listed but unseen.
    if (m_primitives[size_t(k)] == p && fits(k, span)) {
        fillOccupancy(k, k + span);
        p->show();
        return;
    }
    if (m_primitives[size_t(k)] == p)
        m_primitives[size_t(k)] = nullptr;
    p->close();
}

template <class T> Qt::DropAction TimerBar<T>::execDrag(QDrag *drag, Qt::DropAction action)
{
    return drag->exec(action);
}

template <class T> void TimerBar<T>::keyPressEvent(QKeyEvent *event)
{
    // Keys stop here whether or not they act: the parent never sees them.
    event->accept();
    const int s = m_selectedIndex;
    T *p = s != 0 ? m_primitives[size_t(s)] : nullptr;
    if (!p)
        return;
    const int m = p->span();
    switch (event->key()) {
    case Qt::Key_Delete:
        clearOccupancy(s);
        p->close();
        m_primitives[size_t(s)] = nullptr;
        m_selectedIndex = 0;
        break;
    case Qt::Key_Left:
        if (m > 1) {
            const int e = s + m - 1;
            p->setSpan(m - 1);
            p->setFixedWidth(placedWidth(s, e));
            p->setRecordWidth(recordWidth(s, e));
            p->update();
            clearOccupancy(s);
            fillOccupancy(s, e);
        }
        break;
    case Qt::Key_Right: {
        const int e = s + m;
        if (e >= 1 && unsigned(e) < m_nbeats - 1 &&
            columnHolder(int(m_beatPixels[size_t(e)])) == 0) {
            p->setSpan(m + 1);
            p->setFixedWidth(placedWidth(s, e + 1));
            p->setRecordWidth(recordWidth(s, e + 1));
            p->update();
            fillOccupancy(s, e + 1);
        }
        break;
    }
    default:
        qDebug() << "got key" << event->key() << "doing nothing";
        break;
    }
}

template <class T> void TimerBar<T>::focusInEvent(QFocusEvent *) {}

template <class T> void TimerBar<T>::focusOutEvent(QFocusEvent *)
{
    // Each bar takes focus on a click, so at most one primitive of the
    // timeline is selected.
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
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    DragPayload payload(event->mimeData()->data(QString::fromLatin1(mimeType())));
    if (!takePayloadHead(payload)) {
        event->ignore();
        return;
    }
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
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    DragPayload payload(event->mimeData()->data(QString::fromLatin1(mimeType())));
    if (!takePayloadHead(payload)) {
        event->ignore();
        return;
    }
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
    auto *p = new T(this, m_primWidth, PrimitiveHeight, payload.stream());
    if (payload.stream().status() != QDataStream::Ok) {
        // A payload cut short carries no primitive worth placing.
        delete p;
        event->ignore();
        return;
    }
    fillOccupancy(i, j);
    p->setRecordWidth(recordWidth(i, j));
    p->setSpan(j - i);
    p->setStartBeat(i);
    p->move(int(m_beatPixels[size_t(i)]), PrimitiveTop);
    p->setAttribute(Qt::WA_DeleteOnClose);
    p->show();
    m_primitives[size_t(i)] = p;
    placeCursor();

    event->setDropAction(event->source() == this ? Qt::MoveAction : event->proposedAction());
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
    QString tag;
    qint32 count = 0;
    in >> tag >> count;
    if (tag != QString::fromLatin1(mimeType()))
        return false;
    for (qint32 r = 0; r < count; ++r) {
        // A count larger than the file can hold stops at its end.
        if (in.status() != QDataStream::Ok || in.atEnd())
            return false;
        auto *p = new T(this, in);
        const int s = p->startBeat();
        const int m = p->span();
        // Records outside the table, of no length, or over a placed primitive
        // (which this program never writes) are skipped.
        if (in.status() != QDataStream::Ok || !fits(s, m) || m_primitives[size_t(s)]) {
            qDebug() << "sometin' fishy when loading, beat pos of loaded prim > m_nbeats";
            delete p;
            continue;
        }
        fillOccupancy(s, s + m);
        // The record keeps the file's width; at another zoom the widget gets
        // the width of its beats.
        p->setRecordWidth(p->width());
        if (m_pixelsPerSecond != TimeScale::DefaultPixelsPerSecond)
            p->setFixedWidth(placedWidth(s, s + m));
        p->move(int(m_beatPixels[size_t(s)]), PrimitiveTop);
        p->show();
        m_primitives[size_t(s)] = p;
    }
    placeCursor();
    return in.status() == QDataStream::Ok;
}

template class TimerBar<MotorPrimitive>;
template class TimerBar<LedPrimitive>;
