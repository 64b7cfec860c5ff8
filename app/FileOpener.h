#ifndef ZUMBO_FILEOPENER_H
#define ZUMBO_FILEOPENER_H

#include "FileArguments.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Opens what the user hands the editor from outside the menus (the command
// line, a drop on the window, Open Recent) through the menus' own commands:
// the song first, with the question the menu asks before the choreography is
// dropped, then, once the song is shown, the choreography. A path that names
// no readable file is refused at once with the box its command shows for a
// file it cannot use.
class FileOpener : public QObject
{
    Q_OBJECT

public:
    // The window's commands it goes through.
    struct Commands
    {
        // The Save/Discard/Cancel questions of "Load MP3" and "Load
        // Choreography"; true when the command may go on.
        std::function<bool()> confirmSong;
        std::function<bool()> confirmChoreography;
        // Starts loading a song; songShown() or songFailed() follows.
        std::function<void(const QString &)> openSong;
        // Loads a choreography onto the song shown, without a question.
        std::function<void(const QString &)> openChoreography;
        // Whether a song with beats is shown.
        std::function<bool()> hasSong;
        // Asks for the song of a choreography given alone; empty when cancelled.
        std::function<QString()> chooseSong;
    };

    FileOpener(QWidget *window, Commands commands);

    void open(const FileArguments &files);
    // The choreography waiting for a song, or empty.
    QString waiting() const { return m_waitingChoreography; }

public slots:
    // The song `songFile` is shown: a choreography waiting for it opens now.
    void songShown(const QString &songFile);
    // The song did not load; its choreography is not opened.
    void songFailed();

private:
    // False (after a box) when `path` names no readable file.
    bool readable(const QString &path, const QString &title);
    void openSongThen(const QString &song, const QString &choreography);

    QWidget *m_window;
    Commands m_commands;
    QString m_waitingSong;
    QString m_waitingChoreography;
};

#endif
