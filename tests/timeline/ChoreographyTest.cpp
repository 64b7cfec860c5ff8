// The choreography as a whole, without any widget: a new song empties both
// tracks for the grid's boundaries, a new grid those it does not fit, and
// every grid change is announced with the grid it made. The bars change with
// the grid or alone, and are announced only when they differ.

#include "Choreography.h"
#include "ChoreographyFile.h"
#include "TrackNotation.h"

#include <QDataStream>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(BeatGrid)
Q_DECLARE_METATYPE(BeatBars)

namespace {

using namespace TrackNotation;

constexpr int Rate = 44100;
const QString Title = QStringLiteral("Title \u00e9");
const QString Artist = QStringLiteral("Artist");

std::vector<qint32> toSamples(const QVector<int> &values)
{
    return std::vector<qint32>(values.begin(), values.end());
}

// Both tracks hold a placement, so that a reset that keeps one shows.
void fill(Choreography &choreography)
{
    const TrackChange one{{}, parse(QStringLiteral("1:1a"))};
    QVERIFY(choreography.motor().apply(one));
    QVERIFY(choreography.led().apply(one));
}

} // namespace

class ChoreographyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<BeatGrid>();
        qRegisterMetaType<BeatBars>();
    }
    void gridChange_data();
    void gridChange();
    void startsEmpty();
    void tagsKeepTheTracks();
    void trackChangesAnnounced();
    void fileFromTheModel();
    void barsAnnouncedWhenTheyDiffer_data();
    void barsAnnouncedWhenTheyDiffer();
    void newSongBringsItsBars();
    void gridComesWithItsBars_data();
    void gridComesWithItsBars();
};

void ChoreographyTest::gridChange_data()
{
    QTest::addColumn<bool>("newSong"); // reset, else setGrid on a loaded song
    QTest::addColumn<QVector<int>>("beats");
    QTest::addColumn<int>("length");
    QTest::addColumn<QVector<int>>("boundaries");
    QTest::addColumn<bool>("kept"); // the placements stay on their beats

    // A placeholder 0, the song's start, the beats, the song's end.
    QTest::newRow("new song") << true << QVector<int>{100, 200, 300} << 400
                              << QVector<int>{0, 0, 100, 200, 300, 400} << false;
    QTest::newRow("new song, beat on the start")
        << true << QVector<int>{0, 150} << 300 << QVector<int>{0, 0, 150, 300} << false;
    QTest::newRow("new song, beat on the end")
        << true << QVector<int>{50, 300} << 300 << QVector<int>{0, 0, 50, 300} << false;
    QTest::newRow("new song without beats")
        << true << QVector<int>{} << 300 << QVector<int>{} << false;
    QTest::newRow("more beats") << false << QVector<int>{100, 150, 200, 250, 300, 350} << 400
                                << QVector<int>{0, 0, 100, 150, 200, 250, 300, 350, 400} << false;
    QTest::newRow("fewer beats") << false << QVector<int>{200} << 400
                                 << QVector<int>{0, 0, 200, 400} << false;
    QTest::newRow("same count, beats moved")
        << false << QVector<int>{50, 210, 220, 230, 580} << 600
        << QVector<int>{0, 0, 50, 210, 220, 230, 580, 600} << true;
    QTest::newRow("new song, same count")
        << true << QVector<int>{50, 210, 220, 230, 580} << 600
        << QVector<int>{0, 0, 50, 210, 220, 230, 580, 600} << false;
}

