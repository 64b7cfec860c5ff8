/*
 * Keeps a primitive widget for each placement of a track model and paints the beat lines behind
 * them. Edit commands leave through commit as a TrackChange, to the editor or to the model, and
 * the widgets follow when the model calls placementsChanged or placementsMoved. m_primitives has
 * one slot per model boundary and is filled at the start boundary of a placement; the columns
 * those widgets cover are held in m_columns, and both must be kept in step. followGrid brings the
 * columns to a new grid before placements are laid on them.
 */
#include "TimerBar.h"

#include "Constants.h"
#include "DragPayload.h"
#include "PrimitiveToolTip.h"
#include "TrackEditor.h"
#include "TrackGestures.h"

#include <QDataStream>
#include <QDrag>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int LineWidth = 2;
constexpr int CursorWidth = 3;
constexpr double LineOpacity = 0.5;
// Columns on either side of a line that its antialiased pen may touch.
constexpr int LineReach = 2;

// The branch is taken at compile time from T::Record. Any record type other than MotorRecord gets
// the LED track, so a further kind needs its own branch here.
template <class T> TrackModel &trackOf(Choreography &choreography)
{
    if constexpr (std::is_same_v<typename T::Record, MotorRecord>)
        return choreography.motor();
    else
        return choreography.led();
}

} // namespace

// Members are built in the order the header declares them: m_ownChoreography before the reference
// m_choreography that may bind to it, and that before m_model. Reordering the declarations would
// bind a reference through something not yet set.
template <class T>
TimerBar<T>::TimerBar(QWidget *parent, int height, unsigned pixelsPerSecond,
                      Choreography *choreography)
    : QWidget(parent), m_ownChoreography(choreography ? nullptr : std::make_unique<Choreography>()),
      m_choreography(choreography ? *choreography : *m_ownChoreography), m_columns(pixelsPerSecond),
      m_height(height), m_model(trackOf<T>(m_choreography)),
      m_gestures(std::make_unique<TrackGestures<T>>(*this))
{
    m_model.addListener(this);
    // A grid that leaves the placements where they are (the same number of
    // boundaries) is heard here; the others come with the track's move.
    connect(&m_choreography, &Choreography::gridChanged, this, [this] { followGrid(); });
    setFixedSize(DefaultWidth, m_height);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    // The pointer shows where a primitive's right edge can be grabbed.
    setMouseTracking(true);
    // Picks up a grid the choreography already has. At revision 0, the initial value of
    // m_columnsRevision, this returns at once and the default size set above stands.
    followGrid();
}

template <class T> TimerBar<T>::~TimerBar()
{
    // Once modelDestroyed has been called, m_model refers to a dead object and must not be
    // touched. A choreography of the bar's own is still alive here, because members are destroyed
    // after this body.
    if (!m_modelGone)
        m_model.removeListener(this);
}

// A null list becomes an empty grid. The columns are not touched here; they follow when the
// choreography reports the new grid.
template <class T> void TimerBar<T>::setBeats(BeatList *beats)
{
    const BeatGrid grid = beats ? BeatGrid::fromBeatList(*beats) : BeatGrid();
    m_choreography.restoreGrid(grid, m_choreography.bars(), {}, {});
}

// The constructor, the gridChanged signal and both model callbacks lead here. Whichever comes
// first for a new grid does the work, and the others find the revision equal and return.
template <class T> void TimerBar<T>::followGrid()
{
    if (m_modelGone || m_columnsRevision == m_choreography.gridRevision())
        return;
    m_columnsRevision = m_choreography.gridRevision();
    const BeatGrid &grid = m_choreography.grid();
    // Without beats (or without a rate to place them) the bar goes back to
    // how it was before any song: empty, 1000 pixels wide, refusing drops.
    if (m_choreography.boundaries().empty() || grid.sampleRate() <= 0) {
        // This takes boundaryCount() to 0, so relayout keeps the default size and paintEvent draws
        // no lines.
        m_columns.clear();
        setFixedSize(DefaultWidth, m_height);
    } else {
        m_columns.setBoundaries(m_choreography.boundaries(), unsigned(grid.sampleRate()),
                                grid.length());
    }
    // placementsMoved has already sized m_primitives for the new grid when it calls here, so the
    // widgets it carried over are not thrown away.
    if (m_primitives.size() != m_model.boundaryCount())
        showModel();
    relayout();
}

