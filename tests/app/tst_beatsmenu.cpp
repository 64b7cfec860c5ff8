// The "&Beats" menu on a real window with a real song, player and tracker:
// every grid command and its undo, what happens to placed primitives, seeking
// by a click, the ruler's gestures, tap-along, label files, the metronome and
// the grid saved with the dance.
#include "BeatGridActions.h"
#include "BeatGridSection.h"
#include "ClickTrack.h"
#include "Constants.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "TimeRuler.h"
#include "WaveData.h"
#include "WaveformLane.h"

#include <sys/stat.h>

#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>
#include <phonon/SeekSlider>

using Beats = std::vector<qint32>;

namespace {

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class BeatsMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void lanesSitAboveTheTracks();
    void shortcutsAreUnique();
    void commands_data();
    void commands();
    void primitivesFollowTheGrid_data();
    void primitivesFollowTheGrid();
    void droppedPrimitivesAreToldAndComeBack();
    void limitIsKept();
    void clickSeeks_data();
    void clickSeeks();
    void rulerGestures();
    void tapAlong();
    void labelFiles();
    void labelFileMessages_data();
    void labelFileMessages();
    void tempoMapAndCsvFiles();
    void findBeatsAgain();
    void gridSavedWithTheDance_data();
    void gridSavedWithTheDance();
    void olderDanceAfterGridChange_data();
    void olderDanceAfterGridChange();
    void halfBeatOffFixedHeardAndKept();
    void metronomeKeepsThePlace();
    void metronomeAfterFailedLoad();

private:
    QAction *action(const char *name) const;
    BeatGrid grid() const;
    QString save(const QString &name);
    QStringList load(const QString &fileName, QStringList *texts = nullptr);

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
    std::unique_ptr<testDrop> m_window;
    BeatGrid m_tracked;
    BeatBars m_trackedBars;
};

void BeatsMenuTest::initTestCase()
{
    // The window's files for the user (the copy of unsaved work) go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("song"), 16,
                                 QStringLiteral("Grid Song"), QStringLiteral("Grid Artist"));
    QVERIFY(!m_song.isEmpty());
}

void BeatsMenuTest::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_previousDir);
}

void BeatsMenuTest::init()
{
    // One window and song for all: each case starts from the tracker's grid
    // and empty tracks.
    if (!m_window) {
        m_window = std::make_unique<testDrop>();
        // Before a song there is no grid to correct.
        QVERIFY(!action("doubleTempo")->isEnabled());
        QVERIFY(!action("metronome")->isEnabled());
        m_window->resize(1200, 700);
        m_window->show();
        QVERIFY(TestWindow::loadSong(*m_window, m_song));
        // The song loads zoomed to fit; the cases count on 20 px/s.
        testDropProbe(*m_window).zoomReset()->trigger();
        m_tracked = grid();
        m_trackedBars = testDropProbe(*m_window).choreography()->bars();
        QVERIFY(action("doubleTempo")->isEnabled());
        QVERIFY(action("metronome")->isEnabled());
    }
    QVERIFY(grid().count() >= 8);
}

void BeatsMenuTest::cleanup()
{
    testDropProbe probe(*m_window);
    QVERIFY(TestWindow::stopPlayer(probe.mediaObject()));
    action("metronome")->setChecked(false);
    m_window->findChild<QUndoStack *>()->clear();
    m_tracked.copyTo(*probe.beatList());
    probe.bars()->setBeats(probe.beatList(), m_trackedBars);
    QCOMPARE(grid(), m_tracked);
}

QAction *BeatsMenuTest::action(const char *name) const
{
    return m_window->findChild<QAction *>(QLatin1String(name));
}

BeatGrid BeatsMenuTest::grid() const
{
    return testDropProbe(*m_window).bars()->grid();
}

QString BeatsMenuTest::save(const QString &name)
{
    const QString fileName = m_dir.filePath(name);
    ModalDriver driver;
    driver.thenFile(fileName);
    testDropProbe(*m_window).saveDance()->trigger();
    return driver.pending() == 0 ? fileName : QString();
}

QStringList BeatsMenuTest::load(const QString &fileName, QStringList *texts)
{
    ModalDriver driver;
    driver.thenButton(QMessageBox::Discard);
    driver.thenFile(fileName);
    driver.thenButton(QMessageBox::Ok);
    testDropProbe(*m_window).loadDance()->trigger();
    if (texts)
        *texts = driver.texts;
    return driver.titles;
}

void BeatsMenuTest::lanesSitAboveTheTracks()
{
    testDropProbe probe(*m_window);
    BarsContainer *bars = probe.bars();
    TimeRuler *ruler = bars->timeRuler();
    WaveformLane *lane = bars->waveformLane();
    QCOMPARE(ruler->parentWidget(), bars->widget());
    QVERIFY(ruler->geometry().bottom() < lane->geometry().top());
    QVERIFY(lane->geometry().bottom() < bars->motorBar()->geometry().top());
    QCOMPARE(ruler->width(), bars->motorBar()->width());
    QCOMPARE(lane->width(), bars->motorBar()->width());
    // The song's waveform is drawn: the lane is not one flat colour.
    const QImage image = lane->grab(QRect(0, 0, 400, lane->height())).toImage();
    QSet<QRgb> colours;
    for (int x = 0; x < image.width(); x += 3)
        for (int y = 0; y < image.height(); ++y)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() > 2);
    QVERIFY(lane->cachedColumns().second > lane->cachedColumns().first);
    QVERIFY(lane->cachedColumns().second < lane->width() || lane->width() <= 800);
    // At 20 pixels per second two beats a second leave no room for every
    // number: every 2nd, 4th, ... beat is numbered, and no two numbers touch.
    const int step = ruler->beatNumberStep();
    QVERIFY(step >= 2 && (step & (step - 1)) == 0);
    const int numberWidth = ruler->fontMetrics().horizontalAdvance(QStringLiteral("16"));
    for (int i = 0; i + step < grid().count(); i += step)
        QVERIFY(ruler->xForBeat(i + step) - ruler->xForBeat(i) > numberWidth);
    QCOMPARE(ruler->secondsStep(), 5);
    // Zoomed in, every beat has its number and marks come every second.
    const TimeScale scale = ruler->timeScale();
    ruler->setTimeScale(TimeScale(200, scale.sampleRate()));
    QCOMPARE(ruler->beatNumberStep(), 1);
    QCOMPARE(ruler->secondsStep(), 1);
    ruler->setTimeScale(scale);
}

