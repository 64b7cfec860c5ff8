#include "PlaybackKeys.h"

#include "BarsContainer.h"
#include "Choreography.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "PlayerSeek.h"
#include "TimerBar.h"
#include "Transport.h"

#include <QAction>
#include <QScrollBar>
#include <QWidget>

#include <phonon/MediaObject>

#include <algorithm>

namespace {

constexpr qint64 MsPerSecond = 1000;
// A loop that runs into the song's end would stop the player before its
// last tick turns it round, so it turns this much earlier.
constexpr qint64 LoopEndMarginMs = 2 * Transport::TickIntervalMs;

// Widens [start, end) (boundaries) to hold the track's selected primitives.
template <class T> void widenBySelection(const TimerBar<T> &bar, int &start, int &end)
{
    for (int s : bar.selection()) {
        const TrackPlacement placed = bar.placementAt(s);
        if (placed.span <= 0)
            continue;
        start = start < 0 ? placed.start : std::min(start, placed.start);
        end = std::max(end, placed.end());
    }
}

} // namespace

PlaybackKeys::PlaybackKeys(QWidget *window, PlayerSeek *seek, BarsContainer *bars)
    : QObject(window), m_seek(seek), m_player(seek->media()), m_bars(bars)
{
    m_startAct = new QAction(tr("Go to &Start"), window);
    m_startAct->setObjectName(QStringLiteral("goToStart"));
    m_startAct->setShortcut(QKeySequence(Qt::Key_Home));
    m_startAct->setStatusTip(tr("Move the cursor to the start of the song"));
    connect(m_startAct, &QAction::triggered, this, &PlaybackKeys::goToStart);

    m_endAct = new QAction(tr("Go to &End"), window);
    m_endAct->setObjectName(QStringLiteral("goToEnd"));
    m_endAct->setShortcut(QKeySequence(Qt::Key_End));
    m_endAct->setStatusTip(tr("Move the cursor to the end of the song"));
    connect(m_endAct, &QAction::triggered, this, &PlaybackKeys::goToEnd);

    m_playSelectionAct = new QAction(tr("Play Se&lection"), window);
    m_playSelectionAct->setObjectName(QStringLiteral("playSelection"));
    m_playSelectionAct->setShortcut(QKeySequence(tr("Shift+Space")));
    m_playSelectionAct->setStatusTip(
        tr("Play the selected primitives' span over and over until Stop"));
    connect(m_playSelectionAct, &QAction::triggered, this, &PlaybackKeys::playSelection);

    connect(m_player, &Phonon::MediaObject::tick, this, &PlaybackKeys::checkLoop);
    // A song played to its end leaves the cursor at the start: the view
    // goes there with it.
    connect(m_player, &Phonon::MediaObject::finished, this, [this] {
        m_bars->horizontalScrollBar()->setValue(m_bars->horizontalScrollBar()->minimum());
    });
    // The player passes through stopped while it readies for a seek, so only
    // the user's Stop, an error or another song end the loop (the window
    // tells of those).
    connect(m_player, &Phonon::MediaObject::stateChanged, this, [this](Phonon::State state) {
        if (state == Phonon::ErrorState)
            endLoop();
    });
}

unsigned PlaybackKeys::sampleRate() const
{
    return unsigned(std::max(0, m_bars->choreography()->sampleRate()));
}

qint64 PlaybackKeys::msAt(qint64 sample) const
{
    const unsigned rate = sampleRate();
    return rate > 0 ? sample * MsPerSecond / rate : 0;
}

void PlaybackKeys::goToStart()
{
    if (sampleRate() == 0)
        return;
    emit seekRequested(0);
    m_bars->horizontalScrollBar()->setValue(m_bars->horizontalScrollBar()->minimum());
}

void PlaybackKeys::goToEnd()
{
    const std::vector<qint32> &boundaries = m_bars->choreography()->boundaries();
    if (sampleRate() == 0 || boundaries.empty())
        return;
    emit seekRequested(boundaries.back());
    m_bars->horizontalScrollBar()->setValue(m_bars->horizontalScrollBar()->maximum());
}

void PlaybackKeys::playSelection()
{
    int start = -1;
    int end = 0;
    widenBySelection(*m_bars->motorBar(), start, end);
    widenBySelection(*m_bars->ledBar(), start, end);
    if (start < 0 || sampleRate() == 0) {
        emit message(tr("Select primitives to play their span"));
        return;
    }
    const std::vector<qint32> &boundaries = m_bars->choreography()->boundaries();
    m_loopStart = boundaries[size_t(start)];
    m_loopEnd = boundaries[size_t(end)];
    emit seekRequested(m_loopStart);
    m_seek->play();
}

void PlaybackKeys::checkLoop(qint64 ms)
{
    if (m_loopEnd <= m_loopStart)
        return;
    qint64 endMs = msAt(m_loopEnd);
    const qint64 total = m_player->totalTime();
    if (total > 0)
        endMs = std::min(endMs, total - LoopEndMarginMs);
    if (ms >= endMs)
        emit seekRequested(m_loopStart);
}

void PlaybackKeys::endLoop()
{
    m_loopStart = m_loopEnd = 0;
}
