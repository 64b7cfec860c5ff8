#include "FreshFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The descriptor of a file created at `path` just now, or -1 with errno set.
int createNew(const QByteArray &path)
{
    // A link or a file at the name goes; the link's target stays untouched.
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  NewFileMode);
}

} // namespace

bool FreshFile::open(QFile &file, QString *error)
{
    const int fd = createNew(QFile::encodeName(file.fileName()));
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        *error = systemReason(errno);
        return false;
    }
    return true;
}

bool FreshFile::create(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!open(file, error))
        return false;
    file.close();
    return true;
}

bool FreshFile::replace(const QString &fileName, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(fileName);
    // Created with O_EXCL beside the target: the rename stays in one file system.
    QTemporaryFile staged(
        info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!staged.open()) {
        *error = staged.errorString();
        return false;
    }
    if (staged.write(bytes) != bytes.size() || !staged.flush() || ::fsync(staged.handle()) != 0) {
        *error = staged.errorString().isEmpty() ? systemReason(errno) : staged.errorString();
        return false;
    }
    // rename() replaces whatever stands at the name, a link included.
    if (::rename(QFile::encodeName(staged.fileName()).constData(),
                 QFile::encodeName(fileName).constData()) != 0) {
        *error = systemReason(errno);
        return false;
    }
    staged.setAutoRemove(false);
    return true;
}
