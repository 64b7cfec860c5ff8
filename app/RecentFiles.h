#ifndef ZUMBO_RECENTFILES_H
#define ZUMBO_RECENTFILES_H

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// The songs and choreographies opened last, newest first, kept in the
// program's settings so they outlive the run.
class RecentFiles
{
public:
    enum class Kind
    {
        Song,
        Choreography
    };
    // Kept of each kind.
    static constexpr int Capacity = 8;

    RecentFiles() = default;
    // Reads and writes this INI file instead of the program's settings.
    explicit RecentFiles(const QString &settingsFile);

    QStringList files(Kind kind) const;
    // Puts `path` first; an earlier entry of it moves up, the oldest beyond
    // Capacity goes.
    void add(Kind kind, const QString &path);
    // Removes the entries whose files are gone and answers them.
    QStringList prune();

private:
    std::unique_ptr<QSettings> open() const;
    static QString key(Kind kind);
    void store(Kind kind, const QStringList &files);

    QString m_settingsFile;
};

#endif
