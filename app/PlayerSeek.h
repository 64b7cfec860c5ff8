#ifndef ZUMBO_PLAYERSEEK_H
#define ZUMBO_PLAYERSEEK_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <phonon/phononnamespace.h>

class QTimer;

namespace Phonon {
class MediaObject;
}

// The one place that moves the player: Play, Pause and a Stop that takes,
// seeks to a chosen position, and switches onto another file of the same
// song at the same place and in the same state. A stopped player cannot
// seek: it is readied (paused) first and the seek is made once it is. The
// back end can drop a stop that arrives while a seek is under way, so a
// Stop is asked for again until the player has stopped. It can drop a seek
// that arrives while another is under way too, so a seek is made again until
// the player is seen where it was asked to go.
class PlayerSeek : public QObject
{
    Q_OBJECT

public:
    PlayerSeek(Phonon::MediaObject *media, QObject *parent);

    Phonon::MediaObject *media() const { return m_media; }
    // A Stop is still being seen through: the player has not yet stopped, or
    // a pause that readies it is still on its way.
    bool isStopping() const { return m_stopWanted; }
    // A seek has been asked for and the player has not yet been seen there;
    // until then its position is the old one and not worth showing.
    bool isSeeking() const { return m_pendingSeekMs >= 0 || m_seekWantedMs >= 0; }

    void seekTo(qint64 ms);
    void switchSource(const QString &fileName);

public slots:
    void play();
    void pause();
    void stop();

signals:
    // The play position was set on request, in milliseconds.
    void positionChosen(qint64 ms);

private:
    void mediaStateChanged(Phonon::State state);
    void switchStopped(const QString &fileName);
    void insistOnStop();
    void forgetStop();
    void makeSeek(qint64 ms);
    void checkSeek();
    void forgetSeek();

    Phonon::MediaObject *m_media;
    qint64 m_pendingSeekMs = -1;
    // Whether the player plays once the pending seek is made (a switched file
    // that was playing, or a Play that came while a stopped player was
    // readied for a seek).
    bool m_resumePlaying = false;
    // Set from a Stop until the player has stopped, the user asks for
    // something else or another file is taken.
    bool m_stopWanted = false;
    // A Stop came while the pause that readies a stopped player for a seek
    // was on its way: that pause still arrives and is stopped too.
    bool m_readyingAhead = false;
    // The player is taking its own file again to come unstuck.
    bool m_reloading = false;
    int m_stopTries = 0;
    // The last seek made, until the player is seen there.
    qint64 m_seekWantedMs = -1;
    int m_seekTries = 0;
    // Since the last play, pause or seek this class asked of the player.
    QElapsedTimer m_sinceCommand;
    QTimer *m_stopRetry;
    QTimer *m_seekCheck;
};

#endif
