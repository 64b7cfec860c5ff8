// The bar command on the choreography and an undo stack alone, without any
// window: redo, undo and redo again set the bars before and after, announce
// each change once and leave the grid and the tracks alone.

#include "BarCommand.h"
#include "Choreography.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

// Lets BeatBars travel in a QVariant, which the data columns and the recorded signal arguments
// both need.
Q_DECLARE_METATYPE(BeatBars)

namespace {

constexpr int Rate = 44100;

} // namespace

class BarCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy finds argument types by their registered names, so this must run before a spy
    // watches barsChanged.
    void initTestCase() { qRegisterMetaType<BeatBars>(); }
    void redoUndoRedo_data();
    void redoUndoRedo();
};

void BarCommandTest::redoUndoRedo_data()
{
    QTest::addColumn<BeatBars>("before");
    QTest::addColumn<BeatBars>("after");

    // Eight beats: 0 to 7.
    QTest::newRow("a bar starts on beat 2") << BeatBars(4, {0, 4}) << BeatBars(4, {2, 6});
    // Eight beats do not divide by three: the last bar holds just beats 6 and 7.
    QTest::newRow("three a bar") << BeatBars(4, {0, 4}) << BeatBars(3, {0, 3, 6});
    // Beat 0 lies before the first bar here, and the last bar starts on the last beat.
    QTest::newRow("from the plain bars") << BeatBars() << BeatBars(2, {1, 3, 5, 7});
}

void BarCommandTest::redoUndoRedo()
{
    QFETCH(BeatBars, before);
    QFETCH(BeatBars, after);

    Choreography choreography;
    const BeatGrid grid({100, 200, 300, 400, 500, 600, 700, 800}, 900, Rate);
    choreography.reset(QStringLiteral("Title"), QStringLiteral("Artist"), grid, before);
    // One LED primitive gives the track something that a bar change could wrongly move; the motor
    // track stays empty.
    const TrackRecord record{LedRecord()};
    QVERIFY(choreography.led().apply(TrackChange{{}, {{2, 3, record}}}));
    const std::vector<TrackPlacement> placed = choreography.led().placements();

    // Declared after the choreography, so the stack and its command, which points to the
    // choreography, are destroyed first.
    QUndoStack stack;
    // Spying starts after the setup, so the counts cover the command alone.
    QSignalSpy bars(&choreography, &Choreography::barsChanged);
    QSignalSpy grids(&choreography, &Choreography::gridChanged);
    // Pushing runs the command's redo at once, and the stack takes ownership of it.
    stack.push(new BarCommand(&choreography, QStringLiteral("Bars"), before, after));
    QCOMPARE(choreography.bars(), after);
    stack.undo();
    QCOMPARE(choreography.bars(), before);
    stack.redo();
    QCOMPARE(choreography.bars(), after);

    // One announcement each for the push, the undo and the redo.
    QCOMPARE(bars.count(), 3);
    const QVector<BeatBars> announced{after, before, after};
    for (int i = 0; i < bars.count(); ++i)
        QCOMPARE(bars.at(i).at(0).value<BeatBars>(), announced.at(i));
    QCOMPARE(stack.undoText(), QStringLiteral("Bars"));
    QCOMPARE(grids.count(), 0);
    QCOMPARE(choreography.grid(), grid);
    QVERIFY(choreography.led().placements() == placed);
    QVERIFY(choreography.motor().isEmpty());
}

QTEST_GUILESS_MAIN(BarCommandTest)
#include "tst_barcommand.moc"
