/*
 * Carries out the edit commands on the motor and LED tracks: clipboard, delete, duplicate, resize,
 * select all and replacing the whole choreography. Menu actions and requests from the tracks work
 * on the current selection, and the resulting changes reach the tracks as commands on one shared
 * undo stack. The editor also keeps the two selections apart, so that selecting in one track
 * clears the other; Select All is the exception, and the commands that accept both tracks then
 * group their changes into a single undo step.
 */
#include "ChoreographyEditor.h"

#include "BarsContainer.h"
#include "Constants.h"
#include "DragPayload.h"
#include "TimerBar.h"
#include "TrackEditCommand.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QMenu>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

constexpr int MotorTrack = 0;
constexpr int LedTrack = 1;

// A selection of several primitives also travels under this type: the count,
// then start, span and drag record of each, starts as on the track.
QString groupType(const char *mimeType)
{
    return QString::fromLatin1(mimeType) + QStringLiteral("-selection");
}

// The write order here must stay in step with readGroup(), as must the stream format set on both
// sides. The fixed-width casts keep the layout independent of the size of int.
template <class T> QByteArray groupBytes(const TimerBar<T> &bar)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    out << qint32(bar.selection().size());
    for (int s : bar.selection()) {
        const TrackPlacement item = bar.placementAt(s);
        out << qint32(item.start) << qint32(item.span) << item.record.dragBytes();
    }
    return bytes;
}

// Accepts a group whole or not at all: the stream must be intact, the group not empty and its size
// equal to the announced count. On failure `group` may still hold the items read so far, so
// callers must go by the return value.
template <class R> bool readGroup(const QByteArray &bytes, std::vector<TrackPlacement> &group)
{
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    qint32 count = 0;
    in >> count;
    // The loop is bounded by the bytes as well as by the count: a count of 3 with two items behind
    // it stops after the second, and the size check below then refuses the group.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok && !in.atEnd(); ++i) {
        TrackPlacement item;
        qint32 start = 0;
        qint32 span = 0;
        QByteArray record;
        in >> start >> span >> record;
        item.start = start;
        item.span = span;
        // One cut short stays empty, and the track refuses the group.
        item.record = TrackRecord::fromDragBytes<R>(record);
        group.push_back(item);
    }
    return in.status() == QDataStream::Ok && !group.empty() && qint32(group.size()) == count;
}

// The first selected primitive always travels under the plain type, so a paste that finds no
// readable group still has one primitive to place. The caller owns the returned data; it is null
// when nothing is selected.
template <class T> QMimeData *selectionPayload(const TimerBar<T> &bar)
{
    if (bar.selection().empty())
        return nullptr;
    const int first = bar.selection().front();
    T *p = bar.primitiveAt(unsigned(first));
    if (!p)
        return nullptr;
    QMimeData *data = DragPayload::create(TimerBar<T>::mimeType(), QPoint(), *p);
    if (bar.selection().size() > 1)
        data->setData(groupType(TimerBar<T>::mimeType()), groupBytes(bar));
    return data;
}

// Adds a track's selection to a clipboard payload of both tracks: always as a
// group, so that the two tracks keep their places to each other.
template <class T> void addSelection(QMimeData &data, const TimerBar<T> &bar)
{
    // The single-track payload is only a source to copy formats from, so it is freed here while
    // `data` stays with the caller.
    const std::unique_ptr<QMimeData> one(selectionPayload(bar));
    if (!one)
        return;
    for (const QString &format : one->formats())
        data.setData(format, one->data(format));
    data.setData(groupType(TimerBar<T>::mimeType()), groupBytes(bar));
}

// Success means the group has at least one item, which lets pasteBoth() and shifted() call front()
// without a check. Null data counts as no group.
template <class T> bool readTrackGroup(const QMimeData *data, std::vector<TrackPlacement> &group)
{
    const QString type = groupType(TimerBar<T>::mimeType());
    return data && data->hasFormat(type) && readGroup<typename T::Record>(data->data(type), group);
}

