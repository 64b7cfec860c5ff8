/*
 * Builds the editor's main window and joins its parts by signals; most of the work is done by
 * controllers that the window creates. Construction goes from the player, choreography and undo
 * stack to actions, widgets, song session and controllers, and ends with connections and menus,
 * because each stage uses objects of the ones before. A song arrives through the session's
 * songChanged signal, and the slot behind it hands the new buffer to the views and unlocks the
 * controls that need a song. Playback runs the other way: the transport reports the player's
 * position and state, and the timeline and the preview follow. Questions about unsaved work are
 * left to the document.
 */
#include "testDrop.h"

#include "AppInfo.h"
#include "BeatPosition.h"
#include "Constants.h"
#include "ElidedLabel.h"
#include "PositionDisplay.h"

#include "BarsContainer.h"
#include "BeatGridActions.h"
#include "Choreography.h"
#include "ChoreographyDocument.h"
#include "ChoreographyEditor.h"
#include "DanceChecker.h"
#include "DanceExport.h"
#include "DanceSuggestion.h"
#include "DesktopFiles.h"
#include "LedBox.h"
#include "MotorBox.h"
#include "OkBox.h"
#include "PlaybackKeys.h"
#include "RecentFilesMenu.h"
#include "RobotPreview.h"
#include "SongSession.h"
#include "Transport.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <phonon/AudioOutput>
#include <phonon/MediaObject>
#include <phonon/Path>
#include <phonon/SeekSlider>
#include <phonon/VolumeSlider>

// The same name the loader uses, so takeSong gives the beat actions the file the loader names.
const char *const testDrop::DecodedSongFile = SongLoader::DecodedSongFile;

namespace {

// Bounds the memory the undo history can hold.
constexpr int UndoLimit = 500;
// Together with the height set at the end of createLayout this makes the 1024x580 minimum that the
// top row is arranged for.
constexpr int MinimumWindowWidth = 1024;
constexpr int ExtraWindowHeight = 100;
constexpr int CentralMargin = 5;
constexpr int InfoBoxMinimumWidth = 200;
constexpr int InfoBoxMaximumWidth = 250;
constexpr int MotorBoxMinimumWidth = 250;
constexpr char VolumeImageFile[] = "images/volume.png";

// createLayout both draws and measures the info labels with this font; the fixed heights fit only
// as long as the two agree.
QFont infoFont()
{
    return QFont(QString::fromLatin1(Zumbo::CaptionFontFamily), Zumbo::CaptionFontPointSize);
}

// A label whose height is fixed to one line of its current text.
QLabel *infoLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    // Only the height is pinned, so a text set later, such as the next song's artist, changes
    // without moving the rows below it.
    label->setFixedHeight(QFontMetrics(font).size(Qt::TextSingleLine, text).height());
    return label;
}

} // namespace

// The order matters. createActions needs the undo stack, createLayout needs the actions and the
// player, the song session takes labels made by createLayout, and the controllers take the
// timeline, the transport and each other. connectControllers and createMenus come last since they
// reach into all of these.
testDrop::testDrop(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    m_audioOutput = new Phonon::AudioOutput(Phonon::MusicCategory, this);
    m_mediaObject = new Phonon::MediaObject(this);
    m_choreography = new Choreography(this);
    m_undoStack = new QUndoStack(this);
    // QUndoStack accepts a limit only while it is empty, so this is set before anything can push a
    // command.
    m_undoStack->setUndoLimit(UndoLimit);
    // Without this path the player would have no output to send its sound to.
    Phonon::createPath(m_mediaObject, m_audioOutput);
    createActions();
    createLayout();
    // The session gets no QObject parent, so the smart pointer alone owns it. It is freed with the
    // window's members, after the destructor's body but before QWidget deletes the child widgets,
    // which therefore must not touch the song's buffers in their destructors.
    m_song = std::make_unique<SongSession>(this, m_mediaObject, m_choreography, m_songLabel,
                                           m_artistLabel, m_beatsLabel);
    m_editor = new ChoreographyEditor(m_bars, m_undoStack, this);
    m_beatActions = new BeatGridActions(this, m_bars, m_transport, m_undoStack);
    m_playbackKeys = new PlaybackKeys(this, m_transport->seeker(), m_bars);
    m_suggestion = new DanceSuggestion(m_bars, m_editor, m_undoStack, this);
    // A function is handed over instead of a value, so each call reads the figures the preview has
    // at that moment, including later changes in its settings. The preview already exists, as
    // createLayout made it.
    m_suggestion->setGeometry([this] { return m_preview->robotGeometry(); });
    m_checker = new DanceChecker(m_bars, this);
    m_checker->setGeometry([this] { return m_preview->robotGeometry(); });
    m_document = new ChoreographyDocument(
        this, {m_bars, m_undoStack, m_editor, m_beatActions->songGrids(), m_choreography});
    m_export = new DanceExport(this, m_mediaObject, m_song.get(), m_choreography);
    m_files = new DesktopFiles(this, m_song.get(), m_document);
    connectControllers();
    createMenus();
    setWindowTitle(m_document->windowTitle());
    m_loadMp3Act->setStatusTip(tr("Load an MP3 Music File to Use for Dance Performance"));
    setFocusPolicy(Qt::StrongFocus);
}

