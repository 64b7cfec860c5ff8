/*
 * Keeps one list of paths per kind in QSettings and holds none of it in memory. Each read or write
 * opens the settings anew, and what files returns is already free of empty and repeated entries
 * and cut to Capacity. Both add and prune start from that cleaned list, and prune writes only when
 * a file is gone.
 */
#include "RecentFiles.h"

#include <QFileInfo>

namespace {

constexpr char SongsKey[] = "recent/songs";
constexpr char ChoreographiesKey[] = "recent/choreographies";

} // namespace

RecentFiles::RecentFiles(const QString &settingsFile) : m_settingsFile(settingsFile) {}

std::unique_ptr<QSettings> RecentFiles::open() const
{
    return m_settingsFile.isEmpty()
               ? std::make_unique<QSettings>()
               : std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

QString RecentFiles::key(Kind kind)
{
    return QLatin1String(kind == Kind::Song ? SongsKey : ChoreographiesKey);
}

QStringList RecentFiles::files(Kind kind) const
{
    const auto settings = open();
    QStringList files = settings->value(key(kind)).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, Capacity);
}

void RecentFiles::store(Kind kind, const QStringList &files)
{
    const auto settings = open();
    settings->setValue(key(kind), files);
}

void RecentFiles::add(Kind kind, const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = files(kind);
    list.removeAll(absolute);
    list.prepend(absolute);
    // With 8 entries kept, a new path makes 9 and the last is cut.
    store(kind, list.mid(0, Capacity));
}

QStringList RecentFiles::prune()
{
    QStringList gone;
    for (Kind kind : {Kind::Song, Kind::Choreography}) {
        QStringList kept;
        for (const QString &file : files(kind)) {
            // A directory counts as gone too, since isFile is false for it.
            if (QFileInfo(file).isFile())
                kept << file;
            else
                gone << file;
        }
        if (kept.size() != files(kind).size())
            store(kind, kept);
    }
    return gone;
}