void ChoreographyTest::gridChange()
{
    QFETCH(bool, newSong);
    QFETCH(QVector<int>, beats);
    QFETCH(int, length);
    QFETCH(QVector<int>, boundaries);
    QFETCH(bool, kept);

    Choreography choreography;
    choreography.reset(QStringLiteral("Old"), QStringLiteral("Old artist"),
                       BeatGrid({100, 200, 300, 400, 500}, 600, Rate));
    fill(choreography);

    QSignalSpy songs(&choreography, &Choreography::songChanged);
    QSignalSpy grids(&choreography, &Choreography::gridChanged);
    const BeatGrid grid(toSamples(beats), length, Rate);
    if (newSong)
        choreography.reset(Title, Artist, grid);
    else
        choreography.setGrid(grid, BeatBars());

    QCOMPARE(songs.count(), newSong ? 1 : 0);
    QCOMPARE(grids.count(), 1);
    QCOMPARE(grids.at(0).at(0).value<BeatGrid>(), grid);
    QCOMPARE(choreography.grid(), grid);
    QCOMPARE(choreography.title(), newSong ? Title : QStringLiteral("Old"));
    QCOMPARE(choreography.artist(), newSong ? Artist : QStringLiteral("Old artist"));
    QCOMPARE(choreography.sampleRate(), Rate);
    QCOMPARE(choreography.length(), length);
    QCOMPARE(choreography.boundaries(), toSamples(boundaries));

    const unsigned count = unsigned(boundaries.size());
    for (TrackModel *track : {&choreography.motor(), &choreography.led()}) {
        QCOMPARE(track->placements() == parse(QStringLiteral("1:1a")), kept);
        QCOMPARE(track->isEmpty(), !kept);
        QCOMPARE(track->boundaryCount(), count);
        // The last interval is the last a placement may cover.
        const int last = int(count) - 2;
        QCOMPARE(track->fits({{last, 1, record('a')}}), count >= 3 && last != 1);
        QVERIFY(!track->fits({{last + 1, 1, record('a')}}));
    }
}

void ChoreographyTest::startsEmpty()
{
    Choreography choreography;
    QVERIFY(choreography.title().isEmpty());
    QVERIFY(choreography.artist().isEmpty());
    QCOMPARE(choreography.sampleRate(), 0);
    QCOMPARE(choreography.length(), 0);
    QCOMPARE(choreography.boundaryCount(), 0u);
    QCOMPARE(choreography.motor().boundaryCount(), 0u);
    QVERIFY(!choreography.led().fits({{1, 1, record('a')}}));
}

void ChoreographyTest::tagsKeepTheTracks()
{
    Choreography choreography;
    const BeatGrid grid({100, 200, 300}, 400, Rate);
    choreography.reset(QStringLiteral("Old"), QStringLiteral("Old artist"), grid);
    fill(choreography);
    QSignalSpy tags(&choreography, &Choreography::tagsChanged);
    QSignalSpy songs(&choreography, &Choreography::songChanged);
    QSignalSpy grids(&choreography, &Choreography::gridChanged);
    choreography.setTags(Title, Artist);
    QCOMPARE(tags.count(), 1);
    QCOMPARE(songs.count(), 0);
    QCOMPARE(grids.count(), 0);
    QCOMPARE(choreography.title(), Title);
    QCOMPARE(choreography.artist(), Artist);
    QCOMPARE(choreography.grid(), grid);
    QVERIFY(choreography.motor().placements() == parse(QStringLiteral("1:1a")));
    QVERIFY(choreography.led().placements() == parse(QStringLiteral("1:1a")));

    // The same grid and bars handed over again change nothing and say nothing.
    QSignalSpy bars(&choreography, &Choreography::barsChanged);
    choreography.setGrid(grid, choreography.bars());
    QCOMPARE(grids.count(), 0);
    QCOMPARE(bars.count(), 0);
    QVERIFY(choreography.motor().placements() == parse(QStringLiteral("1:1a")));
}

// Every change applied to either track is announced once, a refused one not
// at all; a new song or grid that empties the tracks is announced by its own
// signal only.
void ChoreographyTest::trackChangesAnnounced()
{
    Choreography choreography;
    choreography.reset(Title, Artist, BeatGrid({100, 200, 300, 400}, 500, Rate));
    QSignalSpy tracks(&choreography, &Choreography::tracksChanged);
    fill(choreography);
    QCOMPARE(tracks.count(), 2);
    QVERIFY(!choreography.motor().apply(TrackChange{{}, parse(QStringLiteral("1:1b"))}));
    QCOMPARE(tracks.count(), 2);
    QVERIFY(choreography.led().apply(
        TrackChange{parse(QStringLiteral("1:1a")), parse(QStringLiteral("2:2b"))}));
    QCOMPARE(tracks.count(), 3);
    choreography.setGrid(BeatGrid({100, 300}, 500, Rate), BeatBars());
    choreography.reset(Title, Artist, BeatGrid({100, 200, 300, 400}, 500, Rate));
    QCOMPARE(tracks.count(), 3);
    QVERIFY(choreography.motor().isEmpty());
}

