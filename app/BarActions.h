#ifndef ZUMBO_BARACTIONS_H
#define ZUMBO_BARACTIONS_H

#include <QList>
#include <QObject>

class BeatBars;
class BeatGridActions;
class QAction;
class QActionGroup;
class QMenu;
class QUndoStack;
class TimeRuler;

// The Beats menu's bar commands: "Bar Starts Here" on the beat nearest the
// play cursor and the meter (2, 3, 4 or 6 beats a bar). Each is one step on
// the window's undo stack; the beats and the dance stay where they are.
class BarActions : public QObject
{
    Q_OBJECT

public:
    // The play cursor is read off `ruler`; the bars belong to `grid`.
    BarActions(BeatGridActions *grid, TimeRuler *ruler, QUndoStack *undoStack);

    // Adds the commands to the end of `menu`.
    void addTo(QMenu *menu);
    // The beat the commands act on: the one nearest the play cursor, -1 with
    // no beats.
    int cursorBeat() const;

private:
    void barStartsHere();
    void chooseMeter(int beatsPerBar);
    void push(const BeatBars &after, const QString &text);
    void showBars(const BeatBars &bars);

    BeatGridActions *m_grid;
    TimeRuler *m_ruler;
    QUndoStack *m_undoStack;
    QActionGroup *m_meters;
    QList<QAction *> m_actions;
};

#endif
