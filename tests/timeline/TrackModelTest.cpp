// The track in beat units: a change applies exactly or not at all, and only
// an applied change reaches the listener. Records are values whose drag bytes
// keep the drag payload's layout. Links no widget library.

#include "TrackModel.h"
#include "Constants.h"
#include "TrackNotation.h"

#include <QDataStream>
#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(TrackRecord)

namespace {

using namespace TrackNotation;

constexpr unsigned Boundaries = 22; // intervals 1 to 20

class Recorder : public TrackModel::Listener
{
public:
    void placementsChanged(const TrackChange &) override { ++changes; }
    void selectionRequested(const std::vector<int> &starts) override { selected = starts; }
    int changes = 0;
    std::vector<int> selected;
};

} // namespace

class TrackModelTest : public QObject
{
    Q_OBJECT

private slots:
    void apply_data();
    void apply();
    void undoIsTheInverse();
    void covering();
    void randomTableLivesWithThePlacement();
    void recordBytes_data();
    void recordBytes();
    void recordEquality_data();
    void recordEquality();
};

void TrackModelTest::apply_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("after"); // empty: refused, unchanged

    QTest::newRow("add to an empty track") << ""
                                           << ""
                                           << "2:4a"
                                           << "2:4a";
    QTest::newRow("add beside") << "2:4a"
                                << ""
                                << "6:1b"
                                << "2:4a 6:1b";
    QTest::newRow("add over a placed one") << "2:4a"
                                           << ""
                                           << "5:2b"
                                           << "";
    QTest::newRow("add reaching into a later one") << "6:2a"
                                                   << ""
                                                   << "4:3b"
                                                   << "";
    QTest::newRow("start 0") << ""
                             << ""
                             << "0:2a"
                             << "";
    QTest::newRow("span 0") << ""
                            << ""
                            << "4:0a"
                            << "";
    QTest::newRow("up to the last boundary") << ""
                                             << ""
                                             << "18:3a"
                                             << "18:3a";
    QTest::newRow("past the last boundary") << ""
                                            << ""
                                            << "19:3a"
                                            << "";
    QTest::newRow("two added overlapping") << ""
                                           << ""
                                           << "2:3a 4:1b"
                                           << "";
    QTest::newRow("move over its own old place") << "2:4a"
                                                 << "2:4a"
                                                 << "3:4a"
                                                 << "3:4a";
    QTest::newRow("remove with another span") << "2:4a"
                                              << "2:3a"
                                              << ""
                                              << "";
    QTest::newRow("remove with another record") << "2:4a"
                                                << "2:4b"
                                                << ""
                                                << "";
    QTest::newRow("remove what is not there") << "2:4a"
                                              << "8:1a"
                                              << ""
                                              << "";
    QTest::newRow("remove twice") << "2:4a"
                                  << "2:4a 2:4a"
                                  << ""
                                  << "";
    QTest::newRow("lengthen into a neighbour") << "2:4a 6:1b"
                                               << "2:4a"
                                               << "2:5a"
                                               << "";
    QTest::newRow("change a record") << "2:4a"
                                     << "2:4a"
                                     << "2:4c"
                                     << "2:4c";
}

void TrackModelTest::apply()
{
    QFETCH(QString, before);
    QFETCH(QString, removed);
    QFETCH(QString, added);
    QFETCH(QString, after);

    Recorder recorder;
    TrackModel model(&recorder);
    model.reset(Boundaries);
    QVERIFY(model.apply(TrackChange{{}, parse(before)}));
    recorder.changes = 0;
    const bool applied = model.apply(TrackChange{parse(removed), parse(added)});
    QCOMPARE(applied, !after.isEmpty());
    QCOMPARE(recorder.changes, applied ? 1 : 0);
    QCOMPARE(show(model.placements()), applied ? after : before);
}

