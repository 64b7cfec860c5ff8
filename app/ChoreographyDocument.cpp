#include "ChoreographyDocument.h"

#include "AppInfo.h"
#include "BarCommand.h"
#include "BarsContainer.h"
#include "Choreography.h"
#include "ChoreographyEditor.h"
#include "ChoreographyFile.h"
#include "ChoreographyRecovery.h"
#include "GridLoadCommand.h"
#include "OkBox.h"
#include "SaveFileDialog.h"
#include "SongGrids.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>

#include <algorithm>
#include <climits>

namespace {

constexpr char DanceFileFilter[] = "Zumbo File (*.dat *.DAT)";
// Added to a name typed without an extension, so the Load dialog shows it.
const QString DanceFileSuffix = QStringLiteral("dat");

} // namespace

ChoreographyDocument::ChoreographyDocument(QWidget *window, const Parts &parts)
    : QObject(window), m_window(window), m_parts(parts), m_recovery(new ChoreographyRecovery(this))
{
    // The recovery decides when a copy is due; the bytes come from here, so they are made at that
    // moment and hold the newest state.
    connect(m_recovery, &ChoreographyRecovery::copyDue, this,
            &ChoreographyDocument::writeRecoveryCopy);
    // Undo and redo move the index too. Saved at index 3, a new edit gives index 4 and counts as a
    // change; undoing it returns to 3, which is clean, so nothing is reported here and the handler
    // below discards the copy.
    connect(m_parts.undoStack, &QUndoStack::indexChanged, this, [this] {
        if (!m_parts.undoStack->isClean())
            m_recovery->changed();
    });
    connect(m_parts.undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        // Saved, loaded, or back where it was saved: the file holds it all.
        if (clean)
            m_recovery->discard();
    });
}

// Gives for example "... - dance.dat[*]". Qt turns the "[*]" into an asterisk while the window is
// marked modified and hides it otherwise, so it must stay in the title.
QString ChoreographyDocument::windowTitle() const
{
    QString title = tr(AppInfo::WindowTitle);
    if (!m_file.isEmpty())
        title += QStringLiteral(" - ") + ChoreographyFile::shown(QFileInfo(m_file).fileName());
    return title + QStringLiteral("[*]");
}

void ChoreographyDocument::setFile(const QString &fileName)
{
    m_file = fileName;
    emit titleChanged(windowTitle());
}

// Asks before the current choreography is given up; false means the user cancelled and the caller
// must stop. Without bars there is nothing to lose and no question is asked. The flag behind
// discarded is only ever set to true, so the caller has to start it at false; it may be null.
bool ChoreographyDocument::confirmDrop(const QString &text, const QString &informativeText,
                                       const QString &title, bool *discarded)
{
    if (m_parts.bars->isEmpty())
        return true;
    QMessageBox box;
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setWindowTitle(title);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Pressing Enter at once cancels, so a hasty key does not drop the work.
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        save();
        return true;
    case QMessageBox::Discard:
        if (discarded)
            *discarded = true;
        return true;
    default:
        return false;
    }
}

// Last step before the window goes. The copy is written here directly, as there may be no later
// copyDue to do it.
bool ChoreographyDocument::confirmClose()
{
    bool discarded = false;
    if (!confirmDrop(tr("Before leaving,"),
                     tr("do you want to save or discard your existing choreography?"),
                     tr("Exit Dialog"), &discarded))
        return false;
    // Saved or dropped on purpose, nothing is left to recover; after a save
    // that was cancelled or failed the copy is offered next time.
    if (discarded || m_parts.undoStack->isClean())
        m_recovery->discard();
    else
        writeRecoveryCopy();
    return true;
}

// Clearing leaves the stack clean. If it held unsaved steps, cleanChanged fires and the old song's
// recovery copy is discarded with them. The name is emptied as well, since the file belonged to
// the old song.
void ChoreographyDocument::songReplaced()
{
    // The history speaks of the old song's beats.
    m_parts.undoStack->clear();
    setFile(QString());
    m_parts.editor->updateActions();
}