// The file is written from the model alone and read back into the same
// placements. The expected bytes follow the file's layout field by field;
// widths are the drawn widths at 20 pixels a second, worked out by hand.
void ChoreographyTest::fileFromTheModel()
{
    Choreography choreography;
    // Boundaries: 0, 0, 22050, 44100, 88200, 132300 (the song's end).
    choreography.reset(Title, Artist, BeatGrid({22050, 44100, 88200}, 132300, Rate));
    const TrackRecord twist = motorRecord(MotorRecord::Twist, 2.0, 300, -200);
    const TrackRecord blink = ledRecord(LedRecord::Blink, 0.5, 0x0F0F);
    QVERIFY(choreography.motor().apply(TrackChange{{}, {{2, 2, twist}}}));
    QVERIFY(choreography.led().apply(TrackChange{{}, {{1, 1, blink}, {3, 1, blink}}}));

    QByteArray expected;
    QDataStream out(&expected, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << Artist << Title << qint32(6) << qint32(132300);
    out << QStringLiteral("application/x-motorPrimitive") << qint32(1);
    // Boundaries 2 to 4: 0.5 s to 2 s, columns 10 to 40.
    out << 2.0 << qint16(300) << qint16(-200) << qint32(29) << qint32(30)
        << quint8(MotorRecord::Twist) << qint32(2) << qint32(2);
    out << QStringLiteral("application/x-ledPrimitive") << qint32(2);
    // Boundaries 1 to 2 (columns 0 to 10) and 3 to 4 (columns 20 to 40).
    out << qint32(LedRecord::Blink) << 0.5 << qint16(0x0F0F) << qint32(9) << qint32(30) << qint32(1)
        << qint32(1);
    out << qint32(LedRecord::Blink) << 0.5 << qint16(0x0F0F) << qint32(19) << qint32(30)
        << qint32(1) << qint32(3);
    const QByteArray bytes = ChoreographyFile::write(choreography);
    QCOMPARE(bytes.toHex(), expected.toHex());

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("dance.dat"));
    QString error;
    QVERIFY2(ChoreographyFile::save(fileName, bytes, &error), qPrintable(error));
    ChoreographyFile file;
    QCOMPARE(file.read(fileName, choreography.boundaryCount(), choreography.length()),
             ChoreographyFile::Result::Loaded);
    QVERIFY(file.isWhole());
    QCOMPARE(file.header().title, Title);
    QCOMPARE(file.header().artist, Artist);
    QVERIFY(file.motor() == choreography.motor().placements());
    QVERIFY(file.led() == choreography.led().placements());
}

namespace {

// Three-four bars from beat 1 of seven beats: downbeats 1 and 4, a pickup.
const BeatBars ThreeFour(3, {1, 4});
const BeatBars TwoTwo(2, {0, 2, 4, 6});

BeatGrid sevenBeats()
{
    return BeatGrid({100, 200, 300, 400, 500, 600, 700}, 800, Rate);
}

} // namespace

void ChoreographyTest::barsAnnouncedWhenTheyDiffer_data()
{
    QTest::addColumn<QVector<BeatBars>>("sets"); // setBars in turn from four a bar
    QTest::addColumn<int>("announced");
    QTest::addColumn<BeatBars>("last");

    QTest::newRow("the same bars") << QVector<BeatBars>{BeatBars()} << 0 << BeatBars();
    QTest::newRow("other bars") << QVector<BeatBars>{ThreeFour} << 1 << ThreeFour;
    QTest::newRow("other bars twice") << QVector<BeatBars>{ThreeFour, ThreeFour} << 1 << ThreeFour;
    QTest::newRow("there and back") << QVector<BeatBars>{ThreeFour, BeatBars()} << 2 << BeatBars();
    QTest::newRow("same downbeats, other meter")
        << QVector<BeatBars>{BeatBars(3, {}), BeatBars(2, {})} << 2 << BeatBars(2, {});
}

