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
    void movedOrRestored_data();
    void movedOrRestored();
};

void ChoreographyTest::gridChange_data()
{
    // reset, else a grid change on the loaded song: one that moves the
    // placements to the same beats where there are as many, else one that
    // empties the tracks.
    QTest::addColumn<bool>("newSong");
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
    else if (kept)
        choreography.moveGrid(grid, BeatBars(), {{1, 1}}, {{1, 1}});
    else
        choreography.restoreGrid(grid, BeatBars(), {}, {});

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
    choreography.moveGrid(grid, choreography.bars(), {{1, 1}}, {{1, 1}});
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
    choreography.restoreGrid(BeatGrid({100, 300}, 500, Rate), BeatBars(), {}, {});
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
    choreography.moveGrid(moved, bars, {}, {});

    QStringList expected{QStringLiteral("grid")};
    if (barsAnnounced > 0)
        expected << QStringLiteral("bars");
    QCOMPARE(heard, expected);
    QCOMPARE(choreography.bars(), bars);
}

namespace {

// Boundaries 0, 0, 200, 400, 600, 700, 800: intervals 1 to 5.
BeatGrid fourBeats()
{
    return BeatGrid({200, 400, 600, 700}, 800, Rate);
}

QString placesText(const std::vector<Placement> &places)
{
    QStringList items;
    for (const Placement &p : places)
        items << QStringLiteral("%1:%2").arg(p.start).arg(p.span);
    return items.join(QLatin1Char(' '));
}

std::vector<Placement> parsePlaces(const QString &text)
{
    std::vector<Placement> places;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        places.push_back(Placement{parts[0].toInt(), parts[1].toInt()});
    }
    return places;
}

// Logs the moves a track announces, with what it held before and after.
class MoveLog : public TrackModel::Listener
{
public:
    MoveLog(QStringList *log, const QString &name) : m_log(log), m_name(name) {}
    void placementsChanged(const TrackChange &) override {}
    void placementsMoved(const std::vector<Placement> &from,
                         const std::vector<Placement> &to) override
    {
        *m_log << m_name + QStringLiteral(" moved");
        before << placesText(from);
        after << placesText(to);
    }
    void selectionRequested(const std::vector<int> &) override {}

    QStringList before;
    QStringList after;

private:
    QStringList *m_log;
    QString m_name;
};

} // namespace

// A grid change that keeps the primitives (moveGrid) or puts exactly the
// given ones down (restoreGrid): what the tracks hold afterwards, what each
// track tells its listeners, and the choreography's signals in order. Both
// start on seven beats in three-four with motor 2:2a 5:1b and LED 1:1c 3:3d.
void ChoreographyTest::movedOrRestored_data()
{
    QTest::addColumn<bool>("restore"); // restoreGrid, else moveGrid
    QTest::addColumn<BeatGrid>("grid");
    QTest::addColumn<BeatBars>("bars");
    // For a move the places, in order; for a restore the placements.
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("led");
    QTest::addColumn<QString>("motorAfter");
    QTest::addColumn<QString>("ledAfter");
    // What each track announces its placements went to.
    QTest::addColumn<QString>("motorMoved");
    QTest::addColumn<QString>("ledMoved");
    QTest::addColumn<QStringList>("log");

    const QStringList emptied{QStringLiteral("motor moved"), QStringLiteral("led moved")};
    const QString tracks = QStringLiteral("tracks");
    const QStringList moved = emptied + QStringList{tracks};
    // Each track is emptied, then each that holds placements is given them
    // as a change.
    const QStringList restored = emptied + QStringList{tracks, tracks};
    const QString grid = QStringLiteral("grid");
    const QString bars = QStringLiteral("bars");
    const BeatBars twoTwo(2, {0, 2});

    QTest::newRow("moved onto another grid") << false << fourBeats() << twoTwo << "1:2 4:1"
                                             << "1:1 3:3"
                                             << "1:2a 4:1b"
                                             << "1:1c 3:3d"
                                             << "1:2 4:1"
                                             << "1:1 3:3" << moved + QStringList{grid, bars};
    QTest::newRow("the same grid, other places") << false << sevenBeats() << ThreeFour << "3:2 6:3"
                                                 << "1:1 3:3"
                                                 << "3:2a 6:3b"
                                                 << "1:1c 3:3d"
                                                 << "3:2 6:3"
                                                 << "1:1 3:3" << moved;
    // 5:2 ends past the last boundary (6); 3:1 starts inside 1:3.
    QTest::newRow("places that do not fit") << false << fourBeats() << ThreeFour << "2:2 5:2"
                                            << "1:3 3:1"
                                            << "2:2a"
                                            << "1:3c"
                                            << "2:2 0:0"
                                            << "1:3 0:0" << moved + QStringList{grid};
    // A list of another length than the placements drops them all.
    QTest::newRow("span 0 and a short list") << false << sevenBeats() << ThreeFour << "0:0 5:1"
                                             << "1:1"
                                             << "5:1b"
                                             << ""
                                             << "0:0 5:1"
                                             << "0:0 0:0" << moved;
    QTest::newRow("restored on another grid") << true << fourBeats() << twoTwo << "1:2e"
                                              << "2:1f 4:2g"
                                              << "1:2e"
                                              << "2:1f 4:2g"
                                              << "0:0 0:0"
                                              << "0:0 0:0" << restored + QStringList{grid, bars};
    QTest::newRow("restored on the same grid") << true << sevenBeats() << ThreeFour << ""
                                               << "6:3h"
                                               << ""
                                               << "6:3h"
                                               << "0:0 0:0"
                                               << "0:0 0:0" << emptied + QStringList{tracks};
}

