#ifndef STAGEDFILE_H
#define STAGEDFILE_H

#include <QCoreApplication>
#include <QString>
#include <memory>

class QTemporaryFile;

// A file that another program writes under a temporary name in the target's
// own folder, and that replaces the target in one rename only once it is
// known to be whole. Until then the target keeps its old content; a staged
// file that is never committed is removed with this object.
class StagedFile
{
    Q_DECLARE_TR_FUNCTIONS(StagedFile)

public:
    explicit StagedFile(const QString &target);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Creates the staged file; false with `error` saying why.
    bool create(QString *error);
    // Where the writer writes; empty until create() succeeded.
    QString stagingPath() const;
    // Puts the staged file in the target's place when it holds at least
    // `minimumBytes` and reached the disk, keeping an old target's
    // permissions; false with `error` saying why, leaving the target as it was.
    bool commit(qint64 minimumBytes, QString *error);
    // Why the staged file's folder takes no more bytes (for instance "No space
    // left on device"), found by trying to write some; empty when it does.
    QString writeFailureReason() const;

private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_staged;
};

#endif