template <class T> void TimerBar<T>::showModel()
{
    // Only a bar made over a choreography that holds a song already gets here.
    for (T *p : m_primitives) {
        // Widgets carry WA_DeleteOnClose, so closing one also deletes it. The slots must be
        // emptied before anything reads them again.
        if (p)
            p->close();
    }
    m_primitives.assign(m_model.boundaryCount(), nullptr);
    m_selection.clear();
    m_model.forEach([this](const TrackPlacement &item) { placeFor(item); });
}

// Only the slot at a placement's start is filled. For a primitive starting at 4 with a span of 3,
// asking for interval 6 finds that placement in the model and returns the widget in slot 4.
template <class T> T *TimerBar<T>::primitiveAt(unsigned i) const
{
    if (i == 0 || i >= boundaryCount())
        return nullptr;
    const TrackPlacement *holder = m_model.covering(int(i));
    return holder ? m_primitives[size_t(holder->start)] : nullptr;
}

template <class T> bool TimerBar<T>::hasPrimitives() const
{
    // Slot 0 is the placeholder and is skipped. The offset is 0 for an empty vector, as stepping
    // past its end would be undefined.
    return std::any_of(m_primitives.begin() + (m_primitives.empty() ? 0 : 1), m_primitives.end(),
                       [](const T *p) { return p != nullptr; });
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
    // The negated test also hides the cursor for a NaN position, which compares false with
    // everything.
    if (!(m_playPosition > 0)) {
        m_cursor->hide();
        return;
    }
    const int x = m_columns.cursorColumn(m_playPosition);
    // Centres the cursor on its column: with a width of 3, column 100 is covered by 99 to 101.
    m_cursor->setGeometry(x - CursorWidth / 2, 0, CursorWidth, height());
    m_cursor->raise();
    m_cursor->show();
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

template <class T> void TimerBar<T>::setTimeScale(const TimeScale &scale)
{
    // A changed zoom leaves every column free, so relayout must follow to hold them again. Without
    // a song the zoom is still stored for the next grid.
    if (m_columns.setPixelsPerSecond(scale.pixelsPerSecond(), m_choreography.boundaries()))
        relayout();
}

// Rebuilds the column holders from nothing, so it can follow any change of grid or zoom. It reads
// spans from the model and expects m_primitives to be in step with it.
template <class T> void TimerBar<T>::relayout()
{
    const unsigned n = boundaryCount();
    if (n > 0) {
        setFixedSize(m_columns.width(), m_height);
        m_columns.releaseAll();
    }
    // Widgets exist only for placements on the columns' boundaries.
    for (unsigned s = 1; s < n && s < m_primitives.size(); ++s) {
        T *p = m_primitives[s];
        if (!p)
            continue;
        // The end is cut at the last boundary: with n = 10, a start of 7 and a span of 5 give
        // min(12, 9) = 9.
        const int e = int(std::min(s + unsigned(spanAt(int(s))), n - 1));
        // A hidden widget is moved and resized but leaves its columns free. isHidden is asked
        // because isVisible would also be false while the window itself is not shown.
        if (!p->isHidden())
            m_columns.hold(int(s), e);
        p->setFixedWidth(m_columns.placedWidth(int(s), e));
        // The file keeps the width at the default zoom, whatever the zoom now.
        p->setRecordWidth(recordWidth(int(s), e));
        p->move(int(m_columns.pixel(s)), PrimitiveTop);
    }
    placeCursor();
    update();
}

template <class T> int TimerBar<T>::spanAt(int s) const
{
    const TrackPlacement *placed = m_model.at(s);
    return placed ? placed->span : 0;
}

// Works from samples, not columns, which makes the result independent of the zoom. Both indices
// must lie inside the boundary list, as they are not checked here.
template <class T> int TimerBar<T>::recordWidth(int s, int e) const
{
    const std::vector<qint32> &b = m_choreography.boundaries();
    return TrackSection::fileWidth(b[size_t(s)], b[size_t(e)], m_choreography.sampleRate());
}

// The widgets are deselected first, while the selection still lists their starts. The editor hears
// of it only when clear reports a change.
template <class T> void TimerBar<T>::deselectAll()
{
    for (int s : m_selection.starts()) {
        if (T *p = m_primitives[size_t(s)])
            p->deselect();
    }
    if (m_selection.clear())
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
        // An ignored help event goes on to the parent widget, which may have a tip of its own.
        event->ignore();
    }
    return true;
}

