// The grid commands on the choreography and an undo stack alone, without any
// window: redo, undo and redo again move the grid, the bars and the placed
// primitives back and forth with their records, a dropped primitive comes
// back on undo, nudges merge, tracks edited outside the history follow the
// grid, and the grid a loaded file brings is put down and taken away.

#include "BeatGridOps.h"
#include "Choreography.h"
#include "GridCommand.h"
#include "GridLoadCommand.h"
#include "TrackEditCommand.h"
#include "TrackNotation.h"

#include <QTest>
#include <QUndoStack>

Q_DECLARE_METATYPE(BeatGrid)
Q_DECLARE_METATYPE(BeatBars)
Q_DECLARE_METATYPE(GridChange)

using namespace TrackNotation;

namespace {

constexpr int Rate = 44100;
// Seven seconds; a beat a second from the first to the sixth.
constexpr qint32 Length = 7 * Rate;

std::vector<qint32> toSamples(const QVector<int> &values)
{
    return std::vector<qint32>(values.begin(), values.end());
}

BeatGrid songGrid(const QVector<int> &beats)
{
    return BeatGrid(toSamples(beats), Length, Rate);
}

// Boundaries 0, 0 (the song's start), the beats 44100 to 264600 at 2 to 7,
// and the song's end at 8.
BeatGrid sixBeats()
{
    return songGrid({44100, 88200, 132300, 176400, 220500, 264600});
}

// Two-beat bars from beat 1, after a pickup beat.
const BeatBars TwoFromOne(2, {1, 3, 5});

// What a test set up on the tracks before the command, records included.
struct Placed
{
    std::vector<TrackPlacement> motor;
    std::vector<TrackPlacement> led;
};

// Motor 2:2 and 5:1; LED 1:1 and a Random pattern at 4:3 whose table is
// drawn before the command.
Placed placeOn(Choreography &choreography)
{
    choreography.reset(QStringLiteral("Title"), QStringLiteral("Artist"), sixBeats(), TwoFromOne);
    const TrackRecord twist = motorRecord(MotorRecord::Twist, 2.0, 300, -200);
    const TrackRecord spin = motorRecord(MotorRecord::Spin, 1.0, 100, 100);
    const TrackRecord blink = ledRecord(LedRecord::Blink, 0.5, 0x0F0F);
    const TrackRecord random = ledRecord(LedRecord::Random, 1.0, 0xFF);
    const bool placed =
        choreography.motor().apply(TrackChange{{}, {{2, 2, twist}, {5, 1, spin}}}) &&
        choreography.led().apply(TrackChange{{}, {{1, 1, blink}, {4, 3, random}}});
    if (placed)
        choreography.led().at(4)->record.get<LedRecord>()->ledState(0.2);
    return Placed{choreography.motor().placements(), choreography.led().placements()};
}

QString placesText(const std::vector<TrackPlacement> &placements)
{
    QStringList items;
    for (const TrackPlacement &p : placements)
        items << QStringLiteral("%1:%2").arg(p.start).arg(p.span);
    return items.join(QLatin1Char(' '));
}

QString tracksText(const Choreography &choreography)
{
    return placesText(choreography.motor().placements()) + QStringLiteral(" | ") +
           placesText(choreography.led().placements());
}

// The placements after a change: entry k of `to` ("start:span", 0:0 for a
// dropped one) with the record of the k-th placement before.
std::vector<TrackPlacement> movedTo(const std::vector<TrackPlacement> &before, const QString &to)
{
    const QStringList items = to.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<TrackPlacement> after;
    for (int k = 0; k < items.size() && size_t(k) < before.size(); ++k) {
        const QStringList parts = items.at(k).split(QLatin1Char(':'));
        if (parts.at(1).toInt() > 0)
            after.push_back({parts.at(0).toInt(), parts.at(1).toInt(), before[size_t(k)].record});
    }
    return after;
}

// The Random pattern's record wherever it stands on the LED track.
const LedRecord *randomRecord(const TrackModel &led)
{
    const LedRecord *found = nullptr;
    led.forEach([&found](const TrackPlacement &p) {
        const LedRecord *record = p.record.get<LedRecord>();
        if (record && record->kind() == LedRecord::Random)
            found = record;
    });
    return found;
}

// Every grid and its bars the choreography announces, with the tracks as a
// view that hears of the grid finds them then.
class Announcements : public QObject
{
public:
    explicit Announcements(Choreography *choreography)
    {
        connect(choreography, &Choreography::gridChanged, this,
                [this, choreography](const BeatGrid &grid) {
                    grids << grid;
                    tracks << tracksText(*choreography);
                });
        connect(choreography, &Choreography::barsChanged, this,
                [this](const BeatBars &announced) { bars << announced; });
    }

