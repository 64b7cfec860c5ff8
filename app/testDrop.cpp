#include "testDrop.h"

#include "AppInfo.h"
#include "Constants.h"

#include "BarsContainer.h"
#include "BeatGridActions.h"
#include "BeatList.h"
#include "ChoreographyEditor.h"
#include "ChoreographyFile.h"
#include "ChoreographyRecovery.h"
#include "LedBox.h"
#include "MotorBox.h"
#include "PrimitiveToWav.h"
#include "RobotPreview.h"
#include "SignalRateCheck.h"
#include "WaveData.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <phonon/AudioOutput>
#include <phonon/MediaObject>
#include <phonon/MediaSource>
#include <phonon/Path>
#include <phonon/SeekSlider>
#include <phonon/VolumeSlider>

#include <cstdlib>
#include <memory>

const char *const testDrop::DecodedSongFile = SongLoader::DecodedSongFile;

namespace {

constexpr int TickIntervalMs = 50;
constexpr int PausedClockMs = 100;
// Bounds the memory the undo history can hold.
constexpr int UndoLimit = 500;
constexpr int MinimumWindowWidth = 1024;
constexpr int ExtraWindowHeight = 100;
constexpr int CentralMargin = 5;
constexpr int InfoBoxMinimumWidth = 200;
constexpr int InfoBoxMaximumWidth = 250;
constexpr int MotorBoxMinimumWidth = 250;
constexpr int TimeDisplayDigits = 6;
constexpr char StoppedTimeText[] = "00:00:0";
constexpr char VolumeImageFile[] = "images/volume.png";
constexpr char DanceFileFilter[] = "Zumbo File (*.dat *.DAT)";
constexpr char Mp3FileFilter[] = "MP3 Files (*.mp3 *.MP3)";

QFont infoFont()
{
    return QFont(QString::fromLatin1(Zumbo::CaptionFontFamily), Zumbo::CaptionFontPointSize);
}

// A label whose height is fixed to one line of its current text.
QLabel *infoLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setFixedHeight(QFontMetrics(font).size(Qt::TextSingleLine, text).height());
    return label;
}

// A modal box without parent and a single OK button, as the file commands show.
void showOkBox(const QString &title, const QString &text,
               const QString &informativeText = QString(),
               QMessageBox::Icon icon = QMessageBox::NoIcon)
{
    QMessageBox box;
    box.setIcon(icon);
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowTitle(title);
    box.exec();
}

// A paused player reports no tick after a seek, so the position slider is
// told quietly (it must not seek again). A player that has just got ready may
// not know the song's length yet; the position is then shown once it does.
void showSliderPosition(QSlider *slider, qint64 ms)
{
    const auto show = [slider, ms] {
        const QSignalBlocker quiet(slider);
        slider->setValue(int(ms));
    };
    show();
    if (slider->maximum() >= ms)
        return;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(slider, &QSlider::rangeChanged, slider, [show, once] {
        QObject::disconnect(*once);
        show();
    });
}