template <class T> QString TimerBar<T>::placedToolTip(int s) const
{
    const unsigned n = boundaryCount();
    const T *p = (s > 0 && unsigned(s) < n) ? m_primitives[size_t(s)] : nullptr;
    const unsigned rate = m_columns.timeScale().sampleRate();
    // A rate of 0 means no song is laid, and the divisions below need a rate.
    if (!p || rate == 0)
        return QString();
    const int span = spanAt(s);
    const unsigned end = std::min(unsigned(s + span), n - 1);
    const qint32 first = boundarySample(unsigned(s));
    // At 44100 samples per second, a primitive from sample 44100 to 88200 starts at 1.0 s and
    // lasts 1.0 s.
    const double start = double(first) / rate;
    const double length = double(boundarySample(end) - first) / rate;
    const char *name = T::kindName(p->type());
    return PrimitiveToolTip::text(name ? QString::fromLatin1(name) : QString(), p->toolTipText(),
                                  start, span, length);
}

// This handler and the ones below, down to dropEvent, do not call QWidget's versions, so accepting
// or ignoring the event is up to TrackGestures.
template <class T> void TimerBar<T>::mousePressEvent(QMouseEvent *event)
{
    m_gestures->press(event);
}

template <class T> void TimerBar<T>::mouseReleaseEvent(QMouseEvent *event)
{
    m_gestures->release(event);
}

template <class T> void TimerBar<T>::mouseMoveEvent(QMouseEvent *event)
{
    m_gestures->move(event);
}

template <class T> void TimerBar<T>::keyPressEvent(QKeyEvent *event)
{
    m_gestures->key(event);
}

template <class T> void TimerBar<T>::contextMenuEvent(QContextMenuEvent *event)
{
    m_gestures->contextMenu(event);
}

template <class T> void TimerBar<T>::focusInEvent(QFocusEvent *event)
{
    m_gestures->focusIn(event);
}

template <class T> void TimerBar<T>::focusOutEvent(QFocusEvent *event)
{
    m_gestures->focusOut(event);
}

template <class T> void TimerBar<T>::dragEnterEvent(QDragEnterEvent *event)
{
    m_gestures->dragEnter(event);
}

template <class T> void TimerBar<T>::dragMoveEvent(QDragMoveEvent *event)
{
    m_gestures->dragMove(event);
}

template <class T> void TimerBar<T>::dropEvent(QDropEvent *event)
{
    m_gestures->drop(event);
}

template <class T> Qt::DropAction TimerBar<T>::execDrag(QDrag *drag, Qt::DropAction action)
{
    return drag->exec(action);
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
    for (unsigned i = 0; i < boundaryCount(); ++i) {
        const int x = int(m_columns.pixel(i));
        // Skips lines outside the exposed strip, with LineReach to spare. A line at column 100 is
        // skipped when the strip starts at 103 but drawn when it starts at 102, so a partial
        // repaint leaves no cut edges.
        if (x + LineReach < exposed.left() || x - LineReach > exposed.right())
            continue;
        painter.drawLine(x, 0, x, height());
    }
}

template <class T> bool TimerBar<T>::save(QDataStream &out) const
{
    // A primitive hidden by a move in progress is not part of what the track shows.
    std::vector<TrackSection::Entry> entries;
    m_model.forEach([&](const TrackPlacement &placed) {
        const T *p = m_primitives[size_t(placed.start)];
        // The entries point at the placements, so the model must not change before the section is
        // written.
        if (p && !p->isHidden())
            entries.push_back({&placed, qint32(p->recordWidth()), qint32(p->height())});
    });
    return TrackSection::write<typename T::Record>(out, entries);
}

template <class T> bool TimerBar<T>::load(QDataStream &in)
{
    m_model.reset(m_model.boundaryCount());
    std::vector<TrackPlacement> placed;
    SectionReport report;
    const bool whole = TrackSection::read<typename T::Record>(in, boundaryCount(), placed, report);
    // Whatever was read is applied even when the read reports failure, and the caller learns of
    // that from the result. The change goes straight to the model, not through commit, so the
    // editor is not handed a load as an edit.
    m_model.apply(TrackChange{{}, placed});
    return whole;
}