// The group moved so that its first start lands on `start`.
std::vector<TrackPlacement> shifted(std::vector<TrackPlacement> group, int start)
{
    // The group must not be empty. Distances between items are kept: starts 5, 7 and 10 moved to
    // 12 become 12, 14 and 17.
    const int shift = start - group.front().start;
    for (TrackPlacement &item : group)
        item.start += shift;
    return group;
}

// Returns false when the data holds nothing for this kind of track, which lets pasteFrom() try the
// other one.
template <class T> bool pasteOnto(TimerBar<T> &bar, const QMimeData *data)
{
    const QString type = QString::fromLatin1(TimerBar<T>::mimeType());
    if (!data || !data->hasFormat(type))
        return false;
    std::vector<TrackPlacement> group;
    // A group that cannot be read falls through to the single primitive. One that is readable but
    // refused by the track does not: its result is returned as it is.
    if (data->hasFormat(groupType(TimerBar<T>::mimeType())) &&
        readGroup<typename T::Record>(data->data(groupType(TimerBar<T>::mimeType())), group))
        return bar.placeGroup(bar.boundaryAtColumn(bar.playColumn()), group,
                              QString::fromLatin1(EditVerb::Paste));
    return bar.placePayload(bar.playColumn(), data->data(type),
                            QString::fromLatin1(EditVerb::Paste));
}

} // namespace

// The order of the addAction() calls is the order of the context menu, and a null entry stands for
// a separator. Select All has to stay last, because contextMenuRequested() stops there.
ChoreographyEditor::ChoreographyEditor(BarsContainer *bars, QUndoStack *stack, QObject *parent)
    : QObject(parent), m_bars(bars), m_stack(stack)
{
    m_cut = addAction(tr("Cu&t"), QKeySequence::Cut, &ChoreographyEditor::cut);
    m_copy = addAction(tr("&Copy"), QKeySequence::Copy, &ChoreographyEditor::copy);
    m_paste = addAction(tr("&Paste"), QKeySequence::Paste, &ChoreographyEditor::paste);
    m_duplicate =
        addAction(tr("D&uplicate"), QKeySequence(tr("Ctrl+D")), &ChoreographyEditor::duplicate);
    m_delete = addAction(tr("&Delete"), QKeySequence::Delete, &ChoreographyEditor::deleteSelection);
    m_actions.push_back(nullptr);
    m_lengthen =
        addAction(tr("&Lengthen by a Beat"), QKeySequence(), &ChoreographyEditor::lengthen);
    m_shorten = addAction(tr("S&horten by a Beat"), QKeySequence(), &ChoreographyEditor::shorten);
    m_actions.push_back(nullptr);
    m_selectAll =
        addAction(tr("Select &All"), QKeySequence::SelectAll, &ChoreographyEditor::selectAll);
    m_bars->setEditor(this);
    // Undo, redo and new edits all move the stack's index, and each can change what is selected or
    // whether the tracks hold anything.
    connect(m_stack, &QUndoStack::indexChanged, this, &ChoreographyEditor::updateActions);
    // After an undo the palette shows the selected primitive as it is now.
    connect(m_stack, &QUndoStack::indexChanged, this, &ChoreographyEditor::announceSelection);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &ChoreographyEditor::updateActions);
    updateActions();
}

// Takes back the setEditor() of the constructor, so that the container is not left pointing to a
// destroyed editor.
ChoreographyEditor::~ChoreographyEditor()
{
    if (m_bars)
        m_bars->setEditor(nullptr);
}

QAction *ChoreographyEditor::addAction(const QString &text, const QKeySequence &shortcut,
                                       void (ChoreographyEditor::*slot)())
{
    auto *action = new QAction(text, this);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, slot);
    m_actions.push_back(action);
    return action;
}

// With both tracks selected this names the motor track, so code that has to treat both must ask
// bothTracksSelected() first. The result is -1 when nothing is selected.
int ChoreographyEditor::activeTrack() const
{
    if (!m_bars->motorBar()->selection().empty())
        return MotorTrack;
    if (!m_bars->ledBar()->selection().empty())
        return LedTrack;
    return -1;
}

