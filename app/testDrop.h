#ifndef ZUMBO_TESTDROP_H
#define ZUMBO_TESTDROP_H

#include "SongLoader.h"
#include <QMainWindow>

#include <QString>
#include <memory>

class QAction;
class QCloseEvent;
class QLCDNumber;
class QLabel;
class QUndoStack;
class RobotPreview;
class BarsContainer;
class BeatGridActions;
class Choreography;
class ChoreographyDocument;
class ChoreographyEditor;
class DanceChecker;
class DanceExport;
class DanceSuggestion;
class DesktopFiles;
struct FileArguments;
class LedBox;
class MotorBox;
class SongSession;
class PlaybackKeys;
class Transport;

namespace Phonon {
class AudioOutput;
class MediaObject;
class SeekSlider;
class VolumeSlider;
} // namespace Phonon

// The editor's main window: player, song information, palettes, timeline and
// the menus. It lays them out and wires them to the controllers that do the
// work: the song session, the transport, the choreography document, the dance
// export and the Beats menu.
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
    // Opens a song and its choreography given from outside the menus.
    void openFiles(const FileArguments &files);

private slots:
    void loadMP3();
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
    void connectControllers();
    // Shows the analysed song: its beats become the timeline's.
    void takeSong();
    // "Number of Beats Detected": the beats of the grid the tracks use.
    void showBeatCount();

    // The song being edited; its beats go before the widgets that showed them.
    std::unique_ptr<SongSession> m_song;
    MotorBox *m_motorBox = nullptr;
    LedBox *m_ledBox = nullptr;
    BarsContainer *m_bars = nullptr;
    QAction *m_generateAct = nullptr;
    QAction *m_loadDanceAct = nullptr;
    QAction *m_loadMp3Act = nullptr;
    QAction *m_saveDanceAct = nullptr;
    QAction *m_saveAsAct = nullptr;
    QAction *m_exitAct = nullptr;
    QAction *m_aboutAct = nullptr;
    Phonon::MediaObject *m_mediaObject;
    Phonon::AudioOutput *m_audioOutput;
    Phonon::VolumeSlider *m_volumeSlider = nullptr;
    // Play, Pause, Stop, the time display and the position slider.
    Transport *m_transport = nullptr;
    // Home, End and the loop over the selection.
    PlaybackKeys *m_playbackKeys = nullptr;
    QAction *m_playAct = nullptr;
    QAction *m_pauseAct = nullptr;
    QAction *m_stopAct = nullptr;
    QLCDNumber *m_timeLcd = nullptr;
    Phonon::SeekSlider *m_seekSlider = nullptr;
    QLabel *m_artistLabel = nullptr;
    QLabel *m_songLabel = nullptr;
    QLabel *m_tempoLabel = nullptr;
    QLabel *m_beatsLabel = nullptr;
    // The song's facts, its grid and both tracks; the views show it.
    Choreography *m_choreography = nullptr;
    // Every change to the choreography and the beat grid is a command here.
    QUndoStack *m_undoStack;
    QAction *m_undoAct = nullptr;
    QAction *m_redoAct = nullptr;
    // The robot preview panel, shown once a song is loaded.
    RobotPreview *m_preview = nullptr;
    QAction *m_zoomInAct = nullptr;
    QAction *m_zoomOutAct = nullptr;
    QAction *m_zoomResetAct = nullptr;
    QAction *m_zoomFitAct = nullptr;
    // Turns the tracks' gestures and the Edit menu into commands on the stack.
    ChoreographyEditor *m_editor = nullptr;
    // The "&Beats" menu and everything the ruler and the waveform ask for.
    BeatGridActions *m_beatActions = nullptr;
    // The file the choreography is saved to and loaded from, and its recovery.
    ChoreographyDocument *m_document = nullptr;
    DanceExport *m_export = nullptr;
    // "Suggest Dance...": a first dance from the song's structure.
    DanceSuggestion *m_suggestion = nullptr;
    // "Check Dance": what the robot cannot do well.
    DanceChecker *m_checker = nullptr;
    // Files from the command line, drops and Open Recent.
    DesktopFiles *m_files = nullptr;
};

#endif
