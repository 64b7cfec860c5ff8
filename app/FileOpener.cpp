/*
 * Carries out a request to open files as a small sequence: check the paths, ask the user, load the
 * song, then the choreography. Song loading ends later, through songShown() or songFailed(), so
 * the choreography is held in the waiting members until then. With a song already shown, a lone
 * choreography is opened directly.
 */
#include "FileOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The titles of the boxes the song loading and the choreography loading
// show for a file they cannot use.
constexpr char SongErrorTitle[] = "Error opening files";
constexpr char DanceErrorTitle[] = "Dance Load Error";

} // namespace

FileOpener::FileOpener(QWidget *window, Commands commands)
    : QObject(window), m_window(window), m_commands(std::move(commands))
{
}

bool FileOpener::readable(const QString &path, const QString &title)
{
    const QFileInfo info(path);
    QString reason;
    // The tests go from general to particular, so the first that fails names the reason.
    if (!info.exists())
        reason = tr("There is no such file.");
    else if (!info.isFile())
        reason = tr("This is no file.");
    else if (!info.isReadable())
        reason = tr("The file cannot be read.");
    if (reason.isEmpty())
        return true;
    QMessageBox::warning(m_window, title, tr("%1: %2").arg(QDir::toNativeSeparators(path), reason));
    return false;
}

void FileOpener::open(const FileArguments &files)
{
    if (!files.error.isEmpty()) {
        QMessageBox::warning(m_window, tr(SongErrorTitle), files.error);
        return;
    }
    if (!files.song.isEmpty()) {
        // Both files are checked before the question, so the user is not asked to give up work for
        // a pair that cannot be opened.
        if (!readable(files.song, tr(SongErrorTitle)) ||
            (!files.choreography.isEmpty() && !readable(files.choreography, tr(DanceErrorTitle))) ||
            !m_commands.confirmSong())
            return;
        openSongThen(files.song, files.choreography);
        return;
    }
    if (files.choreography.isEmpty() || !readable(files.choreography, tr(DanceErrorTitle)))
        return;
    if (m_commands.hasSong()) {
        if (m_commands.confirmChoreography())
            m_commands.openChoreography(files.choreography);
        return;
    }
    // A choreography is made for a song: that one is loaded first.
    if (!m_commands.confirmSong())
        return;
    // An empty answer means the user cancelled, and nothing is loaded.
    const QString song = m_commands.chooseSong();
    if (!song.isEmpty())
        openSongThen(song, files.choreography);
}

void FileOpener::openSongThen(const QString &song, const QString &choreography)
{
    // Set before the load starts, since the answer may come while openSong() still runs. An empty
    // choreography replaces an older one, so a newer request for a song alone cancels the wait.
    m_waitingSong = song;
    m_waitingChoreography = choreography;
    m_commands.openSong(song);
}

void FileOpener::songShown(const QString &songFile)
{
    // Taken out and cleared before the call, so the choreography opens once. Any song shown ends
    // the wait, but only the awaited one opens it.
    const QString choreography = m_waitingChoreography;
    const bool waited = !choreography.isEmpty() && songFile == m_waitingSong;
    m_waitingSong.clear();
    m_waitingChoreography.clear();
    if (waited)
        m_commands.openChoreography(choreography);
}

void FileOpener::songFailed()
{
    m_waitingSong.clear();
    m_waitingChoreography.clear();
}
