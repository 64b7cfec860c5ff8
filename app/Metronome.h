#ifndef ZUMBO_METRONOME_H
#define ZUMBO_METRONOME_H

#include <QObject>
#include <QString>

class Choreography;
class PlayerSeek;
class QTimer;
class WaveData;

// While it is on, the player plays the song with a click on every beat, a
// file written from the song and the grid and written again shortly after
// the grid changes; turned off, the plain song comes back at the same place.
class Metronome : public QObject
{
    Q_OBJECT

public:
    // The song with a click on every beat.
    static constexpr char ClickFile[] = "./metronome.wav";

    // The clicks fall on the choreography's grid, written anew a little
    // after it changes.
    Metronome(PlayerSeek *player, const Choreography *choreography, QObject *parent);

    bool isOn() const { return m_on; }
    // The song the clicks are made for, and its plain decoded file.
    void setSong(WaveData *wave, const QString &songFile);
    // The player holds the plain song again (or another grid is in place):
    // with the metronome on, the clicks are written anew a little later.
    void schedule();

public slots:
    void setOn(bool on);

signals:
    // Something the user should read in the status bar.
    void message(const QString &text);

private:
    void refresh();

    PlayerSeek *m_player;
    const Choreography *m_choreography;
    QTimer *m_timer;
    bool m_on = false;
    WaveData *m_wave = nullptr;
    QString m_songFile;
};

#endif