// Where the dance went and how long it plays, for the status bar.
QString danceWrittenText(const QString &fileName, const WaveData *song)
{
    const int rate = song->frequency();
    const qint64 seconds = rate > 0 ? qint64(song->sampleCount()) / rate : 0;
    return testDrop::tr("Dance file written: %1 (%2:%3 min)")
        .arg(QDir::toNativeSeparators(fileName))
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

testDrop::testDrop(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_songLoader(nullptr), m_motorBox(nullptr), m_ledBox(nullptr),
      m_bars(nullptr), m_wave(nullptr), m_beatList(nullptr)
{
    m_audioOutput = new Phonon::AudioOutput(Phonon::MusicCategory, this);
    m_mediaObject = new Phonon::MediaObject(this);
    m_wave = new WaveData(this);
    m_undoStack = new QUndoStack(this);
    m_undoStack->setUndoLimit(UndoLimit);
    m_mediaObject->setTickInterval(TickIntervalMs);
    Phonon::createPath(m_mediaObject, m_audioOutput);
    connect(m_mediaObject, &Phonon::MediaObject::tick, this, &testDrop::tick);
    connect(m_mediaObject, &Phonon::MediaObject::stateChanged, this, &testDrop::stateChanged);
    m_pausedClock = new QTimer(this);
    m_pausedClock->setInterval(PausedClockMs);
    connect(m_pausedClock, &QTimer::timeout, this, [this] {
        // Only a seek moves the paused position by more than a tick; the
        // display otherwise holds still where the pause left it.
        const qint64 time = m_mediaObject->currentTime();
        if (std::abs(time - m_pausedTime) > TickIntervalMs) {
            m_pausedTime = time;
            tick(time);
        }
    });
    createActions();
    createLayout();
    m_songLoader = new SongLoader(this, m_mediaObject, m_songLabel, m_artistLabel, m_beatsLabel);
    connect(m_songLoader, &SongLoader::songAnalysed, this, &testDrop::takeSong);
    m_editor = new ChoreographyEditor(m_bars, m_undoStack, this);
    // A selected primitive shows in its palette, and the palette edits it.
    connect(m_editor, &ChoreographyEditor::motorSelected, m_motorBox, &MotorBox::showRecord);
    connect(m_editor, &ChoreographyEditor::ledSelected, m_ledBox, &LedBox::showRecord);
    connect(m_motorBox, &MotorBox::recordEdited, m_editor, &ChoreographyEditor::editMotorSelection);
    connect(m_ledBox, &LedBox::recordEdited, m_editor, &ChoreographyEditor::editLedSelection);
    m_beatActions = new BeatGridActions(this, m_bars, m_mediaObject, m_undoStack);
    connect(m_songLoader, &SongLoader::returnedToLoadedSong, m_beatActions,
            &BeatGridActions::songSourceRestored);
    connect(m_beatActions, &BeatGridActions::message, statusBar(),
            [this](const QString &text) { statusBar()->showMessage(text); });
    connect(m_beatActions, &BeatGridActions::gridChanged, this,
            [this] { m_beatsLabel->setText(QString::number(m_bars->slotCount())); });
    connect(m_beatActions, &BeatGridActions::positionChosen, this, [this](qint64 ms) {
        tick(ms);
        if (auto *slider = m_seekSlider->findChild<QSlider *>())
            showSliderPosition(slider, ms);
    });
    createMenus();
    m_recovery = new ChoreographyRecovery(this);
    connect(m_recovery, &ChoreographyRecovery::copyDue, this, &testDrop::writeRecoveryCopy);
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] {
        if (!m_undoStack->isClean())
            m_recovery->changed();
    });
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        setWindowModified(!clean);
        // Saved, loaded, or back where it was saved: the file holds it all.
        if (clean)
            m_recovery->discard();
    });
    updateTitle();
    m_loadMp3Act->setStatusTip(tr("Load an MP3 Music File to Use for Dance Performance"));
    m_timeLcd->display(QString::fromLatin1(StoppedTimeText));
    setFocusPolicy(Qt::StrongFocus);
    m_beatList = nullptr;
}

testDrop::~testDrop()
{
    // The stack clears itself as it dies; that is no save, and the window
    // being taken down must not hear of it (the copy stays for a crash).
    m_undoStack->disconnect(this);
    // The editor goes first so that no track hands it anything while the
    // widgets are taken down.
    delete m_editor;
    m_editor = nullptr;
    // The bars die with the window after this body; nothing uses the list then.
    delete m_beatList;
}