    QVector<BeatGrid> grids;
    QStringList tracks;
    QVector<BeatBars> bars;
};

} // namespace

class GridCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<BeatGrid>();
        qRegisterMetaType<BeatBars>();
    }
    void redoUndoRedo_data();
    void redoUndoRedo();
    void nudgesMerge_data();
    void nudgesMerge();
    void tracksEditedOutsideFollow();
    void recordEditedOutsideIsKept();
    void loadBringsTheFilesGrid();
};

void GridCommandTest::redoUndoRedo_data()
{
    QTest::addColumn<GridChange>("change");
    QTest::addColumn<QVector<int>>("beats");
    QTest::addColumn<bool>("keepsIndices");
    QTest::addColumn<BeatBars>("bars");
    // Where each placement before went, in order ("0:0": dropped).
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("led");
    QTest::addColumn<int>("dropped");

    // Every beat 441 samples later: each primitive stays on its beats.
    QTest::newRow("nudge") << BeatGridOps::nudge(sixBeats(), 441)
                           << QVector<int>{44541, 88641, 132741, 176841, 220941, 265041} << true
                           << TwoFromOne << "2:2 5:1"
                           << "1:1 4:3" << 0;
    // A beat between every two: boundaries 44100 to 264600 at 2 to 12 in
    // steps of 22050, the end at 13. Each primitive keeps its music; the
    // bars are laid again from beat 88200 (old downbeat 1), now beat 2.
    QTest::newRow("double tempo") << BeatGridOps::doubleTempo(sixBeats())
                                  << QVector<int>{44100,  66150,  88200,  110250, 132300, 154350,
                                                  176400, 198450, 220500, 242550, 264600}
                                  << false << BeatBars(2, {0, 2, 4, 6, 8, 10}) << "2:4 8:2"
                                  << "1:1 6:6" << 0;
    // The 2nd, 4th and 6th beats: boundaries 0, 0, 88200, 176400, 264600,
    // 308700. An old beat halfway between two new boundaries starts on the
    // earlier and ends on the later; 88200 is still a beat, now beat 0.
    QTest::newRow("halve tempo") << BeatGridOps::halveTempo(sixBeats(), false)
                                 << QVector<int>{88200, 176400, 264600} << false
                                 << BeatBars(2, {0, 2}) << "1:2 3:1"
                                 << "1:1 2:2" << 0;
    // The first beat onto the song's start, which it then is: boundaries 0,
    // 0, 88200 ... 308700, each beat one boundary earlier. The LED primitive
    // from the start to the first beat has no beat left.
    QTest::newRow("first beat onto the start")
        << BeatGridOps::moveBeat(sixBeats(), 0, 0)
        << QVector<int>{0, 88200, 132300, 176400, 220500, 264600} << true << TwoFromOne << "1:2 4:1"
        << "0:0 3:3" << 1;
}

