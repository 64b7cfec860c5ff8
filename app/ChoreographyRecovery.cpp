#include "ChoreographyRecovery.h"

#include "ChoreographyFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {
const char RecoveryFolder[] = "recovery";
const char CopyName[] = "unsaved.zmb";
const char SongName[] = "song.txt";
} // namespace

ChoreographyRecovery::ChoreographyRecovery(QObject *parent)
    : ChoreographyRecovery(
          QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
              .filePath(QLatin1String(RecoveryFolder)),
          parent)
{
}

ChoreographyRecovery::ChoreographyRecovery(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_delay(new QTimer(this))
{
    m_delay->setSingleShot(true);
    m_delay->setInterval(DelayMs);
    connect(m_delay, &QTimer::timeout, this, &ChoreographyRecovery::copyDue);
}

bool ChoreographyRecovery::hasCopy() const
{
    return QFile::exists(copyFile());
}

QString ChoreographyRecovery::copyFile() const
{
    return QDir(m_folder).filePath(QLatin1String(CopyName));
}

QString ChoreographyRecovery::songListFile() const
{
    return QDir(m_folder).filePath(QLatin1String(SongName));
}

QString ChoreographyRecovery::songFile() const
{
    QFile file(songListFile());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A path, not a document: anything longer is not ours.
    return QString::fromUtf8(file.read(64 * 1024));
}

void ChoreographyRecovery::setSong(const QString &songFile)
{
    m_song = songFile;
}

void ChoreographyRecovery::changed()
{
    m_delay->start();
}

void ChoreographyRecovery::discard()
{
    m_delay->stop();
    QFile::remove(copyFile());
    QFile::remove(songListFile());
}

bool ChoreographyRecovery::write(const QByteArray &choreography, QString *error)
{
    m_delay->stop();
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    // The song first: a copy is only offered with the song it belongs to.
    QSaveFile song(songListFile());
    if (!song.open(QIODevice::WriteOnly) || song.write(m_song.toUtf8()) < 0 || !song.commit()) {
        if (error)
            *error = song.errorString();
        return false;
    }
    return ChoreographyFile::save(copyFile(), choreography, error);
}
