#ifndef ZUMBO_BEATGRIDACTIONS_H
#define ZUMBO_BEATGRIDACTIONS_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "BeatGridOps.h"
#include "ChoreographyFile.h"
#include "Metronome.h"
#include "PrimitiveRemap.h"
#include "TrackChange.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class BarsContainer;
class BeatGridFormat;
class BeatList;
class Choreography;
class QAction;
class QDataStream;
class QIODevice;
class QMenu;
class QMenuBar;
class QUndoCommand;
class QUndoStack;
class QWidget;
class PlayerSeek;
class Transport;
class WaveData;

namespace Phonon {
class MediaObject;
}

// The "&Beats" menu: every command that corrects the beat grid, tap-along,
// label files, the metronome and seeking from the ruler and the waveform.
// Grid edits go on the window's undo stack as GridCommands, which change the
// choreography's grid and bars; the views follow the choreography.
class BeatGridActions : public QObject
{
    Q_OBJECT

public:
    // The song with a click on every beat, played instead of the decoded song
    // while the metronome is on.
    static constexpr const char *MetronomeFile = Metronome::ClickFile;
    static constexpr double NudgeMs = 10.0;

    // Seeks and the metronome's file switches go through the transport's
    // seeker; the bar commands act at its cursor.
    BeatGridActions(QWidget *window, BarsContainer *bars, Transport *transport,
                    QUndoStack *undoStack);

    QMenu *addMenu(QMenuBar *menuBar);
    // A new song is on the timeline; its grid is the tracker's, history is gone.
    void setSong(BeatList *beats, WaveData *wave, const QString &songFile);

    // The choreography's grid; empty without a song.
    BeatGrid grid() const;
    bool isMetronomeOn() const;
    const std::vector<qint32> &taps() const { return m_taps; }
    QString lastMessage() const { return m_lastMessage; }

    QByteArray trackSections() const;

    // The choreography file's grid section, appended only for a grid the user
    // changed, so that a file of an untouched grid stays as it always was.
    void appendGridSection(QByteArray &bytes) const;
    // How a choreography file is read against the grids.
    struct GridChoice
    {
        // The grid the file is loaded on; empty for the current one.
        BeatGrid grid;
        // Why the file is not loaded at all (a damaged grid section).
        QString error;
        // The saved grid could not be used: which grid was used instead.
        QString notice;
        // The file has no grid section (it was made on the tracker's grid)
        // and the current grid is another: the grid was changed since.
        bool gridChanged = false;
        // The bars the dance is loaded with: the file's own, else the
        // tracker's on its grid, else four beats a bar.
        BeatBars bars;
    };

    // Reads a choreography file for the current song. A file carrying a sound
    // grid for this song (same length, giving the header's slot count) that
    // differs from the current grid is read against that grid. A file that
    // fits only the tracker's grid is read against it. Otherwise as
    // ChoreographyFile::read for the current tracks.
    ChoreographyFile::Result readChoreography(ChoreographyFile &file, const QString &fileName,
                                              GridChoice *choice) const;
    // Makes the load step also put the saved grid with `bars` under the
    // tracks and the file's primitives on it, after the step's own children
    // took the current primitives away; undo brings the old grid and bars
    // back before they return.
    QUndoCommand *withGrid(QUndoCommand *step, const BeatGrid &grid, const BeatBars &bars,
                           const ChoreographyFile &file);

signals:
    // The grid under the loaded song's tracks changed (count of slots, lines).
    void gridChanged();
    // Something the user should read in the status bar.
    void message(const QString &text);
    // The play position was set by a click, in milliseconds.
    void positionChosen(qint64 ms);

public slots:
    void seekToSample(qint64 sample);
    // The player holds the plain song again (a failed load took it back
    // there): with the metronome on, the clicks come back.
    void songSourceRestored();

private slots:
    void tapBeat();
    void useTappedBeats();
    void findBeatsAgain();
    void moveBeat(int index, qint64 sample);
    void addBeat(qint64 sample);
    void deleteBeat(int index);

private:
    QAction *addAction(QMenu *menu, const QString &text, const QString &name,
                       const QKeySequence &shortcut, const QString &tip);
    // Import and export of the grid as a label file, a MIDI tempo map and CSV.
    void addGridFileActions(QMenu *menu);
    void importGrid(const BeatGridFormat &format);
    void exportGrid(const BeatGridFormat &format);
    bool run(const GridChange &change, const QString &text, int mergeId = -1);
    void say(const QString &text);

    QWidget *m_window;
    BarsContainer *m_bars;
    Choreography *m_choreography;
    Transport *m_transport;
    Phonon::MediaObject *m_media;
    QUndoStack *m_undoStack;
    BeatList *m_beats = nullptr;
    WaveData *m_wave = nullptr;
    // The tracker's grid and bars: a file made on them carries no grid section.
    BeatGrid m_trackedGrid;
    BeatBars m_trackedBars;
    std::vector<qint32> m_taps;
    QList<QAction *> m_songActions;
    PlayerSeek *m_seek;
    Metronome *m_metronome;
    QString m_lastMessage;
};

#endif