testDrop::~testDrop()
{
    // The stack clears itself as it dies; that is no save, and the window
    // being taken down must not hear of it (the copy stays for a crash).
    m_undoStack->disconnect(this);
    m_undoStack->disconnect(m_document);
    // The editor goes first so that no track hands it anything while the
    // widgets are taken down.
    delete m_editor;
    // Deleting a QObject also takes it off its parent's list of children, so the window does not
    // delete it a second time.
    m_editor = nullptr;
}

// Runs once, after every controller exists. A second call would double the connections, and each
// signal would then be handled twice.
void testDrop::connectControllers()
{
    // Ticks, seeks while paused, chosen positions and the return to the start on Stop all come
    // through this one signal. It carries seconds: a tick at 2500 ms arrives as 2.5.
    connect(m_transport, &Transport::cursorMoved, m_bars, &BarsContainer::setPosition);
    // Transport sends true for the playing state alone, so pausing, stopping and buffering all
    // halt the preview and let the timeline stop following the cursor.
    connect(m_transport, &Transport::playingChanged, this, [this](bool playing) {
        m_preview->setPlaying(playing);
        m_bars->setFollowCursor(playing);
    });
    connect(m_song.get(), &SongSession::songChanged, this, &testDrop::takeSong);
    // A selected primitive shows in its palette, and the palette edits it.
    connect(m_editor, &ChoreographyEditor::motorSelected, m_motorBox, &MotorBox::showRecord);
    connect(m_editor, &ChoreographyEditor::ledSelected, m_ledBox, &LedBox::showRecord);
    connect(m_motorBox, &MotorBox::recordEdited, m_editor, &ChoreographyEditor::editMotorSelection);
    connect(m_ledBox, &LedBox::recordEdited, m_editor, &ChoreographyEditor::editLedSelection);
    connect(m_song->loader(), &SongLoader::returnedToLoadedSong, m_beatActions,
            &BeatGridActions::songSourceRestored);
    connect(m_beatActions, &BeatGridActions::message, statusBar(),
            [this](const QString &text) { statusBar()->showMessage(text); });
    // Editing the grid refreshes the count, tempo and bar.beat display here; for a new song
    // takeSong calls the same method itself.
    connect(m_beatActions, &BeatGridActions::gridChanged, this, &testDrop::showBeatCount);
    connect(m_choreography, &Choreography::barsChanged, m_transport->positionDisplay(),
            &PositionDisplay::setBars);
    connect(m_choreography, &Choreography::barsChanged, m_suggestion, &DanceSuggestion::setBars);
    connect(m_beatActions, &BeatGridActions::gridChanged, m_suggestion,
            &DanceSuggestion::updateAction);
    // The slot moves the digits, the cursor and the position slider, with the slider's signals
    // blocked so that showing the place does not seek again.
    connect(m_beatActions, &BeatGridActions::positionChosen, m_transport,
            &Transport::showChosenPosition);
    connect(m_playbackKeys, &PlaybackKeys::seekRequested, m_beatActions,
            &BeatGridActions::seekToSample);
    // Transport connected this action to PlayerSeek::stop when it made it, and slots run in the
    // order of connection, so the player is told to stop before the loop is ended.
    connect(m_stopAct, &QAction::triggered, m_playbackKeys, &PlaybackKeys::endLoop);
    // Connected after takeSong, so this runs once takeSong has given the views the new song.
    connect(m_song.get(), &SongSession::songChanged, m_playbackKeys, &PlaybackKeys::endLoop);
    connect(m_playbackKeys, &PlaybackKeys::message, statusBar(),
            [this](const QString &text) { statusBar()->showMessage(text); });
    connect(m_saveDanceAct, &QAction::triggered, m_document, &ChoreographyDocument::save);
    connect(m_saveAsAct, &QAction::triggered, m_document, &ChoreographyDocument::saveAs);
    connect(m_loadDanceAct, &QAction::triggered, m_document, &ChoreographyDocument::load);
    connect(m_document, &ChoreographyDocument::titleChanged, this, &QWidget::setWindowTitle);
    // A song the document asks for is opened without the confirmNewSong question that loadMP3 puts
    // first. Its result comes back through songChanged like that of a chosen file, so takeSong
    // serves both ways.
    connect(m_document, &ChoreographyDocument::songRequested, m_song.get(), &SongSession::open);
    // A message about the step just undone or redone would be stale.
    for (QAction *step : {m_undoAct, m_redoAct})
        connect(step, &QAction::triggered, statusBar(), &QStatusBar::clearMessage);
    // Qt shows the modified mark only where the title holds its [*] placeholder, so the titles the
    // document supplies have to keep it.
    connect(m_undoStack, &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(m_generateAct, &QAction::triggered, m_export, &DanceExport::generate);
    connect(m_export, &DanceExport::message, statusBar(),
            [this](const QString &text) { statusBar()->showMessage(text); });
    connect(m_files, &DesktopFiles::message, statusBar(),
            [this](const QString &text) { statusBar()->showMessage(text); });
}

void testDrop::createActions()
{
    // The stack itself keeps the text and the enabled state of both actions up to date, so nothing
    // here has to.
    m_undoAct = m_undoStack->createUndoAction(this, tr("&Undo"));
    m_undoAct->setShortcut(QKeySequence::Undo);
    m_redoAct = m_undoStack->createRedoAction(this, tr("&Redo"));
    // Ctrl+Y as well, as many editors have it.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    const QKeySequence ctrlY(tr("Ctrl+Y"));
    // On platforms where Ctrl+Y is already a standard redo key, such as Windows, the list is left
    // as it is and the key is not entered twice.
    if (!redoKeys.contains(ctrlY))
        redoKeys << ctrlY;
    m_redoAct->setShortcuts(redoKeys);

    m_exitAct = new QAction(tr("E&xit"), this);
    m_exitAct->setShortcut(QKeySequence::Quit);
    m_exitAct->setStatusTip(tr("Close the Application"));
    // The question about an unsaved choreography is asked by closeEvent.
    connect(m_exitAct, &QAction::triggered, this, &QWidget::close);

    m_loadMp3Act = new QAction(tr("&Load MP3"), this);
    m_loadMp3Act->setShortcut(QKeySequence(tr("Ctrl+M")));
    connect(m_loadMp3Act, &QAction::triggered, this, &testDrop::loadMP3);

    m_generateAct = new QAction(tr("&Generate Dance File"), this);
    m_generateAct->setShortcut(QKeySequence(tr("Ctrl+G")));
    // Generating, saving and loading a choreography all need a song to work on; these actions
    // start disabled and takeSong enables them.
    m_generateAct->setDisabled(true);

    m_saveDanceAct = new QAction(tr("&Save Choreography"), this);
    m_saveDanceAct->setShortcut(QKeySequence(tr("Ctrl+S")));
    m_saveDanceAct->setDisabled(true);

    m_saveAsAct = new QAction(tr("Save &As..."), this);
    m_saveAsAct->setObjectName(QStringLiteral("saveAs"));
    m_saveAsAct->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
    m_saveAsAct->setStatusTip(tr("Save the choreography under another name"));
    m_saveAsAct->setDisabled(true);

    m_loadDanceAct = new QAction(tr("&Load Choreography"), this);
    m_loadDanceAct->setShortcut(QKeySequence(tr("Ctrl+L")));
    m_loadDanceAct->setDisabled(true);

    // Zoom keys work wherever the focus is in the window.
    m_zoomInAct = new QAction(tr("Zoom &In"), this);
    // On many keyboards plus is Shift and the equals key, so the first sequence lets the user zoom
    // in without Shift.
    m_zoomInAct->setShortcuts({QKeySequence(tr("Ctrl+=")), QKeySequence(tr("Ctrl++"))});
    m_zoomOutAct = new QAction(tr("Zoom &Out"), this);
    m_zoomOutAct->setShortcut(QKeySequence(tr("Ctrl+-")));
    m_zoomResetAct = new QAction(tr("&Reset Zoom"), this);
    m_zoomResetAct->setShortcut(QKeySequence(tr("Ctrl+0")));
    m_zoomFitAct = new QAction(tr("Zoom to &Fit"), this);
    m_zoomFitAct->setObjectName(QStringLiteral("zoomFit"));
    m_zoomFitAct->setShortcut(QKeySequence(tr("Ctrl+9")));
    m_zoomFitAct->setStatusTip(tr("Show the whole song in the timeline"));

    m_aboutAct = new QAction(tr("About"), this);
    connect(m_aboutAct, &QAction::triggered, this, &testDrop::aboutApp);
}

// Makes the widgets and arranges them from top to bottom: info box, palettes and preview, then the
// transport row, the position slider and the timeline. It must run after createActions, whose Load
// MP3 and zoom actions it uses, and before the song session, which needs the labels.
void testDrop::createLayout()
{
    m_transport = new Transport(this, m_mediaObject);
    m_playAct = m_transport->playAction();
    m_pauseAct = m_transport->pauseAction();
    m_stopAct = m_transport->stopAction();
    m_seekSlider = m_transport->seekSlider();
    m_timeLcd = m_transport->timeDisplay();
    auto *transport = new QToolBar(this);
    // An action's shortcut works only once the action belongs to a widget. createMenus does not
    // list these three, so the tool bar is what makes their keys work.
    transport->addAction(m_playAct);
    transport->addAction(m_pauseAct);
    transport->addAction(m_stopAct);

    m_volumeSlider = new Phonon::VolumeSlider(this);
    m_volumeSlider->setAudioOutput(m_audioOutput);
    m_volumeSlider->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    const QFont font = infoFont();
    auto *volumeIcon = new QLabel;
    // The path is relative and so depends on the working folder; if the image cannot be read, the
    // pixmap is null and the label stays blank.
    volumeIcon->setPixmap(QPixmap(QString::fromLatin1(VolumeImageFile)));

    QLabel *artistCaption = infoLabel(tr("Artist:"), font);
    QLabel *songCaption = infoLabel(tr("Song:"), font);
    QLabel *beatsCaption = infoLabel(tr("Number of Beats Detected:"), font);
    QLabel *tempoCaption = infoLabel(tr("Tempo:"), font);
    m_artistLabel = infoLabel(QString(), font);
    // An untagged song's title is its whole path: drawn elided, so it cannot
    // widen the box and push the palettes aside; the tool tip shows it all.
    m_songLabel = new ElidedLabel;
    m_songLabel->setFont(font);
    // The same height rule as in infoLabel, which can only make plain labels.
    m_songLabel->setFixedHeight(QFontMetrics(font).size(Qt::TextSingleLine, QString()).height());
    m_beatsLabel = infoLabel(QString(), font);
    m_tempoLabel = infoLabel(QString(), font);

    auto *infoBox = new QGroupBox(tr("MP3 Info"), this);
    infoBox->setFont(font);
    auto *infoLayout = new QVBoxLayout(infoBox);
    for (QLabel *label : {artistCaption, m_artistLabel, songCaption, m_songLabel, beatsCaption,
                          m_beatsLabel, tempoCaption, m_tempoLabel})
        infoLayout->addWidget(label);
    infoLayout->setAlignment(Qt::AlignTop);
    infoBox->setMinimumWidth(InfoBoxMinimumWidth);
    infoBox->setMaximumWidth(InfoBoxMaximumWidth);

    auto *topRow = new QHBoxLayout;
    topRow->setAlignment(Qt::AlignTop);
    topRow->addWidget(infoBox);
    m_motorBox = new MotorBox(this);
    // Both palettes stay disabled until takeSong, as there is no timeline slot to fill before a
    // song is loaded.
    m_motorBox->setDisabled(true);
    m_motorBox->setMinimumWidth(MotorBoxMinimumWidth);
    m_motorBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_ledBox = new LedBox(this);
    m_ledBox->setDisabled(true);
    m_ledBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    topRow->addWidget(m_motorBox);
    topRow->addWidget(m_ledBox);
    topRow->addStretch();
    // The preview takes the room the palettes leave in the top row, so the
    // timeline keeps the window's full width and 1024x580 still shows all.
    m_preview = new RobotPreview(this);
    // The preview asks the player directly instead of waiting for ticks, which are set to come
    // every 50 ms. Dividing by 1000.0 keeps the fraction: 1250 ms gives 1.25, where whole-number
    // division would give 1.
    m_preview->setPlayClock([this] { return m_mediaObject->currentTime() / 1000.0; });
    m_preview->hide();
    // A stretch of 1 beats the spacer's 0, so the visible preview takes the spare width. While
    // hidden it takes none, and the spacer alone keeps the palettes to the left.
    topRow->addWidget(m_preview, 1);

    auto *transportRow = new QHBoxLayout;
    transportRow->addWidget(transport);
    transportRow->addWidget(m_transport->positionDisplay());
    transportRow->addStretch();
    transportRow->addWidget(volumeIcon);
    transportRow->addWidget(m_volumeSlider);

    auto *central = new QWidget;
    m_bars = new BarsContainer(this, m_choreography);
    // The key is read from the action, so the hint stays right if the shortcut or its translation
    // changes.
    m_bars->setEmptyHint(tr("Load an MP3 song to start: File > Load MP3 (%1)")
                             .arg(m_loadMp3Act->shortcut().toString(QKeySequence::NativeText)));
    connect(m_zoomInAct, &QAction::triggered, m_bars, &BarsContainer::zoomIn);
    connect(m_zoomOutAct, &QAction::triggered, m_bars, &BarsContainer::zoomOut);
    connect(m_zoomResetAct, &QAction::triggered, m_bars, &BarsContainer::resetZoom);
    connect(m_zoomFitAct, &QAction::triggered, m_bars, &BarsContainer::zoomToFit);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(CentralMargin, CentralMargin, CentralMargin, CentralMargin);
    mainLayout->addLayout(topRow);
    mainLayout->addLayout(transportRow);
    mainLayout->addWidget(m_seekSlider);
    // The timeline takes the spare height, not the palettes.
    mainLayout->addWidget(m_bars, 1);

    statusBar()->showMessage(tr("Welcome to the Zumbo Choreography Editor - %1")
                                 .arg(QLatin1String(AppInfo::WebAddress)));
    // The central widget has no parent and has not been laid out yet, so its height is still Qt's
    // default of 480, and the minimum becomes 480 + 100 = 580. Reading it after the layout has run
    // would give another number.
    setMinimumSize(MinimumWindowWidth, central->height() + ExtraWindowHeight);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setCentralWidget(central);
}

// Needs the controllers, since many entries are actions or whole menus that they own. Adding an
// action here also makes its shortcut work in the window.
void testDrop::createMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(m_loadMp3Act);
    fileMenu->addAction(m_saveDanceAct);
    fileMenu->addAction(m_saveAsAct);
    fileMenu->addAction(m_loadDanceAct);
    fileMenu->addMenu(m_files->recentMenu());
    fileMenu->addSeparator();
    fileMenu->addAction(m_exitAct);
    QMenu *editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->addAction(m_undoAct);
    editMenu->addAction(m_redoAct);
    editMenu->addSeparator();
    // A null entry in the editor's list stands for a separator.
    for (QAction *action : m_editor->actions()) {
        if (action)
            editMenu->addAction(action);
        else
            editMenu->addSeparator();
    }
    // The robot's figures for the preview, also on the panel's own button.
    editMenu->addSeparator();
    editMenu->addAction(m_suggestion->action());
    editMenu->addAction(m_checker->action());
    editMenu->addAction(m_preview->settingsAction());
    // Menus stand in the order they are added, so this call sits between Edit and View on purpose.
    m_beatActions->addMenu(menuBar());
    QMenu *viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addActions({m_zoomInAct, m_zoomOutAct, m_zoomResetAct, m_zoomFitAct});
    viewMenu->addSeparator();
    viewMenu->addActions({m_playbackKeys->goToStartAction(), m_playbackKeys->goToEndAction(),
                          m_playbackKeys->playSelectionAction()});
    QMenu *generateMenu = menuBar()->addMenu(tr("&Generate"));
    generateMenu->addAction(m_generateAct);
    QMenu *aboutMenu = menuBar()->addMenu(tr("&About"));
    aboutMenu->addAction(m_aboutAct);
}

