/*
 * Turns the commands of the Beats menu, and the clicks and drags on the ruler and waveform, into
 * changes of the choreography's beat grid. An edit takes a copy of the current grid, lets
 * BeatGridOps compute a GridChange from it, and hands that to run(), which either reports the
 * refusal or pushes one GridCommand on the shared undo stack. Imports, taps and a new tracker run
 * end in the same place, while seeking, the metronome and exports leave the grid alone. setSong()
 * has to run before the song commands do anything, because hasSong() depends on the grids it
 * records.
 */
#include "BeatGridActions.h"

#include "BarActions.h"
#include "BarsContainer.h"
#include "BeatGridFormat.h"
#include "BeatList.h"
#include "Choreography.h"
#include "ChoreographyFile.h"
#include "Constants.h"
#include "GridCommand.h"
#include "Metronome.h"
#include "PlayerSeek.h"
#include "SaveFileDialog.h"
#include "TimeRuler.h"
#include "Transport.h"
#include "WaveData.h"
#include "WaveformLane.h"
#include "WaveformSummary.h"

#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QUndoStack>
#include <phonon/MediaObject>

#include <memory>

namespace {

// A grid file beyond this is no grid file and is not read into memory.
constexpr qint64 GridFileMaxBytes = 16 * 1024 * 1024;
// Converts between the player's milliseconds and the grid's samples: 1500 ms at 44100 Hz is sample
// 66150.
constexpr int MsPerSecond = 1000;
// Nudges in a row are one undo step.
constexpr int NudgeMergeId = 1;

} // namespace

// Members are initialized in the order the header declares them, not the order written here.
// m_songGrids needs m_choreography, and m_metronome needs both m_choreography and m_seek, so those
// must stay declared before their users. `bars` and `transport` are dereferenced at once and must
// not be null.
BeatGridActions::BeatGridActions(QWidget *window, BarsContainer *bars, Transport *transport,
                                 QUndoStack *undoStack)
    : QObject(window), m_window(window), m_bars(bars), m_choreography(bars->choreography()),
      m_transport(transport), m_media(transport->seeker()->media()), m_undoStack(undoStack),
      m_songGrids(m_choreography), m_seek(transport->seeker()),
      m_metronome(new Metronome(m_seek, m_choreography, this))
{
    connect(m_choreography, &Choreography::gridChanged, this, [this] {
        // Undo and redo change the choreography without passing through run(), so listeners are
        // told from here and not from the commands. Without a song the change is not passed on.
        if (hasSong())
            emit gridChanged();
    });
    connect(m_seek, &PlayerSeek::positionChosen, this, &BeatGridActions::positionChosen);
    connect(m_metronome, &Metronome::message, this, &BeatGridActions::say);
    // The ruler only asks for an edit. The slots compute it and push it, so that a drag on the
    // ruler can be undone just like a menu command.
    TimeRuler *ruler = m_bars->timeRuler();
    connect(ruler, &TimeRuler::seekRequested, this, &BeatGridActions::seekToSample);
    connect(ruler, &TimeRuler::beatMoveRequested, this, &BeatGridActions::moveBeat);
    connect(ruler, &TimeRuler::beatAddRequested, this, &BeatGridActions::addBeat);
    connect(ruler, &TimeRuler::beatDeleteRequested, this, &BeatGridActions::deleteBeat);
    connect(m_bars->waveformLane(), &WaveformLane::seekRequested, this,
            &BeatGridActions::seekToSample);
}

// Creates one menu entry that needs a song and remembers it in m_songActions, where setSong()
// finds it to switch it on or off. An entry added to the menu by another way does not follow the
// song. The object name identifies the action independently of its translated text.
QAction *BeatGridActions::addAction(QMenu *menu, const QString &text, const QString &name,
                                    const QKeySequence &shortcut, const QString &tip)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setStatusTip(tip);
    // Like the other song commands, usable once a song is loaded.
    action->setEnabled(hasSong());
    menu->addAction(action);
    m_songActions.append(action);
    return action;
}