void ChoreographyDocument::songShown(const QString &songFile)
{
    // Comes before the load below, whose push already reports a change to the recovery.
    m_recovery->setSong(songFile);
    // The copy becomes this editor's once it is shown; until then it stays
    // where it is, for a later start if this song is not the one it is for.
    if (!m_recoverySong.isEmpty() && m_recoverySong == songFile &&
        loadChoreography(m_recoveryCopy, tr("Restore Choreography")))
        m_recovery->adopt(m_recoveryCopy);
    else if (!m_recoveryCopy.isEmpty())
        m_recovery->release(m_recoveryCopy);
    // Both are forgotten whatever happened above, so a copy is tried for one song only and not
    // again when the next song is shown.
    m_recoverySong.clear();
    m_recoveryCopy.clear();
}

void ChoreographyDocument::save()
{
    if (m_parts.bars->isEmpty()) {
        OkBox::show(tr("Nothing to do..."), tr("Please Excuse"), tr("There is nothing to save."));
        return;
    }
    saveAsking(tr("Select Filename to Save"), QString());
}

void ChoreographyDocument::saveAs()
{
    if (m_parts.bars->isEmpty()) {
        OkBox::show(tr("Nothing to do..."), tr("Please Excuse"), tr("There is nothing to save."));
        return;
    }
    saveAsking(tr("Save Choreography As"), m_file);
}

// Shared by save and saveAs. The document's name and the clean mark change only after the bytes
// are written, so a cancelled dialog or a failed write leaves the title, the unsaved state and the
// recovery copy as they were.
void ChoreographyDocument::saveAsking(const QString &caption, const QString &startName)
{
    m_saveFile =
        SaveFileDialog::ask(m_window, caption, tr(DanceFileFilter), DanceFileSuffix, startName);
    if (m_saveFile.isEmpty())
        return;
    QString reason;
    if (!ChoreographyFile::save(m_saveFile, choreographyBytes(), &reason)) {
        OkBox::show(tr("Save Error"), tr("The choreography could not be saved."),
                    tr("%1: %2").arg(QDir::toNativeSeparators(m_saveFile), reason),
                    QMessageBox::Warning);
        return;
    }
    // Turning the stack clean also discards the recovery copy, through the constructor's
    // connection. It must therefore stay behind the successful write.
    m_parts.undoStack->setClean();
    setFile(m_saveFile);
    emit fileUsed(m_saveFile);
}

bool ChoreographyDocument::confirmNewSong()
{
    return confirmDrop(tr("Confirm"), tr("Do you want to save or discard your choreography?"),
                       tr("Confirm Dialog"));
}

bool ChoreographyDocument::confirmLoad()
{
    return confirmDrop(tr("Confirm"),
                       tr("Do you want to save or discard your existing choreography?"),
                       tr("Confirm Dialog"));
}

void ChoreographyDocument::load()
{
    if (!confirmLoad())
        return;
    m_loadFile = QFileDialog::getOpenFileName(m_window, tr("Select Zumbo to Load"), QString(),
                                              tr(DanceFileFilter));
    open(m_loadFile);
}

// Loads a file and makes it the current document. A false result means the load was refused or
// failed, and the name and clean mark stay untouched.
bool ChoreographyDocument::open(const QString &fileName)
{
    bool asSaved = true;
    if (!loadChoreography(fileName, tr("Load Choreography"), &asSaved))
        return false;
    // A copy of unsaved work is no document: the work stays unsaved and
    // untitled, and the copy stays until the work is saved elsewhere.
    if (m_recovery->isCopy(fileName)) {
        // Returns before setClean on purpose: the load's push left the stack unclean, and marking
        // it clean would discard the very copy that was just adopted.
        m_recovery->adopt(fileName);
        return true;
    }
    // Loaded on another grid than the file's: saving would not give the file.
    if (asSaved)
        m_parts.undoStack->setClean();
    setFile(fileName);
    emit fileUsed(fileName);
    return true;
}