void testDrop::createActions()
{
    m_undoAct = m_undoStack->createUndoAction(this, tr("&Undo"));
    m_undoAct->setShortcut(QKeySequence::Undo);
    m_redoAct = m_undoStack->createRedoAction(this, tr("&Redo"));
    m_redoAct->setShortcut(QKeySequence::Redo);

    m_playAct = new QAction(style()->standardIcon(QStyle::SP_MediaPlay), tr("Play"), this);
    m_playAct->setShortcut(QKeySequence(Qt::Key_Space));
    m_playAct->setDisabled(true);
    connect(m_playAct, &QAction::triggered, m_mediaObject, &Phonon::MediaObject::play);

    m_pauseAct = new QAction(style()->standardIcon(QStyle::SP_MediaPause), tr("Pause"), this);
    m_pauseAct->setDisabled(true);
    connect(m_pauseAct, &QAction::triggered, m_mediaObject, &Phonon::MediaObject::pause);

    m_stopAct = new QAction(style()->standardIcon(QStyle::SP_MediaStop), tr("Stop"), this);
    m_stopAct->setShortcut(QKeySequence(Qt::Key_X));
    m_stopAct->setDisabled(true);
    connect(m_stopAct, &QAction::triggered, m_mediaObject, &Phonon::MediaObject::stop);

    m_exitAct = new QAction(tr("E&xit"), this);
    m_exitAct->setShortcut(QKeySequence::Quit);
    m_exitAct->setStatusTip(tr("Close the Application"));
    connect(m_exitAct, &QAction::triggered, this, &testDrop::exitApp);

    m_loadMp3Act = new QAction(tr("&Load MP3"), this);
    m_loadMp3Act->setShortcut(QKeySequence(tr("Ctrl+M")));
    connect(m_loadMp3Act, &QAction::triggered, this, &testDrop::loadMP3);

    m_generateAct = new QAction(tr("&Generate Dance File"), this);
    m_generateAct->setShortcut(QKeySequence(tr("Ctrl+G")));
    m_generateAct->setDisabled(true);
    connect(m_generateAct, &QAction::triggered, this, &testDrop::generateWave);

    m_saveDanceAct = new QAction(tr("&Save Choreography"), this);
    m_saveDanceAct->setShortcut(QKeySequence(tr("Ctrl+S")));
    m_saveDanceAct->setDisabled(true);
    connect(m_saveDanceAct, &QAction::triggered, this, &testDrop::saveDance);

    m_loadDanceAct = new QAction(tr("&Load Choreography"), this);
    m_loadDanceAct->setShortcut(QKeySequence(tr("Ctrl+L")));
    m_loadDanceAct->setDisabled(true);
    connect(m_loadDanceAct, &QAction::triggered, this, &testDrop::loadDance);

    // Zoom keys work wherever the focus is in the window.
    m_zoomInAct = new QAction(tr("Zoom &In"), this);
    m_zoomInAct->setShortcuts({QKeySequence(tr("Ctrl+=")), QKeySequence(tr("Ctrl++"))});
    m_zoomOutAct = new QAction(tr("Zoom &Out"), this);
    m_zoomOutAct->setShortcut(QKeySequence(tr("Ctrl+-")));
    m_zoomResetAct = new QAction(tr("&Reset Zoom"), this);
    m_zoomResetAct->setShortcut(QKeySequence(tr("Ctrl+0")));

    m_aboutAct = new QAction(tr("About"), this);
    connect(m_aboutAct, &QAction::triggered, this, &testDrop::aboutApp);
}