void BeatGridActions::addGridFileActions(QMenu *menu)
{
    struct Entries
    {
        BeatGridFormat::Kind kind;
        const char *importText;
        const char *importName;
        const char *importKey;
        const char *importTip;
        const char *exportText;
        const char *exportName;
        const char *exportKey;
        const char *exportTip;
    };
    // The table is built once, so QT_TR_NOOP only marks the texts for the translators. The lookup
    // happens through tr() when the menu is filled.
    static const Entries entries[] = {
        {BeatGridFormat::Kind::Labels, QT_TR_NOOP("&Import Beat Labels..."), "importLabels",
         QT_TR_NOOP("Ctrl+Shift+I"),
         QT_TR_NOOP("Use the labels of an audio editor's label file as the beats"),
         QT_TR_NOOP("E&xport Beat Labels..."), "exportLabels", QT_TR_NOOP("Ctrl+Shift+E"),
         QT_TR_NOOP("Write the beats as a label file for an audio editor")},
        {BeatGridFormat::Kind::TempoMap, QT_TR_NOOP("Imp&ort MIDI Tempo Map..."), "importTempoMap",
         "", QT_TR_NOOP("Use the tempo map of a MIDI file as the beats"),
         QT_TR_NOOP("Export MIDI Tempo Map..."), "exportTempoMap", "",
         QT_TR_NOOP("Write the beats as a MIDI tempo map, so a sequencer lines up with the dance")},
        {BeatGridFormat::Kind::Csv, QT_TR_NOOP("Import Beat &CSV..."), "importCsv", "",
         QT_TR_NOOP("Use the beat times of a CSV file as the beats"),
         QT_TR_NOOP("Export Beat C&SV..."), "exportCsv", "",
         QT_TR_NOOP("Write the beat times with their bar positions as CSV")},
    };
    for (const Entries &e : entries) {
        // Captured by value in both lambdas below: they run long after this loop variable is gone.
        const BeatGridFormat format = BeatGridFormat::of(e.kind);
        connect(addAction(menu, tr(e.importText), QLatin1String(e.importName),
                          QKeySequence(tr(e.importKey)), tr(e.importTip)),
                &QAction::triggered, this, [this, format] { importGrid(format); });
        connect(addAction(menu, tr(e.exportText), QLatin1String(e.exportName),
                          QKeySequence(tr(e.exportKey)), tr(e.exportTip)),
                &QAction::triggered, this, [this, format] { exportGrid(format); });
    }
}