// Pushing is what applies the change: QUndoStack takes ownership of the command and runs its
// redo() at once. Callers must not apply the change themselves as well.
void ChoreographyEditor::submit(TrackModel *track, const QString &text, const TrackChange &change)
{
    m_stack->push(new TrackEditCommand(track, text, change));
}

void ChoreographyEditor::contextMenuRequested(TrackModel *, const QPoint &globalPos)
{
    QMenu menu;
    for (QAction *action : m_actions) {
        // The separator added just before this point ends up last in the menu, where QMenu does
        // not show it by default. The menu does not own the actions, so they survive it.
        if (action == m_selectAll)
            break;
        if (action)
            menu.addAction(action);
        else
            menu.addSeparator();
    }
    menu.exec(globalPos);
}

void ChoreographyEditor::selectionChanged(TrackModel *track)
{
    // One track holds the selection at a time, but for Select All.
    TimerBar<MotorPrimitive> *motor = m_bars->motorBar();
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    // Select All fills both and announces once, when it is done.
    if (m_selectingAll)
        return;
    // Only a track that has something selected clears the other. If clearing reports back here,
    // the cleared track is empty and the exchange ends, instead of wiping the selection just made.
    if (track == motor->model() && !motor->selection().empty())
        led->clearSelection();
    else if (track == led->model() && !led->selection().empty())
        motor->clearSelection();
    updateActions();
    announceSelection();
}

// Unlike selectionChanged(), this clears the other track even if the clicked one has no selection
// or keeps the one it had, so a click also ends a selection across both tracks.
void ChoreographyEditor::trackClicked(TrackModel *track)
{
    TimerBar<MotorPrimitive> *motor = m_bars->motorBar();
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    if (track == motor->model())
        led->clearSelection();
    else if (track == led->model())
        motor->clearSelection();
}

// The first selected primitive speaks for its track. After Select All both signals can be sent,
// motor first; with nothing selected neither is.
void ChoreographyEditor::announceSelection()
{
    TimerBar<MotorPrimitive> *motor = m_bars->motorBar();
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    if (!motor->selection().empty())
        emit motorSelected(motor->recordAt(motor->selection().front()));
    if (!led->selection().empty())
        emit ledSelected(led->recordAt(led->selection().front()));
}

// Gives every selected primitive the same new record while its start and span stay. All changes go
// into one command, so one undo takes them back together.
template <class T>
void ChoreographyEditor::editSelection(TimerBar<T> &bar, const QByteArray &record, bool continuing)
{
    const TrackRecord edited = TrackRecord::fromDragBytes<typename T::Record>(record);
    if (edited.isEmpty())
        return;
    TrackChange change;
    for (int s : bar.selection()) {
        const TrackPlacement before = bar.placementAt(s);
        // Primitives that already have this record are left out, so setting the same value again
        // adds no undo step. The command text counts the changed ones only: with five selected and
        // two of them equal already, it says 3.
        if (before.record == edited)
            continue;
        TrackPlacement after = before;
        after.record = edited;
        change.removed.push_back(before);
        change.added.push_back(after);
    }
    if (change.isEmpty())
        return;
    const QString text = change.added.size() == 1
                             ? tr("Change %1").arg(bar.kindName(edited))
                             : tr("Change %1 Primitives").arg(change.added.size());
    auto *command = new TrackEditCommand(bar.model(), text, change);
    // Has to be set before the push, since that is when QUndoStack tries to merge a command into
    // the one before it.
    command->setMergeable(continuing);
    m_stack->push(command);
}

void ChoreographyEditor::editMotorSelection(const QByteArray &record, bool continuing)
{
    editSelection(*m_bars->motorBar(), record, continuing);
}

void ChoreographyEditor::editLedSelection(const QByteArray &record, bool continuing)
{
    editSelection(*m_bars->ledBar(), record, continuing);
}