void BeatsMenuTest::shortcutsAreUnique()
{
    QMap<QKeySequence, QString> taken;
    for (QAction *a : m_window->findChildren<QAction *>()) {
        for (const QKeySequence &key : a->shortcuts()) {
            QVERIFY2(!taken.contains(key),
                     qPrintable(QStringLiteral("%1: %2 and %3")
                                    .arg(key.toString(), taken.value(key), a->text())));
            taken.insert(key, a->text());
        }
    }
    QVERIFY(taken.size() >= 15);
}

void BeatsMenuTest::commands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("countChange"); // beats after, as a function of n: see below
    // 0: same count, 1: 2n-1, 2: ceil(n/2), 3: floor(n/2)
    QTest::newRow("shift half later") << "shiftHalfLater" << 0;
    QTest::newRow("shift half earlier") << "shiftHalfEarlier" << 0;
    QTest::newRow("shift third later") << "shiftThirdLater" << 0;
    QTest::newRow("shift third earlier") << "shiftThirdEarlier" << 0;
    QTest::newRow("double tempo") << "doubleTempo" << 1;
    QTest::newRow("halve keep odd") << "halveKeepOdd" << 2;
    QTest::newRow("halve keep even") << "halveKeepEven" << 3;
    QTest::newRow("nudge later") << "nudgeLater" << 0;
    QTest::newRow("nudge earlier") << "nudgeEarlier" << 0;
}

void BeatsMenuTest::commands()
{
    QFETCH(QString, name);
    QFETCH(int, countChange);
    testDropProbe probe(*m_window);
    QAction *act = action(name.toLatin1().constData());
    QVERIFY(act);
    QVERIFY(!act->shortcut().isEmpty());
    QVERIFY(!act->statusTip().isEmpty());
    const BeatGrid before = grid();
    const int n = before.count();
    act->trigger();
    const BeatGrid after = grid();
    QVERIFY(after != before);
    const int expected[] = {n, 2 * n - 1, (n + 1) / 2, n / 2};
    QCOMPARE(after.count(), expected[countChange]);
    // The boundaries the encoder reads and the label follow the grid.
    QCOMPARE(probe.choreography()->boundaries(), after.boundaries());
    QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
    QCOMPARE(int(probe.bars()->slotCount()), int(after.boundaries().size()));
    if (name.startsWith(QLatin1String("nudge"))) {
        const qint32 step = before.samplesForMs(10);
        QCOMPARE(after.beat(1) - before.beat(1),
                 name.endsWith(QLatin1String("Later")) ? step : -step);
    }
    QVERIFY(m_window->statusBar()->currentMessage().contains(act->text().remove('&')));
    // One undo step brings the grid back exactly, redo the changed one.
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(grid(), before);
    stack->redo();
    QCOMPARE(grid(), after);
    // Nudges in a row are one step, and two that cancel leave none (away
    // from the song's start, where a nudge stops).
    if (name.startsWith(QLatin1String("nudge")) && before.beat(0) > 3 * before.samplesForMs(10)) {
        act->trigger();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(grid().beat(1) - before.beat(1), 2 * (after.beat(1) - before.beat(1)));
        action(name.endsWith(QLatin1String("Later")) ? "nudgeEarlier" : "nudgeLater")->trigger();
        QCOMPARE(grid(), after);
        QCOMPARE(stack->count(), 1);
        stack->undo();
        QCOMPARE(grid(), before);
        // From the start: there and back again is no step at all.
        act->trigger();
        action(name.endsWith(QLatin1String("Later")) ? "nudgeEarlier" : "nudgeLater")->trigger();
        QCOMPARE(grid(), before);
        QCOMPARE(stack->count(), 0);
        // Another command in between keeps them apart.
        act->trigger();
        action("doubleTempo")->trigger();
        act->trigger();
        QCOMPARE(stack->count(), 3);
        while (stack->canUndo())
            stack->undo();
        QCOMPARE(grid(), before);
    }
}

void BeatsMenuTest::primitivesFollowTheGrid_data()
{
    QTest::addColumn<QString>("name");
    // Where the primitive dropped on boundary 4 with span 2 lies afterwards,
    // in beats of the old grid: the first and the last boundary it covers.
    QTest::addColumn<bool>("keepsIndices");
    QTest::newRow("shift keeps beat indices") << "shiftHalfLater" << true;
    QTest::newRow("nudge keeps beat indices") << "nudgeLater" << true;
    QTest::newRow("double keeps the music") << "doubleTempo" << false;
    QTest::newRow("halve keeps the music") << "halveKeepOdd" << false;
}

