#include "WorkingFolderLock.h"

#include <QDir>
#include <QLockFile>

WorkingFolderLock::WorkingFolderLock() = default;

WorkingFolderLock::~WorkingFolderLock() = default;

bool WorkingFolderLock::lock()
{
    m_refusal.clear();
    m_lock = std::make_unique<QLockFile>(QString::fromLatin1(LockFileName));
    // Held for as long as the editor runs, however long that is; only an
    // editor that is gone leaves a lock that can be taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError)
        return true;
    qint64 pid = 0;
    QString host;
    QString program;
    m_lock->getLockInfo(&pid, &host, &program);
    m_refusal = tr("Another Zumbo editor (process %1) is working in the folder %2. Two editors "
                   "in one folder would play and encode each other's temp.wav and mp3temp.wav. "
                   "Close the other editor, or start this one in another folder.")
                    .arg(pid)
                    .arg(QDir::toNativeSeparators(QDir::currentPath()));
    m_lock.reset();
    return false;
}