// Only starts the load. A refused question or a cancelled dialog leaves the current song and its
// controls as they are; a successful load is taken up in takeSong.
void testDrop::loadMP3()
{
    if (m_document->confirmNewSong())
        m_song->choose();
}

// Called when the session already holds the new buffer and beats and the choreography has been
// reset to them. The old buffer lives only until the receivers of songChanged return, so whatever
// keeps a pointer to it must be given the new one before this ends.
void testDrop::takeSong()
{
    // Messages about the previous song are stale.
    statusBar()->clearMessage();
    // A new song is first seen whole.
    m_bars->zoomToFit();
    // The document hears of the song twice: here before the views take it, and through songShown
    // once they all have it.
    m_document->songReplaced();
    m_motorBox->setEnabled(true);
    m_ledBox->setEnabled(true);
    m_loadDanceAct->setEnabled(true);
    m_generateAct->setEnabled(true);
    m_saveDanceAct->setEnabled(true);
    m_saveAsAct->setEnabled(true);
    showBeatCount();
    m_beatActions->setSong(m_song->wave(), QString::fromLatin1(DecodedSongFile));
    m_suggestion->setSong(m_song->wave());
    m_checker->updateAction();
    // The timeline is set before the preview becomes visible, so it is never shown without one.
    m_preview->setTimeline(m_bars);
    m_preview->show();
    // The loader is asked because SongSession::fileName() follows the dialog and is empty after a
    // cancelled choice.
    m_document->songShown(m_song->loader()->fileName());
    m_files->songShown(m_song->loader()->fileName());
}

