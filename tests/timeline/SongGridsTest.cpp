// Which grid a choreography file of the loaded song is read on, and whether a
// file written now carries its grid section, without any widget. Files and
// grid sections are laid out by hand, field by field; the grids and bars
// each case expects are spelled out, never taken from the code under test.

#include "SongGrids.h"
#include "Choreography.h"
#include "ChoreographyFile.h"
#include "TrackNotation.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(BeatGrid)
Q_DECLARE_METATYPE(BeatBars)

namespace {

constexpr int Rate = 44100;
constexpr qint32 Length = 132300;
const QString Title = QStringLiteral("Title \u00e9");
const QString Artist = QStringLiteral("Artist");

// The tracker's five beats: boundaries 0, 0, the beats, the end (8 slots).
const std::vector<qint32> TrackedBeats{22050, 44100, 66150, 88200, 110250};
// Five beats a quarter second earlier: another grid of as many slots.
const std::vector<qint32> ShiftedBeats{11025, 33075, 55125, 77175, 99225};
// Six beats: 9 slots, a count the tracker's grid does not give.
const std::vector<qint32> SixBeats{11025, 33075, 55125, 77175, 99225, 121275};

// The tracker's bars start on its second beat, so that they differ from
// every bar layout the reader could lay by itself.
const BeatBars TrackedBars(4, {1});
const BeatBars ThreeFour(3, {0, 3});

BeatGrid onBeats(const std::vector<qint32> &beats, qint32 length = Length)
{
    return BeatGrid(beats, length, Rate);
}

// A grid section as the file holds it: the tag, the count, the positions,
// then (beatsPerBar > 0) the bars tag, beats per bar, count and downbeats.
QByteArray gridSection(const std::vector<qint32> &beats, qint32 beatsPerBar = 0,
                       const std::vector<qint32> &downbeats = {})
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << QStringLiteral("application/x-zumboBeatGrid") << qint32(beats.size());
    for (qint32 b : beats)
        out << b;
    if (beatsPerBar > 0) {
        out << QStringLiteral("application/x-zumboBars") << beatsPerBar << qint32(downbeats.size());
        for (qint32 d : downbeats)
            out << d;
    }
    return bytes;
}

// Header and two empty track sections of this song for `slotCount` boundaries.
QByteArray emptyDance(qint32 slotCount)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << Artist << Title << slotCount << Length;
    out << QStringLiteral("application/x-motorPrimitive") << qint32(0);
    out << QStringLiteral("application/x-ledPrimitive") << qint32(0);
    return bytes;
}

} // namespace

class SongGridsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<BeatGrid>();
        qRegisterMetaType<BeatBars>();
    }
    void appendGridSection_data();
    void appendGridSection();
    void readChoreography_data();
    void readChoreography();
};

void SongGridsTest::appendGridSection_data()
{
    QTest::addColumn<BeatGrid>("tracked"); // empty: no song
    QTest::addColumn<BeatGrid>("current");
    QTest::addColumn<BeatBars>("bars");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no song") << BeatGrid() << onBeats(ShiftedBeats) << ThreeFour << emptyDance(8);
    QTest::newRow("the tracker's grid and bars")
        << onBeats(TrackedBeats) << onBeats(TrackedBeats) << TrackedBars << emptyDance(8);
    QTest::newRow("moved beats, the tracker's bars")
        << onBeats(TrackedBeats) << onBeats(ShiftedBeats) << TrackedBars
        << emptyDance(8) + gridSection(ShiftedBeats, 4, {1});
    QTest::newRow("other beats and bars") << onBeats(TrackedBeats) << onBeats(SixBeats) << ThreeFour
                                          << emptyDance(9) + gridSection(SixBeats, 3, {0, 3});
    // Four a bar without downbeats: the bars come with a count of 0.
    QTest::newRow("other bars on the tracker's grid")
        << onBeats(TrackedBeats) << onBeats(TrackedBeats) << BeatBars()
        << emptyDance(8) + gridSection(TrackedBeats, 4, {});
}

void SongGridsTest::appendGridSection()
{
    QFETCH(BeatGrid, tracked);
    QFETCH(BeatGrid, current);
    QFETCH(BeatBars, bars);
    QFETCH(QByteArray, expected);

    Choreography choreography;
    choreography.reset(Title, Artist, current, bars);
    SongGrids grids(&choreography);
    grids.setTracked(tracked, TrackedBars);
    QByteArray bytes = ChoreographyFile::write(choreography);
    grids.appendGridSection(bytes);
    QCOMPARE(bytes.toHex(), expected.toHex());
}

