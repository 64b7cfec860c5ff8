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

namespace {

constexpr int MotorTrack = 0;
constexpr int LedTrack = 1;

// A selection of several primitives also travels under this type: the count,
// then start, span and drag record of each, starts as on the track.
QString groupType(const char *mimeType)
{
    return QString::fromLatin1(mimeType) + QStringLiteral("-selection");
}

template <class T> QByteArray groupBytes(const TimerBar<T> &bar)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    out << qint32(bar.selection().size());
    for (int s : bar.selection()) {
        const TrackPlacement item = bar.placementAt(s);
        out << qint32(item.start) << qint32(item.span) << item.record;
    }
    return bytes;
}

bool readGroup(const QByteArray &bytes, std::vector<TrackPlacement> &group)
{
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    qint32 count = 0;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok && !in.atEnd(); ++i) {
        TrackPlacement item;
        qint32 start = 0;
        qint32 span = 0;
        in >> start >> span >> item.record;
        item.start = start;
        item.span = span;
        group.push_back(item);
    }
    return in.status() == QDataStream::Ok && !group.empty() && qint32(group.size()) == count;
}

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

template <class T> bool pasteOnto(TimerBar<T> &bar, const QMimeData *data)
{
    const QString type = QString::fromLatin1(TimerBar<T>::mimeType());
    if (!data || !data->hasFormat(type))
        return false;
    std::vector<TrackPlacement> group;
    if (data->hasFormat(groupType(TimerBar<T>::mimeType())) &&
        readGroup(data->data(groupType(TimerBar<T>::mimeType())), group))
        return bar.placeGroup(bar.boundaryAtColumn(bar.playColumn()), group,
                              QString::fromLatin1(EditVerb::Paste));
    return bar.placePayload(bar.playColumn(), data->data(type),
                            QString::fromLatin1(EditVerb::Paste));
}

} // namespace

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
    connect(m_stack, &QUndoStack::indexChanged, this, &ChoreographyEditor::updateActions);
    // After an undo the palette shows the selected primitive as it is now.
    connect(m_stack, &QUndoStack::indexChanged, this, &ChoreographyEditor::announceSelection);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &ChoreographyEditor::updateActions);
    updateActions();
}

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

int ChoreographyEditor::activeTrack() const
{
    if (!m_bars->motorBar()->selection().empty())
        return MotorTrack;
    if (!m_bars->ledBar()->selection().empty())
        return LedTrack;
    return -1;
}

void ChoreographyEditor::submit(TrackModel *track, const QString &text, const TrackChange &change)
{
    m_stack->push(new TrackEditCommand(track, text, change));
}

void ChoreographyEditor::contextMenuRequested(TrackModel *, const QPoint &globalPos)
{
    QMenu menu;
    for (QAction *action : m_actions) {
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
    // One track holds the selection at a time.
    TimerBar<MotorPrimitive> *motor = m_bars->motorBar();
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    if (track == motor->model() && !motor->selection().empty())
        led->clearSelection();
    else if (track == led->model() && !led->selection().empty())
        motor->clearSelection();
    updateActions();
    announceSelection();
}

void ChoreographyEditor::announceSelection()
{
    TimerBar<MotorPrimitive> *motor = m_bars->motorBar();
    TimerBar<LedPrimitive> *led = m_bars->ledBar();
    if (!motor->selection().empty())
        emit motorSelected(motor->recordAt(motor->selection().front()));
    else if (!led->selection().empty())
        emit ledSelected(led->recordAt(led->selection().front()));
}

template <class T>
void ChoreographyEditor::editSelection(TimerBar<T> &bar, const QByteArray &record, bool continuing)
{
    TrackChange change;
    for (int s : bar.selection()) {
        const TrackPlacement before = bar.placementAt(s);
        if (before.record == record)
            continue;
        TrackPlacement after = before;
        after.record = record;
        change.removed.push_back(before);
        change.added.push_back(after);
    }
    if (change.isEmpty())
        return;
    const QString text = change.added.size() == 1
                             ? tr("Change %1").arg(bar.kindName(record))
                             : tr("Change %1 Primitives").arg(change.added.size());
    auto *command = new TrackEditCommand(bar.model(), text, change);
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
    for (QAction *action : {m_cut, m_copy, m_duplicate, m_delete, m_lengthen, m_shorten})
        action->setEnabled(selected);
    m_paste->setEnabled(m_bars->slotCount() > 0);
    m_selectAll->setEnabled(!m_bars->isEmpty());
}

QMimeData *ChoreographyEditor::selectionData() const
{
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
    if (QMimeData *data = selectionData())
        QApplication::clipboard()->setMimeData(data);
}

void ChoreographyEditor::cut()
{
    QMimeData *data = selectionData();
    if (!data)
        return;
    QApplication::clipboard()->setMimeData(data);
    if (activeTrack() == MotorTrack)
        m_bars->motorBar()->deleteSelection(QString::fromLatin1(EditVerb::Cut));
    else
        m_bars->ledBar()->deleteSelection(QString::fromLatin1(EditVerb::Cut));
}

bool ChoreographyEditor::pasteFrom(const QMimeData *data)
{
    return pasteOnto(*m_bars->motorBar(), data) || pasteOnto(*m_bars->ledBar(), data);
}

void ChoreographyEditor::paste()
{
    pasteFrom(QApplication::clipboard()->mimeData());
}

void ChoreographyEditor::duplicate()
{
    if (activeTrack() == MotorTrack)
        m_bars->motorBar()->duplicateSelection();
    else if (activeTrack() == LedTrack)
        m_bars->ledBar()->duplicateSelection();
}

void ChoreographyEditor::deleteSelection()
{
    if (activeTrack() == MotorTrack)
        m_bars->motorBar()->deleteSelection(QString::fromLatin1(EditVerb::Delete));
    else if (activeTrack() == LedTrack)
        m_bars->ledBar()->deleteSelection(QString::fromLatin1(EditVerb::Delete));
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
    // The track in use, or the one holding the focus; else the motor track
    // unless only the LED track holds primitives.
    if (activeTrack() == LedTrack || m_bars->ledBar()->hasFocus() ||
        (activeTrack() < 0 && !m_bars->motorBar()->hasPrimitives()))
        m_bars->ledBar()->selectAll();
    else
        m_bars->motorBar()->selectAll();
}

void ChoreographyEditor::replaceChoreography(const QString &text,
                                             const std::vector<TrackPlacement> &motor,
                                             const std::vector<TrackPlacement> &led)
{
    m_stack->push(replacement(text, motor, led));
}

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