void testDrop::createLayout()
{
    auto *transport = new QToolBar(this);
    transport->addAction(m_playAct);
    transport->addAction(m_pauseAct);
    transport->addAction(m_stopAct);

    m_seekSlider = new Phonon::SeekSlider(this);
    m_seekSlider->setMediaObject(m_mediaObject);
    m_volumeSlider = new Phonon::VolumeSlider(this);
    m_volumeSlider->setAudioOutput(m_audioOutput);
    m_volumeSlider->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    const QFont font = infoFont();
    auto *volumeIcon = new QLabel;
    volumeIcon->setPixmap(QPixmap(QString::fromLatin1(VolumeImageFile)));

    QLabel *artistCaption = infoLabel(tr("Artist:"), font);
    QLabel *songCaption = infoLabel(tr("Song:"), font);
    QLabel *beatsCaption = infoLabel(tr("Number of Beats Detected:"), font);
    m_artistLabel = infoLabel(QString(), font);
    m_songLabel = infoLabel(QString(), font);
    m_beatsLabel = infoLabel(QString(), font);

    QPalette displayPalette;
    displayPalette.setBrush(QPalette::Light, QBrush(Qt::darkGray));
    m_timeLcd = new QLCDNumber(this);
    m_timeLcd->setDigitCount(TimeDisplayDigits);
    m_timeLcd->setPalette(displayPalette);

    auto *infoBox = new QGroupBox(tr("MP3 Info"), this);
    infoBox->setFont(font);
    auto *infoLayout = new QVBoxLayout(infoBox);
    for (QLabel *label :
         {artistCaption, m_artistLabel, songCaption, m_songLabel, beatsCaption, m_beatsLabel})
        infoLayout->addWidget(label);
    infoLayout->setAlignment(Qt::AlignTop);
    infoBox->setMinimumWidth(InfoBoxMinimumWidth);
    infoBox->setMaximumWidth(InfoBoxMaximumWidth);

    auto *topRow = new QHBoxLayout;
    topRow->setAlignment(Qt::AlignTop);
    topRow->addWidget(infoBox);
    m_motorBox = new MotorBox(this);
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
    m_preview->setPlayClock([this] { return m_mediaObject->currentTime() / 1000.0; });
    m_preview->hide();
    topRow->addWidget(m_preview, 1);

    auto *transportRow = new QHBoxLayout;
    transportRow->addWidget(transport);
    transportRow->addWidget(m_timeLcd);
    transportRow->addStretch();
    transportRow->addWidget(volumeIcon);
    transportRow->addWidget(m_volumeSlider);

    auto *central = new QWidget;
    m_bars = new BarsContainer(this);
    m_bars->setEmptyHint(tr("Load an MP3 song to start: File > Load MP3 (%1)")
                             .arg(m_loadMp3Act->shortcut().toString(QKeySequence::NativeText)));
    connect(m_zoomInAct, &QAction::triggered, m_bars, &BarsContainer::zoomIn);
    connect(m_zoomOutAct, &QAction::triggered, m_bars, &BarsContainer::zoomOut);
    connect(m_zoomResetAct, &QAction::triggered, m_bars, &BarsContainer::resetZoom);
    auto *filler = new QWidget;
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(CentralMargin, CentralMargin, CentralMargin, CentralMargin);
    mainLayout->addLayout(topRow);
    mainLayout->addLayout(transportRow);
    mainLayout->addWidget(m_seekSlider);
    mainLayout->addWidget(m_bars);
    mainLayout->addWidget(filler);

    statusBar()->showMessage(tr("Welcome to the Zumbo Choreography Editor - %1")
                                 .arg(QLatin1String(AppInfo::WebAddress)));
    setMinimumSize(MinimumWindowWidth, central->height() + ExtraWindowHeight);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setCentralWidget(central);
}

void testDrop::createMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(m_loadMp3Act);
    fileMenu->addAction(m_saveDanceAct);
    fileMenu->addAction(m_loadDanceAct);
    fileMenu->addSeparator();
    fileMenu->addAction(m_exitAct);
    QMenu *editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->addAction(m_undoAct);
    editMenu->addAction(m_redoAct);
    editMenu->addSeparator();
    for (QAction *action : m_editor->actions()) {
        if (action)
            editMenu->addAction(action);
        else
            editMenu->addSeparator();
    }
    // The robot's figures for the preview, also on the panel's own button.
    editMenu->addSeparator();
    editMenu->addAction(m_preview->settingsAction());
    m_beatActions->addMenu(menuBar());
    // The zoom keys act anywhere in the window, without a menu of their own.
    addActions({m_zoomInAct, m_zoomOutAct, m_zoomResetAct});
    QMenu *generateMenu = menuBar()->addMenu(tr("&Generate"));
    generateMenu->addAction(m_generateAct);
    QMenu *aboutMenu = menuBar()->addMenu(tr("&About"));
    aboutMenu->addAction(m_aboutAct);
}

bool testDrop::confirmDropChoreography(const QString &text, const QString &informativeText,
                                       const QString &title, bool *discarded)
{
    if (m_bars->isEmpty())
        return true;
    QMessageBox box;
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setWindowTitle(title);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        saveDance();
        return true;
    case QMessageBox::Discard:
        if (discarded)
            *discarded = true;
        return true;
    default:
        return false;
    }
}

