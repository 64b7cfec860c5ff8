#ifndef FRESHFILE_H
#define FRESHFILE_H

#include <QCoreApplication>
#include <QString>

class QFile;

// Working files under fixed names (./temp.wav, ./mp3temp.wav,
// ./metronome.wav, the copy of unsaved work) are made new on every write:
// whatever stands at the name is removed, never followed, so a link planted
// there cannot make the editor write into another file.
class FreshFile
{
    Q_DECLARE_TR_FUNCTIONS(FreshFile)

public:
    // Opens `file` (its name set) write-only as a file created just now;
    // false with `error` saying why (a folder at the name, no permission).
    // The open file no longer knows its name: remove it by name.
    static bool open(QFile &file, QString *error);
    // Makes an empty file at `fileName` the same way, for a child program
    // that writes there.
    static bool create(const QString &fileName, QString *error);
    // Replaces `fileName` with `bytes` in one rename, written to the disk
    // first; a link at the name is replaced, not followed.
    static bool replace(const QString &fileName, const QByteArray &bytes, QString *error);
};

#endif
