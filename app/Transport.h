#ifndef ZUMBO_TRANSPORT_H
#define ZUMBO_TRANSPORT_H

#include <QObject>
#include <phonon/phononnamespace.h>

class QAction;
class PlayerSeek;
class PositionDisplay;
class QLCDNumber;
class QTimer;
class QWidget;

namespace Phonon {
class MediaObject;
class SeekSlider;
} // namespace Phonon

// The player's controls: Play, Pause and Stop follow the player's state, the
// time display and the play cursor follow its position, also while paused,
// when only a seek moves it. The controls are made here; the window lays them
// out.
class Transport : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickIntervalMs = 50;

    // `window` parents the controls and the player's error box.
    Transport(QWidget *window, Phonon::MediaObject *player);

    // The one mover of the player: seeks, file switches and the Stop here.
    PlayerSeek *seeker() const { return m_seek; }
    QAction *playAction() const { return m_playAct; }
    QAction *pauseAction() const { return m_pauseAct; }
    QAction *stopAction() const { return m_stopAct; }
    // The time and bar.beat display; its time digits are timeDisplay().
    PositionDisplay *positionDisplay() const { return m_position; }
    QLCDNumber *timeDisplay() const;
    Phonon::SeekSlider *seekSlider() const { return m_seekSlider; }
    // Where the play cursor stands, in seconds (as last sent with cursorMoved).
    double cursorSeconds() const { return m_cursorSeconds; }

public slots:
    void stateChanged(Phonon::State newState);
    // The player's position in milliseconds, on the display and the cursor.
    void showPosition(qint64 ms);
    // A tick of the player's: shown unless the player has stopped.
    void showTick(qint64 ms);
    // A position the user chose (a click on the ruler or the waveform): the
    // position slider shows it too, without seeking again.
    void showChosenPosition(qint64 ms);

signals:
    // The play cursor's place in seconds.
    void cursorMoved(double seconds);
    // Whether the song is playing (the cursor is followed, the preview runs).
    void playingChanged(bool playing);

private:
    void createActions();
    void showPausedPosition();
    void moveCursor(double seconds);

    QWidget *m_window;
    Phonon::MediaObject *m_player;
    PlayerSeek *m_seek;
    QAction *m_playAct = nullptr;
    QAction *m_pauseAct = nullptr;
    QAction *m_stopAct = nullptr;
    PositionDisplay *m_position = nullptr;
    Phonon::SeekSlider *m_seekSlider = nullptr;
    // While paused the player sends no ticks; a seek (slider, ruler) still
    // moves the time display and the cursor through this clock.
    QTimer *m_pausedClock;
    qint64 m_pausedTime = 0;
    double m_cursorSeconds = 0.0;
};

#endif