void BeatsMenuTest::primitivesFollowTheGrid()
{
    QFETCH(QString, name);
    QFETCH(bool, keepsIndices);
    testDropProbe probe(*m_window);
    auto *motorBar = probe.bars()->motorBar();
    auto *ledBar = probe.bars()->ledBar();
    QVERIFY(TestWindow::dropMotor(*m_window, 4));
    QVERIFY(TestWindow::dropLed(*m_window, 6));
    MotorPrimitive *motor = motorBar->primitiveAt(4);
    const int span = motor->span();
    const int motorKind = motor->type();
    const qint32 startSample = motorBar->boundarySample(4);
    const qint32 endSample = motorBar->boundarySample(unsigned(4 + span));
    const QByteArray before = probe.beatActions()->trackSections();
    const BeatGrid gridBefore = grid();

    action(name.toLatin1().constData())->trigger();
    const std::vector<TrackPlacement> placed = motorBar->placements();
    QCOMPARE(placed.size(), size_t(1));
    const TrackPlacement p = placed.front();
    MotorPrimitive *moved = motorBar->primitiveAt(unsigned(p.start));
    QVERIFY(moved);
    // The same primitive, moved rather than made anew, drawn at its new place.
    QCOMPARE(moved, motor);
    QCOMPARE(moved->type(), motorKind);
    QCOMPARE(moved->startBeat(), p.start);
    QCOMPARE(moved->x(), int(motorBar->boundaryPixel(unsigned(p.start))));
    // Where the remapping (tested on its own) says, on the new grid.
    const std::vector<Placement> expected =
        PrimitiveRemap::remap(gridBefore, grid(), keepsIndices, {Placement{4, span}});
    QCOMPARE(p.start, expected.front().start);
    QCOMPARE(p.span, expected.front().span);
    if (keepsIndices) {
        // The same beats: the beat it started on is the beat it starts on.
        QCOMPARE(p.start - grid().boundaryOfBeat(0), 4 - gridBefore.boundaryOfBeat(0));
    } else {
        const qint32 reach = qint32(gridBefore.sampleRate());
        QVERIFY(std::abs(motorBar->boundarySample(unsigned(p.start)) - startSample) <= reach);
        QVERIFY(std::abs(motorBar->boundarySample(unsigned(p.start + p.span)) - endSample) <=
                reach);
    }
    QCOMPARE(ledBar->placements().size(), size_t(1));

    // Undo restores the grid and both tracks byte for byte.
    m_window->findChild<QUndoStack *>()->undo();
    QCOMPARE(probe.beatActions()->trackSections(), before);
    QVERIFY(motorBar->primitiveAt(4));
    QCOMPARE(motorBar->primitiveAt(4)->span(), span);
}

void BeatsMenuTest::droppedPrimitivesAreToldAndComeBack()
{
    testDropProbe probe(*m_window);
    auto *motorBar = probe.bars()->motorBar();
    QVERIFY(TestWindow::dropMotor(*m_window, 2));
    const int span = motorBar->primitiveAt(2)->span();
    QVERIFY(TestWindow::dropMotor(*m_window, unsigned(2 + span)));
    QVERIFY(TestWindow::dropLed(*m_window, 3));
    const QByteArray before = probe.beatActions()->trackSections();
    // Halving again and again squeezes two neighbours into too few beats.
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    const int placedAt = stack->index();
    while (motorBar->placements().size() == 2 && grid().count() > 1)
        action("halveKeepOdd")->trigger();
    QCOMPARE(motorBar->placements().size(), size_t(1));
    QVERIFY2(m_window->statusBar()->currentMessage().contains(QLatin1String("could not be kept")),
             qPrintable(m_window->statusBar()->currentMessage()));
    while (stack->index() > placedAt)
        stack->undo();
    QCOMPARE(probe.beatActions()->trackSections(), before);
    QCOMPARE(grid(), m_tracked);
    while (stack->canRedo())
        stack->redo();
    QCOMPARE(motorBar->placements().size(), size_t(1));
}

void BeatsMenuTest::limitIsKept()
{
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    int steps = 0;
    while (grid().count() * 2 - 1 <= BeatGrid::Capacity) {
        action("doubleTempo")->trigger();
        ++steps;
    }
    const BeatGrid full = grid();
    QVERIFY(full.count() <= BeatGrid::Capacity);
    action("doubleTempo")->trigger();
    QCOMPARE(grid(), full);
    QCOMPARE(stack->count(), steps);
    const QString message = m_window->statusBar()->currentMessage();
    QVERIFY2(message.contains(QLatin1String("2000")) &&
                 message.contains(QLatin1String("Nothing was changed")),
             qPrintable(message));
}

void BeatsMenuTest::clickSeeks_data()
{
    QTest::addColumn<bool>("onRuler");
    QTest::addColumn<bool>("playing");
    QTest::newRow("waveform, stopped") << false << false;
    QTest::newRow("ruler, paused") << true << false;
    QTest::newRow("waveform, playing") << false << true;
}

void BeatsMenuTest::clickSeeks()
{
    QFETCH(bool, onRuler);
    QFETCH(bool, playing);
    testDropProbe probe(*m_window);
    Phonon::MediaObject *media = probe.mediaObject();
    if (onRuler || playing) {
        playing ? media->play() : media->pause();
        QTRY_VERIFY_WITH_TIMEOUT(
            media->state() == (playing ? Phonon::PlayingState : Phonon::PausedState), 10000);
    }
    BarsContainer *bars = probe.bars();
    QWidget *target = onRuler ? static_cast<QWidget *>(bars->timeRuler())
                              : static_cast<QWidget *>(bars->waveformLane());
    // Between two beats, so the ruler takes it as a click, not a grab.
    const int x = (bars->timeRuler()->xForBeat(2) + bars->timeRuler()->xForBeat(3)) / 2;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
    const double seconds = x / double(BarsContainer::PixelsPerSecond);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(media->currentTime() / 1000.0 - seconds) < 0.3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(bars->motorBar()->position() - seconds) < 0.3, 10000);
    QVERIFY(probe.timeLcd()->intValue() >= 0);
    QSlider *slider = probe.seekSlider()->findChild<QSlider *>();
    QVERIFY(slider);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(slider->value() / 1000.0 - seconds) < 0.5, 10000);
    QVERIFY(TestWindow::stopPlayer(media));
}

