/*
 * Lets an outside program write a hidden temporary file and then swaps it in for the target. The
 * order is create, hand out the staging path, let the writer finish, then commit, which checks
 * size, disk and permissions before the rename. The temporary file object is the shared state:
 * while it is held there is something to commit, and dropping it without a commit deletes the
 * file.
 */
#include "StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ProbeChunkBytes = 64 * 1024;
constexpr int ProbeChunks = 4;
constexpr mode_t NewFileMode = 0666;
constexpr mode_t PermissionBits = 07777;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the file's data to the disk; the errno of the failing call, or 0.
int syncFile(const QByteArray &path)
{
    // A read-only descriptor is enough, since fsync flushes the file's data whichever process
    // wrote it.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // The error is saved before close() can overwrite errno.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// The mode a new file gets from the process's umask, the way open() sets it.
mode_t newFileMode()
{
    // umask() gives the old mask only by setting a new one, so it is put back at once. A mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return NewFileMode & ~mask;
}

} // namespace

// Made absolute so that a later change of the working directory does not move the target.
StagedFile::StagedFile(const QString &target) : m_target(QFileInfo(target).absoluteFilePath()) {}

// Defined here, where QTemporaryFile is a complete type, as unique_ptr needs to delete it.
StagedFile::~StagedFile() = default;

bool StagedFile::create(QString *error)
{
    const QFileInfo info(m_target);
    // Hidden and beside the target: the rename stays within one file system.
    auto staged = std::make_unique<QTemporaryFile>(
        info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!staged->open()) {
        *error = tr("Could not create a temporary file in %1: %2")
                     .arg(QDir::toNativeSeparators(info.absolutePath()), staged->errorString());
        return false;
    }
    staged->close();
    m_staged = std::move(staged);
    return true;
}

QString StagedFile::stagingPath() const
{
    return m_staged ? m_staged->fileName() : QString();
}

QString StagedFile::writeFailureReason() const
{
    if (!m_staged) {
        return QString();
    }
    const QByteArray path = QFile::encodeName(m_staged->fileName());
    // Appending keeps what the writer left, but the probe lengthens the file by up to 4 x 64 KiB =
    // 256 KiB of zeros, so it belongs after a failed write, not before a commit.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return systemReason(errno);
    }
    const QByteArray chunk(ProbeChunkBytes, '\0');
    int failure = 0;
    for (int i = 0; i < ProbeChunks && failure == 0; ++i) {
        if (::write(fd, chunk.constData(), size_t(chunk.size())) < 0) {
            failure = errno;
        }
    }
    // Some file systems report a full disk only when the data is really stored.
    if (failure == 0 && ::fsync(fd) != 0) {
        failure = errno;
    }
    ::close(fd);
    return failure == 0 ? QString() : systemReason(failure);
}

bool StagedFile::commit(qint64 minimumBytes, QString *error)
{
    if (!m_staged) {
        *error = tr("Nothing was written for %1.").arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    const QString stagedName = m_staged->fileName();
    const QByteArray staged = QFile::encodeName(stagedName);
    const QByteArray target = QFile::encodeName(m_target);
    struct stat written;
    if (::stat(staged.constData(), &written) != 0) {
        *error = tr("The temporary file %1 is gone: %2")
                     .arg(QDir::toNativeSeparators(stagedName), systemReason(errno));
        return false;
    }
    if (qint64(written.st_size) < minimumBytes) {
        *error = tr("Only %1 of at least %2 bytes were written for %3.")
                     .arg(qint64(written.st_size))
                     .arg(minimumBytes)
                     .arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    // Synced before the rename, or a crash could leave the target's name on incomplete data.
    if (const int failure = syncFile(staged)) {
        *error = tr("Could not write %1: %2")
                     .arg(QDir::toNativeSeparators(m_target), systemReason(failure));
        return false;
    }
    struct stat old;
    // The mask drops the file type: 0100644 becomes 0644.
    const mode_t mode =
        ::stat(target.constData(), &old) == 0 ? (old.st_mode & PermissionBits) : newFileMode();
    // The mode is set first, so the target never appears under its name with the temporary file's
    // private permissions.
    if (::chmod(staged.constData(), mode) != 0 ||
        std::rename(staged.constData(), target.constData()) != 0) {
        *error = tr("Could not put the new file in place of %1: %2")
                     .arg(QDir::toNativeSeparators(m_target), systemReason(errno));
        return false;
    }
    // The staged name no longer exists after the rename, so there is nothing to remove; a second
    // commit now fails as if nothing was written.
    m_staged->setAutoRemove(false);
    m_staged.reset();
    return true;
}