void ChoreographyTest::barsAnnouncedWhenTheyDiffer()
{
    QFETCH(QVector<BeatBars>, sets);
    QFETCH(int, announced);
    QFETCH(BeatBars, last);

    Choreography choreography;
    choreography.reset(Title, Artist, sevenBeats());
    fill(choreography);
    QSignalSpy bars(&choreography, &Choreography::barsChanged);
    QSignalSpy grids(&choreography, &Choreography::gridChanged);
    for (const BeatBars &set : sets)
        choreography.setBars(set);

    QCOMPARE(bars.count(), announced);
    if (announced > 0)
        QCOMPARE(bars.last().at(0).value<BeatBars>(), last);
    QCOMPARE(choreography.bars(), last);
    // Bars alone leave the grid and the tracks as they were.
    QCOMPARE(grids.count(), 0);
    QCOMPARE(choreography.grid(), sevenBeats());
    QVERIFY(choreography.motor().placements() == parse(QStringLiteral("1:1a")));
}

void ChoreographyTest::newSongBringsItsBars()
{
    Choreography choreography;
    QCOMPARE(choreography.bars(), BeatBars());
    QSignalSpy bars(&choreography, &Choreography::barsChanged);
    choreography.reset(Title, Artist, sevenBeats(), ThreeFour);
    QCOMPARE(choreography.bars(), ThreeFour);
    QCOMPARE(bars.count(), 1);
    QCOMPARE(bars.at(0).at(0).value<BeatBars>(), ThreeFour);

    choreography.setBars(TwoTwo);
    bars.clear();
    // A new song without bars of its own takes the plain four a bar.
    choreography.reset(QStringLiteral("Next"), Artist, BeatGrid({100, 300}, 400, Rate));
    QCOMPARE(choreography.bars(), BeatBars());
    QCOMPARE(bars.count(), 1);
    // The same bars again are not announced.
    choreography.reset(Title, Artist, sevenBeats());
    QCOMPARE(bars.count(), 1);
}

void ChoreographyTest::gridComesWithItsBars_data()
{
    QTest::addColumn<BeatBars>("bars");
    QTest::addColumn<int>("barsAnnounced");

    QTest::newRow("other bars") << TwoTwo << 1;
    QTest::newRow("the bars held") << ThreeFour << 0;
}

void ChoreographyTest::gridComesWithItsBars()
{
    QFETCH(BeatBars, bars);
    QFETCH(int, barsAnnounced);

    Choreography choreography;
    choreography.reset(Title, Artist, sevenBeats(), ThreeFour);
    // Whoever hears of the grid or the bars sees both of the change at once.
    QStringList heard;
    const BeatGrid moved({150, 250, 350, 450, 550, 650, 750}, 800, Rate);
    connect(&choreography, &Choreography::gridChanged, this, [&] {
        heard << QStringLiteral("grid");
        QCOMPARE(choreography.grid(), moved);
        QCOMPARE(choreography.bars(), bars);
    });
    connect(&choreography, &Choreography::barsChanged, this, [&](const BeatBars &announced) {
        heard << QStringLiteral("bars");
        QCOMPARE(announced, bars);
        QCOMPARE(choreography.grid(), moved);
    });
    choreography.setGrid(moved, bars);

    QStringList expected{QStringLiteral("grid")};
    if (barsAnnounced > 0)
        expected << QStringLiteral("bars");
    QCOMPARE(heard, expected);
    QCOMPARE(choreography.bars(), bars);
}

QTEST_GUILESS_MAIN(ChoreographyTest)
#include "ChoreographyTest.moc"
