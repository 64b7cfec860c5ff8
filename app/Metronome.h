#ifndef ZUMBO_METRONOME_H
#define ZUMBO_METRONOME_H

#include <QObject>
#include <QString>

class BeatList;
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

    Metronome(PlayerSeek *player, QObject *parent);

    bool isOn() const { return m_on; }
    // The song the clicks are made for, and its plain decoded file.
    void setSong(WaveData *wave, BeatList *beats, const QString &songFile);
    // The grid changed, or the player holds the plain song again: with the
    // metronome on, the clicks are written anew a little later.
    void schedule();

public slots:
    void setOn(bool on);

signals:
    // Something the user should read in the status bar.
    void message(const QString &text);

private:
    void refresh();

    PlayerSeek *m_player;
    QTimer *m_timer;
    bool m_on = false;
    WaveData *m_wave = nullptr;
    BeatList *m_beats = nullptr;
    QString m_songFile;
};

#endif
