/*
 * Turns the bar commands of a menu into undoable changes of the choreography's bars. A triggered
 * action finds the beat nearest the play cursor, asks the current bars for an altered copy and
 * hands it to push(), which puts a BarCommand on the undo stack. The check marks follow the
 * choreography's signals through showBars(), so a change that comes from elsewhere updates the
 * menu as well.
 */
#include "BarActions.h"

#include "BarCommand.h"
#include "BeatBars.h"
#include "Choreography.h"
#include "Transport.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QUndoStack>

#include <cmath>
#include <limits>

BarActions::BarActions(Choreography *choreography, const Transport *transport,
                       QUndoStack *undoStack, QObject *parent)
    : QObject(parent), m_choreography(choreography), m_transport(transport), m_undoStack(undoStack),
      m_meters(new QActionGroup(this))
{
    connect(m_choreography, &Choreography::barsChanged, this, &BarActions::showBars);
    // A new song or grid may leave the bars as they were; the commands follow the grid.
    connect(m_choreography, &Choreography::gridChanged, this,
            [this] { showBars(m_choreography->bars()); });
}

void BarActions::addTo(QMenu *menu)
{
    QAction *startsHere = menu->addAction(tr("&Bar Starts Here"));
    startsHere->setObjectName(QStringLiteral("barStartsHere"));
    startsHere->setShortcut(QKeySequence(tr("Ctrl+Shift+B")));
    startsHere->setStatusTip(tr("Start a bar on the beat at the play cursor, keeping the meter"));
    connect(startsHere, &QAction::triggered, this, &BarActions::barStartsHere);
    m_actions.append(startsHere);
    QMenu *meters = menu->addMenu(tr("Beats per Bar"));
    meters->setObjectName(QStringLiteral("meterMenu"));
    for (int beats : BeatBars::Meters) {
        QAction *meter = meters->addAction(tr("&%1 Beats a Bar").arg(beats));
        meter->setObjectName(QStringLiteral("meter%1").arg(beats));
        meter->setCheckable(true);
        meter->setData(beats);
        meter->setStatusTip(
            tr("Lay the bars with %1 beats each from the bar at the play cursor").arg(beats));
        m_meters->addAction(meter);
        // setChecked() in showBars() raises toggled but not triggered, so refreshing the check
        // marks cannot lay the bars again.
        connect(meter, &QAction::triggered, this, [this, beats] { chooseMeter(beats); });
        m_actions.append(meter);
    }
    showBars(m_choreography->bars());
}

int BarActions::cursorBeat() const
{
    const BeatGrid &grid = m_choreography->grid();
    if (grid.isEmpty())
        return -1;
    // Seconds become a sample: 2.5 s at 44100 Hz is 110250. The clamp to the song comes before the
    // cast, because a double outside the range of qint32 has no defined conversion.
    const double sample = std::round(m_transport->cursorSeconds() * grid.sampleRate());
    return grid.beatNear(qint32(qBound(0.0, sample, double(grid.length()))),
                         std::numeric_limits<qint32>::max());
}

void BarActions::barStartsHere()
{
    const int beat = cursorBeat();
    if (beat < 0)
        return;
    push(m_choreography->bars().startingAt(beat, m_choreography->grid().count()),
         tr("Bar Starts at Beat %1").arg(beat + 1));
}

void BarActions::chooseMeter(int beatsPerBar)
{
    const int beat = cursorBeat();
    if (beat < 0)
        return;
    push(m_choreography->bars().withMeter(beatsPerBar, beat, m_choreography->grid().count()),
         tr("%1 Beats a Bar").arg(beatsPerBar));
}

void BarActions::push(const BeatBars &after, const QString &text)
{
    const BeatBars before = m_choreography->bars();
    // Nothing to undo when the bars stay as they are; the menu shows them again.
    if (after == before) {
        // Qt has already moved the check mark to the clicked meter, so it must be put back here;
        // nothing is pushed that would cause a refresh.
        showBars(before);
        return;
    }
    // The stack takes ownership and calls redo() at once, which is what sets the new bars.
    m_undoStack->push(new BarCommand(m_choreography, text, before, after));
}

void BarActions::showBars(const BeatBars &bars)
{
    const bool song = !m_choreography->grid().isEmpty();
    for (QAction *action : qAsConst(m_actions)) {
        action->setEnabled(song);
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == bars.beatsPerBar());
    }
}