void GridCommandTest::redoUndoRedo()
{
    QFETCH(GridChange, change);
    QFETCH(QVector<int>, beats);
    QFETCH(bool, keepsIndices);
    QFETCH(BeatBars, bars);
    QFETCH(QString, motor);
    QFETCH(QString, led);
    QFETCH(int, dropped);
    QVERIFY(change.ok);
    QCOMPARE(change.grid, songGrid(beats));
    QCOMPARE(change.keepsIndices, keepsIndices);

    Choreography choreography;
    const Placed before = placeOn(choreography);
    const LedRecord *random = randomRecord(choreography.led());
    QVERIFY(random && random->randomCount() > 0);
    const quint64 serial = random->serial();
    const quint16 firstState = random->ledState(0.2);
    const QString placedText = QStringLiteral("2:2 5:1 | 1:1 4:3");
    QCOMPARE(tracksText(choreography), placedText);

    const std::vector<TrackPlacement> motorAfter = movedTo(before.motor, motor);
    const std::vector<TrackPlacement> ledAfter = movedTo(before.led, led);
    const auto checkAfter = [&](const char *step) {
        QVERIFY2(choreography.grid() == change.grid, step);
        QVERIFY2(choreography.bars() == bars, step);
        QVERIFY2(choreography.motor().placements() == motorAfter, step);
        QVERIFY2(choreography.led().placements() == ledAfter, step);
    };
    const auto checkBefore = [&](const char *step) {
        QVERIFY2(choreography.grid() == sixBeats(), step);
        QVERIFY2(choreography.bars() == TwoFromOne, step);
        QVERIFY2(choreography.motor().placements() == before.motor, step);
        QVERIFY2(choreography.led().placements() == before.led, step);
    };
    // The Random pattern keeps its drawn table while it is only moved.
    const auto checkTable = [&](const char *step) {
        const LedRecord *now = randomRecord(choreography.led());
        QVERIFY2(now && now->serial() == serial, step);
        QVERIFY2(now->ledState(0.2) == firstState, step);
    };

    QUndoStack stack;
    Announcements heard(&choreography);
    auto *command =
        new GridCommand(&choreography, QStringLiteral("Grid"), change.grid, change.keepsIndices);
    QCOMPARE(command->dropped(), dropped);
    stack.push(command);
    checkAfter("redo");
    checkTable("redo");
    stack.undo();
    checkBefore("undo");
    if (dropped == 0)
        checkTable("undo");
    stack.redo();
    checkAfter("redo again");
    if (dropped == 0)
        checkTable("redo again");
    QCOMPARE(stack.count(), 1);

    // Each step announces its grid once, with the tracks already on it, and
    // the bars only when they differ.
    const QString afterPlaces =
        placesText(motorAfter) + QStringLiteral(" | ") + placesText(ledAfter);
    const QVector<BeatGrid> grids{change.grid, sixBeats(), change.grid};
    QCOMPARE(heard.grids, grids);
    QCOMPARE(heard.tracks, (QStringList{afterPlaces, placedText, afterPlaces}));
    const QVector<BeatBars> announcedBars =
        bars == TwoFromOne ? QVector<BeatBars>() : QVector<BeatBars>{bars, TwoFromOne, bars};
    QCOMPARE(heard.bars, announcedBars);
}

void GridCommandTest::nudgesMerge_data()
{
    QTest::addColumn<QVector<int>>("nudges"); // samples, each a command with the same merge id
    QTest::addColumn<int>("steps");
    QTest::addColumn<QVector<int>>("beats");
    QTest::addColumn<QString>("places"); // motor | LED after the last nudge

    const QString unmoved = QStringLiteral("2:2 5:1 | 1:1 4:3");
    QTest::newRow("two later") << QVector<int>{441, 441} << 1
                               << QVector<int>{44982, 89082, 133182, 177282, 221382, 265482}
                               << unmoved;
    QTest::newRow("there and back")
        << QVector<int>{441, -441} << 0
        << QVector<int>{44100, 88200, 132300, 176400, 220500, 264600} << unmoved;
    // Back at the start the step is gone; the next nudge is a step of its own.
    QTest::newRow("there, back and earlier")
        << QVector<int>{441, -441, -100} << 1
        << QVector<int>{44000, 88100, 132200, 176300, 220400, 264500} << unmoved;
    // The second nudge puts the first beat on the song's start: every beat
    // one boundary earlier, and the LED primitive before the first beat
    // dropped. Only its own step brings it back.
    QTest::newRow("onto the start")
        << QVector<int>{-22050, -22050} << 2
        << QVector<int>{0, 44100, 88200, 132300, 176400, 220500} << QStringLiteral("1:2 4:1 | 3:3");
}

