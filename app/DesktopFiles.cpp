/*
 * Wires the ways files come in from outside to one FileOpener, and keeps the recent files up to
 * date. Drops and menu choices become FileArguments and go through open(), so they meet the same
 * checks and questions. The recent list grows only from reports of success: songShown() for songs,
 * the document's fileUsed for choreographies.
 */
#include "DesktopFiles.h"

#include "ChoreographyDocument.h"
#include "FileDropFilter.h"
#include "FileOpener.h"
#include "RecentFilesMenu.h"
#include "SongLoader.h"
#include "SongSession.h"

#include <QDir>
#include <QWidget>

DesktopFiles::DesktopFiles(QWidget *window, SongSession *song, ChoreographyDocument *document)
    : QObject(window), m_menu(new RecentFilesMenu(m_recent, window))
{
    // The commands are given by position and must follow the order of the fields in
    // FileOpener::Commands; two neighbours of the same type could be swapped without a compile
    // error. The lambdas keep plain pointers, so the song session and the document must outlive
    // their use.
    m_opener = new FileOpener(window, {[document] { return document->confirmNewSong(); },
                                       [document] { return document->confirmLoad(); },
                                       [song](const QString &file) { song->open(file); },
                                       [document](const QString &file) { document->open(file); },
                                       [song] { return song->beats() != nullptr; },
                                       [song] { return song->ask(); }});
    // A failed load must end the wait, or the choreography would stay pending.
    connect(song->loader(), &SongLoader::loadFailed, m_opener, &FileOpener::songFailed);
    connect(new FileDropFilter(window), &FileDropFilter::filesDropped, this, &DesktopFiles::open);
    connect(m_menu, &RecentFilesMenu::songChosen, this, [this](const QString &file) {
        open(FileArguments{file, QString(), QString()});
    });
    connect(m_menu, &RecentFilesMenu::choreographyChosen, this, [this](const QString &file) {
        open(FileArguments{QString(), file, QString()});
    });
    connect(m_menu, &RecentFilesMenu::filesGone, this, [this](const QStringList &files) {
        QStringList shown;
        for (const QString &file : files)
            shown << QDir::toNativeSeparators(file);
        emit message(tr("No longer found, taken off Open Recent: %1").arg(shown.join(", ")));
    });
    connect(document, &ChoreographyDocument::fileUsed, this, [this](const QString &file) {
        m_recent.add(RecentFiles::Kind::Choreography, file);
        m_menu->fill();
    });
}

void DesktopFiles::open(const FileArguments &files)
{
    m_opener->open(files);
}

void DesktopFiles::songShown(const QString &songFile)
{
    m_recent.add(RecentFiles::Kind::Song, songFile);
    // Choreographies can be chosen once there is a song to put them on.
    m_menu->setChoreographiesEnabled(true);
    m_opener->songShown(songFile);
}
