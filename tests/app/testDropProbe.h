#ifndef ZUMBO_TESTS_TESTDROPPROBE_H
#define ZUMBO_TESTS_TESTDROPPROBE_H

#include "RobotPreview.h"
#include "testDrop.h"

#include "ChoreographyEditor.h"

#include <QLCDNumber>
#include <QLabel>
#include <QUndoStack>

// Read access to the window's members for the tests, and direct calls of its
// player slots.
struct testDropProbe
{
    explicit testDropProbe(testDrop &window) : w(window) {}
    testDrop &w;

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
    QLabel *beatsLabel() const { return w.m_beatsLabel; }
    Phonon::MediaObject *mediaObject() const { return w.m_mediaObject; }
    Phonon::AudioOutput *audioOutput() const { return w.m_audioOutput; }
    Phonon::SeekSlider *seekSlider() const { return w.m_seekSlider; }
    Phonon::VolumeSlider *volumeSlider() const { return w.m_volumeSlider; }
    MotorBox *motorBox() const { return w.m_motorBox; }
    LedBox *ledBox() const { return w.m_ledBox; }
    BarsContainer *bars() const { return w.m_bars; }
    WaveData *wave() const { return w.m_wave; }
    BeatList *beatList() const { return w.m_beatList; }
    QString currentFile() const { return w.m_currentFile; }
    bool newSong() const { return w.m_songLoader->newSong(); }
    RobotPreview *preview() const { return w.m_preview; }
    QAction *zoomIn() const { return w.m_zoomInAct; }
    QAction *zoomOut() const { return w.m_zoomOutAct; }
    QAction *zoomReset() const { return w.m_zoomResetAct; }

    void stateChanged(Phonon::State state) { w.stateChanged(state, Phonon::StoppedState); }
    void tick(qint64 time) { w.tick(time); }
};

#endif