void BeatsMenuTest::rulerGestures()
{
    testDropProbe probe(*m_window);
    TimeRuler *ruler = probe.bars()->timeRuler();
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    const BeatGrid before = grid();

    // Drag beat 3's tick 6 pixels later: one command moving that beat alone.
    const int x = ruler->xForBeat(2);
    QCOMPARE(ruler->beatAt(x), 2);
    QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
    QTest::mouseMove(ruler, QPoint(x + 3, 20));
    QTest::mouseMove(ruler, QPoint(x + 6, 20));
    QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(x + 6, 20));
    BeatGrid after = grid();
    QCOMPARE(after.count(), before.count());
    QCOMPARE(ruler->xForBeat(2), x + 6);
    for (int i = 0; i < before.count(); ++i) {
        if (i != 2)
            QCOMPARE(after.beat(i), before.beat(i));
    }
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QStringLiteral("Move Beat 3"));

    // A double click between beats 5 and 6 adds one there.
    const int between = (ruler->xForBeat(4) + ruler->xForBeat(5)) / 2;
    QTest::mouseDClick(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(between, 20));
    QCOMPARE(grid().count(), before.count() + 1);
    QCOMPARE(ruler->beatAt(between), 5);

    // Delete removes the beat under the pointer, and only there.
    ruler->setFocus();
    int free = 0;
    while (ruler->beatAt(free) >= 0)
        ++free;
    QMouseEvent hover(QEvent::MouseMove, QPoint(free, 20), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(ruler, &hover);
    QTest::keyClick(ruler, Qt::Key_Delete);
    QCOMPARE(grid().count(), before.count() + 1);
    hover = QMouseEvent(QEvent::MouseMove, QPoint(between + 1, 20), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(ruler, &hover);
    QTest::keyClick(ruler, Qt::Key_Delete);
    QCOMPARE(grid().count(), before.count());
    QCOMPARE(stack->undoText(), QStringLiteral("Delete Beat 6"));
    // The same through the request the context menu makes.
    emit ruler->beatDeleteRequested(0);
    QCOMPARE(grid().count(), before.count() - 1);
    QCOMPARE(grid().beat(0), before.beat(1));
    while (stack->canUndo())
        stack->undo();
    QCOMPARE(grid(), before);
}

void BeatsMenuTest::tapAlong()
{
    testDropProbe probe(*m_window);
    BeatGridActions *beats = probe.beatActions();
    // Taps are taken only while the song plays. An earlier case may have
    // left it playing.
    QVERIFY(TestWindow::stopPlayer(probe.mediaObject()));
    action("tapBeat")->trigger();
    QVERIFY(beats->taps().empty());
    action("useTappedBeats")->trigger();
    QVERIFY(m_window->statusBar()->currentMessage().contains(QLatin1String("Tap at least two")));

    Phonon::MediaObject *media = probe.mediaObject();
    media->play();
    QTRY_VERIFY_WITH_TIMEOUT(media->state() == Phonon::PlayingState, 10000);
    QTest::qWait(1200);
    for (int i = 0; i < 4; ++i) {
        action("tapBeat")->trigger();
        QTest::qWait(600);
    }
    media->stop();
    QCOMPARE(beats->taps().size(), size_t(4));
    QCOMPARE(probe.bars()->timeRuler()->taps(), beats->taps());
    const BeatGrid before = grid();
    action("useTappedBeats")->trigger();
    const BeatGrid after = grid();
    QVERIFY(after != before);
    QVERIFY(beats->taps().empty());
    QVERIFY(probe.bars()->timeRuler()->taps().empty());
    // The taps, about 600 ms apart, replace the grid over their span only:
    // the tracker's beats are half a second apart.
    const auto tapIntervals = [](const BeatGrid &g) {
        int n = 0;
        for (int i = 1; i < g.count(); ++i)
            n += std::abs(g.beat(i) - g.beat(i - 1) - 26460) < 2646;
        return n;
    };
    QCOMPARE(tapIntervals(before), 0);
    QVERIFY(tapIntervals(after) >= 3);
    QCOMPARE(after.beat(0), before.beat(0));
    QCOMPARE(after.beats().back(), before.beats().back());
    m_window->findChild<QUndoStack *>()->undo();
    QCOMPARE(grid(), before);
}

void BeatsMenuTest::labelFiles()
{
    const BeatGrid before = grid();
    const QString exported = m_dir.filePath(QStringLiteral("beats.txt"));
    {
        ModalDriver driver;
        driver.thenFile(exported);
        action("exportLabels")->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    const QString text = QString::fromUtf8(readAll(exported));
    QCOMPARE(text.count(QLatin1Char('\n')), before.count());
    QVERIFY(text.startsWith(QStringLiteral("%1\t").arg(before.beat(0) / 44100.0, 0, 'f', 6)));
    // A name typed without an extension gets the label file's.
    {
        ModalDriver driver;
        driver.thenFile(m_dir.filePath(QStringLiteral("typed")));
        action("exportLabels")->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    QCOMPARE(readAll(m_dir.filePath(QStringLiteral("typed.txt"))), readAll(exported));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("typed"))));

    // Another tool's labels: beats every 0.25 s between 1 s and 3 s.
    QString labels;
    for (int i = 0; i <= 8; ++i)
        labels += QStringLiteral("%1\t%1\tbeat\n").arg(1.0 + i * 0.25);
    const QString imported = m_dir.filePath(QStringLiteral("other.txt"));
    QVERIFY(writeAll(imported, labels.toUtf8()));
    {
        ModalDriver driver;
        driver.thenFile(imported);
        action("importLabels")->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    QCOMPARE(grid().count(), 9);
    QCOMPARE(grid().beat(0), 44100);
    QCOMPARE(grid().beat(8), 3 * 44100);
    m_window->findChild<QUndoStack *>()->undo();
    QCOMPARE(grid(), before);

    // A file that is not a label file changes nothing and says so.
    QVERIFY(writeAll(imported, QByteArray("hello\tworld\n")));
    {
        ModalDriver driver;
        driver.thenFile(imported);
        action("importLabels")->trigger();
    }
    QCOMPARE(grid(), before);
    QVERIFY(m_window->statusBar()->currentMessage().contains(QLatin1String("Line 1")));
}

// Each refused or partly read label file names its real cause.
void BeatsMenuTest::labelFileMessages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("told");
    QTest::newRow("labels partly outside the song")
        << "partly" << true << "2 label(s) outside the song were left out";
    QTest::newRow("every label outside the song")
        << "all" << false << "no label inside the song: all 2 lie outside it";
    QTest::newRow("a 3 GB file") << "huge" << false << "far too large to be a beat grid file";
    QTest::newRow("export to a pipe") << "device" << false << "is not a regular file";
}

