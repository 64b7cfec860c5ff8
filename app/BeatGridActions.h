#ifndef ZUMBO_BEATGRIDACTIONS_H
#define ZUMBO_BEATGRIDACTIONS_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "BeatGridOps.h"
#include "Metronome.h"
#include "PrimitiveRemap.h"
#include "SongGrids.h"
#include "TrackChange.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class BarsContainer;
class BeatGridFormat;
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
    // A new song is on the timeline (the choreography holds the tracker's grid
    // and bars); history is gone. The wave may be missing (no metronome).
    void setSong(WaveData *wave, const QString &songFile);

    // The choreography's grid; empty without a song.
    BeatGrid grid() const;
    bool isMetronomeOn() const;
    const std::vector<qint32> &taps() const { return m_taps; }
    QString lastMessage() const { return m_lastMessage; }

    QByteArray trackSections() const;
    // Which grid a choreography file of this song is read on and written with.
    const SongGrids *songGrids() const { return &m_songGrids; }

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
    bool hasSong() const { return m_songGrids.hasSong(); }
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
    WaveData *m_wave = nullptr;
    SongGrids m_songGrids;
    std::vector<qint32> m_taps;
    QList<QAction *> m_songActions;
    PlayerSeek *m_seek;
    Metronome *m_metronome;
    QString m_lastMessage;
};

#endif
