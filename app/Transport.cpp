#include "Transport.h"

#include "PlayerSeek.h"
#include "PositionDisplay.h"

#include <QAction>
#include <QLCDNumber>
#include <QMessageBox>
#include <QPalette>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <phonon/MediaObject>
#include <phonon/SeekSlider>

#include <cstdlib>
#include <memory>

namespace {

constexpr int PausedClockMs = 100;

// A paused player reports no tick after a seek, so the position slider is
// told quietly (it must not seek again). A player that has just got ready may
// not know the song's length yet; the position is then shown once it does.
void showSliderPosition(QSlider *slider, qint64 ms)
{
    const auto show = [slider, ms] {
        const QSignalBlocker quiet(slider);
        slider->setValue(int(ms));
    };
    show();
    if (slider->maximum() >= ms)
        return;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(slider, &QSlider::rangeChanged, slider, [show, once] {
        QObject::disconnect(*once);
        show();
    });
}

// Enables `action` and gives it the play key, or takes both away.
void setOffered(QAction *action, bool offered)
{
    action->setEnabled(offered);
    action->setShortcut(QKeySequence(offered ? Qt::Key_Space : Qt::Key_Print));
}

} // namespace

Transport::Transport(QWidget *window, Phonon::MediaObject *player)
    : QObject(window), m_window(window), m_player(player), m_seek(new PlayerSeek(player, this))
{
    m_player->setTickInterval(TickIntervalMs);
    connect(m_player, &Phonon::MediaObject::tick, this, &Transport::showTick);
    connect(m_player, &Phonon::MediaObject::stateChanged, this,
            [this](Phonon::State state) { stateChanged(state); });
    m_pausedClock = new QTimer(this);
    m_pausedClock->setInterval(PausedClockMs);
    connect(m_pausedClock, &QTimer::timeout, this, &Transport::showPausedPosition);
    createActions();
    m_seekSlider = new Phonon::SeekSlider(window);
    m_seekSlider->setMediaObject(m_player);
    m_position = new PositionDisplay(window);
}

QLCDNumber *Transport::timeDisplay() const
{
    return m_position->timeNumber();
}

void Transport::createActions()
{
    QStyle *style = m_window->style();
    m_playAct = new QAction(style->standardIcon(QStyle::SP_MediaPlay), tr("Play"), m_window);
    m_playAct->setShortcut(QKeySequence(Qt::Key_Space));
    m_playAct->setDisabled(true);
    connect(m_playAct, &QAction::triggered, m_seek, &PlayerSeek::play);

    m_pauseAct = new QAction(style->standardIcon(QStyle::SP_MediaPause), tr("Pause"), m_window);
    m_pauseAct->setDisabled(true);
    connect(m_pauseAct, &QAction::triggered, m_seek, &PlayerSeek::pause);

    m_stopAct = new QAction(style->standardIcon(QStyle::SP_MediaStop), tr("Stop"), m_window);
    m_stopAct->setShortcut(QKeySequence(Qt::Key_X));
    m_stopAct->setDisabled(true);
    connect(m_stopAct, &QAction::triggered, m_seek, &PlayerSeek::stop);
}

void Transport::showPausedPosition()
{
    // Only a seek moves the paused position by more than a tick; the
    // display otherwise holds still where the pause left it.
    if (m_seek->isSeeking())
        return;
    const qint64 time = m_player->currentTime();
    if (std::abs(time - m_pausedTime) > TickIntervalMs) {
        m_pausedTime = time;
        showPosition(time);
    }
}

void Transport::stateChanged(Phonon::State newState)
{
    emit playingChanged(newState == Phonon::PlayingState);
    if (newState == Phonon::PausedState) {
        // The player may come to rest after a seek it has already done (it
        // passes through buffering), so the display takes its position now;
        // a seek still on its way would only pull the cursor back for a moment.
        m_pausedTime = m_player->currentTime();
        if (!m_seek->isSeeking())
            showPosition(m_pausedTime);
        m_pausedClock->start();
    } else
        m_pausedClock->stop();
    switch (newState) {
    case Phonon::StoppedState:
        m_stopAct->setEnabled(false);
        setOffered(m_pauseAct, false);
        setOffered(m_playAct, true);
        m_position->showTime(0);
        moveCursor(0.0);
        break;
    case Phonon::PlayingState:
        setOffered(m_playAct, false);
        setOffered(m_pauseAct, true);
        m_stopAct->setEnabled(true);
        break;
    case Phonon::PausedState:
        setOffered(m_pauseAct, false);
        m_stopAct->setEnabled(true);
        setOffered(m_playAct, true);
        break;
    case Phonon::ErrorState:
        QMessageBox::warning(
            m_window, m_player->errorType() == Phonon::FatalError ? tr("Fatal Error") : tr("Error"),
            m_player->errorString(), QMessageBox::Ok);
        break;
    default:
        break;
    }
}

void Transport::showPosition(qint64 ms)
{
    m_position->showTime(ms);
    moveCursor(ms / 1000.0);
}

void Transport::moveCursor(double seconds)
{
    m_cursorSeconds = seconds;
    emit cursorMoved(seconds);
}

void Transport::showTick(qint64 ms)
{
    // A stopped player is at the start. Its last tick at the song's end can
    // come after it has stopped on a busy machine and would leave the cursor
    // at the end.
    if (m_player->state() != Phonon::StoppedState)
        showPosition(ms);
}

void Transport::showChosenPosition(qint64 ms)
{
    showPosition(ms);
    if (auto *slider = m_seekSlider->findChild<QSlider *>())
        showSliderPosition(slider, ms);
}
