// Where a track's boundaries and primitives are drawn at a zoom. The columns
// below are worked out by hand: column = floor(sample * pixelsPerSecond /
// rate). Links no widget library.

#include "TrackColumns.h"
#include "TrackSection.h"

#include <QTest>

#include <limits>
#include <memory>

namespace {

// A song of 100000 frames at 48 kHz with beats at 30000 and 70000:
// boundaries 0 (placeholder), 1 (start), 2, 3, 4 (end).
constexpr int Rate = 48000;
// The length is not a multiple of the rate, so the end falls inside a pixel and is rounded down:
// 100000 * 20 / 48000 = 41.67, column 41.
constexpr int Length = 100000;

const std::vector<qint32> Boundaries{0, 0, 30000, 70000, Length};

// The song above, drawn at pixelsPerSecond.
TrackColumns song(double pixelsPerSecond)
{
    TrackColumns columns(pixelsPerSecond);
    columns.setBoundaries(Boundaries, Rate, Length);
    return columns;
}

QList<int> pixels(const TrackColumns &columns)
{
    // Boundary 0, the placeholder, is included, which is why the expected lists begin with two
    // zeros. The cast gives the signed type of those lists.
    QList<int> list;
    for (unsigned i = 0; i < columns.count(); ++i)
        list << int(columns.pixel(i));
    return list;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the function with the same name plus
// _data. Each run builds its own TrackColumns, so no holds or zoom carry over between rows.
class TrackColumnsTest : public QObject
{
    Q_OBJECT

private slots:
    void zoom_data();
    void zoom();
    void boundaryAtColumn_data();
    void boundaryAtColumn();
    void widths_data();
    void widths();
    void holders();
    void endBoundary_data();
    void endBoundary();
    void cursorColumn_data();
    void cursorColumn();
    void noSong();
};

void TrackColumnsTest::zoom_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<QList<int>>("pixels");

    // Beat 30000 gives 30000 * 20 / 48000 = 12.5, column 12, and beat 70000 gives 29.17, column
    // 29.
    QTest::newRow("default zoom") << 20.0 << QList<int>{0, 0, 12, 29, 41};
    QTest::newRow("zoomed in") << 40.0 << QList<int>{0, 0, 25, 58, 83};
    QTest::newRow("one pixel per second") << 1.0 << QList<int>{0, 0, 0, 1, 2};
    // Beat 70000 is at 0.73 and still rounds down to column 0; only the end, at 1.04, reaches
    // column 1.
    QTest::newRow("widest: boundaries share columns") << 0.5 << QList<int>{0, 0, 0, 0, 1};
}

// Built at one zoom or moved there from the default, the boundaries land on
// the same columns.
void TrackColumnsTest::zoom()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(QList<int>, pixels);

    const TrackColumns built = song(pixelsPerSecond);
    TrackColumns moved = song(20.0);
    moved.hold(2, 3);
    QCOMPARE(moved.setPixelsPerSecond(pixelsPerSecond, Boundaries), pixelsPerSecond != 20.0);
    for (const TrackColumns *columns : {&built, static_cast<const TrackColumns *>(&moved)}) {
        QCOMPARE(::pixels(*columns), pixels);
        QCOMPARE(columns->width(), pixels.back());
        QCOMPARE(columns->count(), 5u);
        QCOMPARE(columns->timeScale().pixelsPerSecond(), pixelsPerSecond);
        QCOMPARE(columns->timeScale().sampleRate(), unsigned(Rate));
    }
    // A new zoom frees every column for the track to fill again.
    if (pixelsPerSecond != 20.0)
        QCOMPARE(moved.holder(moved.pixel(2)), 0);
}

void TrackColumnsTest::boundaryAtColumn_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("boundary");

    QTest::newRow("left of the song") << 20.0 << -5 << 0;
    QTest::newRow("first column") << 20.0 << 0 << 1;
    QTest::newRow("last column of interval 1") << 20.0 << 11 << 1;
    QTest::newRow("first column of interval 2") << 20.0 << 12 << 2;
    // The song is 83 columns wide at this zoom, so column 82 is the last one inside it.
    QTest::newRow("last column of the song") << 40.0 << 82 << 3;
    // Beyond the end the answer stays at 3, the start of the last interval, and never becomes 4,
    // which starts nothing.
    QTest::newRow("right of the song") << 20.0 << 1000 << 3;
    // Interval 1 has no column of its own at 1 px/s: column 0 is interval 2's.
    QTest::newRow("interval without a column") << 1.0 << 0 << 2;
    // Boundary 3 is at 70000 / 48000 = 1.46, so column 1 is its own.
    QTest::newRow("after shared columns") << 1.0 << 1 << 3;
}

void TrackColumnsTest::boundaryAtColumn()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(int, left);
    QFETCH(int, boundary);

    QCOMPARE(song(pixelsPerSecond).startBoundaryAt(left), boundary);
}

void TrackColumnsTest::widths_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("placed");
    QTest::addColumn<int>("record"); // at 20 px/s, whatever the zoom

    // A width is one less than the distance between the two boundary columns: 41 - 0 - 1 = 40.
    QTest::newRow("default zoom, whole song") << 20.0 << 1 << 4 << 40 << 40;
    // The placed width follows the zoom, 58 - 25 - 1 = 32, while the record width keeps to the
    // columns at 20 px/s, 29 - 12 - 1 = 16.
    QTest::newRow("zoomed in, one interval") << 40.0 << 2 << 3 << 32 << 16;
    QTest::newRow("zoomed out, one column apart") << 1.0 << 2 << 3 << 0 << 16;
    // Both boundaries are in column 0, and the placed width stops at 0 instead of becoming -1. The
    // record width is still 12 - 0 - 1 = 11.
    QTest::newRow("zoomed out, same column") << 0.5 << 1 << 2 << 0 << 11;
}

