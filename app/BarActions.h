#ifndef ZUMBO_BARACTIONS_H
#define ZUMBO_BARACTIONS_H

#include <QList>
#include <QObject>

class BeatBars;
class Choreography;
class QAction;
class QActionGroup;
class QMenu;
class QUndoStack;
class Transport;

// The Beats menu's bar commands: "Bar Starts Here" on the beat nearest the
// play cursor and the meter (2, 3, 4 or 6 beats a bar). Each is one step on
// the window's undo stack that changes the choreography's bars; the beats and
// the dance stay where they are.
class BarActions : public QObject
{
    Q_OBJECT

public:
    // The play cursor is the transport's; the bars are the choreography's.
    BarActions(Choreography *choreography, const Transport *transport, QUndoStack *undoStack,
               QObject *parent);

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

    Choreography *m_choreography;
    const Transport *m_transport;
    QUndoStack *m_undoStack;
    QActionGroup *m_meters;
    QList<QAction *> m_actions;
};

#endif
