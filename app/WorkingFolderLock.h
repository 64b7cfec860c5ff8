#ifndef ZUMBO_WORKINGFOLDERLOCK_H
#define ZUMBO_WORKINGFOLDERLOCK_H

#include <QCoreApplication>
#include <QString>
#include <memory>

class QLockFile;

// The editor's working files (./temp.wav, ./temp-loaded.wav, ./mp3temp.wav,
// ./metronome.wav) have fixed names in the working folder, so two editors in
// one folder would play and encode each other's files. Each editor therefore
// locks its working folder for as long as it runs; a second editor started
// there is refused with a message saying so. A lock left by an editor that is
// gone (a crash) is taken over.
class WorkingFolderLock
{
    Q_DECLARE_TR_FUNCTIONS(WorkingFolderLock)

public:
    // The lock file in the working folder.
    static constexpr char LockFileName[] = "./zumbo.lock";

    WorkingFolderLock();
    ~WorkingFolderLock();
    WorkingFolderLock(const WorkingFolderLock &) = delete;
    WorkingFolderLock &operator=(const WorkingFolderLock &) = delete;

    // Locks the current working folder. False only when another running
    // editor works there; a folder in which no lock can be made (one that
    // cannot be written) is no reason to refuse, since no editor can write
    // working files there either.
    bool lock();
    // Why lock() refused, for the user.
    QString refusal() const { return m_refusal; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_refusal;
};

#endif