void testDrop::loadMP3()
{
    if (!confirmDropChoreography(tr("Confirm"),
                                 tr("Do you want to save or discard your choreography?"),
                                 tr("Confirm Dialog")))
        return;
    m_currentFile =
        QFileDialog::getOpenFileName(this, tr("Select MP3 File"), QString(), tr(Mp3FileFilter));
    if (m_currentFile.isEmpty())
        return;
    m_songLoader->open(m_currentFile);
}

void testDrop::takeSong(WaveData *wave, BeatList *beats)
{
    m_bars->setBeats(beats);
    // The history speaks of the old song's beats.
    m_undoStack->clear();
    m_choreographyFile.clear();
    updateTitle();
    m_editor->updateActions();
    delete m_beatList;
    m_beatList = beats;
    delete m_wave;
    m_wave = wave;
    m_motorBox->setEnabled(true);
    m_ledBox->setEnabled(true);
    m_loadDanceAct->setEnabled(true);
    m_generateAct->setEnabled(true);
    m_saveDanceAct->setEnabled(true);
    m_beatsLabel->setText(QStringLiteral("%1").arg(m_bars->slotCount()));
    m_beatActions->setSong(m_beatList, m_wave, QString::fromLatin1(DecodedSongFile));
    m_preview->setTimeline(m_bars);
    m_preview->show();
    m_recovery->setSong(m_songLoader->fileName());
    // The copy becomes this editor's once it is shown; until then it stays
    // where it is, for a later start if this song is not the one it is for.
    if (!m_recoverySong.isEmpty() && m_recoverySong == m_songLoader->fileName() &&
        loadChoreography(m_recoveryCopy, tr("Restore Choreography")))
        m_recovery->adopt(m_recoveryCopy);
    else if (!m_recoveryCopy.isEmpty())
        m_recovery->release(m_recoveryCopy);
    m_recoverySong.clear();
    m_recoveryCopy.clear();
}

void testDrop::stateChanged(Phonon::State newState, Phonon::State)
{
    m_preview->setPlaying(newState == Phonon::PlayingState);
    m_bars->setFollowCursor(newState == Phonon::PlayingState);
    if (newState == Phonon::PausedState) {
        // The player may come to rest after a seek it has already done (it
        // passes through buffering), so the display takes its position now.
        m_pausedTime = m_mediaObject->currentTime();
        tick(m_pausedTime);
        m_pausedClock->start();
    } else
        m_pausedClock->stop();
    switch (newState) {
    case Phonon::StoppedState:
        m_stopAct->setEnabled(false);
        m_pauseAct->setEnabled(false);
        m_pauseAct->setShortcut(QKeySequence(Qt::Key_Print));
        m_playAct->setEnabled(true);
        m_playAct->setShortcut(QKeySequence(Qt::Key_Space));
        m_timeLcd->display(QString::fromLatin1(StoppedTimeText));
        m_bars->setPosition(0.0);
        break;
    case Phonon::PlayingState:
        m_playAct->setEnabled(false);
        m_playAct->setShortcut(QKeySequence(Qt::Key_Print));
        m_pauseAct->setEnabled(true);
        m_pauseAct->setShortcut(QKeySequence(Qt::Key_Space));
        m_stopAct->setEnabled(true);
        break;
    case Phonon::PausedState:
        m_pauseAct->setEnabled(false);
        m_pauseAct->setShortcut(QKeySequence(Qt::Key_Print));
        m_stopAct->setEnabled(true);
        m_playAct->setEnabled(true);
        m_playAct->setShortcut(QKeySequence(Qt::Key_Space));
        break;
    case Phonon::ErrorState:
        QMessageBox::warning(this,
                             m_mediaObject->errorType() == Phonon::FatalError ? tr("Fatal Error")
                                                                              : tr("Error"),
                             m_mediaObject->errorString(), QMessageBox::Ok);
        break;
    default:
        break;
    }
}

