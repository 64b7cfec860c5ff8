#include "PlayerSeek.h"

#include <QFileInfo>
#include <QUrl>
#include <phonon/MediaObject>
#include <phonon/MediaSource>

PlayerSeek::PlayerSeek(Phonon::MediaObject *media, QObject *parent)
    : QObject(parent), m_media(media)
{
    connect(m_media, &Phonon::MediaObject::stateChanged, this, &PlayerSeek::mediaStateChanged);
}

void PlayerSeek::seekTo(qint64 ms)
{
    const Phonon::State state = m_media->state();
    if (state == Phonon::PlayingState || state == Phonon::PausedState) {
        m_media->seek(ms);
    } else {
        // A stopped player cannot seek; it is readied first.
        m_pendingSeekMs = ms;
        m_resumePlaying = false;
        m_media->pause();
    }
    emit positionChosen(ms);
}

void PlayerSeek::mediaStateChanged(Phonon::State state)
{
    if (m_pendingSeekMs >= 0 && (state == Phonon::PausedState || state == Phonon::PlayingState)) {
        const qint64 ms = m_pendingSeekMs;
        m_pendingSeekMs = -1;
        m_media->seek(ms);
        emit positionChosen(ms);
    }
}

void PlayerSeek::switchSource(const QString &fileName)
{
    // The player takes the other file at the same place and in the same
    // state; a switch while the last one is still loading keeps its aim.
    const Phonon::State state = m_media->state();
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