void GridCommandTest::nudgesMerge()
{
    QFETCH(QVector<int>, nudges);
    QFETCH(int, steps);
    QFETCH(QVector<int>, beats);
    QFETCH(QString, places);
    constexpr int NudgeId = 7;

    Choreography choreography;
    const Placed before = placeOn(choreography);
    QUndoStack stack;
    for (int samples : nudges) {
        const GridChange change = BeatGridOps::nudge(choreography.grid(), samples);
        QVERIFY(change.ok);
        stack.push(new GridCommand(&choreography, QStringLiteral("Nudge"), change.grid,
                                   change.keepsIndices, NudgeId));
    }
    QCOMPARE(stack.count(), steps);
    QCOMPARE(choreography.grid(), songGrid(beats));
    QCOMPARE(tracksText(choreography), places);

    while (stack.canUndo())
        stack.undo();
    QCOMPARE(choreography.grid(), sixBeats());
    QVERIFY(choreography.motor().placements() == before.motor);
    QVERIFY(choreography.led().placements() == before.led);
    while (stack.canRedo())
        stack.redo();
    QCOMPARE(choreography.grid(), songGrid(beats));
    QCOMPARE(tracksText(choreography), places);
}

// A motor primitive is moved on the doubled grid without the history (as a
// second window on the same model might): undo and redo move the primitives
// as they stand then with the grid, instead of putting back stale places.
void GridCommandTest::tracksEditedOutsideFollow()
{
    Choreography choreography;
    const Placed before = placeOn(choreography);
    const GridChange doubled = BeatGridOps::doubleTempo(sixBeats());
    QVERIFY(doubled.ok);
    QUndoStack stack;
    stack.push(new GridCommand(&choreography, QStringLiteral("Double"), doubled.grid,
                               doubled.keepsIndices));
    QCOMPARE(tracksText(choreography), QStringLiteral("2:4 8:2 | 1:1 6:6"));

    // The spin from 176400-220500 to 242550-308700 (boundaries 11 to 13).
    const TrackPlacement spin = choreography.motor().placements().at(1);
    const TrackPlacement moved{11, 2, spin.record};
    QVERIFY(choreography.motor().apply(TrackChange{{spin}, {moved}}));

    // Back on six beats 242550 lies halfway between 220500 and 264600, so
    // the spin starts on the earlier (6) and still ends on the song's end.
    stack.undo();
    QCOMPARE(choreography.grid(), sixBeats());
    QCOMPARE(choreography.bars(), TwoFromOne);
    QCOMPARE(tracksText(choreography), QStringLiteral("2:2 6:2 | 1:1 4:3"));
    QVERIFY(choreography.motor().at(6)->record == spin.record);
    QVERIFY(choreography.led().placements() == before.led);

    // 220500 is boundary 10 of the doubled grid.
    stack.redo();
    QCOMPARE(choreography.grid(), doubled.grid);
    QCOMPARE(tracksText(choreography), QStringLiteral("2:4 10:3 | 1:1 6:6"));
    QVERIFY(choreography.motor().at(10)->record == spin.record);
}