void testDrop::tick(qint64 time)
{
    const int minutes = static_cast<int>((time / 60000) % 60);
    const int seconds = static_cast<int>((time / 1000) % 60);
    const int tenths = static_cast<int>((time / 100) % 10);
    // "mm:ss" and then the tenths digit alone.
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds, 2, 10, QLatin1Char('0'))
                             .arg(tenths);
    m_timeLcd->display(text);
    m_bars->setPosition(time / 1000.0);
}

void testDrop::saveDance()
{
    if (m_bars->isEmpty()) {
        showOkBox(tr("Nothing to do..."), tr("Please Excuse"), tr("There is nothing to save."));
        return;
    }
    m_currentFile = QFileDialog::getSaveFileName(this, tr("Select Filename to Save"), QString(),
                                                 tr(DanceFileFilter));
    if (m_currentFile.isEmpty())
        return;
    QString reason;
    if (!ChoreographyFile::save(m_currentFile, choreographyBytes(), &reason)) {
        showOkBox(tr("Save Error"), tr("The choreography could not be saved."),
                  tr("%1: %2").arg(QDir::toNativeSeparators(m_currentFile), reason),
                  QMessageBox::Warning);
        return;
    }
    m_choreographyFile = m_currentFile;
    m_undoStack->setClean();
    updateTitle();
}

void testDrop::loadDance()
{
    if (!confirmDropChoreography(tr("Confirm"),
                                 tr("Do you want to save or discard your existing choreography?"),
                                 tr("Confirm Dialog")))
        return;
    m_currentFile = QFileDialog::getOpenFileName(this, tr("Select Zumbo to Load"), QString(),
                                                 tr(DanceFileFilter));
    if (!loadChoreography(m_currentFile, tr("Load Choreography")))
        return;
    // A copy of unsaved work is no document: the work stays unsaved and
    // untitled, and the copy stays until the work is saved elsewhere.
    if (m_recovery->isCopy(m_currentFile)) {
        m_recovery->adopt(m_currentFile);
        return;
    }
    m_choreographyFile = m_currentFile;
    m_undoStack->setClean();
    updateTitle();
}

bool testDrop::loadChoreography(const QString &fileName, const QString &stepText)
{
    ChoreographyFile file;
    // A grid saved with the dance for this song decides the slots it is read for.
    BeatGrid savedGrid;
    QString gridError;
    const auto result = m_beatActions->readChoreography(file, fileName, &savedGrid, &gridError);
    if (!gridError.isEmpty()) {
        showOkBox(tr("Dance Load Error"), gridError, QDir::toNativeSeparators(fileName),
                  QMessageBox::Warning);
        return false;
    }
    switch (result) {
    case ChoreographyFile::Result::NotOpened:
        return false;
    case ChoreographyFile::Result::TooLarge:
        showOkBox(tr("Dance Load Error"),
                  tr("The file is far too large to be a choreography and was not read."),
                  tr("%1 (%2 bytes)")
                      .arg(ChoreographyFile::shown(QDir::toNativeSeparators(fileName)))
                      .arg(file.fileSize()),
                  QMessageBox::Warning);
        return false;
    case ChoreographyFile::Result::OtherSong:
        // A file cut inside its header names no song: the details say so.
        showOkBox(tr("Confirm Dialog"),
                  tr("Dance Load Error, this file is for\n Artist: %1\n Title: %2")
                      .arg(ChoreographyFile::shown(file.header().artist),
                           ChoreographyFile::shown(file.header().title)),
                  file.headerCut() ? tr("The file ends inside its header: it was cut short or "
                                        "is no choreography.")
                                   : QString());
        return false;
    case ChoreographyFile::Result::Loaded:
        break;
    }
    // One step: Undo brings the previous choreography back (and its grid).
    QUndoCommand *load =
        savedGrid.isEmpty()
            ? m_editor->replacement(stepText, file.motor(), file.led())
            : m_beatActions->withGrid(m_editor->replacement(stepText, {}, {}), savedGrid, file);
    m_undoStack->push(load);
    if (!file.isWhole())
        reportPartialLoad(file);
    return true;
}