void ChoreographyEditor::updateActions()
{
    const bool selected = activeTrack() >= 0;
    for (QAction *action : {m_cut, m_copy, m_delete})
        action->setEnabled(selected);
    // These change primitives in place on their own track; across both tracks
    // they would step each track differently.
    for (QAction *action : {m_duplicate, m_lengthen, m_shorten})
        action->setEnabled(selected && !bothTracksSelected());
    // The clipboard's content is not looked at here; pasteFrom() turns down data that fits neither
    // track.
    m_paste->setEnabled(m_bars->slotCount() > 0);
    m_selectAll->setEnabled(!m_bars->isEmpty());
}

bool ChoreographyEditor::bothTracksSelected() const
{
    return !m_bars->motorBar()->selection().empty() && !m_bars->ledBar()->selection().empty();
}

int ChoreographyEditor::selectedCount() const
{
    return int(m_bars->motorBar()->selection().size() + m_bars->ledBar()->selection().size());
}

// The caller owns the result, which is null without a selection. With both tracks selected it
// holds a group for each, the form that pasteFrom() needs to keep their distance.
QMimeData *ChoreographyEditor::selectionData() const
{
    if (bothTracksSelected()) {
        auto *data = new QMimeData;
        addSelection(*data, *m_bars->motorBar());
        addSelection(*data, *m_bars->ledBar());
        return data;
    }
    switch (activeTrack()) {
    case MotorTrack:
        return selectionPayload(*m_bars->motorBar());
    case LedTrack:
        return selectionPayload(*m_bars->ledBar());
    default:
        return nullptr;
    }
}

void ChoreographyEditor::copy()
{
    // Without a selection the clipboard keeps what it had. Otherwise it takes ownership of the
    // data.
    if (QMimeData *data = selectionData())
        QApplication::clipboard()->setMimeData(data);
}

void ChoreographyEditor::cut()
{
    // The payload is built from the selection, so this must come before the removal.
    QMimeData *data = selectionData();
    if (!data)
        return;
    QApplication::clipboard()->setMimeData(data);
    removeSelection(QString::fromLatin1(EditVerb::Cut));
}

// `verb` names the undo step: cutting 4 motor and 3 LED primitives uses it with the number 7. That
// number is taken before the first deletion, while both selections are still there.
void ChoreographyEditor::removeSelection(const QString &verb)
{
    if (bothTracksSelected()) {
        // One step for both tracks: Undo brings the whole choreography back.
        m_stack->beginMacro(tr("%1 %2 Primitives").arg(verb).arg(selectedCount()));
        m_bars->motorBar()->deleteSelection(verb);
        m_bars->ledBar()->deleteSelection(verb);
        m_stack->endMacro();
    } else if (activeTrack() == MotorTrack)
        m_bars->motorBar()->deleteSelection(verb);
    else if (activeTrack() == LedTrack)
        m_bars->ledBar()->deleteSelection(verb);
}

// Groups for both tracks go in together or are refused together, with no second try on a single
// track. Other data is offered to the motor track first, then to the LED track.
bool ChoreographyEditor::pasteFrom(const QMimeData *data)
{
    std::vector<TrackPlacement> motor;
    std::vector<TrackPlacement> led;
    if (readTrackGroup<MotorPrimitive>(data, motor) && readTrackGroup<LedPrimitive>(data, led))
        return pasteBoth(motor, led);
    return pasteOnto(*m_bars->motorBar(), data) || pasteOnto(*m_bars->ledBar(), data);
}