void BeatsMenuTest::labelFileMessages()
{
    QFETCH(QString, kind);
    QFETCH(bool, changed);
    QFETCH(QString, told);
    const BeatGrid before = grid();
    // A pipe stands for every file that is not a regular one (a device
    // typed without an extension would be given the dialog's own).
    const QString fileName = m_dir.filePath(kind == QLatin1String("device") ? "pipe.txt" : "l.txt");
    if (kind == QLatin1String("device"))
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    if (kind == QLatin1String("partly")) {
        QVERIFY(writeAll(fileName, "1.0\t1.0\n1.5\t1.5\n99999\t99999\n100000\t100000\n"));
    } else if (kind == QLatin1String("all")) {
        QVERIFY(writeAll(fileName, "99999\t99999\n100000\t100000\n"));
    } else if (kind == QLatin1String("huge")) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sparse: no disk is filled.
        QVERIFY(file.resize(qint64(3) << 30));
    }
    {
        ModalDriver driver;
        driver.thenFile(fileName);
        // The save dialog asks before it names an existing file.
        if (kind == QLatin1String("device"))
            driver.thenButton(QMessageBox::Yes);
        action(kind == QLatin1String("device") ? "exportLabels" : "importLabels")->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    const QString message = m_window->statusBar()->currentMessage();
    QVERIFY2(message.contains(told), qPrintable(message));
    QCOMPARE(grid() != before, changed);
    if (kind == QLatin1String("partly"))
        QCOMPARE(grid().count(), 2);
    if (kind == QLatin1String("device"))
        QVERIFY(!QFileInfo(fileName).isFile());
    QFile::remove(fileName);
}

void BeatsMenuTest::tempoMapAndCsvFiles()
{
    const BeatGrid before = grid();
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    // Each format: export the tracked grid, move it, import the file: the
    // tracked grid is back, in one step that Undo takes back.
    const QStringList formats{QStringLiteral("TempoMap"), QStringLiteral("Csv")};
    for (const QString &format : formats) {
        const QString exported = m_dir.filePath(QStringLiteral("grid-") + format);
        {
            ModalDriver driver;
            driver.thenFile(exported);
            action(("export" + format).toLatin1().constData())->trigger();
            QCOMPARE(driver.pending(), 0);
        }
        // Named without a suffix, the file gets its format's.
        const QString written = exported + (format == "Csv" ? ".csv" : ".mid");
        const QByteArray bytes = readAll(written);
        if (format == "Csv") {
            QVERIFY(bytes.startsWith("beat,time,bar,beat_in_bar\n1,"));
            QCOMPARE(bytes.count('\n'), before.count() + 1);
        } else {
            QVERIFY(bytes.startsWith("MThd"));
            // A tempo event per beat, and before a first beat after 0 one for
            // each lead-in beat: as many as end on a bar line where the
            // first bar starts.
            const int perBar = m_trackedBars.beatsPerBar();
            const int firstBar =
                m_trackedBars.downbeats().empty() ? 0 : m_trackedBars.downbeats().front();
            int leadIn = 0;
            while (before.beat(0) > 0 && (leadIn == 0 || (leadIn + firstBar) % perBar != 0))
                ++leadIn;
            QCOMPARE(bytes.count(QByteArray::fromHex("ff5103")), before.count() + leadIn);
        }
        action("nudgeLater")->trigger();
        QVERIFY(grid() != before);
        const int steps = stack->count();
        {
            ModalDriver driver;
            driver.thenFile(written);
            action(("import" + format).toLatin1().constData())->trigger();
            QCOMPARE(driver.pending(), 0);
        }
        QCOMPARE(grid(), before);
        QCOMPARE(stack->count(), steps + 1);
        stack->undo();
        QVERIFY(grid() != before);
        stack->undo();
        QCOMPARE(grid(), before);
    }

    // A sequencer's tempo map: 120 bpm, 480 ticks a quarter, ending after
    // 4 quarters: beats at 0, 0.5, ... 2 s.
    const QByteArray sequencer = "MThd" +
                                 QByteArray::fromHex("00000006000000010"
                                                     "1e0") +
                                 "MTrk" +
                                 QByteArray::fromHex("0000000c"
                                                     "00ff510307a120"
                                                     "8f00ff2f00");
    const QString midi = m_dir.filePath(QStringLiteral("sequencer.mid"));
    QVERIFY(writeAll(midi, sequencer));
    {
        ModalDriver driver;
        driver.thenFile(midi);
        action("importTempoMap")->trigger();
    }
    QCOMPARE(grid().beats(), (std::vector<qint32>{0, 22050, 44100, 66150, 88200}));
    stack->undo();
    QCOMPARE(grid(), before);

    // What cannot be used changes nothing and says why.
    const QString noTempo = m_dir.filePath(QStringLiteral("notempo.mid"));
    QByteArray withoutTempo = sequencer;
    // The tempo event becomes a text event of the same length.
    withoutTempo.replace(QByteArray::fromHex("ff510307a120"), QByteArray::fromHex("ff0103616263"));
    QVERIFY(writeAll(noTempo, withoutTempo));
    const QString late = m_dir.filePath(QStringLiteral("late.csv"));
    QVERIFY(writeAll(late, "time\n1.0\n30.0\n"));
    const QList<QPair<QString, QString>> refused{{noTempo, "no tempo events"},
                                                 {late, "outside the song"}};
    for (const auto &file : refused) {
        ModalDriver driver;
        driver.thenFile(file.first);
        action(file.first.endsWith(".mid") ? "importTempoMap" : "importCsv")->trigger();
        QCOMPARE(grid(), before);
        QVERIFY2(m_window->statusBar()->currentMessage().contains(file.second),
                 qPrintable(m_window->statusBar()->currentMessage()));
    }
}

