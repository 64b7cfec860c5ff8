#include "PlayerSeek.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <phonon/MediaObject>
#include <phonon/MediaSource>

#include <utility>

namespace {

// How often a Stop that has not taken yet is asked for again.
constexpr int StopRetryMs = 250;
// A player that has heard neither Stop nor Pause this many times is stuck
// (it can hang in a seek made just as it started playing); taking its file
// again gives it a fresh pipeline, which then stops.
constexpr int StopTriesBeforeReload = 4;
// How long the back end may still be carrying out a play, pause or seek.
constexpr qint64 CommandSettleMs = 200;
// How often a seek is checked, how long it may take before it is made again,
// how near the player must come, and how often it is made before giving up.
constexpr int SeekCheckMs = 100;
constexpr qint64 SeekSettleMs = 400;
constexpr qint64 SeekToleranceMs = 150;
constexpr int SeekTriesBeforeGivingUp = 10;

} // namespace

PlayerSeek::PlayerSeek(Phonon::MediaObject *media, QObject *parent)
    : QObject(parent), m_media(media), m_stopRetry(new QTimer(this)), m_seekCheck(new QTimer(this))
{
    connect(m_media, &Phonon::MediaObject::stateChanged, this, &PlayerSeek::mediaStateChanged);
    m_stopRetry->setInterval(StopRetryMs);
    connect(m_stopRetry, &QTimer::timeout, this, &PlayerSeek::insistOnStop);
    m_seekCheck->setInterval(SeekCheckMs);
    connect(m_seekCheck, &QTimer::timeout, this, &PlayerSeek::checkSeek);
}

void PlayerSeek::play()
{
    forgetStop();
    forgetSeek();
    // A player being readied for a seek plays once the seek is made: a seek
    // that lands just as it starts playing can hang the back end. A Play
    // pressed again while it waits is passed on.
    if (m_pendingSeekMs >= 0 && !std::exchange(m_resumePlaying, true))
        return;
    m_sinceCommand.start();
    m_media->play();
}

void PlayerSeek::pause()
{
    forgetStop();
    forgetSeek();
    m_resumePlaying = false;
    m_sinceCommand.start();
    m_media->pause();
}

void PlayerSeek::stop()
{
    // A seek or a switch still waiting for the player would start it again;
    // the pause that readies it is still on its way and is stopped on arrival.
    m_readyingAhead = m_pendingSeekMs >= 0;
    m_pendingSeekMs = -1;
    forgetSeek();
    m_resumePlaying = false;
    m_stopWanted = true;
    m_stopTries = 0;
    m_stopRetry->start();
    // The back end hangs when a stop overtakes the pause or seek it is still
    // carrying out; such a stop waits for the pause to arrive or the retry.
    const bool settled = !m_sinceCommand.isValid() || m_sinceCommand.hasExpired(CommandSettleMs);
    if (!m_readyingAhead && settled)
        m_media->stop();
}

void PlayerSeek::forgetStop()
{
    m_stopWanted = false;
    m_stopRetry->stop();
}

void PlayerSeek::insistOnStop()
{
    const Phonon::State state = m_media->state();
    if (state == Phonon::ErrorState)
        return forgetStop();
    if (state == Phonon::StoppedState) {
        // A readying pause still on its way is waited for, not forever.
        if (!m_readyingAhead || ++m_stopTries >= StopTriesBeforeReload)
            forgetStop();
        return;
    }
    // Loading or buffering: asked again once it has settled.
    if (state != Phonon::PlayingState && state != Phonon::PausedState)
        return;
    if (++m_stopTries >= StopTriesBeforeReload) {
        m_stopTries = 0;
        m_reloading = true;
        const Phonon::MediaSource source = m_media->currentSource();
        m_media->clear();
        m_media->setCurrentSource(source);
    } else if (state == Phonon::PlayingState && m_stopTries % 2 == 0) {
        // A player deaf to Stop in the middle of a seek often still hears
        // Pause; the Stop that follows then takes.
        m_media->pause();
    } else {
        m_media->stop();
    }
}

