#ifndef ZUMBO_TESTDROP_H
#define ZUMBO_TESTDROP_H

#include "SongLoader.h"
#include <QMainWindow>

#include <QString>
#include <phonon/phononnamespace.h>

class QAction;
class QCloseEvent;
class QLCDNumber;
class QLabel;
class QMessageBox;
class QTimer;
class QUndoStack;
class RobotPreview;
class BarsContainer;
class BeatGridActions;
class ChoreographyRecovery;
class ChoreographyEditor;
class BeatList;
class LedBox;
class MotorBox;
class WaveData;

namespace Phonon {
class AudioOutput;
class MediaObject;
class SeekSlider;
class VolumeSlider;
} // namespace Phonon

// The editor's main window: player, song information, palettes, timeline and
// every user command.
class testDrop : public QMainWindow
{
    Q_OBJECT

public:
    explicit testDrop(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~testDrop() override;

    // The decoded song the player switches to and the song buffer reads.
    static const char *const DecodedSongFile;
    // Capacity of the beat list made for every analysed song.
    static const unsigned BeatListCapacity = SongLoader::BeatListCapacity;

public slots:
    // At start: a choreography that a crash or a power cut left unsaved is
    // offered back, its song loaded first.
    void offerRecovery();

private slots:
    void loadMP3();
    void saveDance();
    void stateChanged(Phonon::State newState, Phonon::State oldState);
    void tick(qint64 time);
    void loadDance();
    void generateWave();
    void exitApp();
    void aboutApp();

protected:
    // Closing through the frame asks the same question as "E&xit", so no
    // choreography is lost by a click on the frame.
    void closeEvent(QCloseEvent *event) override;

private:
    // Tests reach the window's state through this probe.
    friend struct testDropProbe;

    void createActions();
    void createLayout();
    void createMenus();
    // Save/Discard/Cancel box before a choreography is replaced or dropped;
    // true when the command may go on, and `discarded` tells whether the user
    // chose to drop it.
    bool confirmDropChoreography(const QString &text, const QString &informativeText,
                                 const QString &title, bool *discarded = nullptr);
    // Shows an analysed song: its beats become the timeline's.
    void takeSong(WaveData *wave, BeatList *beats);
    // The fixed title, the choreography file's name and the modified mark.
    void updateTitle();
    void reportPartialLoad(const class ChoreographyFile &file);
    // The choreography as a choreography file holds it.
    QByteArray choreographyBytes() const;
    // Reads a choreography file for the loaded song into the tracks as one
    // undoable step named `stepText`; false if nothing was loaded.
    bool loadChoreography(const QString &fileName, const QString &stepText);
    void writeRecoveryCopy();
    // The question about one copy left by an editor that is gone.
    int askRecovery(const QString &copy);

    SongLoader *m_songLoader;
    MotorBox *m_motorBox;
    LedBox *m_ledBox;
    BarsContainer *m_bars;
    WaveData *m_wave;
    BeatList *m_beatList;
    QAction *m_generateAct;
    QAction *m_loadDanceAct;
    QAction *m_loadMp3Act;
    QAction *m_saveDanceAct;
    QAction *m_exitAct;
    QAction *m_aboutAct;
    Phonon::SeekSlider *m_seekSlider;
    Phonon::MediaObject *m_mediaObject;
    Phonon::AudioOutput *m_audioOutput;
    Phonon::VolumeSlider *m_volumeSlider;
    QAction *m_playAct;
    QAction *m_pauseAct;
    QAction *m_stopAct;
    QLCDNumber *m_timeLcd;
    QString m_currentFile;
    QLabel *m_artistLabel;
    QLabel *m_songLabel;
    QLabel *m_beatsLabel;
    // Every change to the choreography and the beat grid is a command here.
    QUndoStack *m_undoStack;
    QAction *m_undoAct;
    QAction *m_redoAct;
    // The robot preview panel, shown once a song is loaded.
    RobotPreview *m_preview;
    QAction *m_zoomInAct;
    QAction *m_zoomOutAct;
    QAction *m_zoomResetAct;
    // While paused the player sends no ticks; a seek (slider, ruler) still
    // moves the time display and the cursor through this clock.
    QTimer *m_pausedClock;
    qint64 m_pausedTime = 0;
    // Turns the tracks' gestures and the Edit menu into commands on the stack.
    ChoreographyEditor *m_editor = nullptr;
    // The choreography file last saved or loaded; empty before.
    QString m_choreographyFile;
    // The "&Beats" menu and everything the ruler and the waveform ask for.
    BeatGridActions *m_beatActions = nullptr;
    // The copy of the unsaved choreography, and the song whose loading
    // brings it back.
    ChoreographyRecovery *m_recovery = nullptr;
    QString m_recoverySong;
    QString m_recoveryCopy;
    // The last copy of unsaved work could not be written (and the user was told).
    bool m_recoveryFailed = false;
};

#endif