bool ChoreographyDocument::loadChoreography(const QString &fileName, const QString &stepText,
                                            bool *asSaved)
{
    ChoreographyFile file;
    // A grid saved with the dance for this song decides the slots it is read for.
    SongGrids::GridChoice choice;
    const auto result = m_parts.grids->readChoreography(file, fileName, &choice);
    if (!choice.error.isEmpty()) {
        OkBox::show(tr("Dance Load Error"), choice.error, QDir::toNativeSeparators(fileName),
                    QMessageBox::Warning);
        return false;
    }
    switch (result) {
    case ChoreographyFile::Result::NotOpened:
        return false;
    case ChoreographyFile::Result::TooLarge:
        OkBox::show(tr("Dance Load Error"),
                    tr("The file is far too large to be a choreography and was not read."),
                    tr("%1 (%2 bytes)")
                        .arg(ChoreographyFile::shown(QDir::toNativeSeparators(fileName)))
                        .arg(file.fileSize()),
                    QMessageBox::Warning);
        return false;
    case ChoreographyFile::Result::OtherSong:
        // A file cut inside its header names no song: the details say so.
        OkBox::show(tr("Confirm Dialog"),
                    tr("Dance Load Error, this file is for\n Artist: %1\n Title: %2")
                        .arg(ChoreographyFile::shown(file.header().artist),
                             ChoreographyFile::shown(file.header().title)),
                    file.headerCut() ? tr("The file ends inside its header: it was cut short "
                                          "or is no choreography.")
                                     : QString());
        return false;
    case ChoreographyFile::Result::Loaded:
        break;
    }
    if (choice.gridChanged && !confirmTrackedGrid(fileName))
        return false;
    // One step: Undo brings the previous choreography back (and its grid).
    ChoreographyEditor *editor = m_parts.editor;
    // A saved grid comes with its bars in one change; on the current grid the
    // file's bars come last.
    const BeatBars bars = m_parts.choreography->bars();
    const bool ownGrid = !choice.grid.isEmpty();
    QUndoCommand *step = ownGrid ? editor->replacement(stepText, {}, {})
                                 : editor->replacement(stepText, file.motor(), file.led());
    // The saved grid with its bars and the file's primitives come last, after
    // the step's own children took the current primitives away.
    if (ownGrid)
        new GridLoadCommand(m_parts.choreography, choice.grid, choice.bars, file.motor(),
                            file.led(), step);
    if (choice.grid.isEmpty() && choice.bars != bars)
        new BarCommand(m_parts.choreography, QString(), bars, choice.bars, step);
    m_parts.undoStack->push(step);
    if (!choice.notice.isEmpty()) {
        if (asSaved)
            *asSaved = false;
        OkBox::show(tr("Dance Load Error"), choice.notice, QDir::toNativeSeparators(fileName),
                    QMessageBox::Warning);
    }
    if (!file.isWhole())
        reportPartialLoad(file);
    return true;
}