void TrackColumnsTest::widths()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, placed);
    QFETCH(int, record);

    const TrackColumns columns = song(pixelsPerSecond);
    QCOMPARE(columns.placedWidth(start, end), placed);
    // The file keeps the width at the default zoom, from the boundaries' samples.
    QCOMPARE(TrackSection::fileWidth(Boundaries[size_t(start)], Boundaries[size_t(end)], Rate),
             record);
}

void TrackColumnsTest::holders()
{
    TrackColumns columns = song(20.0);
    // The second argument is a number of intervals, not an end boundary: this asks about intervals
    // 1, 2 and 3.
    QVERIFY(columns.isFree(1, 3));
    columns.hold(2, 3); // columns 12 to 28
    // The end boundary's column, 29, is not part of the hold. A holder is named by its start
    // boundary, and 0 means none, also for columns outside the song (-1 and 41).
    const QList<QPair<int, int>> held{{-1, 0}, {11, 0}, {12, 2}, {28, 2}, {29, 0}, {41, 0}};
    for (const auto &column : held)
        QCOMPARE(columns.holder(column.first), column.second);
    QVERIFY(columns.isFree(1, 1));
    QVERIFY(!columns.isFree(1, 2));
    QVERIFY(columns.isFree(3, 1));
    QVERIFY(!columns.isFree(3, 2)); // past the song's end
    QVERIFY(!columns.isFree(0, 1));
    // A range of no intervals does not count as free.
    QVERIFY(!columns.isFree(1, 0));

    // An end outside the table holds up to the song's end.
    columns.hold(3, 99);
    QCOMPARE(columns.holder(29), 3);
    QCOMPARE(columns.holder(40), 3);
    // Releasing by start boundary clears all of that holder's columns, 12 to 28, and leaves its
    // neighbour from 29 on alone.
    columns.release(2);
    QCOMPARE(columns.holder(12), 0);
    QCOMPARE(columns.holder(28), 0);
    QCOMPARE(columns.holder(29), 3);
    // Boundary 0 holds nothing; releasing it or one outside changes nothing.
    columns.hold(0, 2);
    QCOMPARE(columns.holder(0), 0);
    columns.release(0);
    columns.release(7);
    QCOMPARE(columns.holder(40), 3);
}

void TrackColumnsTest::endBoundary_data()
{
    QTest::addColumn<bool>("lastHeld"); // interval 3 (columns 29 to 40) held
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("reach");
    QTest::addColumn<int>("end");

    // Boundary 1 is at column 0, so a reach of 5 ends at column 5, inside interval 1, and is
    // rounded up to boundary 2.
    QTest::newRow("short reach ends at the next boundary") << false << 1 << 5 << 2;
    QTest::newRow("no reach still takes one interval") << false << 2 << 0 << 3;
    // Column 0 + 20 lies between 12 and 29, so the end is the next boundary, 3.
    QTest::newRow("reach to the middle of interval 2") << false << 1 << 20 << 3;
    QTest::newRow("long reach stops at the song's end") << false << 1 << 100 << 4;
    // With interval 3 held, the end stops at boundary 3, where the hold begins.
    QTest::newRow("long reach stops at a held interval") << true << 1 << 100 << 3;
}

void TrackColumnsTest::endBoundary()
{
    QFETCH(bool, lastHeld);
    QFETCH(int, start);
    QFETCH(int, reach);
    QFETCH(int, end);

    TrackColumns columns = song(20.0);
    if (lastHeld)
        columns.hold(3, 4);
    QCOMPARE(columns.endBoundaryFor(start, reach), end);
}

void TrackColumnsTest::cursorColumn_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("column");

    QTest::newRow("before the start") << 20.0 << -1.0 << 0;
    QTest::newRow("3 s") << 20.0 << 3.0 << 60;
    QTest::newRow("3 s zoomed in") << 40.0 << 3.0 << 120;
    // 1e12 s at 20 px/s is 2e13 columns, more than an int holds, so the result is clamped to the
    // largest int.
    QTest::newRow("far past any song") << 20.0 << 1e12 << std::numeric_limits<int>::max();
}

void TrackColumnsTest::cursorColumn()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(double, seconds);
    QFETCH(int, column);

    QCOMPARE(song(pixelsPerSecond).cursorColumn(seconds), column);
    // The cursor needs no song.
    QCOMPARE(TrackColumns(pixelsPerSecond).cursorColumn(seconds), column);
}

void TrackColumnsTest::noSong()
{
    TrackColumns columns = song(20.0);
    columns.clear();
    QCOMPARE(columns.count(), 0u);
    QCOMPARE(columns.width(), 0);
    QCOMPARE(columns.pixel(1), 0u);
    QCOMPARE(columns.pixelColumn(48000), 0);
    QCOMPARE(columns.holder(0), 0);
    // A zoom that is not positive, or the same, changes nothing.
    QVERIFY(!columns.setPixelsPerSecond(0.0, {}));
    QVERIFY(!columns.setPixelsPerSecond(-3.0, {}));
    QVERIFY(!columns.setPixelsPerSecond(20.0, {}));
    QVERIFY(columns.setPixelsPerSecond(10.0, {}));
    QCOMPARE(columns.timeScale().pixelsPerSecond(), 10.0);
    QCOMPARE(columns.width(), 0);
}

QTEST_APPLESS_MAIN(TrackColumnsTest)
#include "TrackColumnsTest.moc"
