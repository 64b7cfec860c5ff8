#ifndef ZUMBO_CHOREOGRAPHYDOCUMENT_H
#define ZUMBO_CHOREOGRAPHYDOCUMENT_H

#include <QObject>
#include <QString>

class BarsContainer;
class Choreography;
class ChoreographyEditor;
class ChoreographyFile;
class ChoreographyRecovery;
class QLabel;
class QUndoStack;
class QWidget;
class SongGrids;

// The choreography as a file: the file last saved or loaded, the clean state
// the undo stack keeps for it, the Save and Load commands, the question asked
// before it is dropped, and the copy of unsaved work that a crash leaves.
class ChoreographyDocument : public QObject
{
    Q_OBJECT

public:
    // What the file is made from and read into.
    struct Parts
    {
        BarsContainer *bars;
        QUndoStack *undoStack;
        ChoreographyEditor *editor;
        // Which grid a file is read on, and whether it needs its grid section.
        const SongGrids *grids;
        // The song's title and artist go into the file's header.
        Choreography *choreography;
    };

    // `window` parents the file dialogs and the recovery question.
    ChoreographyDocument(QWidget *window, const Parts &parts);

    // The fixed title, the choreography file's name and the modified mark.
    QString windowTitle() const;
    // The names chosen in the last Save and Load dialogs (empty when
    // cancelled or before).
    QString saveFile() const { return m_saveFile; }
    QString loadFile() const { return m_loadFile; }

    // Save/Discard/Cancel box before a choreography is replaced or dropped;
    // true when the command may go on, and `discarded` tells whether the user
    // chose to drop it.
    bool confirmDrop(const QString &text, const QString &informativeText, const QString &title,
                     bool *discarded = nullptr);
    // The question before the window closes; true when it may.
    bool confirmClose();
    // The questions of "Load MP3" and "Load Choreography"; true when the
    // command may go on.
    bool confirmNewSong();
    bool confirmLoad();

    // A new song is on the timeline: the history and the file were the old
    // song's.
    void songReplaced();
    // The new song is shown; a recovered choreography waiting for it is
    // loaded now.
    void songShown(const QString &songFile);

    // Loads `fileName` as "Load Choreography" does after its dialog (the
    // question is the caller's); false when nothing was loaded.
    bool open(const QString &fileName);

public slots:
    void save();
    // "Save As...": as save, with the dialog starting on the current file's
    // name, selected.
    void saveAs();
    void load();
    // At start: a choreography that a crash or a power cut left unsaved is
    // offered back, its song loaded first.
    void offerRecovery();

signals:
    void titleChanged(const QString &title);
    // The choreography was saved to or loaded from this file.
    void fileUsed(const QString &fileName);
    // The recovered choreography needs this song loaded first.
    void songRequested(const QString &songFile);

private:
    // Reads a choreography file for the loaded song into the tracks as one
    // undoable step named `stepText`; false if nothing was loaded. `asSaved`
    // turns false when the file was put on another grid than its own.
    bool loadChoreography(const QString &fileName, const QString &stepText,
                          bool *asSaved = nullptr);
    // The question before a file made on the tracker's grid is loaded on it.
    bool confirmTrackedGrid(const QString &fileName);
    void reportPartialLoad(const ChoreographyFile &file);
    // The choreography as a choreography file holds it.
    QByteArray choreographyBytes() const;
    void writeRecoveryCopy();
    // The question about one copy left by an editor that is gone.
    int askRecovery(const QString &copy);
    void setFile(const QString &fileName);
    // Asks for the file (offering `startName`) and writes the choreography.
    void saveAsking(const QString &caption, const QString &startName);

    QWidget *m_window;
    Parts m_parts;
    // The choreography file last saved or loaded; empty before.
    QString m_file;
    QString m_saveFile;
    QString m_loadFile;
    // The copy of the unsaved choreography, and the song whose loading
    // brings it back.
    ChoreographyRecovery *m_recovery;
    QString m_recoverySong;
    QString m_recoveryCopy;
    // The last copy of unsaved work could not be written (and the user was told).
    bool m_recoveryFailed = false;
};

#endif