void TrackModelTest::undoIsTheInverse()
{
    Recorder recorder;
    TrackModel model(&recorder);
    model.reset(Boundaries);
    QVERIFY(model.apply(TrackChange{{}, parse(QStringLiteral("2:4a 10:2b"))}));
    const TrackChange move{parse(QStringLiteral("2:4a 10:2b")),
                           parse(QStringLiteral("4:4a 12:2b"))};
    QVERIFY(model.apply(move));
    QCOMPARE(show(model.placements()), QStringLiteral("4:4a 12:2b"));
    std::vector<TrackPlacement> visited;
    model.forEach([&visited](const TrackPlacement &p) { visited.push_back(p); });
    QCOMPARE(show(visited), QStringLiteral("4:4a 12:2b"));
    QVERIFY(model.apply(move.inverse()));
    QCOMPARE(show(model.placements()), QStringLiteral("2:4a 10:2b"));
    // Applying the same change twice is refused: its placements are gone.
    QVERIFY(!model.apply(move.inverse()));
    model.requestSelection({2});
    QCOMPARE(recorder.selected, std::vector<int>{2});
    model.reset(0);
    QVERIFY(model.isEmpty());
    QVERIFY(!model.fits(parse(QStringLiteral("1:1a"))));
}

// Which placement holds each beat interval, written out for intervals -1 to
// 23: the ends are exclusive, gaps and places off the track hold none.
void TrackModelTest::covering()
{
    TrackModel model;
    model.reset(Boundaries);
    QVERIFY(model.apply(TrackChange{{}, parse(QStringLiteral("1:1a 2:3b 7:1c 20:1d"))}));
    QString held;
    for (int i = -1; i <= int(Boundaries) + 1; ++i) {
        const TrackPlacement *p = model.covering(i);
        held += p ? letter(p->record) : QLatin1Char('-');
    }
    QCOMPARE(held, QStringLiteral("--abbb--c------------d---"));
}

// Drag bytes as the payload carries them, written here field by field
// (big-endian): LED kind, frequency, mask; motor kind, frequency, velocities.
void TrackModelTest::recordBytes_data()
{
    QTest::addColumn<TrackRecord>("record");
    QTest::addColumn<QByteArray>("bytes");

    LedRecord blink;
    blink.setKind(LedRecord::Blink);
    blink.setFrequency(2.0);
    blink.setMask(0x0F);
    QTest::newRow("led") << TrackRecord(blink)
                         << QByteArray::fromHex("00000003"
                                                "4000000000000000"
                                                "000f");
    MotorRecord spin;
    spin.setKind(MotorRecord::Spin);
    spin.setFrequency(0.5);
    spin.setVel(-3);
    spin.setVelRight(100);
    QTest::newRow("motor") << TrackRecord(spin)
                           << QByteArray::fromHex("00000001"
                                                  "3fe0000000000000"
                                                  "fffd"
                                                  "0064");
    QTest::newRow("empty") << TrackRecord() << QByteArray();
}

void TrackModelTest::recordBytes()
{
    QFETCH(TrackRecord, record);
    QFETCH(QByteArray, bytes);

    QCOMPARE(record.dragBytes(), bytes);
    if (bytes.isEmpty()) {
        QCOMPARE(record.kind(), -1);
        return;
    }
    // Read back as the track of its kind reads a payload.
    const bool led = record.get<LedRecord>() != nullptr;
    const auto readBack = [led](const QByteArray &from) {
        return led ? TrackRecord::fromDragBytes<LedRecord>(from)
                   : TrackRecord::fromDragBytes<MotorRecord>(from);
    };
    const TrackRecord read = readBack(bytes);
    QVERIFY(read == record);
    QCOMPARE(read.kind(), int(bytes.at(3)));
    // One byte short is no record.
    QVERIFY(readBack(bytes.left(bytes.size() - 1)).isEmpty());
    // A Random table drawn in one copy is not part of the value.
    if (const LedRecord *led = record.get<LedRecord>()) {
        LedRecord drawn = *led;
        drawn.setKind(LedRecord::Random);
        drawn.ledState(0.5);
        QVERIFY(drawn.randomCount() > 0);
        QCOMPARE(TrackRecord(drawn).get<LedRecord>()->randomCount(), 0);
    }
}

namespace {

} // namespace

