#ifndef ZUMBO_PLAYBACKKEYS_H
#define ZUMBO_PLAYBACKKEYS_H

#include <QObject>
#include <phonon/phononnamespace.h>

class BarsContainer;
class PlayerSeek;
class QAction;
class QWidget;

namespace Phonon {
class MediaObject;
}

// The keys that move the play position: Home and End go to the start and
// the end of the song (the view goes with them, as it does when the song
// ends), and "Play Selection" plays the span of the selected
// primitives over and over until Stop. Seeks are asked for by sample so that
// the window's one seeker (which readies a stopped player) makes them.
class PlaybackKeys : public QObject
{
    Q_OBJECT

public:
    PlaybackKeys(QWidget *window, PlayerSeek *seek, BarsContainer *bars);

    QAction *goToStartAction() const { return m_startAct; }
    QAction *goToEndAction() const { return m_endAct; }
    QAction *playSelectionAction() const { return m_playSelectionAct; }

    // The looped span in samples; empty (0, 0) when no loop runs.
    qint64 loopStart() const { return m_loopStart; }
    qint64 loopEnd() const { return m_loopEnd; }

public slots:
    // Stop was pressed: the loop is over.
    void endLoop();

signals:
    void seekRequested(qint64 sample);
    // Something the user should read in the status bar.
    void message(const QString &text);

private:
    void goToStart();
    void goToEnd();
    void playSelection();
    void checkLoop(qint64 ms);
    // Samples to milliseconds at the song's rate.
    qint64 msAt(qint64 sample) const;
    unsigned sampleRate() const;

    PlayerSeek *m_seek;
    Phonon::MediaObject *m_player;
    BarsContainer *m_bars;
    QAction *m_startAct;
    QAction *m_endAct;
    QAction *m_playSelectionAct;
    qint64 m_loopStart = 0;
    qint64 m_loopEnd = 0;
};

#endif