QMenu *BeatGridActions::addMenu(QMenuBar *menuBar)
{
    QMenu *menu = menuBar->addMenu(tr("&Beats"));
    // Ties an action to an operation on the grid. grid() is read when the action is triggered, so
    // the operation sees the grid as it is then, not as it was when the menu was built. The
    // action's text without its mnemonic mark names the undo step: "&Double Tempo" becomes "Double
    // Tempo".
    const auto gridCommand = [this](QAction *action, auto op, int mergeId = -1) {
        connect(action, &QAction::triggered, this, [this, action, op, mergeId] {
            run(op(grid()), action->text().remove(QLatin1Char('&')), mergeId);
        });
    };
    // The two numbers are a signed fraction of the interval: 1, 2 is half a beat later, -1, 2 half
    // a beat earlier, and 1, 3 a third later.
    gridCommand(addAction(menu, tr("Shift Half a Beat &Later"), QStringLiteral("shiftHalfLater"),
                          QKeySequence(tr("Ctrl+]")),
                          tr("Move every beat to the middle of the interval after it")),
                [](const BeatGrid &g) { return BeatGridOps::shift(g, 1, 2); });
    gridCommand(addAction(menu, tr("Shift Half a Beat &Earlier"),
                          QStringLiteral("shiftHalfEarlier"), QKeySequence(tr("Ctrl+[")),
                          tr("Move every beat to the middle of the interval before it")),
                [](const BeatGrid &g) { return BeatGridOps::shift(g, -1, 2); });
    gridCommand(addAction(menu, tr("Shift a Third of a Beat L&ater"),
                          QStringLiteral("shiftThirdLater"), QKeySequence(tr("Ctrl+Alt+]")),
                          tr("Move every beat a third of its interval later (swing)")),
                [](const BeatGrid &g) { return BeatGridOps::shift(g, 1, 3); });
    gridCommand(addAction(menu, tr("Shift a Third of a Beat Ea&rlier"),
                          QStringLiteral("shiftThirdEarlier"), QKeySequence(tr("Ctrl+Alt+[")),
                          tr("Move every beat a third of its interval earlier (swing)")),
                [](const BeatGrid &g) { return BeatGridOps::shift(g, -1, 3); });
    menu->addSeparator();
    gridCommand(addAction(menu, tr("&Double Tempo"), QStringLiteral("doubleTempo"),
                          QKeySequence(tr("Ctrl+Shift+D")),
                          tr("Add a beat in the middle of every interval")),
                [](const BeatGrid &g) { return BeatGridOps::doubleTempo(g); });
    // Odd and even count from one, as the user sees the beats: keeping the odd ones keeps indexes
    // 0, 2, 4.
    gridCommand(addAction(menu, tr("&Halve Tempo (Keep Odd Beats)"), QStringLiteral("halveKeepOdd"),
                          QKeySequence(tr("Ctrl+Shift+H")),
                          tr("Keep beats 1, 3, 5, ... and remove the others")),
                [](const BeatGrid &g) { return BeatGridOps::halveTempo(g, true); });
    gridCommand(addAction(menu, tr("Halve Tempo (Keep E&ven Beats)"),
                          QStringLiteral("halveKeepEven"), QKeySequence(tr("Ctrl+Shift+J")),
                          tr("Keep beats 2, 4, 6, ... and remove the others")),
                [](const BeatGrid &g) { return BeatGridOps::halveTempo(g, false); });
    menu->addSeparator();
    (new BarActions(m_choreography, m_transport, m_undoStack, this))->addTo(menu);
    menu->addSeparator();
    // The step is given in milliseconds and converted with the grid's own rate, so it sounds
    // equally long in any song; at 44100 Hz, 10 ms is 441 samples. Both nudges pass the same merge
    // id, so that a step back joins the run of steps before it.
    gridCommand(
        addAction(menu, tr("&Nudge +10 ms"), QStringLiteral("nudgeLater"),
                  QKeySequence(tr("Ctrl+.")), tr("Move the whole grid 10 ms later")),
        [](const BeatGrid &g) { return BeatGridOps::nudge(g, g.samplesForMs(NudgeMs)); },
        NudgeMergeId);
    gridCommand(
        addAction(menu, tr("N&udge -10 ms"), QStringLiteral("nudgeEarlier"),
                  QKeySequence(tr("Ctrl+,")), tr("Move the whole grid 10 ms earlier")),
        [](const BeatGrid &g) { return BeatGridOps::nudge(g, -g.samplesForMs(NudgeMs)); },
        NudgeMergeId);
    menu->addSeparator();
    connect(addAction(menu, tr("&Tap Beat"), QStringLiteral("tapBeat"), QKeySequence(tr("T")),
                      tr("While the song plays, press T on every beat")),
            &QAction::triggered, this, &BeatGridActions::tapBeat);
    connect(addAction(menu, tr("Use Ta&pped Beats"), QStringLiteral("useTappedBeats"),
                      QKeySequence(tr("Ctrl+T")),
                      tr("Replace the beats over the tapped stretch with the taps")),
            &QAction::triggered, this, &BeatGridActions::useTappedBeats);
    connect(addAction(menu, tr("&Find Beats Again"), QStringLiteral("findBeatsAgain"),
                      QKeySequence(tr("Ctrl+Shift+F")),
                      tr("Run the beat tracker on the song again")),
            &QAction::triggered, this, &BeatGridActions::findBeatsAgain);
    menu->addSeparator();
    addGridFileActions(menu);
    menu->addSeparator();
    QAction *metronome = addAction(menu, tr("&Metronome"), QStringLiteral("metronome"),
                                   QKeySequence(tr("Ctrl+Shift+K")),
                                   tr("Hear a click on every beat while the song plays"));
    // The check mark is not reset by setSong(), so a metronome left on carries over to the next
    // song.
    metronome->setCheckable(true);
    connect(metronome, &QAction::toggled, m_metronome, &Metronome::setOn);
    return menu;
}