// A command that dropped a primitive brings it back on undo with the records
// it kept, but not over a record changed outside the history since: then the
// primitives follow the grid back and the change stays.
void GridCommandTest::recordEditedOutsideIsKept()
{
    Choreography choreography;
    placeOn(choreography);
    const GridChange moved = BeatGridOps::moveBeat(sixBeats(), 0, 0);
    QVERIFY(moved.ok);
    QUndoStack stack;
    auto *command =
        new GridCommand(&choreography, QStringLiteral("Move"), moved.grid, moved.keepsIndices);
    QCOMPARE(command->dropped(), 1);
    stack.push(command);
    QCOMPARE(tracksText(choreography), QStringLiteral("1:2 4:1 | 3:3"));

    const TrackPlacement random = choreography.led().placements().front();
    const TrackPlacement constant{3, 3, ledRecord(LedRecord::Constant, 3.0, 0x81)};
    QVERIFY(choreography.led().apply(TrackChange{{random}, {constant}}));

    // The moved grid's boundaries are 0, 0, 88200, 132300 ... 308700, so the
    // motor's 1:2 covers 0-132300 and 4:1 176400-220500, the LED's 3:3
    // 132300-264600. By time on six beats: 1:3, 5:1 and 4:3. The dropped
    // primitive stays dropped.
    stack.undo();
    QCOMPARE(choreography.grid(), sixBeats());
    QCOMPARE(tracksText(choreography), QStringLiteral("1:3 5:1 | 4:3"));
    QVERIFY(choreography.led().at(4)->record == constant.record);
}

// The last child of a load step, after its siblings took the current
// primitives away: redo puts the file's grid, bars and primitives down; undo
// puts the old grid and bars back under empty tracks, where the siblings'
// undo returns the old primitives.
void GridCommandTest::loadBringsTheFilesGrid()
{
    Choreography choreography;
    const Placed before = placeOn(choreography);
    // Boundaries 0, 0, 22050, 110250, 198450, 286650, 308700: intervals 1 to 5.
    const BeatGrid fileGrid = songGrid({22050, 110250, 198450, 286650});
    const BeatBars fileBars(3, {1});
    const std::vector<TrackPlacement> fileMotor{
        {1, 2, motorRecord(MotorRecord::DriveStraight, 1.0, 200, 200)}};
    const std::vector<TrackPlacement> fileLed{{3, 2, ledRecord(LedRecord::Constant, 1.0, 0x3C)},
                                              {5, 1, ledRecord(LedRecord::Blink, 2.0, 0xFF)}};

    auto *step = new QUndoCommand(QStringLiteral("Open"));
    new TrackEditCommand(&choreography.motor(), QString(), TrackChange{before.motor, {}}, step);
    new TrackEditCommand(&choreography.led(), QString(), TrackChange{before.led, {}}, step);
    new GridLoadCommand(&choreography, fileGrid, fileBars, fileMotor, fileLed, step);

    QUndoStack stack;
    Announcements heard(&choreography);
    const auto checkLoaded = [&] {
        QCOMPARE(choreography.grid(), fileGrid);
        QCOMPARE(choreography.bars(), fileBars);
        QCOMPARE(choreography.boundaryCount(), 7u);
        QVERIFY(choreography.motor().placements() == fileMotor);
        QVERIFY(choreography.led().placements() == fileLed);
    };
    stack.push(step);
    checkLoaded();
    stack.undo();
    QCOMPARE(choreography.grid(), sixBeats());
    QCOMPARE(choreography.bars(), TwoFromOne);
    QVERIFY(choreography.motor().placements() == before.motor);
    QVERIFY(choreography.led().placements() == before.led);
    stack.redo();
    checkLoaded();

    const QVector<BeatGrid> grids{fileGrid, sixBeats(), fileGrid};
    QCOMPARE(heard.grids, grids);
    // The old grid came back under empty tracks.
    const QString loaded = QStringLiteral("1:2 | 3:2 5:1");
    QCOMPARE(heard.tracks, (QStringList{loaded, QStringLiteral(" | "), loaded}));
    QCOMPARE(heard.bars, (QVector<BeatBars>{fileBars, TwoFromOne, fileBars}));
}

QTEST_GUILESS_MAIN(GridCommandTest)
#include "tst_gridcommand.moc"