void PlayerSeek::seekTo(qint64 ms)
{
    forgetStop();
    const Phonon::State state = m_media->state();
    if (state == Phonon::PlayingState || state == Phonon::PausedState) {
        makeSeek(ms);
    } else {
        // A stopped player cannot seek; it is readied first.
        forgetSeek();
        m_pendingSeekMs = ms;
        m_resumePlaying = false;
        m_sinceCommand.start();
        m_media->pause();
    }
    emit positionChosen(ms);
}

void PlayerSeek::mediaStateChanged(Phonon::State state)
{
    if (m_stopWanted) {
        if (state == Phonon::PlayingState || state == Phonon::PausedState) {
            m_readyingAhead = false;
            m_media->stop();
            m_stopRetry->start();
        } else if (state == Phonon::StoppedState && !m_readyingAhead) {
            // Done: the song loader may ready the player for another file
            // at once, and that must not be stopped.
            forgetStop();
        } else if (state == Phonon::LoadingState) {
            // Another file taken by the song loader ends the wish; the same
            // file taken again to unstick the player does not.
            if (!std::exchange(m_reloading, false))
                forgetStop();
        }
        return;
    }
    if (m_pendingSeekMs >= 0 && (state == Phonon::PausedState || state == Phonon::PlayingState)) {
        const qint64 ms = m_pendingSeekMs;
        m_pendingSeekMs = -1;
        const bool playAfter = std::exchange(m_resumePlaying, false);
        makeSeek(ms);
        if (playAfter && state == Phonon::PausedState)
            m_media->play();
        emit positionChosen(ms);
    }
}

void PlayerSeek::makeSeek(qint64 ms)
{
    m_seekWantedMs = ms;
    m_seekTries = 0;
    m_sinceCommand.start();
    m_media->seek(ms);
    m_seekCheck->start();
}

void PlayerSeek::checkSeek()
{
    const Phonon::State state = m_media->state();
    if (state != Phonon::PlayingState && state != Phonon::PausedState) {
        // Loading or buffering: looked at again once it has settled. A
        // player that stopped (the song ended) or failed has no place to be.
        if (state == Phonon::StoppedState || state == Phonon::ErrorState)
            forgetSeek();
        return;
    }
    // A playing player has moved on from the place by at most the time since
    // the seek was asked for.
    const qint64 time = m_media->currentTime();
    const qint64 ahead = state == Phonon::PlayingState ? m_sinceCommand.elapsed() : 0;
    if (time >= m_seekWantedMs - SeekToleranceMs &&
        time <= m_seekWantedMs + ahead + SeekToleranceMs)
        return forgetSeek();
    if (!m_sinceCommand.hasExpired(SeekSettleMs))
        return;
    if (++m_seekTries > SeekTriesBeforeGivingUp)
        return forgetSeek();
    m_sinceCommand.start();
    m_media->seek(m_seekWantedMs);
}

void PlayerSeek::forgetSeek()
{
    m_seekWantedMs = -1;
    m_seekCheck->stop();
}

void PlayerSeek::switchSource(const QString &fileName)
{
    // The player takes the other file at the same place and in the same
    // state; a switch while the last one is still loading keeps its aim.
    const Phonon::State state = m_media->state();
    forgetSeek();
    if (m_stopWanted)
        return switchStopped(fileName);
    const bool settled = state == Phonon::PlayingState || state == Phonon::PausedState;
    if (settled) {
        m_resumePlaying = state == Phonon::PlayingState;
        m_pendingSeekMs = m_media->currentTime();
    } else if (m_pendingSeekMs < 0) {
        return switchStopped(fileName);
    }
    m_media->setCurrentSource(
        Phonon::MediaSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath())));
    if (m_resumePlaying)
        m_media->play();
    else
        m_media->pause();
}

void PlayerSeek::switchStopped(const QString &fileName)
{
    m_media->setCurrentSource(
        Phonon::MediaSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath())));
}