// Moves every part that depends on the song to the new one. The order matters: hasSong() asks
// m_songGrids, so the actions are refreshed only after setTracked().
void BeatGridActions::setSong(WaveData *wave, const QString &songFile)
{
    m_wave = wave;
    m_metronome->setSong(wave, songFile);
    // The song came with the tracker's grid and bars.
    m_songGrids.setTracked(m_choreography->grid(), m_choreography->bars());
    for (QAction *action : qAsConst(m_songActions))
        action->setEnabled(hasSong());
    // Taps are sample positions in the old song and mean nothing in the new one. The ruler holds
    // what it was last given, so it is told as well.
    m_taps.clear();
    m_bars->timeRuler()->setTaps(m_taps);
    m_bars->waveformLane()->setSummary(
        wave ? std::make_shared<const WaveformSummary>(wave->song(), wave->sampleCount())
             : nullptr);
    // The history belongs to the tracks of the song before.
    m_undoStack->clear();
    // After the player has taken the new song.
    m_metronome->schedule();
}

// Returns a copy, so a caller's grid stays as it was while a command changes the choreography's.
BeatGrid BeatGridActions::grid() const
{
    return hasSong() ? m_choreography->grid() : BeatGrid();
}

bool BeatGridActions::isMetronomeOn() const
{
    return m_metronome->isOn();
}

// The text is stored before the signal goes out, so a receiver that asks lastMessage() gets the
// same one. importGrid() also reads it back to extend it.
void BeatGridActions::say(const QString &text)
{
    m_lastMessage = text;
    emit message(text);
}

// The single way for this class's grid edits to reach the undo stack. The caller has already
// computed `change`, on an empty grid if there is no song, so the song is checked first to give
// the plainer message. Returns true only when a command was pushed; a refused change leaves grid
// and history untouched.
bool BeatGridActions::run(const GridChange &change, const QString &text, int mergeId)
{
    if (!hasSong()) {
        say(tr("Load a song first."));
        return false;
    }
    if (!change.ok) {
        say(change.message);
        return false;
    }
    auto *command =
        new GridCommand(m_choreography, text, change.grid, change.keepsIndices, mergeId);
    // Read first: a command merged into the previous one is deleted by the push.
    const int dropped = command->dropped();
    // Pushing also carries the command out, and from here on the stack owns it.
    m_undoStack->push(command);
    say(dropped == 0 ? tr("%1: %2 beats.").arg(text).arg(change.grid.count())
                     : tr("%1: %2 beats; %3 primitive(s) could not be kept and were removed.")
                           .arg(text)
                           .arg(change.grid.count())
                           .arg(dropped));
    return true;
}

// Serializes the current tracks in memory. The stream format is set before anything is written,
// since it governs only what follows.
QByteArray BeatGridActions::trackSections() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    ChoreographyFile::writeTracks(out, *m_choreography);
    return bytes;
}

// Multiplies before dividing, to keep the precision: sample 66150 at 44100 Hz gives 1500 ms. The
// rate check keeps an empty grid from causing a division by zero.
void BeatGridActions::seekToSample(qint64 sample)
{
    const BeatGrid current = grid();
    if (current.sampleRate() > 0)
        m_seek->seekTo(sample * MsPerSecond / current.sampleRate());
}

void BeatGridActions::tapBeat()
{
    const BeatGrid current = grid();
    if (m_media->state() != Phonon::PlayingState || current.sampleRate() <= 0) {
        say(tr("Tap while the song plays."));
        return;
    }
    // The player's time in milliseconds becomes a sample position: 2000 ms at 44100 Hz is 88200.
    // Taps are kept in the order they were pressed, so after a seek backwards they need not
    // ascend.
    m_taps.push_back(qint32(m_media->currentTime() * current.sampleRate() / MsPerSecond));
    m_bars->timeRuler()->setTaps(m_taps);
    say(tr("%1 taps; \"Use Tapped Beats\" puts them in the grid.").arg(m_taps.size()));
}

void BeatGridActions::useTappedBeats()
{
    // Taps are dropped only once they are in the grid. If the change is refused they stay, and the
    // user can go on tapping. Undoing the step does not bring them back.
    if (run(BeatGridOps::replaceWithTaps(grid(), m_taps), tr("Use Tapped Beats"))) {
        m_taps.clear();
        m_bars->timeRuler()->setTaps(m_taps);
    }
}

