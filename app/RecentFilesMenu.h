#ifndef ZUMBO_RECENTFILESMENU_H
#define ZUMBO_RECENTFILESMENU_H

#include "RecentFiles.h"

#include <QMenu>

// "Open Recent": the recent songs, then the recent choreographies. Filled
// each time it opens, after the entries whose files are gone were dropped.
class RecentFilesMenu : public QMenu
{
    Q_OBJECT

public:
    RecentFilesMenu(const RecentFiles &recent, QWidget *parent);

    // Choreographies open only onto a song.
    void setChoreographiesEnabled(bool enabled);
    // Drops the entries whose files are gone (announcing them) and fills
    // the menu again; done each time the menu opens.
    void refresh();
    // Fills the menu from the list as it stands.
    void fill();

signals:
    void songChosen(const QString &file);
    void choreographyChosen(const QString &file);
    void filesGone(const QStringList &files);

private:
    void addEntries(RecentFiles::Kind kind);

    RecentFiles m_recent;
    bool m_choreographiesEnabled = false;
};

#endif
