/*
 * Sorts a list of paths into one song and one choreography by file suffix alone, without looking
 * into the files.
 */
#include "FileArguments.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr char SongSuffix[] = "mp3";

QString tr(const char *text)
{
    return QCoreApplication::translate("FileArguments", text);
}

} // namespace

bool FileArguments::isSong(const QString &path)
{
    // Only the part after the last dot counts, in either case: "a.b.MP3" is a song.
    return QFileInfo(path).suffix().compare(QLatin1String(SongSuffix), Qt::CaseInsensitive) == 0;
}

FileArguments FileArguments::fromPaths(const QStringList &paths)
{
    FileArguments files;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        QString &slot = isSong(path) ? files.song : files.choreography;
        if (!slot.isEmpty()) {
            // A second file of the same kind voids the whole set, so the error comes with no
            // paths.
            files = FileArguments();
            files.error = tr("Give one song (an MP3 file) and at most one choreography.");
            return files;
        }
        slot = QFileInfo(path).absoluteFilePath();
    }
    return files;
}
