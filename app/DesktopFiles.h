#ifndef ZUMBO_DESKTOPFILES_H
#define ZUMBO_DESKTOPFILES_H

#include "FileArguments.h"
#include "RecentFiles.h"

#include <QObject>
#include <QString>

class ChoreographyDocument;
class FileOpener;
class QWidget;
class RecentFilesMenu;
class SongSession;

// Songs and choreographies that reach the window from outside its dialogs:
// the command line, drops from a file manager and File > "Open Recent",
// opened through the song session and the choreography document; and the
// list of recent files they keep.
class DesktopFiles : public QObject
{
    Q_OBJECT

public:
    DesktopFiles(QWidget *window, SongSession *song, ChoreographyDocument *document);

    // For the File menu.
    RecentFilesMenu *recentMenu() const { return m_menu; }
    void open(const FileArguments &files);
    // The window shows the song `songFile`.
    void songShown(const QString &songFile);

signals:
    // For the status bar.
    void message(const QString &text);

private:
    RecentFiles m_recent;
    RecentFilesMenu *m_menu;
    FileOpener *m_opener;
};

#endif
