/*
 * Keeps a click file in step with the beat grid and has the player use it in place of the song.
 * Turning on calls refresh() at once, while a grid change goes through schedule() and a timer to
 * the same refresh(). setSong() only stores what refresh() reads, so new clicks come only with a
 * later refresh().
 */
#include "Metronome.h"

#include "Choreography.h"
#include "ClickTrack.h"
#include "PlayerSeek.h"
#include "WaveData.h"

#include <QTimer>

namespace {

// Clicks are written again this long after the last grid change, so that a
// run of quick edits costs one rewrite and no edit waits for it.
constexpr int RewriteDelayMs = 250;

} // namespace

Metronome::Metronome(PlayerSeek *player, const Choreography *choreography, QObject *parent)
    : QObject(parent), m_player(player), m_choreography(choreography), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(RewriteDelayMs);
    connect(m_timer, &QTimer::timeout, this, &Metronome::refresh);
    connect(m_choreography, &Choreography::gridChanged, this, &Metronome::schedule);
}

void Metronome::setSong(WaveData *wave, const QString &songFile)
{
    m_wave = wave;
    m_songFile = songFile;
}

void Metronome::schedule()
{
    // Starting a running timer restarts it: changes at 0, 100 and 200 ms give one rewrite at about
    // 450 ms.
    if (m_on)
        m_timer->start();
}

void Metronome::setOn(bool on)
{
    m_on = on;
    if (on) {
        refresh();
        emit message(tr("Metronome on"));
        return;
    }
    m_timer->stop();
    if (!m_songFile.isEmpty())
        m_player->switchSource(m_songFile);
    emit message(tr("Metronome off"));
}

void Metronome::refresh()
{
    const BeatGrid &grid = m_choreography->grid();
    if (!m_on || !m_wave || m_wave->sampleCount() == 0 || grid.sampleRate() <= 0)
        return;
    QString error;
    // On failure the player keeps the source it has, since the switch comes only after a
    // successful write.
    if (!ClickTrack::write(QString::fromLatin1(ClickFile), m_wave->song(), m_wave->sampleCount(),
                           grid.sampleRate(), grid.beats(), &error)) {
        emit message(tr("The metronome could not be prepared: %1").arg(error));
        return;
    }
    m_player->switchSource(QString::fromLatin1(ClickFile));
}