void SongGridsTest::readChoreography_data()
{
    QTest::addColumn<BeatGrid>("written");   // the grid the dance was made on
    QTest::addColumn<QByteArray>("section"); // appended after the LED section
    QTest::addColumn<BeatGrid>("current");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<BeatGrid>("grid"); // the choice's; empty for the current one
    QTest::addColumn<bool>("gridChanged");
    QTest::addColumn<BeatBars>("bars");
    // Words the error or the notice holds; empty when there must be none.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("notice");

    const BeatGrid tracked = onBeats(TrackedBeats);
    const BeatGrid shifted = onBeats(ShiftedBeats);
    const BeatGrid six = onBeats(SixBeats);
    const QString none;
    const QString onCurrent = QStringLiteral("the current beat grid");
    const QString onTracked = QStringLiteral("the beat tracker's grid");
    // Beat 3 on beat 2: positions that do not increase.
    const QByteArray damaged = gridSection({22050, 44100, 44100, 88200, 110250}, 4, {1});
    // One beat short of the header's 8 slots.
    const QByteArray shortSection = gridSection({22050, 44100, 66150, 88200}, 4, {0});

    QTest::newRow("current grid, the tracker's, no section")
        << tracked << QByteArray() << tracked << true << BeatGrid() << false << TrackedBars << none
        << none;
    // Off the tracker's grid the bars are four a bar from the first beat.
    QTest::newRow("current grid, another, no section")
        << six << QByteArray() << six << true << BeatGrid() << false << BeatBars(4, {0, 4}) << none
        << none;
    QTest::newRow("own grid of the current count")
        << shifted << gridSection(ShiftedBeats, 3, {0, 3}) << tracked << true << shifted << false
        << ThreeFour << none << none;
    QTest::newRow("own grid of another count") << six << gridSection(SixBeats, 3, {0, 3}) << tracked
                                               << true << six << false << ThreeFour << none << none;
    QTest::newRow("own grid without bars")
        << shifted << gridSection(ShiftedBeats) << tracked << true << shifted << false
        << BeatBars(4, {0, 4}) << none << none;
    QTest::newRow("own grid is the current one")
        << six << gridSection(SixBeats, 3, {0, 3}) << six << true << BeatGrid() << false
        << ThreeFour << none << none;
    // Saved for its bars on the tracker's grid: no question about the grid.
    QTest::newRow("own grid is the tracker's, current moved")
        << tracked << gridSection(TrackedBeats, 3, {0, 3}) << shifted << true << tracked << false
        << ThreeFour << none << none;
    QTest::newRow("tracker's grid, no section, current moved")
        << tracked << QByteArray() << shifted << true << tracked << true << TrackedBars << none
        << none;
    QTest::newRow("tracker's grid, no section, current of another count")
        << tracked << QByteArray() << six << true << tracked << true << TrackedBars << none << none;
    QTest::newRow("damaged section") << tracked << damaged << tracked << false << BeatGrid()
                                     << false << BeatBars() << QStringLiteral("damaged") << none;
    QTest::newRow("damaged section, another count")
        << six << gridSection({11025, 33075, 33075, 77175, 99225, 121275}, 3, {0, 3}) << tracked
        << false << BeatGrid() << false << BeatBars() << QStringLiteral("damaged") << none;
    QTest::newRow("section beats not the header's slots")
        << tracked << shortSection << tracked << true << BeatGrid() << false << TrackedBars << none
        << onCurrent;
    QTest::newRow("section beats not the header's slots, current of another count")
        << tracked << shortSection << six << true << tracked << false << TrackedBars << none
        << onTracked;
    QTest::newRow("cut inside the grid's tag")
        << tracked << gridSection(TrackedBeats).left(9) << tracked << true << BeatGrid() << false
        << TrackedBars << none << onCurrent;
    QTest::newRow("another song length")
        << onBeats(TrackedBeats, Length + 1) << gridSection(TrackedBeats, 4, {1}) << tracked
        << false << BeatGrid() << false << BeatBars() << none << none;
    QTest::newRow("slots of neither grid, no section")
        << six << QByteArray() << tracked << false << BeatGrid() << false << BeatBars() << none
        << none;
}

void SongGridsTest::readChoreography()
{
    QFETCH(BeatGrid, written);
    QFETCH(QByteArray, section);
    QFETCH(BeatGrid, current);
    QFETCH(bool, loaded);
    QFETCH(BeatGrid, grid);
    QFETCH(bool, gridChanged);
    QFETCH(BeatBars, bars);
    QFETCH(QString, error);
    QFETCH(QString, notice);

    Choreography writer;
    writer.reset(Title, Artist, written);
    QVERIFY(writer.led().apply(TrackChange{{}, TrackNotation::parse(QStringLiteral("2:2a"))}));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("dance.dat"));
    QString saveError;
    QVERIFY2(
        ChoreographyFile::save(fileName, ChoreographyFile::write(writer) + section, &saveError),
        qPrintable(saveError));

    Choreography choreography;
    choreography.reset(Title, Artist, current);
    SongGrids grids(&choreography);
    grids.setTracked(onBeats(TrackedBeats), TrackedBars);
    ChoreographyFile file;
    SongGrids::GridChoice choice;
    const ChoreographyFile::Result result = grids.readChoreography(file, fileName, &choice);

    QVERIFY2(error.isEmpty() ? choice.error.isEmpty() : choice.error.contains(error),
             qPrintable(choice.error));
    // An error alone decides: the caller loads nothing, whatever the result.
    if (!error.isEmpty()) {
        QVERIFY(choice.grid.isEmpty());
        return;
    }
    QCOMPARE(result == ChoreographyFile::Result::Loaded, loaded);
    QVERIFY2(notice.isEmpty() ? choice.notice.isEmpty() : choice.notice.contains(notice),
             qPrintable(choice.notice));
    QCOMPARE(choice.grid, grid);
    QCOMPARE(choice.gridChanged, gridChanged);
    if (!loaded)
        return;
    QCOMPARE(choice.bars, bars);
    QVERIFY(file.isWhole());
    QVERIFY(file.motor().empty());
    QCOMPARE(TrackNotation::show(file.led()), QStringLiteral("2:2a"));
}

QTEST_GUILESS_MAIN(SongGridsTest)
#include "SongGridsTest.moc"