bool ChoreographyEditor::pasteBoth(const std::vector<TrackPlacement> &motor,
                                   const std::vector<TrackPlacement> &led)
{
    // The earlier of the two groups starts at the cursor's beat; the other
    // keeps its distance to it. Both fit, or nothing is pasted.
    TimerBar<MotorPrimitive> &motorBar = *m_bars->motorBar();
    TimerBar<LedPrimitive> &ledBar = *m_bars->ledBar();
    const int at = motorBar.boundaryAtColumn(motorBar.playColumn());
    // With the cursor's beat at 20, a motor group from 9 and an LED group from 5, first is 5: the
    // LEDs land at 20 and the motors at 24, still 4 apart.
    const int first = std::min(motor.front().start, led.front().start);
    const int motorAt = at + motor.front().start - first;
    const int ledAt = at + led.front().start - first;
    // Both tracks are asked before the macro opens, because a refusal after the first placement
    // would leave half a paste. fits() is given the shifted items, whereas placeGroup() gets the
    // group as read plus its new start.
    if (at < 1 || !motorBar.model()->fits(shifted(motor, motorAt)) ||
        !ledBar.model()->fits(shifted(led, ledAt)))
        return false;
    const QString verb = QString::fromLatin1(EditVerb::Paste);
    m_stack->beginMacro(tr("%1 %2 Primitives").arg(verb).arg(motor.size() + led.size()));
    motorBar.placeGroup(motorAt, motor, verb);
    ledBar.placeGroup(ledAt, led, verb);
    m_stack->endMacro();
    return true;
}

void ChoreographyEditor::paste()
{
    pasteFrom(QApplication::clipboard()->mimeData());
}

// Works on one track only; updateActions() disables this action, like the two for resizing, while
// both tracks are selected.
void ChoreographyEditor::duplicate()
{
    if (activeTrack() == MotorTrack)
        m_bars->motorBar()->duplicateSelection();
    else if (activeTrack() == LedTrack)
        m_bars->ledBar()->duplicateSelection();
}

void ChoreographyEditor::deleteSelection()
{
    removeSelection(QString::fromLatin1(EditVerb::Delete));
}

void ChoreographyEditor::lengthen()
{
    if (activeTrack() == MotorTrack)
        m_bars->motorBar()->resizeSelection(1);
    else if (activeTrack() == LedTrack)
        m_bars->ledBar()->resizeSelection(1);
}

void ChoreographyEditor::shorten()
{
    if (activeTrack() == MotorTrack)
        m_bars->motorBar()->resizeSelection(-1);
    else if (activeTrack() == LedTrack)
        m_bars->ledBar()->resizeSelection(-1);
}

void ChoreographyEditor::selectAll()
{
    // Every primitive of both tracks, so that Delete, Cut and Copy take the
    // whole choreography.
    m_selectingAll = true;
    // While the flag is set, selectionChanged() returns early; otherwise selecting the LEDs would
    // clear the motors again. The two calls after the flag is reset make up for the updates
    // skipped meanwhile.
    m_bars->motorBar()->selectAll();
    m_bars->ledBar()->selectAll();
    m_selectingAll = false;
    updateActions();
    announceSelection();
}

void ChoreographyEditor::replaceChoreography(const QString &text,
                                             const std::vector<TrackPlacement> &motor,
                                             const std::vector<TrackPlacement> &led)
{
    m_stack->push(replacement(text, motor, led));
}

// Builds the step without applying it, and the caller owns it until it is pushed. Current
// placements are recorded now as the ones to remove, so the tracks must not change before the
// push. An empty list empties its track. Both commands are children of `step`, which owns them and
// replays or undoes them as one.
QUndoCommand *ChoreographyEditor::replacement(const QString &text,
                                              const std::vector<TrackPlacement> &motor,
                                              const std::vector<TrackPlacement> &led) const
{
    auto *step = new QUndoCommand(text);
    auto *motorStep =
        new TrackEditCommand(m_bars->motorBar()->model(), text,
                             TrackChange{m_bars->motorBar()->placements(), motor}, step);
    auto *ledStep = new TrackEditCommand(m_bars->ledBar()->model(), text,
                                         TrackChange{m_bars->ledBar()->placements(), led}, step);
    // A whole choreography coming and going selects nothing.
    motorStep->setSelectsOnReplay(false);
    ledStep->setSelectsOnReplay(false);
    return step;
}
