#ifndef ZUMBO_PLAYERSEEK_H
#define ZUMBO_PLAYERSEEK_H

#include <QObject>
#include <QString>
#include <phonon/phononnamespace.h>

namespace Phonon {
class MediaObject;
}

// Moves the player to a chosen position, or onto another file of the same
// song at the same place and in the same state. A stopped player cannot
// seek: it is readied (paused) first and the seek is made once it is.
class PlayerSeek : public QObject
{
    Q_OBJECT

public:
    PlayerSeek(Phonon::MediaObject *media, QObject *parent);

    void seekTo(qint64 ms);
    void switchSource(const QString &fileName);

signals:
    // The play position was set on request, in milliseconds.
    void positionChosen(qint64 ms);

private:
    void mediaStateChanged(Phonon::State state);
    void switchStopped(const QString &fileName);

    Phonon::MediaObject *m_media;
    qint64 m_pendingSeekMs = -1;
    // Whether the player goes on playing once a switched file is ready.
    bool m_resumePlaying = false;
};

#endif
