#include "ChoreographyRecovery.h"

#include "FreshFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {
const char RecoveryFolder[] = "recovery";
const char CopyName[] = "unsaved.zmb";
const char SongName[] = "song.txt";
const char LockName[] = "lock";
// One folder per editor: "editor-" and six characters of mkdtemp.
const char SlotPattern[] = "editor-XXXXXX";
const char SlotFilter[] = "editor-*";
// A path, not a document: anything longer is not ours.
constexpr qint64 MaxSongPathBytes = 64 * 1024;

QString copyIn(const QString &slot)
{
    return QDir(slot).filePath(QLatin1String(CopyName));
}

QString songIn(const QString &slot)
{
    return QDir(slot).filePath(QLatin1String(SongName));
}

// One spelling per folder, links resolved, so that folders compare equal.
QString normal(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString slotOf(const QString &copyFile)
{
    return normal(QFileInfo(copyFile).absolutePath());
}

// A copy that can be restored: a regular file, not a link or a folder.
bool isRestorable(const QString &copyFile)
{
    const QFileInfo info(copyFile);
    return !info.isSymLink() && info.isFile();
}
} // namespace

ChoreographyRecovery::ChoreographyRecovery(QObject *parent)
    : ChoreographyRecovery(defaultFolder(), parent)
{
}

ChoreographyRecovery::ChoreographyRecovery(const QString &folder, QObject *parent)
    : QObject(parent), m_root(QFileInfo(folder).absoluteFilePath()), m_delay(new QTimer(this))
{
    m_delay->setSingleShot(true);
    m_delay->setInterval(DelayMs);
    connect(m_delay, &QTimer::timeout, this, &ChoreographyRecovery::copyDue);
}

ChoreographyRecovery::~ChoreographyRecovery()
{
    // A folder that never held a copy is not left behind.
    if (!m_slot.isEmpty() && !QFileInfo::exists(copyIn(m_slot)))
        removeSlot(m_slot);
}

QString ChoreographyRecovery::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QLatin1String(RecoveryFolder));
}

bool ChoreographyRecovery::hasCopy() const
{
    return !m_slot.isEmpty() && QFileInfo::exists(copyIn(m_slot));
}

QString ChoreographyRecovery::copyFile() const
{
    return m_slot.isEmpty() ? QString() : copyIn(m_slot);
}

QString ChoreographyRecovery::songFile() const
{
    return m_slot.isEmpty() ? QString() : songOf(copyIn(m_slot));
}

QString ChoreographyRecovery::songOf(const QString &copyFile)
{
    QFile file(songIn(slotOf(copyFile)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(MaxSongPathBytes));
}

void ChoreographyRecovery::setSong(const QString &songFile)
{
    m_song = songFile;
}

QStringList ChoreographyRecovery::leftovers()
{
    // Copies of the editor before per-editor folders lie in the folder itself.
    const QString root = normal(m_root);
    QStringList folders{root};
    for (const QString &name :
         QDir(root).entryList({QLatin1String(SlotFilter)}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders << normal(QDir(root).filePath(name));
    QStringList copies;
    for (const QString &slot : folders) {
        if (slot == m_slot || !hold(slot))
            continue;
        if (isRestorable(copyIn(slot)))
            copies << copyIn(slot);
        else if (!QFileInfo::exists(copyIn(slot)) && slot != root)
            // An editor that ended before it had anything to keep.
            removeSlot(slot);
        else
            release(copyIn(slot));
    }
    std::sort(copies.begin(), copies.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).lastModified() > QFileInfo(b).lastModified();
    });
    return copies;
}

bool ChoreographyRecovery::isCopy(const QString &fileName) const
{
    const QString root = normal(m_root);
    const QString slot = slotOf(fileName);
    return QFileInfo(fileName).fileName() == QLatin1String(CopyName) &&
           (slot == root || QFileInfo(slot).absolutePath() == root);
}

bool ChoreographyRecovery::hold(const QString &slot)
{
    if (m_held.count(slot))
        return true;
    auto lock = std::make_unique<QLockFile>(QDir(slot).filePath(QLatin1String(LockName)));
    // Held for as long as its editor runs, however long that is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_held[slot] = std::move(lock);
    return true;
}

bool ChoreographyRecovery::adopt(const QString &copyFile)
{
    const QString slot = slotOf(copyFile);
    if (!isCopy(copyFile) || slot == m_slot)
        return slot == m_slot;
    if (!hold(slot))
        return false;
    m_delay->stop();
    // This editor's own copy, if any, is superseded by the one taken over.
    if (!m_slot.isEmpty())
        removeSlot(m_slot);
    m_slot = slot;
    m_lock = std::move(m_held[slot]);
    m_held.erase(slot);
    return true;
}

void ChoreographyRecovery::drop(const QString &copyFile)
{
    const QString slot = slotOf(copyFile);
    if (isCopy(copyFile) && slot != m_slot && hold(slot))
        removeSlot(slot);
}

void ChoreographyRecovery::release(const QString &copyFile)
{
    m_held.erase(slotOf(copyFile));
}

void ChoreographyRecovery::removeSlot(const QString &slot)
{
    QFile::remove(copyIn(slot));
    QFile::remove(songIn(slot));
    if (slot == m_slot) {
        m_lock.reset();
        m_slot.clear();
    }
    // Unlocking removes the lock file.
    m_held.erase(slot);
    if (slot != normal(m_root))
        QDir().rmdir(slot);
}

void ChoreographyRecovery::changed()
{
    m_delay->start();
}

void ChoreographyRecovery::discard()
{
    m_delay->stop();
    if (!m_slot.isEmpty())
        removeSlot(m_slot);
}

bool ChoreographyRecovery::makeSlot(QString *error)
{
    if (!m_slot.isEmpty())
        return true;
    if (!QDir().mkpath(m_root)) {
        *error = tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(m_root));
        return false;
    }
    // Made new by mkdtemp, private to this user: nothing can stand in it yet.
    QTemporaryDir slot(QDir(m_root).filePath(QLatin1String(SlotPattern)));
    if (!slot.isValid()) {
        *error = tr("No folder could be made in %1: %2")
                     .arg(QDir::toNativeSeparators(m_root), slot.errorString());
        return false;
    }
    auto lock = std::make_unique<QLockFile>(QDir(slot.path()).filePath(QLatin1String(LockName)));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        *error =
            tr("The folder %1 could not be locked.").arg(QDir::toNativeSeparators(slot.path()));
        return false;
    }
    slot.setAutoRemove(false);
    m_slot = normal(slot.path());
    m_lock = std::move(lock);
    return true;
}

bool ChoreographyRecovery::write(const QByteArray &choreography, QString *error)
{
    m_delay->stop();
    QString reason;
    // The song first: a copy is only offered with the song it belongs to.
    // Both are made new, so that a link at either name is never written through.
    const bool written = makeSlot(&reason) &&
                         FreshFile::replace(songIn(m_slot), m_song.toUtf8(), &reason) &&
                         FreshFile::replace(copyIn(m_slot), choreography, &reason);
    if (!written && error)
        *error = reason;
    return written;
}
