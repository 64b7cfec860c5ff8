// The choreography as a whole, without any widget: a new song empties both
// tracks for the grid's boundaries, a new grid those it does not fit, and
// every grid change is announced with the grid it made.

#include "Choreography.h"
#include "TrackNotation.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(BeatGrid)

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
    void initTestCase() { qRegisterMetaType<BeatGrid>(); }
    void gridChange_data();
    void gridChange();
    void startsEmpty();
    void tagsKeepTheTracks();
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
        choreography.setGrid(grid);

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
}

QTEST_GUILESS_MAIN(ChoreographyTest)
#include "ChoreographyTest.moc"