void testDrop::reportPartialLoad(const ChoreographyFile &file)
{
    const QString text =
        file.skipped() > 0
            ? tr("The choreography file is damaged: %n record(s) could not be loaded; "
                 "the rest was loaded. Undo brings the previous choreography back.",
                 nullptr, int(std::min<qint64>(file.skipped(), INT_MAX)))
            : tr("The choreography file is damaged; what could be read was loaded. "
                 "Undo brings the previous choreography back.");
    showOkBox(tr("Dance Load Error"), text, file.problems(), QMessageBox::Warning);
}

QByteArray testDrop::choreographyBytes() const
{
    const ChoreographyFile::Header header{m_artistLabel->text(), m_songLabel->text(),
                                          static_cast<qint32>(m_bars->slotCount()),
                                          static_cast<qint32>(m_bars->songLength())};
    QByteArray bytes = ChoreographyFile::write(header, *m_bars);
    m_beatActions->appendGridSection(bytes);
    return bytes;
}

void testDrop::writeRecoveryCopy()
{
    // An emptied choreography is nothing to bring back.
    if (m_undoStack->isClean() || m_bars->isEmpty()) {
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
    if (!m_recoveryFailed)
        statusBar()->showMessage(
            tr("Unsaved work cannot be kept safe against a crash: %1").arg(reason));
    m_recoveryFailed = true;
}

void testDrop::offerRecovery()
{
    const QStringList copies = m_recovery->leftovers();
    for (int i = 0; i < copies.size(); ++i) {
        const QString &copy = copies[i];
        switch (askRecovery(copy)) {
        case QMessageBox::Yes:
            m_recoverySong = ChoreographyRecovery::songOf(copy);
            m_recoveryCopy = copy;
            m_currentFile = m_recoverySong;
            m_songLoader->open(m_recoverySong);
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

int testDrop::askRecovery(const QString &copy)
{
    const QString song = ChoreographyRecovery::songOf(copy);
    QMessageBox box(this);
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

void testDrop::updateTitle()
{
    QString title = tr(AppInfo::WindowTitle);
    if (!m_choreographyFile.isEmpty())
        title += QStringLiteral(" - ") +
                 ChoreographyFile::shown(QFileInfo(m_choreographyFile).fileName());
    setWindowTitle(title + QStringLiteral("[*]"));
}

void testDrop::generateWave()
{
    m_mediaObject->stop();
    const int rate = m_wave->frequency();
    if (rate > 0 && !SignalRateCheck::isReliable(rate) &&
        QMessageBox::warning(this, SignalRateCheck::warningTitle(), SignalRateCheck::warning(rate),
                             QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    m_wave->fillControl();
    m_currentFile = QFileDialog::getSaveFileName(this, tr("Select MP3 File to Save"), QString(),
                                                 tr(Mp3FileFilter));
    if (m_currentFile.isEmpty())
        return;
    auto *encoder = new PrimitiveToWav(this);
    if (encoder->generate(m_currentFile, m_wave, m_bars, m_artistLabel->text(),
                          m_songLabel->text())) {
        delete encoder;
        statusBar()->showMessage(danceWrittenText(m_currentFile, m_wave));
    } else
        qDebug() << "wave generation failed";
}

void testDrop::aboutApp()
{
    showOkBox(tr("About Zumbos"), tr(AppInfo::Credits),
              tr("More information: ") + QLatin1String(AppInfo::WebAddress));
}

void testDrop::exitApp()
{
    // The question about an unsaved choreography is asked by closeEvent.
    close();
}

void testDrop::closeEvent(QCloseEvent *event)
{
    bool discarded = false;
    if (confirmDropChoreography(tr("Before leaving,"),
                                tr("do you want to save or discard your existing choreography?"),
                                tr("Exit Dialog"), &discarded)) {
        // Saved or dropped on purpose, nothing is left to recover; after a
        // save that was cancelled or failed the copy is offered next time.
        if (discarded || m_undoStack->isClean())
            m_recovery->discard();
        else
            writeRecoveryCopy();
        event->accept();
    } else {
        event->ignore();
    }
}
