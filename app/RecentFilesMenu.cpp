/*
 * Lists recent songs and choreographies as menu entries and reports a click as a signal carrying
 * the stored file name. Each opening runs refresh(), which prunes the menu's own list, rebuilds
 * the entries and only then emits filesGone(). Every rebuild discards the old actions, so a
 * QAction pointer must not be kept across fill().
 */
#include "RecentFilesMenu.h"

#include <QDir>
#include <QFileInfo>

RecentFilesMenu::RecentFilesMenu(const RecentFiles &recent, QWidget *parent)
    : QMenu(tr("Open &Recent"), parent), m_recent(recent)
{
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::refresh);
    fill();
}

void RecentFilesMenu::setChoreographiesEnabled(bool enabled)
{
    m_choreographiesEnabled = enabled;
    fill();
}

void RecentFilesMenu::refresh()
{
    const QStringList gone = m_recent.prune();
    fill();
    if (!gone.isEmpty())
        emit filesGone(gone);
}

void RecentFilesMenu::fill()
{
    clear();
    addEntries(RecentFiles::Kind::Song);
    if (!m_recent.files(RecentFiles::Kind::Song).isEmpty() &&
        !m_recent.files(RecentFiles::Kind::Choreography).isEmpty())
        addSeparator();
    addEntries(RecentFiles::Kind::Choreography);
    // The separator needs both kinds present, so the menu is empty here only when both lists are.
    if (actions().isEmpty())
        addAction(tr("No Recent Files"))->setEnabled(false);
}

void RecentFilesMenu::addEntries(RecentFiles::Kind kind)
{
    const bool song = kind == RecentFiles::Kind::Song;
    for (const QString &file : m_recent.files(kind)) {
        QAction *entry = addAction(QFileInfo(file).fileName());
        entry->setToolTip(QDir::toNativeSeparators(file));
        entry->setStatusTip(QDir::toNativeSeparators(file));
        entry->setData(file);
        entry->setEnabled(song || m_choreographiesEnabled);
        // Captured by value, because the click comes long after the loop's variables are gone.
        connect(entry, &QAction::triggered, this, [this, song, file] {
            if (song)
                emit songChosen(file);
            else
                emit choreographyChosen(file);
        });
    }
}
