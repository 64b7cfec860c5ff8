/*
 * check() turns the tracks into intervals, keeps what DanceCheck finds in m_problems and writes
 * one row per problem into the list. select() goes back from a row to its problem and on to a
 * track by index, so rows and m_problems must stay in the same order. The list is a snapshot:
 * edits made since are seen at the next check().
 */
#include "DanceChecker.h"

#include "BarsContainer.h"
#include "BeatList.h"
#include "Choreography.h"
#include "TimelineIntervals.h"
#include "TimerBar.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The placement of the track covering interval i, as its start; 0 when none.
int coveringStart(const std::vector<TrackPlacement> &placements, int i)
{
    // The end is exclusive: a track with start 5 and end() 9 covers intervals 5 to 8.
    for (const TrackPlacement &p : placements)
        if (p.start <= i && i < p.end())
            return p.start;
    return 0;
}

} // namespace

DanceChecker::DanceChecker(BarsContainer *bars, QWidget *window)
    : QObject(window), m_bars(bars), m_window(window)
{
    m_action = new QAction(tr("Chec&k Dance"), this);
    m_action->setObjectName(QStringLiteral("checkDance"));
    m_action->setShortcut(QKeySequence(tr("Ctrl+Shift+C")));
    m_action->setStatusTip(
        tr("List where the robot leaves the floor, flashes too fast or ends far from its start"));
    m_action->setEnabled(false);
    connect(m_action, &QAction::triggered, this, &DanceChecker::check);
}

QListWidget *DanceChecker::list() const
{
    // The window deletes itself when closed and takes the list with it. The QPointer is null by
    // then, while m_list still holds the old address.
    return m_dialog ? m_list : nullptr;
}

void DanceChecker::updateAction()
{
    m_action->setEnabled(m_bars->slotCount() > 0);
}

void DanceChecker::check()
{
    const Choreography &choreography = *m_bars->choreography();
    if (m_bars->slotCount() == 0)
        return;
    const int rate = choreography.sampleRate();
    // A negative length is raised to 0 first, as a quint32 would turn it into a huge one.
    m_problems = DanceCheck::check(TimelineIntervals::collect(choreography), rate,
                                   m_geometry ? m_geometry() : RobotGeometry(),
                                   quint32(std::max(0, choreography.length())));
    if (!m_dialog) {
        m_dialog = new QDialog(m_window);
        m_dialog->setWindowTitle(tr("Check Dance"));
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_list = new QListWidget(m_dialog);
        auto *layout = new QVBoxLayout(m_dialog);
        layout->addWidget(m_list);
        connect(m_list, &QListWidget::currentRowChanged, this, &DanceChecker::select);
        // A click on the entry already current selects its primitive again.
        connect(m_list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { select(m_list->row(item)); });
    }
    // Clearing and refilling can move the current row, which would run select() and change the
    // selection on the tracks.
    m_list->blockSignals(true);
    m_list->clear();
    for (const DanceCheck::Problem &p : m_problems)
        m_list->addItem(DanceCheck::describe(p, rate));
    if (m_problems.empty())
        m_list->addItem(tr("No problems found: the robot stays on the floor, no LED flashes "
                           "more than %1 times a second and the dance ends where it started.")
                            .arg(DanceCheck::MaxFlashesPerSecond));
    m_list->blockSignals(false);
    m_dialog->show();
    m_dialog->raise();
}

void DanceChecker::select(int row)
{
    // Row -1 means no current row, and the row saying that nothing was found has no problem behind
    // it.
    if (row < 0 || size_t(row) >= m_problems.size())
        return;
    const DanceCheck::Problem &p = m_problems[size_t(row)];
    const int i = int(p.interval);
    if (p.kind == DanceCheck::Kind::FastFlashing) {
        // A track edited since the check may no longer cover the interval; the selection then
        // stays as it is.
        if (const int start = coveringStart(m_bars->ledBar()->placements(), i))
            m_bars->ledBar()->setSelection({start});
    } else if (const int start = coveringStart(m_bars->motorBar()->placements(), i)) {
        m_bars->motorBar()->setSelection({start});
    }
}
