/*
 * Writes the song with clicks to a file and puts the player onto it, or back onto the plain song.
 * Turning on runs refresh at once, while a changed grid reaches it through a single-shot timer.
 * Both need a song from setSong first, as refresh does nothing without samples.
 */
#include "Metronome.h"

#include "BeatGrid.h"
#include "BeatList.h"
#include "ClickTrack.h"
#include "PlayerSeek.h"
#include "WaveData.h"

#include <QTimer>

namespace {

// Clicks are written again this long after the last grid change, so that a
// run of quick edits costs one rewrite and no edit waits for it.
constexpr int RewriteDelayMs = 250;

} // namespace

Metronome::Metronome(PlayerSeek *player, QObject *parent)
    : QObject(parent), m_player(player), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(RewriteDelayMs);
    connect(m_timer, &QTimer::timeout, this, &Metronome::refresh);
}

void Metronome::setSong(WaveData *wave, BeatList *beats, const QString &songFile)
{
    // Both pointers are borrowed and read at each later refresh.
    m_wave = wave;
    m_beats = beats;
    m_songFile = songFile;
}

void Metronome::schedule()
{
    // Starting a running timer begins its wait anew: edits at 0, 100 and 200 ms give one rewrite
    // at 450 ms.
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
    if (!m_on || !m_wave || !m_beats || m_wave->sampleCount() == 0)
        return;
    QString error;
    if (!ClickTrack::write(QString::fromLatin1(ClickFile), m_wave->song(), m_wave->sampleCount(),
                           m_beats->sampleRate(), BeatGrid::fromBeatList(*m_beats).beats(),
                           &error)) {
        emit message(tr("The metronome could not be prepared: %1").arg(error));
        return;
    }
    m_player->switchSource(QString::fromLatin1(ClickFile));
}