// Yes only gets a new label; its role and return value stay, so the comparison at the end still
// holds. Escape or closing the box counts as Cancel, and the load stops before anything changes.
bool ChoreographyDocument::confirmTrackedGrid(const QString &fileName)
{
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Dance Load"));
    box.setText(tr("The beat grid was changed since this choreography was made."));
    box.setInformativeText(tr("%1 was made on the beat tracker's grid. Load it on that grid? "
                              "Undo brings back the current grid and choreography.")
                               .arg(ChoreographyFile::shown(QFileInfo(fileName).fileName())));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    box.button(QMessageBox::Yes)->setText(tr("Load on the Tracker's Grid"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes;
}

// The plural form takes an int while the count is 64-bit, so it is capped: 3000000000 skipped
// records are shown as 2147483647 instead of wrapping to a negative number. A damaged file with no
// skipped records gets the second text.
void ChoreographyDocument::reportPartialLoad(const ChoreographyFile &file)
{
    const QString text =
        file.skipped() > 0
            ? tr("The choreography file is damaged: %n record(s) could not be loaded; "
                 "the rest was loaded. Undo brings the previous choreography back.",
                 nullptr, int(std::min<qint64>(file.skipped(), INT_MAX)))
            : tr("The choreography file is damaged; what could be read was loaded. "
                 "Undo brings the previous choreography back.");
    OkBox::show(tr("Dance Load Error"), text, file.problems(), QMessageBox::Warning);
}

QByteArray ChoreographyDocument::choreographyBytes() const
{
    QByteArray bytes = ChoreographyFile::write(*m_parts.choreography);
    m_parts.grids->appendGridSection(bytes);
    return bytes;
}

// Runs when a copy is due and on closing. A success resets the failure flag, so each new run of
// failures is announced once: fail, fail, success, fail shows the message at the first and the
// last.
void ChoreographyDocument::writeRecoveryCopy()
{
    // An emptied choreography is nothing to bring back.
    if (m_parts.undoStack->isClean() || m_parts.bars->isEmpty()) {
        m_recovery->discard();
        return;
    }
    QString reason;
    if (m_recovery->write(choreographyBytes(), &reason)) {
        m_recoveryFailed = false;
        return;
    }
    qWarning() << "the unsaved choreography could not be copied:" << reason;
    // Said once, where the user looks, not at every change.
    auto *mainWindow = qobject_cast<QMainWindow *>(m_window);
    if (!m_recoveryFailed && mainWindow)
        mainWindow->statusBar()->showMessage(
            tr("Unsaved work cannot be kept safe against a crash: %1").arg(reason));
    m_recoveryFailed = true;
}

// Goes through the leftover copies until one is not discarded. With three copies, discarding the
// first and restoring the second releases the third for a later start. The song and copy are
// stored before songRequested is emitted, because a directly connected receiver may reach
// songShown before the emit returns.
void ChoreographyDocument::offerRecovery()
{
    const QStringList copies = m_recovery->leftovers();
    for (int i = 0; i < copies.size(); ++i) {
        const QString &copy = copies[i];
        switch (askRecovery(copy)) {
        case QMessageBox::Yes:
            m_recoverySong = ChoreographyRecovery::songOf(copy);
            m_recoveryCopy = copy;
            emit songRequested(m_recoverySong);
            break;
        case QMessageBox::Discard:
            m_recovery->drop(copy);
            continue;
        default:
            // Asked again at the next start.
            m_recovery->release(copy);
            break;
        }
        // One song at a time: the other copies wait for a later start.
        for (int j = i + 1; j < copies.size(); ++j)
            m_recovery->release(copies[j]);
        return;
    }
}

// Returns the chosen button: Yes to restore, Discard to drop the copy, Cancel or Escape to keep it
// for later.
int ChoreographyDocument::askRecovery(const QString &copy)
{
    const QString song = ChoreographyRecovery::songOf(copy);
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Recover Choreography"));
    box.setText(tr("Zumbo closed before the last choreography was saved."));
    if (song.isEmpty() || !QFileInfo::exists(song)) {
        // Without its song it cannot be shown; it stays until dropped.
        box.setInformativeText(
            (song.isEmpty()
                 ? tr("The song it was made for is not known.")
                 : tr("Its song is no longer at %1.").arg(QDir::toNativeSeparators(song))) +
            QLatin1Char(' ') +
            tr("The choreography is kept in %1.").arg(QDir::toNativeSeparators(copy)));
        // Without Yes here, offerRecovery cannot request a song that is unknown or gone.
        box.setStandardButtons(QMessageBox::Discard | QMessageBox::Cancel);
    } else {
        box.setInformativeText(tr("Restore it? Its song %1 is loaded first.")
                                   .arg(ChoreographyFile::shown(QFileInfo(song).fileName())));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(tr("Restore"));
        box.setDefaultButton(QMessageBox::Yes);
    }
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec();
}