// The record a placement is evaluated with knows its place; a Random table
// drawn there stays while the placement only changes its span (and grows
// with it), a grid change that keeps the records keeps it, and a placement
// put down anew draws its own.
void TrackModelTest::randomTableLivesWithThePlacement()
{
    TrackModel track;
    track.reset(12);
    const TrackRecord random = ledRecord(LedRecord::Random, 1.0, 0xFF);
    QVERIFY(track.apply(TrackChange{{}, {{2, 2, random}}}));
    const auto ledAt = [&track](int start) { return track.at(start)->record.get<LedRecord>(); };
    QCOMPARE(ledAt(2)->startBeat(), 2);
    QCOMPARE(ledAt(2)->span(), 2);
    QCOMPARE(ledAt(2)->randomCount(), 0);
    // Span 2 at one change a half beat: 5 states.
    std::vector<quint16> drawn;
    for (double x : {0.2, 0.7, 1.2, 1.7, 2.2})
        drawn.push_back(ledAt(2)->ledState(x));
    QCOMPARE(ledAt(2)->randomCount(), 5);
    const quint64 serial = ledAt(2)->serial();

    // Longer: the same states, then new ones.
    QVERIFY(track.apply(TrackChange{{{2, 2, random}}, {{2, 4, random}}}));
    QCOMPARE(ledAt(2)->serial(), serial);
    QCOMPARE(ledAt(2)->span(), 4);
    QCOMPARE(ledAt(2)->randomCount(), 9);
    for (size_t k = 0; k < drawn.size(); ++k)
        QCOMPARE(ledAt(2)->ledState(0.2 + 0.5 * double(k)), drawn[k]);

    // All placements moved by a grid change, their records kept.
    track.relay(14, {Placement{3, 4}});
    QCOMPARE(ledAt(3)->startBeat(), 3);
    QCOMPARE(ledAt(3)->serial(), serial);
    QCOMPARE(ledAt(3)->ledState(0.2), drawn[0]);

    // Moved (or put back by an undo): a record of its own, no table yet.
    QVERIFY(track.apply(TrackChange{{{3, 4, random}}, {{6, 4, random}}}));
    QCOMPARE(ledAt(6)->startBeat(), 6);
    QCOMPARE(ledAt(6)->randomCount(), 0);
    QVERIFY(ledAt(6)->serial() != serial);
}

// Equal exactly when the drag records are equal byte for byte.
void TrackModelTest::recordEquality_data()
{
    QTest::addColumn<TrackRecord>("a");
    QTest::addColumn<TrackRecord>("b");
    QTest::addColumn<bool>("equal");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("same led") << ledRecord(3, 2.0, 0x0F) << ledRecord(3, 2.0, 0x0F) << true;
    QTest::newRow("led kind") << ledRecord(3, 2.0, 0x0F) << ledRecord(4, 2.0, 0x0F) << false;
    QTest::newRow("led frequency") << ledRecord(3, 2.0, 0x0F) << ledRecord(3, 2.5, 0x0F) << false;
    QTest::newRow("led mask") << ledRecord(3, 2.0, 0x0F) << ledRecord(3, 2.0, 0x1F) << false;
    QTest::newRow("NaN frequency") << ledRecord(1, nan, 0) << ledRecord(1, nan, 0) << true;
    QTest::newRow("signed zero") << ledRecord(1, 0.0, 0) << ledRecord(1, -0.0, 0) << false;
    QTest::newRow("same motor") << motorRecord(1, 0.5, -3, 100) << motorRecord(1, 0.5, -3, 100)
                                << true;
    QTest::newRow("motor kind outside the table")
        << motorRecord(7, 0.5, -3, 100) << motorRecord(7, 0.5, -3, 100) << true;
    QTest::newRow("motor velocity")
        << motorRecord(1, 0.5, -3, 100) << motorRecord(1, 0.5, 3, 100) << false;
    QTest::newRow("motor right velocity")
        << motorRecord(1, 0.5, -3, 100) << motorRecord(1, 0.5, -3, 99) << false;
    QTest::newRow("led and motor") << ledRecord(1, 1.0, 0) << motorRecord(1, 1.0, 0, 0) << false;
    QTest::newRow("empty") << TrackRecord() << TrackRecord() << true;
    QTest::newRow("empty and led") << TrackRecord() << ledRecord(0, 1.0, 0) << false;
}

void TrackModelTest::recordEquality()
{
    QFETCH(TrackRecord, a);
    QFETCH(TrackRecord, b);
    QFETCH(bool, equal);

    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
    // The bytes a drag or the clipboard carries agree.
    QCOMPARE(a.dragBytes() == b.dragBytes(), equal);
}

QTEST_MAIN(TrackModelTest)
#include "TrackModelTest.moc"
