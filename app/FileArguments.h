#ifndef ZUMBO_FILEARGUMENTS_H
#define ZUMBO_FILEARGUMENTS_H

#include <QString>
#include <QStringList>

// The files the user hands the editor at once, on the command line or in one
// drop: at most one song (an MP3) and one choreography, in either order.
struct FileArguments
{
    QString song;
    QString choreography;
    // Empty when the paths made sense; else why not, for the user.
    QString error;

    bool isEmpty() const { return song.isEmpty() && choreography.isEmpty(); }
    bool operator==(const FileArguments &other) const
    {
        return song == other.song && choreography == other.choreography && error == other.error;
    }

    static bool isSong(const QString &path);
    // Sorts the paths into song and choreography by their names: an MP3 is
    // the song, any other file the choreography (its own checks refuse what
    // is none). Relative paths are taken from the current folder.
    static FileArguments fromPaths(const QStringList &paths);
};

#endif