void BeatGridActions::findBeatsAgain()
{
    // A song can be on the timeline without its wave, and the tracker needs the samples.
    if (!hasSong() || !m_wave)
        return;
    const BeatGrid &current = m_choreography->grid();
    // The tracker fills a separate list, so a cancelled or failed run leaves the current grid as
    // it is. The list gets the song's length and rate first.
    BeatList found(BeatGrid::Capacity);
    found.setLength(current.length());
    found.setSampleRate(current.sampleRate());
    if (!m_wave->extractBeats(&found) || found.count() == 0) {
        say(tr("No beats found or canceled"));
        return;
    }
    // The result goes in as an ordinary edit, so Undo brings back the beats that were corrected by
    // hand.
    run(BeatGridOps::replaceAll(current, BeatGrid::fromBeatList(found).beats()),
        tr("Find Beats Again"));
}

void BeatGridActions::importGrid(const BeatGridFormat &format)
{
    if (!hasSong())
        return;
    const QString fileName = QFileDialog::getOpenFileName(
        m_window, tr("Import %1").arg(format.name()), QString(), format.filter());
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        say(tr("%1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    // Checked before reading, so that a huge file chosen by mistake does not fill the memory. A
    // file of exactly 16777216 bytes is still read.
    if (file.size() > GridFileMaxBytes) {
        say(tr("%1 is far too large to be a beat grid file (%2 bytes); it was not read.")
                .arg(QDir::toNativeSeparators(fileName))
                .arg(file.size()));
        return;
    }
    const BeatGrid current = grid();
    // The read is capped as well, because a file may grow after its size was checked.
    const BeatGridFormat::Import read =
        format.read(file.read(GridFileMaxBytes), current.length(), current.sampleRate());
    if (!read.error.isEmpty()) {
        say(read.error);
        return;
    }
    // run() has just left its own message in m_lastMessage. The note about the labels left out is
    // added to it, since shown alone it would replace the beat count.
    if (run(BeatGridOps::replaceAll(current, read.beats), tr("Import %1").arg(format.name())) &&
        read.outside > 0)
        say(m_lastMessage + QLatin1Char(' ') +
            tr("%1 label(s) outside the song were left out.").arg(read.outside));
}

void BeatGridActions::exportGrid(const BeatGridFormat &format)
{
    if (!hasSong())
        return;
    const QString fileName = SaveFileDialog::ask(m_window, tr("Export %1").arg(format.name()),
                                                 format.filter(), format.suffix());
    if (fileName.isEmpty())
        return;
    // A device or a pipe would be replaced by a regular file (or block the
    // window while nothing reads it): only files are written.
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile()) {
        say(tr("%1 is not a regular file; the beats were not written.")
                .arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    // The bytes are complete before the target is opened, so a grid the format cannot express
    // leaves an existing file untouched.
    const BeatGridFormat::Export out = format.write(grid(), m_choreography->bars());
    if (!out.error.isEmpty()) {
        say(out.error);
        return;
    }
    QSaveFile file(fileName);
    // commit() is reached only after a full write, and only then does the new content take the
    // place of the old file. On any failure before that, QSaveFile throws its temporary file away.
    if (!file.open(QIODevice::WriteOnly) || file.write(out.bytes) != out.bytes.size() ||
        !file.commit())
        say(tr("%1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    else
        say(tr("%1 beats written to %2")
                .arg(grid().count())
                .arg(QDir::toNativeSeparators(fileName)));
}

void BeatGridActions::songSourceRestored()
{
    m_metronome->schedule();
}

// Indexes count from 0 and the undo text from 1: index 4 is shown as "Move Beat 5".
void BeatGridActions::moveBeat(int index, qint64 sample)
{
    run(BeatGridOps::moveBeat(grid(), index, qint32(sample)), tr("Move Beat %1").arg(index + 1));
}

void BeatGridActions::addBeat(qint64 sample)
{
    run(BeatGridOps::addBeat(grid(), qint32(sample)), tr("Add Beat"));
}

void BeatGridActions::deleteBeat(int index)
{
    run(BeatGridOps::deleteBeat(grid(), index), tr("Delete Beat %1").arg(index + 1));
}