void ChoreographyTest::movedOrRestored()
{
    QFETCH(bool, restore);
    QFETCH(BeatGrid, grid);
    QFETCH(BeatBars, bars);
    QFETCH(QString, motor);
    QFETCH(QString, led);
    QFETCH(QString, motorAfter);
    QFETCH(QString, ledAfter);
    QFETCH(QString, motorMoved);
    QFETCH(QString, ledMoved);
    QFETCH(QStringList, log);

    // Made before the choreography, so they still listen while its tracks go.
    QStringList heard;
    MoveLog motorLog(&heard, QStringLiteral("motor"));
    MoveLog ledLog(&heard, QStringLiteral("led"));
    Choreography choreography;
    choreography.reset(Title, Artist, sevenBeats(), ThreeFour);
    QVERIFY(choreography.motor().apply(TrackChange{{}, parse(QStringLiteral("2:2a 5:1b"))}));
    QVERIFY(choreography.led().apply(TrackChange{{}, parse(QStringLiteral("1:1c 3:3d"))}));
    choreography.motor().addListener(&motorLog);
    choreography.led().addListener(&ledLog);
    connect(&choreography, &Choreography::tracksChanged, this,
            [&heard] { heard << QStringLiteral("tracks"); });
    connect(&choreography, &Choreography::gridChanged, this, [&](const BeatGrid &announced) {
        heard << QStringLiteral("grid");
        QCOMPARE(announced, grid);
        QCOMPARE(choreography.bars(), bars);
    });
    connect(&choreography, &Choreography::barsChanged, this, [&](const BeatBars &announced) {
        heard << QStringLiteral("bars");
        QCOMPARE(announced, bars);
    });

    if (restore)
        choreography.restoreGrid(grid, bars, parse(motor), parse(led));
    else
        choreography.moveGrid(grid, bars, parsePlaces(motor), parsePlaces(led));

    QCOMPARE(choreography.grid(), grid);
    QCOMPARE(choreography.bars(), bars);
    QCOMPARE(choreography.boundaryCount(), unsigned(grid.boundaries().size()));
    QCOMPARE(show(choreography.motor().placements()), motorAfter);
    QCOMPARE(show(choreography.led().placements()), ledAfter);
    // Each record evaluates where it now stands.
    for (const TrackModel *track : {&choreography.motor(), &choreography.led()}) {
        QCOMPARE(track->boundaryCount(), choreography.boundaryCount());
        track->forEach([](const TrackPlacement &p) {
            QCOMPARE(p.record.get<LedRecord>()->startBeat(), p.start);
            QCOMPARE(p.record.get<LedRecord>()->span(), p.span);
        });
    }
    QCOMPARE(heard, log);
    QCOMPARE(motorLog.before, QStringList{QStringLiteral("2:2 5:1")});
    QCOMPARE(ledLog.before, QStringList{QStringLiteral("1:1 3:3")});
    QCOMPARE(motorLog.after, QStringList{motorMoved});
    QCOMPARE(ledLog.after, QStringList{ledMoved});
}

QTEST_GUILESS_MAIN(ChoreographyTest)
#include "ChoreographyTest.moc"
