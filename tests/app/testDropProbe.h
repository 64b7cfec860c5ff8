/*
 * Gives tests a thin view of a live testDrop window: the probe holds only a reference, and each
 * accessor follows it to the window's current member when called. Actions, labels and models come
 * back as the window's own objects, so triggering or changing one acts on the real window. Song,
 * file name and player calls go one step further, through the object that holds them.
 */
#ifndef ZUMBO_TESTS_TESTDROPPROBE_H
#define ZUMBO_TESTS_TESTDROPPROBE_H

#include "RobotPreview.h"
#include "testDrop.h"

#include "BeatList.h"
#include "Choreography.h"
#include "ChoreographyDocument.h"
#include "ChoreographyEditor.h"
#include "DanceChecker.h"
#include "DanceExport.h"
#include "DanceSuggestion.h"
#include "PlaybackKeys.h"
#include "SongSession.h"
#include "Transport.h"

#include <QLCDNumber>
#include <QLabel>
#include <QUndoStack>

// Read access to the window's members for the tests, and direct calls of its
// player slots.
struct testDropProbe
{
    // Cheap enough to make anew for each use, as BarsMenuTest::probe() does; the window must
    // outlive the probe.
    explicit testDropProbe(testDrop &window) : w(window) {}
    testDrop &w;

    // The const here covers the probe alone: callers get a mutable pointer that they must not
    // delete.
    QAction *play() const { return w.m_playAct; }
    QAction *pause() const { return w.m_pauseAct; }
    QAction *stop() const { return w.m_stopAct; }
    QAction *exit() const { return w.m_exitAct; }
    QAction *loadMp3() const { return w.m_loadMp3Act; }
    QAction *generate() const { return w.m_generateAct; }
    QAction *saveDance() const { return w.m_saveDanceAct; }
    QAction *loadDance() const { return w.m_loadDanceAct; }
    QAction *about() const { return w.m_aboutAct; }
    QAction *undo() const { return w.m_undoAct; }
    QAction *redo() const { return w.m_redoAct; }
    QUndoStack *undoStack() const { return w.m_undoStack; }
    ChoreographyEditor *editor() const { return w.m_editor; }
    QLCDNumber *timeLcd() const { return w.m_timeLcd; }
    QLabel *artistLabel() const { return w.m_artistLabel; }
    QLabel *songLabel() const { return w.m_songLabel; }
    // TestWindow::triggerLoad clears this label before loading, so text left by an earlier song
    // can't pass for a finished load.
    QLabel *beatsLabel() const { return w.m_beatsLabel; }
    Phonon::MediaObject *mediaObject() const { return w.m_mediaObject; }
    Phonon::AudioOutput *audioOutput() const { return w.m_audioOutput; }
    Phonon::SeekSlider *seekSlider() const { return w.m_seekSlider; }
    Phonon::VolumeSlider *volumeSlider() const { return w.m_volumeSlider; }
    MotorBox *motorBox() const { return w.m_motorBox; }
    LedBox *ledBox() const { return w.m_ledBox; }
    BarsContainer *bars() const { return w.m_bars; }
    Choreography *choreography() const { return w.m_choreography; }
    WaveData *wave() const { return w.m_song->wave(); }
    BeatList *beatList() const { return w.m_song->beats(); }
    // The names chosen in the last dialog of each command.
    QString songFile() const { return w.m_song->fileName(); }
    QString saveFile() const { return w.m_document->saveFile(); }
    QString loadFile() const { return w.m_document->loadFile(); }
    QString exportFile() const { return w.m_export->fileName(); }
    // Polled together with beatsLabel() by triggerLoad, which returns true only once this is
    // false.
    bool newSong() const { return w.m_song->loader()->newSong(); }
    BeatGridActions *beatActions() const { return w.m_beatActions; }
    RobotPreview *preview() const { return w.m_preview; }
    DanceSuggestion *suggestion() const { return w.m_suggestion; }
    DanceChecker *checker() const { return w.m_checker; }
    QAction *zoomIn() const { return w.m_zoomInAct; }
    QAction *zoomOut() const { return w.m_zoomOutAct; }
    QAction *zoomReset() const { return w.m_zoomResetAct; }
    PlaybackKeys *playbackKeys() const { return w.m_playbackKeys; }

    // Hands the state straight to the transport, so a test can pick one without waiting for the
    // media object to reach it.
    void stateChanged(Phonon::State state) { w.m_transport->stateChanged(state); }
    void tick(qint64 time) { w.m_transport->showPosition(time); }
};

#endif