void BeatsMenuTest::findBeatsAgain()
{
    const BeatGrid tracked = grid();
    action("shiftHalfLater")->trigger();
    QVERIFY(grid() != tracked);
    action("findBeatsAgain")->trigger();
    QCOMPARE(grid(), tracked);
    QCOMPARE(m_window->findChild<QUndoStack *>()->count(), 2);
}

void BeatsMenuTest::gridSavedWithTheDance_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("changed grid round trip") << "changed";
    QTest::newRow("unchanged grid writes no section") << "unchanged";
    QTest::newRow("damaged section") << "damaged";
    QTest::newRow("another song") << "otherSong";
    QTest::newRow("slot count not the grid's") << "otherSlots";
    // The grid section cannot be used: the dance goes on a grid it fits and
    // the window says so, unsaved.
    QTest::newRow("cut inside the grid's tag") << "cutTag";
    QTest::newRow("cut inside the grid's tag, tracker's grid") << "cutTagOnTracked";
    QTest::newRow("grid beats not the header's slots") << "shortSection";
    QTest::newRow("grid beats not the header's slots, tracker's grid") << "shortSectionOnTracked";
}

void BeatsMenuTest::gridSavedWithTheDance()
{
    QFETCH(QString, kind);
    testDropProbe probe(*m_window);
    const BeatGrid tracked = grid();
    QVERIFY(TestWindow::dropMotor(*m_window, 3));
    const bool keepsSlots =
        kind.startsWith(QLatin1String("cutTag")) || kind.startsWith(QLatin1String("shortSection"));
    if (keepsSlots) {
        // One beat dragged: the tracker's grid has the file's slot count.
        const std::vector<qint32> beats = tracked.beats();
        emit probe.bars()->timeRuler()->beatMoveRequested(4, (3 * beats[4] + beats[5]) / 4);
        QCOMPARE(grid().boundaries().size(), tracked.boundaries().size());
    } else if (kind != QLatin1String("unchanged")) {
        action("shiftHalfLater")->trigger();
    }
    const BeatGrid saved = grid();
    const std::vector<TrackPlacement> placed = probe.bars()->motorBar()->placements();
    const QString fileName = save(kind + QStringLiteral(".dat"));
    QVERIFY(!fileName.isEmpty());
    QByteArray bytes = readAll(fileName);
    const QByteArray sections = probe.beatActions()->trackSections();
    const int sectionsEnd = int(bytes.indexOf(sections)) + sections.size();
    QVERIFY(sectionsEnd > sections.size());
    if (kind == QLatin1String("unchanged")) {
        QCOMPARE(bytes.size(), sectionsEnd);
    } else {
        QDataStream in(bytes.mid(sectionsEnd));
        Zumbo::setStreamFormat(in);
        const BeatGridSection::ReadResult read = BeatGridSection::read(in, saved.length());
        QCOMPARE(read.status, BeatGridSection::Status::Read);
        QCOMPARE(read.beats, saved.beats());
        // A reader that stops after the LED section reads the tracks as ever.
        BeatList list(BeatGrid::Capacity);
        saved.copyTo(list);
        BarsContainer reader(nullptr);
        reader.setBeats(&list);
        QDataStream tracks(bytes.mid(sectionsEnd - sections.size()));
        Zumbo::setStreamFormat(tracks);
        QVERIFY(reader.load(tracks));
        QCOMPARE(reader.motorBar()->placements(), probe.bars()->motorBar()->placements());
    }
    if (kind == QLatin1String("damaged")) {
        // The last beat (the bars follow it) now comes before the one ahead of it.
        QByteArray barsTag;
        QDataStream tag(&barsTag, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(tag);
        tag << QString::fromLatin1(BeatGridSection::BarsTag);
        const int barsAt = int(bytes.indexOf(barsTag, sectionsEnd));
        QVERIFY(barsAt > sectionsEnd);
        bytes.replace(barsAt - 4, 4, QByteArray::fromHex("00000001"));
        QVERIFY(writeAll(fileName, bytes));
    } else if (kind == QLatin1String("otherSong")) {
        // One sample longer: the header and the section name another song.
        QDataStream out(&bytes, QIODevice::ReadWrite);
        Zumbo::setStreamFormat(out);
        const int lengthAt = int(bytes.indexOf(sections)) - 4;
        out.device()->seek(lengthAt);
        out << qint32(saved.length() + 1);
        QVERIFY(writeAll(fileName, bytes));
    } else if (kind.startsWith(QLatin1String("cutTag"))) {
        bytes = bytes.left(sectionsEnd + 9);
        QVERIFY(writeAll(fileName, bytes));
    } else if (kind.startsWith(QLatin1String("shortSection"))) {
        std::vector<qint32> fewer = saved.beats();
        fewer.pop_back();
        QDataStream out(&bytes, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        bytes.truncate(sectionsEnd);
        out.device()->seek(sectionsEnd);
        QVERIFY(BeatGridSection::write(out, BeatGrid(fewer, saved.length(), saved.sampleRate())));
        QVERIFY(writeAll(fileName, bytes));
    } else if (kind == QLatin1String("otherSlots")) {
        QDataStream out(&bytes, QIODevice::ReadWrite);
        Zumbo::setStreamFormat(out);
        out.device()->seek(int(bytes.indexOf(sections)) - 8);
        out << qint32(saved.boundaries().size() + 1);
        QVERIFY(writeAll(fileName, bytes));
    }

    // Back to the tracker's grid (the primitive stays), then load.
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    while (grid() != tracked)
        stack->undo();
    if (kind != QLatin1String("unchanged") && !kind.endsWith(QLatin1String("OnTracked")))
        action("halveKeepOdd")->trigger();
    const BeatGrid other = grid();
    const std::vector<TrackPlacement> otherPlaced = probe.bars()->motorBar()->placements();
    QStringList texts;
    const QStringList titles = load(fileName, &texts);
    if (kind == QLatin1String("changed") || kind == QLatin1String("unchanged")) {
        QCOMPARE(titles, QStringList({"Confirm Dialog", "Select Zumbo to Load"}));
        QCOMPARE(grid(), saved);
        QCOMPARE(probe.bars()->motorBar()->placements(), placed);
        if (kind == QLatin1String("changed"))
            QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
        // The load is one step: undo brings the grid and tracks before it back.
        const QByteArray loadedTracks = probe.beatActions()->trackSections();
        stack->undo();
        QCOMPARE(grid(), other);
        stack->redo();
        QCOMPARE(grid(), saved);
        QCOMPARE(probe.beatActions()->trackSections(), loadedTracks);
    } else if (kind == QLatin1String("damaged")) {
        QCOMPARE(titles,
                 QStringList({"Confirm Dialog", "Select Zumbo to Load", "Dance Load Error"}));
        QVERIFY(texts.last().contains(QLatin1String("damaged")));
        QCOMPARE(grid(), other);
    } else if (kind == QLatin1String("otherSlots")) {
        // The header names this song; its slots fit no grid the song has.
        QCOMPARE(titles,
                 QStringList({"Confirm Dialog", "Select Zumbo to Load", "Dance Load Error"}));
        QVERIFY2(texts.last().contains(QLatin1String("could not be read")) &&
                     texts.last().contains(QLatin1String("fits neither")),
                 qPrintable(texts.last()));
        QCOMPARE(grid(), other);
    } else if (kind == QLatin1String("otherSong")) {
        QCOMPARE(titles.last(), QStringLiteral("Confirm Dialog"));
        QVERIFY(texts.last().contains(QLatin1String("this file is for")));
        QCOMPARE(grid(), other);
    } else {
        // Loaded on the tracker's grid (the only one with the header's
        // slots), said, and not taken for the file.
        QCOMPARE(titles,
                 QStringList({"Confirm Dialog", "Select Zumbo to Load", "Dance Load Error"}));
        QVERIFY2(texts.last().contains(QLatin1String("could not be read")),
                 qPrintable(texts.last()));
        QVERIFY2(texts.last().contains(kind.endsWith(QLatin1String("OnTracked"))
                                           ? QLatin1String("the current beat grid")
                                           : QLatin1String("the beat tracker's grid")),
                 qPrintable(texts.last()));
        QCOMPARE(grid(), tracked);
        QCOMPARE(probe.bars()->motorBar()->placements(), placed);
        QVERIFY(!stack->isClean());
        QVERIFY(m_window->isWindowModified());
        stack->undo();
        QCOMPARE(grid(), other);
        QCOMPARE(probe.bars()->motorBar()->placements(), otherPlaced);
    }
    QCOMPARE(saved == tracked, kind == QLatin1String("unchanged"));
}

void BeatsMenuTest::olderDanceAfterGridChange_data()
{
    QTest::addColumn<bool>("accept");
    // Whether the change keeps the number of slots or not.
    QTest::addColumn<bool>("moveOneBeat");
    QTest::newRow("load on the tracker's grid") << true << false;
    QTest::newRow("cancel") << false << false;
    QTest::newRow("same slot count, load on the tracker's grid") << true << true;
    QTest::newRow("same slot count, cancel") << false << true;
}

void BeatsMenuTest::olderDanceAfterGridChange()
{
    QFETCH(bool, accept);
    QFETCH(bool, moveOneBeat);
    testDropProbe probe(*m_window);
    const BeatGrid tracked = grid();
    QVERIFY(TestWindow::dropMotor(*m_window, 3));
    const std::vector<TrackPlacement> placed = probe.bars()->motorBar()->placements();
    // Saved on the tracker's grid: no grid section.
    const QString fileName = save(
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
        QStringLiteral(".dat"));
    QVERIFY(!fileName.isEmpty());
    QCOMPARE(readAll(fileName).size(),
             int(readAll(fileName).indexOf(probe.beatActions()->trackSections())) +
                 probe.beatActions()->trackSections().size());
    if (moveOneBeat) {
        const std::vector<qint32> beats = tracked.beats();
        emit probe.bars()->timeRuler()->beatMoveRequested(4, (3 * beats[4] + beats[5]) / 4);
    } else {
        action("halveKeepOdd")->trigger();
    }
    const BeatGrid changed = grid();
    QVERIFY(changed != tracked);
    QCOMPARE(changed.boundaries().size() == tracked.boundaries().size(), moveOneBeat);
    QUndoStack *stack = m_window->findChild<QUndoStack *>();
    const int steps = stack->count();
    const std::vector<TrackPlacement> changedPlaced = probe.bars()->motorBar()->placements();

    ModalDriver driver;
    driver.thenButton(QMessageBox::Discard);
    driver.thenFile(fileName);
    driver.thenButton(accept ? QMessageBox::Yes : QMessageBox::Cancel);
    probe.loadDance()->trigger();
    QCOMPARE(driver.pending(), 0);
    // Not the box for a file of another song.
    QCOMPARE(driver.titles, QStringList({"Confirm Dialog", "Select Zumbo to Load", "Dance Load"}));
    QVERIFY2(driver.texts.last().contains(QLatin1String("beat grid was changed")),
             qPrintable(driver.texts.last()));
    if (!accept) {
        QCOMPARE(grid(), changed);
        QCOMPARE(probe.bars()->motorBar()->placements(), changedPlaced);
        QCOMPARE(stack->count(), steps);
        return;
    }
    QCOMPARE(grid(), tracked);
    QCOMPARE(probe.bars()->motorBar()->placements(), placed);
    QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
    // The file holds what is shown: saved.
    QVERIFY(stack->isClean());
    // One step.
    QCOMPARE(stack->count(), steps + 1);
    stack->undo();
    QCOMPARE(grid(), changed);
    QCOMPARE(probe.bars()->motorBar()->placements(), changedPlaced);
}

void BeatsMenuTest::halfBeatOffFixedHeardAndKept()
{
    testDropProbe probe(*m_window);
    // The song has a burst every half second from 0; a grid that puts every
    // beat a quarter second late is half a beat off.
    QString labels;
    for (int i = 0; i < 15; ++i)
        labels += QStringLiteral("%1\t%1\t\n").arg(0.25 + i * 0.5);
    const QString offFile = m_dir.filePath(QStringLiteral("off.txt"));
    QVERIFY(writeAll(offFile, labels.toUtf8()));
    {
        ModalDriver driver;
        driver.thenFile(offFile);
        action("importLabels")->trigger();
    }
    QCOMPARE(grid().count(), 15);
    QVERIFY(TestWindow::dropMotor(*m_window, 4));

    // One command fixes it: every beat lands on a burst.
    action("shiftHalfEarlier")->trigger();
    const BeatGrid fixed = grid();
    for (int i = 1; i < fixed.count(); ++i)
        QVERIFY2(std::abs(fixed.beat(i) - i * 22050) <= 1, qPrintable(QString::number(i)));

    // The metronome plays the song with a click on every beat of that grid.
    action("metronome")->setChecked(true);
    QVERIFY(probe.beatActions()->isMetronomeOn());
    QCOMPARE(probe.mediaObject()->currentSource().url().toLocalFile(),
             QFileInfo(QString::fromLatin1(BeatGridActions::MetronomeFile)).absoluteFilePath());
    const QByteArray heard = readAll(QString::fromLatin1(BeatGridActions::MetronomeFile));
    const auto *pcm = reinterpret_cast<const qint16 *>(heard.constData() + 44);
    const qint16 *song = probe.wave()->song();
    const std::vector<qint16> click = ClickTrack::click(44100);
    QCOMPARE(quint32((heard.size() - 44) / 2), probe.wave()->sampleCount());
    int agreeing = 0;
    for (qint32 b : fixed.beats()) {
        int difference = 0;
        for (size_t k = 0; k < click.size(); ++k)
            difference = std::max(difference, std::abs(pcm[b + qint64(k)] - song[b + qint64(k)]));
        agreeing += difference > 5000;
    }
    QCOMPARE(agreeing, fixed.count());
    // Off the beats the listener hears the song itself.
    QCOMPARE(pcm[fixed.beat(1) + 5000], song[fixed.beat(1) + 5000]);
    Phonon::MediaObject *media = probe.mediaObject();
    media->play();
    QTRY_VERIFY_WITH_TIMEOUT(media->state() == Phonon::PlayingState, 10000);
    QTest::qWait(300);
    media->stop();

    // Saved, and after another grid and a reload the same grid is back.
    const QString fileName = save(QStringLiteral("fixed.dat"));
    QVERIFY(!fileName.isEmpty());
    action("findBeatsAgain")->trigger();
    QVERIFY(grid() != fixed);
    QCOMPARE(load(fileName), QStringList({"Confirm Dialog", "Select Zumbo to Load"}));
    QCOMPARE(grid(), fixed);
    QVERIFY(probe.bars()->motorBar()->primitiveAt(4));
    action("metronome")->setChecked(false);
    QCOMPARE(probe.mediaObject()->currentSource().url().toLocalFile(),
             QFileInfo(QString::fromLatin1(testDrop::DecodedSongFile)).absoluteFilePath());
}

void BeatsMenuTest::metronomeKeepsThePlace()
{
    testDropProbe probe(*m_window);
    Phonon::MediaObject *media = probe.mediaObject();
    media->play();
    QTRY_VERIFY_WITH_TIMEOUT(media->state() == Phonon::PlayingState, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(media->currentTime() > 1000, 10000);
    const qint64 before = media->currentTime();
    // Turned on while playing: the click track goes on from the same place.
    action("metronome")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(
        media->state() == Phonon::PlayingState && media->currentTime() >= before, 10000);
    // A busy machine may take a while to switch; a restart would be far off.
    QVERIFY(media->currentTime() < before + 5000);
    QVERIFY(media->currentSource().url().toLocalFile().endsWith(QLatin1String("metronome.wav")));
    // A grid change while it plays writes the clicks again.
    const QDateTime written =
        QFileInfo(QString::fromLatin1(BeatGridActions::MetronomeFile)).lastModified();
    QTest::qWait(20);
    action("nudgeLater")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(QString::fromLatin1(BeatGridActions::MetronomeFile)).lastModified() > written,
        5000);
    QTRY_VERIFY_WITH_TIMEOUT(media->state() == Phonon::PlayingState, 10000);
    media->stop();
}

// A song that fails to load puts the player back on the loaded song, and
// with the metronome on, on its click track.
void BeatsMenuTest::metronomeAfterFailedLoad()
{
    testDropProbe probe(*m_window);
    Phonon::MediaObject *media = probe.mediaObject();
    const auto playsClicks = [media] {
        return media->currentSource().url().toLocalFile().endsWith(QLatin1String("metronome.wav"));
    };
    action("metronome")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(playsClicks(), TestSongs::PlayerWaitMs);
    const QString silent = TestSongs::silentSong(m_dir.path(), QStringLiteral("silent"), 3.0);
    QVERIFY(!silent.isEmpty());
    QVERIFY(TestWindow::loadSong(*m_window, silent));
    QCOMPARE(probe.beatsLabel()->text(), QStringLiteral("No beats found or canceled"));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Grid Song"));
    QTRY_VERIFY_WITH_TIMEOUT(playsClicks(), TestSongs::PlayerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::StoppedState, TestSongs::PlayerWaitMs);
    QCOMPARE(media->currentTime(), qint64(0));
}

QTEST_MAIN(BeatsMenuTest)
#include "tst_beatsmenu.moc"