// Needs the columns laid and m_primitives sized for the model, since the start is used as an index
// unchecked. The widget is built from the record's drag bytes, the same form recordAt gives out.
template <class T> void TimerBar<T>::placeFor(const TrackPlacement &item)
{
    // The width follows from the beats, whatever a record or payload said.
    const QByteArray bytes = item.record.dragBytes();
    QDataStream in(bytes);
    // Must be set before T reads from the stream, so that the bytes are decoded in the project's
    // format.
    Zumbo::setStreamFormat(in);
    auto *p = new T(this, m_columns.placedWidth(item.start, item.end()), PrimitiveHeight, in);
    // The file keeps the width at the default zoom, whatever the zoom now.
    p->setRecordWidth(recordWidth(item.start, item.end()));
    p->setSpan(item.span);
    p->setStartBeat(item.start);
    p->move(int(m_columns.pixel(unsigned(item.start))), PrimitiveTop);
    p->setAttribute(Qt::WA_DeleteOnClose);
    // A child added to a parent already on screen stays hidden until shown, and relayout and save
    // pass over hidden widgets.
    p->show();
    m_primitives[size_t(item.start)] = p;
    m_columns.hold(item.start, item.end());
}

// Works in two passes because a change may remove and add at the same start. If a placement at 4
// grows from span 2 to 3, its columns are released, its widget is set aside, then found again by
// start and record and stretched to boundary 7.
template <class T> void TimerBar<T>::placementsChanged(const TrackChange &change)
{
    // Placements put on a grid just taken (an undo that brings dropped
    // primitives back) go onto its columns.
    followGrid();
    std::vector<std::pair<TrackPlacement, T *>> detached;
    // All removals come before any addition: releasing start 4 after a new placement there had
    // taken its columns would free the new one's.
    for (const TrackPlacement &item : change.removed) {
        m_columns.release(item.start);
        detached.emplace_back(item, m_primitives[size_t(item.start)]);
        m_primitives[size_t(item.start)] = nullptr;
    }
    for (const TrackPlacement &item : change.added) {
        // A primitive that only changes its span keeps its widget.
        T *kept = nullptr;
        for (auto &d : detached) {
            // Start and record must match and the span must differ; any other addition gets a new
            // widget.
            if (d.second && d.first.start == item.start && d.first.span != item.span &&
                d.first.record == item.record) {
                kept = d.second;
                // Taken off the list so that the closing loop below spares it and no other
                // addition claims it.
                d.second = nullptr;
                break;
            }
        }
        if (!kept) {
            placeFor(item);
            continue;
        }
        kept->setSpan(item.span);
        kept->setFixedWidth(m_columns.placedWidth(item.start, item.end()));
        kept->setRecordWidth(recordWidth(item.start, item.end()));
        kept->update();
        m_primitives[size_t(item.start)] = kept;
        m_columns.hold(item.start, item.end());
    }
    for (const auto &d : detached) {
        if (d.second)
            d.second->close();
    }
    // The selection keeps the primitives that are still there, and those put
    // back at the same start (a changed record).
    const bool selectionChanged = m_selection.retain(isPlaced());
    // A widget just made does not know that its start is selected, so it is told here.
    for (const TrackPlacement &item : change.added) {
        T *p = m_primitives[size_t(item.start)];
        if (p && m_selection.contains(item.start))
            p->select();
    }
    if (selectionChanged)
        selectionTouched();
    // New primitives stack above the cursor; it goes back on top.
    placeCursor();
    update();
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

// The widgets are brought in line even when the set of starts is the same; only a real change is
// passed to the editor.
template <class T> void TimerBar<T>::setSelection(const std::vector<int> &starts)
{
    const bool changed = m_selection.set(starts, isPlaced());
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
    for (unsigned s = 1; s < boundaryCount(); ++s) {
        if (T *p = m_primitives[s]) {
            if (m_selection.contains(int(s)))
                p->select();
            else if (p->isSelected())
                p->deselect();
        }
    }
}

// The test reads m_primitives when it is called, not when it is made. A negative start turns into
// a huge size_t and fails the size check.
template <class T> TrackSelection::IsPlaced TimerBar<T>::isPlaced() const
{
    return [this](int s) { return size_t(s) < m_primitives.size() && m_primitives[size_t(s)]; };
}

template <class T> void TimerBar<T>::selectionTouched()
{
    if (m_editor)
        m_editor->selectionChanged(&m_model);
}

// An empty change is dropped, so the editor gets no command without effect. No widget is touched
// here; they follow through placementsChanged once the model has applied the change.
template <class T> void TimerBar<T>::commit(const QString &text, const TrackChange &change)
{
    if (change.isEmpty())
        return;
    if (m_editor)
        m_editor->submit(&m_model, text, change);
    else
        applyChange(change);
}

template <class T> bool TimerBar<T>::commit(const std::optional<TrackEdit> &edit)
{
    if (!edit)
        return false;
    commit(edit->text, edit->change);
    return true;
}

// Like the three commands below, this has TrackEdits work out the whole change first. An edit that
// does not fit arrives at commit as an empty optional and is refused before the model is touched.
template <class T> bool TimerBar<T>::deleteSelection(const QString &verb)
{
    return commit(edits().removal(m_selection.starts(), verb));
}

template <class T> bool TimerBar<T>::resizeSelection(int delta)
{
    return commit(edits().resizing(m_selection.starts(), delta));
}

template <class T> bool TimerBar<T>::duplicateSelection()
{
    return commit(edits().duplication(m_selection.starts()));
}

template <class T>
bool TimerBar<T>::placeGroup(int s, const std::vector<TrackPlacement> &group, const QString &verb)
{
    return commit(edits().placing(s, group, verb));
}

template <class T>
bool TimerBar<T>::placePayload(int left, const QByteArray &bytes, const QString &verb)
{
    // One interval takes three boundaries: the placeholder 0, a start and an end. startBoundaryAt
    // relies on this.
    if (boundaryCount() < 3 || m_columns.width() == 0)
        return false;
    DragPayload payload(bytes);
    if (!payload.readHead())
        return false;
    // With a width of 1000, a left of -5 becomes 0 and 1200 becomes 999, so a drop past either
    // edge lands on the nearest beat.
    left = std::min(std::max(left, 0), m_columns.width() - 1);
    if (columnHolder(left) != 0)
        return false;
    // With boundaries at columns 0, 0, 100, 200 and 300, a left of 130 and a payload width of 150
    // snap to start 2. The reach is then 100 + 150 = 250, so the end is boundary 4 and the span 2.
    const int i = m_columns.startBoundaryAt(left);
    const int j = m_columns.endBoundaryFor(i, payload.width());
    const TrackRecord record = TrackRecord::read<typename T::Record>(payload.stream());
    // Checked only after the record has been read, so a payload that ends too early places
    // nothing.
    if (payload.stream().status() != QDataStream::Ok)
        return false;
    const TrackPlacement placed{i, j - i, record};
    commit(edits().describe(verb, {placed}), TrackChange{{}, {placed}});
    return true;
}

// before[k] and after[k] describe the same placement on the old and the new grid. A span of 0 or
// less in after means it has no place there, and its widget is closed.
template <class T>
void TimerBar<T>::placementsMoved(const std::vector<Placement> &before,
                                  const std::vector<Placement> &after)
{
    // Has to come before the slots are reassigned, as the selected starts still index the old
    // ones.
    deselectAll();
    m_gestures->cancel();
    // A thousand primitives may move at once: one repaint afterwards.
    setUpdatesEnabled(false);
    // All widgets are collected before any slot is written. If one moves from 4 to 8 and another
    // from 8 to 12, moving them in place would overwrite the second.
    std::vector<T *> widgets;
    for (const Placement &p : before)
        widgets.push_back(size_t(p.start) < m_primitives.size() ? m_primitives[size_t(p.start)]
                                                                : nullptr);
    m_primitives.assign(m_model.boundaryCount(), nullptr);
    for (size_t k = 0; k < widgets.size(); ++k) {
        T *p = widgets[k];
        if (!p)
            continue;
        if (after[k].span <= 0) {
            p->close();
            continue;
        }
        p->setStartBeat(after[k].start);
        p->setSpan(after[k].span);
        m_primitives[size_t(after[k].start)] = p;
    }
    // Laid out in one pass on the new grid's columns.
    if (m_columnsRevision != m_choreography.gridRevision())
        followGrid();
    else
        relayout();
    setUpdatesEnabled(true);
}

// The member definitions are in a source file, so other files can link only against the kinds
// instantiated here. A new kind needs a line here and an extern one in the header.
template class TimerBar<MotorPrimitive>;
template class TimerBar<LedPrimitive>;
