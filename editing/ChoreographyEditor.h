#ifndef ZUMBO_CHOREOGRAPHYEDITOR_H
#define ZUMBO_CHOREOGRAPHYEDITOR_H

#include "TrackChange.h"
#include "TrackEditor.h"

#include <QObject>
#include <QPointer>

#include <vector>

class BarsContainer;
template <class T> class TimerBar;
class QAction;
class QMimeData;
class QUndoCommand;
class QUndoStack;

// The editing layer of the timeline: it turns every gesture of the two
// tracks and every command of the Edit menu and the context menu into a
// command on the undo stack, and keeps the clipboard. The clipboard carries
// a primitive's drag payload under its drag type, so a paste works like a
// drop; a selection of several also carries all of them under a second type.
class ChoreographyEditor : public QObject, public TrackEditor
{
    Q_OBJECT

public:
    ChoreographyEditor(BarsContainer *bars, QUndoStack *stack, QObject *parent);
    ~ChoreographyEditor() override;

    // The Edit menu's commands after Undo and Redo, in menu order (a null
    // entry stands for a separator).
    const std::vector<QAction *> &actions() const { return m_actions; }
    QAction *cutAction() const { return m_cut; }
    QAction *copyAction() const { return m_copy; }
    QAction *pasteAction() const { return m_paste; }
    QAction *duplicateAction() const { return m_duplicate; }
    QAction *deleteAction() const { return m_delete; }
    QAction *lengthenAction() const { return m_lengthen; }
    QAction *shortenAction() const { return m_shorten; }
    QAction *selectAllAction() const { return m_selectAll; }

    // Replaces both tracks as one step that brings the previous ones back.
    void replaceChoreography(const QString &text, const std::vector<TrackPlacement> &motor,
                             const std::vector<TrackPlacement> &led);
    // The same step, not yet pushed: a caller may add children (another
    // part of the file, such as a beat grid) before pushing it.
    QUndoCommand *replacement(const QString &text, const std::vector<TrackPlacement> &motor,
                              const std::vector<TrackPlacement> &led) const;

    // The clipboard payload of the current selection; null when none. A
    // selection on both tracks (Select All) carries both tracks' groups.
    QMimeData *selectionData() const;

    void submit(TrackModel *track, const QString &text, const TrackChange &change) override;
    void contextMenuRequested(TrackModel *track, const QPoint &globalPos) override;
    void selectionChanged(TrackModel *track) override;
    void trackClicked(TrackModel *track) override;

public slots:
    void cut();
    void copy();
    void paste();
    void duplicate();
    void deleteSelection();
    void lengthen();
    void shorten();
    void selectAll();
    void updateActions();
    // A palette's controls changed: the selected primitives of its track take
    // the new drag record, one step (the steps of a slider drag merge).
    void editMotorSelection(const QByteArray &record, bool continuing);
    void editLedSelection(const QByteArray &record, bool continuing);

signals:
    // A primitive of the track was selected (the first selected when
    // several are): its drag record, for the palette to show.
    void motorSelected(const QByteArray &record);
    void ledSelected(const QByteArray &record);

private:
    QAction *addAction(const QString &text, const QKeySequence &shortcut,
                       void (ChoreographyEditor::*slot)());
    // The track whose selection the commands act on: motor = 0, LED = 1, -1
    // none (motor when both hold one).
    int activeTrack() const;
    bool bothTracksSelected() const;
    int selectedCount() const;
    // Delete or Cut of the selection, one step for both tracks.
    void removeSelection(const QString &verb);
    bool pasteFrom(const QMimeData *data);
    bool pasteBoth(const std::vector<TrackPlacement> &motor,
                   const std::vector<TrackPlacement> &led);
    template <class T>
    void editSelection(TimerBar<T> &bar, const QByteArray &record, bool continuing);
    void announceSelection();

    // The window may take its widgets down before the editor.
    QPointer<BarsContainer> m_bars;
    QUndoStack *m_stack;
    std::vector<QAction *> m_actions;
    QAction *m_cut = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
    QAction *m_duplicate = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_lengthen = nullptr;
    QAction *m_shorten = nullptr;
    QAction *m_selectAll = nullptr;
    // Select All fills both tracks' selections; the rule that one track
    // clears the other waits meanwhile.
    bool m_selectingAll = false;
};

#endif