void testDrop::showBeatCount()
{
    // The label counts the timeline's beat slots (its boundaries); every
    // other message counts the beats found. Both say what they count.
    const BeatGrid grid = m_bars->grid();
    const int beats = grid.count();
    m_beatsLabel->setText(QString::number(m_bars->slotCount()));
    // tr() fills %n from the beats found and picks the plural form by it, leaving %1 for the slot
    // count. For 118 beats the sentence describes 120 slots: the beats, the start and the end.
    m_beatsLabel->setToolTip(tr("%1 beat slots on the timeline: the %n beat(s) found, "
                                "the song's start and its end",
                                nullptr, beats)
                                 .arg(m_bars->slotCount()));
    // The tempo and the bar.beat display count on the same beats.
    const double bpm = BeatPosition::beatsPerMinute(grid);
    // A tempo of zero or less leaves the label blank; otherwise one decimal is shown, so 127.96
    // reads 128.0 BPM.
    m_tempoLabel->setText(bpm > 0.0 ? tr("%1 BPM").arg(bpm, 0, 'f', 1) : QString());
    m_transport->positionDisplay()->setBeatGrid(grid);
}

// The constructor does not call this, so the caller decides when the user is asked.
void testDrop::offerRecovery()
{
    m_document->offerRecovery();
}

void testDrop::openFiles(const FileArguments &files)
{
    m_files->open(files);
}

void testDrop::aboutApp()
{
    OkBox::show(tr("About Zumbos"), tr(AppInfo::Credits),
                tr("More information: ") + QLatin1String(AppInfo::WebAddress));
}

// The Exit action and the window's own close button both end up here. When confirmClose returns
// false the event is ignored and the window stays open.
void testDrop::closeEvent(QCloseEvent *event)
{
    event->setAccepted(m_document->confirmClose());
}
