#include "BeatBars.h"
#include "BeatCsv.h"
#include "BeatGrid.h"
#include "BeatGridFormat.h"
#include "BeatTempoMap.h"

#include <QTest>

#include <cmath>

using Beats = std::vector<qint32>;
Q_DECLARE_METATYPE(Beats)
Q_DECLARE_METATYPE(BeatMeter)
Q_DECLARE_METATYPE(BeatBars)

namespace {

// A Standard MIDI File put together byte by byte, as another program
// writes one: header, then tracks of raw event bytes.
QByteArray midiFile(int format, int division, const QList<QByteArray> &tracks)
{
    auto big = [](quint32 value, int bytes) {
        QByteArray out;
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xFF));
        return out;
    };
    QByteArray file = "MThd" + big(6, 4) + big(quint32(format), 2) +
                      big(quint32(tracks.size()), 2) + big(quint32(division), 2);
    for (const QByteArray &track : tracks)
        file += "MTrk" + big(quint32(track.size()), 4) + track;
    return file;
}

const QByteArray EndOfTrack = QByteArray::fromHex("00ff2f00");
// 120 quarter notes a minute: 500000 us.
const QByteArray Tempo120 = QByteArray::fromHex("00ff510307a120");

// A sequencer's file: a tempo track, and a note track that runs 7 quarters
// (division 480) with running status and a program change.
QByteArray sequencerFile(const QByteArray &tempoTrack)
{
    const QByteArray notes = QByteArray::fromHex("00c00500903c64"
                                                 "83603c00"     // 480 ticks later, running status
                                                 "00f0030102f7" // a short system exclusive
                                                 "9640903e64"   // tick 3360
                                                 "00803e00") +
                             EndOfTrack;
    return midiFile(1, 480, {tempoTrack + EndOfTrack, notes});
}

BeatGrid grid(const Beats &beats, qint32 length, int rate)
{
    return BeatGrid(beats, length, rate);
}

} // namespace

// The grid leaves as a MIDI tempo map or CSV and comes back the same, and
// what cannot make a grid for the song is refused with a reason.
class BeatGridExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void tempoMapBytes();
    void leadInMarksTheFirstBeat();
    void sequencerFileGivesItsQuarters();
    void barsTravel_data();
    void barsTravel();
    void timeSignatureSetsTheBeat_data();
    void timeSignatureSetsTheBeat();
    void refusedTempoMaps_data();
    void refusedTempoMaps();
    void damagedTempoMapsNeverGiveAnUnsoundGrid();
    void tooLongABeatIsNotExported();
    void everyFormatRoundTripsAndRefusesTheOthers();
    void csvText();
    void readCsv_data();
    void readCsv();
};

void BeatGridExchangeTest::roundTrip_data()
{
    QTest::addColumn<Beats>("beats");
    QTest::addColumn<qint32>("length");
    QTest::addColumn<int>("rate");
    QTest::newRow("first beat at the start") << Beats{0, 22050, 44100, 66150} << 441000 << 44100;
    QTest::newRow("lead-in and uneven beats")
        << Beats{13231, 35001, 57999, 80000, 80001, 441000} << 441000 << 44100;
    QTest::newRow("lead-in of 40 s (three quarters)")
        << Beats{40 * 48000 + 17, 40 * 48000 + 24017} << 50 * 48000 << 48000;
    QTest::newRow("one beat") << Beats{8000} << 16000 << 8000;
    Beats full;
    for (int i = 0; i < BeatGrid::Capacity; ++i)
        full.push_back(1000 + i * 13229 + (i % 7) * 11);
    QTest::newRow("2000 beats at 44.1 kHz") << full << full.back() + 5 << 44100;
    QTest::newRow("odd rate") << Beats{1, 2, 3, 11024, 11025} << 11025 << 11025;
}

void BeatGridExchangeTest::roundTrip()
{
    QFETCH(Beats, beats);
    QFETCH(qint32, length);
    QFETCH(int, rate);
    const BeatGrid original = grid(beats, length, rate);
    QVERIFY(original.problem().isEmpty());

    const BeatTempoMap::WriteResult midi = BeatTempoMap::write(original, BeatBars());
    QVERIFY2(midi.error.isEmpty(), qPrintable(midi.error));
    const BeatTempoMap::ReadResult fromMidi = BeatTempoMap::read(midi.bytes, length, rate);
    QVERIFY2(fromMidi.error.isEmpty(), qPrintable(fromMidi.error));
    QCOMPARE(fromMidi.beats, beats);

    const BeatCsv::ReadResult fromCsv =
        BeatCsv::read(BeatCsv::write(original, BeatBars()), length, rate);
    QVERIFY2(fromCsv.error.isEmpty(), qPrintable(fromCsv.error));
    QCOMPARE(fromCsv.beats, beats);
}

void BeatGridExchangeTest::tempoMapBytes()
{
    // Beats at 0, 0.5 s and 1.25 s at 48 kHz: tempos 500000, 750000 and the
    // last one's 750000 again; 4/4 since the meter is unknown.
    const BeatTempoMap::WriteResult midi =
        BeatTempoMap::write(grid({0, 24000, 60000}, 96000, 48000), BeatBars());
    QVERIFY(midi.error.isEmpty());
    const QByteArray track = QByteArray::fromHex("00ff030f") + "Zumbo beat grid" +
                             QByteArray::fromHex("00ff580404021808"
                                                 "00ff510307a120"
                                                 "8740ff51030b71b0"
                                                 "8740ff51030b71b0"
                                                 "00ff2f00");
    QCOMPARE(midi.bytes.toHex(), midiFile(0, 960, {track}).toHex());
}

void BeatGridExchangeTest::leadInMarksTheFirstBeat()
{
    // First beat at 1 s (44.1 kHz), bars of four from it: four lead-in
    // quarters of 250000 us, a bar, then the marker and the beats.
    const BeatTempoMap::WriteResult midi =
        BeatTempoMap::write(grid({44100, 66150}, 441000, 44100), BeatBars());
    QVERIFY(midi.error.isEmpty());
    QVERIFY(midi.bytes.contains(QByteArray::fromHex("00ff510303d090"
                                                    "8740ff510303d090"
                                                    "8740ff510303d090"
                                                    "8740ff510303d090"
                                                    "8740ff0606") +
                                "Beat 1" + QByteArray::fromHex("00ff510307a120")));
    // Without the marker the song's start is a beat, as in any sequencer's file.
    QByteArray unmarked = midi.bytes;
    unmarked.replace("Beat 1", "Intro!");
    const BeatTempoMap::ReadResult read = BeatTempoMap::read(unmarked, 441000, 44100);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.beats, (Beats{0, 11025, 22050, 33075, 44100, 66150}));
}

void BeatGridExchangeTest::sequencerFileGivesItsQuarters()
{
    // 120 bpm from the start, 90 bpm (666667 us) from the fourth quarter: the
    // notes end at tick 3360, 7 quarters, so 8 beats.
    const QByteArray tempos = Tempo120 + QByteArray::fromHex("8b20ff51030a2c2b");
    const BeatTempoMap::ReadResult read =
        BeatTempoMap::read(sequencerFile(tempos), 10 * 44100, 44100);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    const double us[] = {0, 500000, 1000000, 1500000, 2166667, 2833334, 3500001, 4166668};
    Beats expected;
    for (double t : us)
        expected.push_back(qint32(std::round(t * 44100 / 1e6)));
    QCOMPARE(read.beats, expected);
    QVERIFY(!read.meter.isKnown());
}

void BeatGridExchangeTest::barsTravel_data()
{
    // Nine beats half a second apart (8 kHz) from `first`. "places" lists
    // each beat's bar.beat_in_bar; "leadIn" the tempo map's events before the
    // first beat's tempo, and "signature" its time signature's bytes.
    QTest::addColumn<qint32>("first");
    QTest::addColumn<BeatBars>("bars");
    QTest::addColumn<QString>("places");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("leadIn");
    QTest::addColumn<BeatMeter>("meter");
    const QByteArray marker = QByteArray::fromHex("ff0606") + "Beat 1";
    // Four quarters of 125000 us before a first beat at 0.5 s: a bar.
    const QByteArray fourQuarters = QByteArray::fromHex("00ff510301e848"
                                                        "8740ff510301e848"
                                                        "8740ff510301e848"
                                                        "8740ff510301e848"
                                                        "8740") +
                                    marker;
    // A pickup of one beat in 3/4: two quarters of 250000 us, so the
    // downbeat after it starts the file's second bar at tick 2880.
    QTest::newRow("3/4 with a pickup")
        << 4000 << BeatBars(3, {1, 4, 7}) << "0.3 1.1 1.2 1.3 2.1 2.2 2.3 3.1 3.2"
        << QByteArray::fromHex("03021808")
        << QByteArray::fromHex("00ff510303d090"
                               "8740ff510303d090"
                               "8740") +
               marker
        << BeatMeter{3, 4};
    // A first beat at the song's start leaves no room for a lead-in: the
    // bars of the file start on the pickup.
    QTest::newRow("3/4 with a pickup from the start")
        << 0 << BeatBars(3, {1, 4, 7}) << "0.3 1.1 1.2 1.3 2.1 2.2 2.3 3.1 3.2"
        << QByteArray::fromHex("03021808") << QByteArray() << BeatMeter{3, 4};
    // 40 s need three quarters at least (16.8 s the longest); five make the
    // pickup's end a bar line: 8 s each.
    QTest::newRow("3/4 with a pickup after 40 s")
        << 40 * 8000 << BeatBars(3, {1, 4, 7}) << "0.3 1.1 1.2 1.3 2.1 2.2 2.3 3.1 3.2"
        << QByteArray::fromHex("03021808")
        << QByteArray::fromHex("00ff51037a1200"
                               "8740ff51037a1200"
                               "8740ff51037a1200"
                               "8740ff51037a1200"
                               "8740ff51037a1200"
                               "8740") +
               marker
        << BeatMeter{3, 4};
    // Eighth notes of 480 ticks, a click each (12 clocks); a tempo counts a
    // quarter, two beats. Six lead-in eighths of 83333 or 83334 us.
    QTest::newRow("6/8") << 4000 << BeatBars(6, {0, 6}) << "1.1 1.2 1.3 1.4 1.5 1.6 2.1 2.2 2.3"
                         << QByteArray::fromHex("06030c08")
                         << QByteArray::fromHex("00ff5103028b0a"
                                                "8360ff5103028b0c"
                                                "8360ff5103028b0a"
                                                "8360ff5103028b0a"
                                                "8360ff5103028b0c"
                                                "8360ff5103028b0a"
                                                "8360") +
                                marker
                         << BeatMeter{6, 8};
    // A bar of three among bars of four is counted as it is; the file's bars
    // keep the meter from the first.
    QTest::newRow("uneven bars") << 4000 << BeatBars(4, {0, 3, 7})
                                 << "1.1 1.2 1.3 2.1 2.2 2.3 2.4 3.1 3.2"
                                 << QByteArray::fromHex("04021808") << fourQuarters
                                 << BeatMeter{4, 4};
    QTest::newRow("unknown is 4/4 from the first beat")
        << 4000 << BeatBars() << "1.1 1.2 1.3 1.4 2.1 2.2 2.3 2.4 3.1"
        << QByteArray::fromHex("04021808") << fourQuarters << BeatMeter{4, 4};
    QTest::newRow("no beats a bar is 4/4")
        << 4000 << BeatBars(0, {}) << "1.1 1.2 1.3 1.4 2.1 2.2 2.3 2.4 3.1"
        << QByteArray::fromHex("04021808") << fourQuarters << BeatMeter{4, 4};
}

void BeatGridExchangeTest::barsTravel()
{
    QFETCH(qint32, first);
    QFETCH(BeatBars, bars);
    QFETCH(QString, places);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, leadIn);
    QFETCH(BeatMeter, meter);
    constexpr int Rate = 8000;
    constexpr qint32 Length = 60 * Rate;
    Beats beats;
    for (int k = 0; k < 9; ++k)
        beats.push_back(first + k * Rate / 2);
    const BeatGrid original = grid(beats, Length, Rate);

    const QStringList lines = BeatCsv::write(original, bars).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 9 + 2);
    QStringList written;
    for (int k = 1; k <= 9; ++k)
        written << lines[k].section(QLatin1Char(','), 2, 2) + QLatin1Char('.') +
                       lines[k].section(QLatin1Char(','), 3, 3);
    QCOMPARE(written.join(QLatin1Char(' ')), places);
    QCOMPARE(BeatCsv::read(lines.join(QLatin1Char('\n')), Length, Rate).beats, beats);

    const BeatTempoMap::WriteResult midi = BeatTempoMap::write(original, bars);
    QVERIFY2(midi.error.isEmpty(), qPrintable(midi.error));
    // Name, time signature, then the lead-in up to the first beat's tempo.
    const QByteArray head = QByteArray::fromHex("00ff030f") + "Zumbo beat grid" +
                            QByteArray::fromHex("00ff5804") + signature + leadIn +
                            QByteArray::fromHex("00ff5103");
    QCOMPARE(midi.bytes.mid(22, head.size()).toHex(), head.toHex());
    const BeatTempoMap::ReadResult read = BeatTempoMap::read(midi.bytes, Length, Rate);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.beats, beats);
    QCOMPARE(read.meter, meter);

    const BeatGridFormat::Export viaFormat =
        BeatGridFormat::of(BeatGridFormat::Kind::TempoMap).write(original, bars);
    QCOMPARE(viaFormat.bytes, midi.bytes);
}

void BeatGridExchangeTest::timeSignatureSetsTheBeat_data()
{
    // Another program's tempo map: 480 ticks a quarter, 120 quarters a
    // minute, the track ending after four quarters (2 s).
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<Beats>("beats");
    QTest::newRow("none: quarters") << QByteArray() << Beats{0, 22050, 44100, 66150, 88200};
    QTest::newRow("4/4: quarters")
        << QByteArray::fromHex("00ff580404021808") << Beats{0, 22050, 44100, 66150, 88200};
    QTest::newRow("6/8: eighths") << QByteArray::fromHex("00ff580406030c08")
                                  << Beats{0,     11025, 22050, 33075, 44100,
                                           55125, 66150, 77175, 88200};
    QTest::newRow("2/2: halves") << QByteArray::fromHex("00ff580402013008")
                                 << Beats{0, 44100, 88200};
}

void BeatGridExchangeTest::timeSignatureSetsTheBeat()
{
    QFETCH(QByteArray, signature);
    QFETCH(Beats, beats);
    const QByteArray track = signature + Tempo120 + QByteArray::fromHex("8f00ff2f00");
    const BeatTempoMap::ReadResult read =
        BeatTempoMap::read(midiFile(0, 480, {track}), 441000, 44100);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.beats, beats);
}

void BeatGridExchangeTest::refusedTempoMaps_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no tempo events") << sequencerFile(QByteArray()) << "no tempo events";
    // A tempo map whose track ends at tick 2000 x 480 has 2001 beats.
    const QByteArray tooMany = Tempo120 + QByteArray::fromHex("bacc00ff2f00");
    QTest::newRow("2001 beats") << midiFile(0, 480, {tooMany}) << "at most 2000";
    QTest::newRow("beats after the song's end")
        << sequencerFile(Tempo120.left(4) + QByteArray::fromHex("0f4240")) << "after the song";
    QTest::newRow("frames, not beats") << midiFile(0, 0xe728, {Tempo120 + EndOfTrack}) << "frames";
    QTest::newRow("format 2") << midiFile(2, 480, {Tempo120 + EndOfTrack}) << "independent";
    QTest::newRow("a WAV file") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "no Standard MIDI";
    QTest::newRow("a track longer than the file")
        << midiFile(0, 480, {Tempo120 + EndOfTrack}).left(20) << "damaged";
    QTest::newRow("running status without a status")
        << midiFile(0, 480, {Tempo120 + QByteArray::fromHex("003c64") + EndOfTrack}) << "damaged";
    QTest::newRow("equal beats (tempo 0)")
        << midiFile(0, 480,
                    {QByteArray::fromHex("00ff5103000000") + QByteArray::fromHex("8360ff2f00")})
        << "no beat grid";
}

void BeatGridExchangeTest::refusedTempoMaps()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // A song of 3 s.
    const BeatTempoMap::ReadResult read = BeatTempoMap::read(bytes, 3 * 44100, 44100);
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
    QVERIFY(read.beats.empty());
}

void BeatGridExchangeTest::damagedTempoMapsNeverGiveAnUnsoundGrid()
{
    const qint32 length = 441000;
    const QByteArray whole =
        BeatTempoMap::write(grid({1000, 23050, 45100, 67150, 300000}, length, 44100), BeatBars())
            .bytes;
    QVERIFY(!whole.isEmpty());
    quint32 seed = 11;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = round < whole.size() ? whole.left(round) : whole;
        for (int k = 0; round >= whole.size() && k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            bytes[int(seed % quint32(bytes.size()))] = char(seed >> 24);
        }
        const BeatTempoMap::ReadResult read = BeatTempoMap::read(bytes, length, 44100);
        if (read.error.isEmpty())
            QVERIFY(BeatGrid(read.beats, length, 44100).problem().isEmpty());
        else
            QVERIFY(read.beats.empty());
    }
}

void BeatGridExchangeTest::tooLongABeatIsNotExported()
{
    // 17 s between two beats is more than a 24-bit tempo (16.777215 s).
    const BeatTempoMap::WriteResult midi =
        BeatTempoMap::write(grid({0, 17 * 8000}, 20 * 8000, 8000), BeatBars());
    QVERIFY(midi.bytes.isEmpty());
    QVERIFY2(midi.error.contains(QLatin1String("16.8 s")), qPrintable(midi.error));
    // In 6/8 a beat is an eighth: half as long at the same tempo.
    const BeatTempoMap::WriteResult eighths =
        BeatTempoMap::write(grid({0, 9 * 8000}, 20 * 8000, 8000), BeatBars(6, {0}));
    QVERIFY(eighths.bytes.isEmpty());
    QVERIFY2(eighths.error.contains(QLatin1String("8.4 s")), qPrintable(eighths.error));
    QVERIFY(!BeatTempoMap::write(BeatGrid(), BeatBars()).error.isEmpty());
}

void BeatGridExchangeTest::everyFormatRoundTripsAndRefusesTheOthers()
{
    const BeatGrid original = grid({4410, 26460, 48510, 70560, 92610}, 441000, 44100);
    const std::vector<BeatGridFormat> &formats = BeatGridFormat::all();
    QCOMPARE(formats.size(), size_t(3));
    for (const BeatGridFormat &format : formats) {
        const BeatGridFormat::Export out = format.write(original, BeatBars());
        QVERIFY2(out.error.isEmpty(), qPrintable(format.name()));
        QVERIFY(format.filter().contains(QLatin1String("*.") + format.suffix()));
        for (const BeatGridFormat &reader : formats) {
            const BeatGridFormat::Import in = reader.read(out.bytes, 441000, 44100);
            if (reader.kind() == format.kind()) {
                QVERIFY2(in.error.isEmpty(), qPrintable(in.error));
                QCOMPARE(in.beats, original.beats());
            } else if (reader.kind() == BeatGridFormat::Kind::TempoMap ||
                       format.kind() == BeatGridFormat::Kind::TempoMap) {
                // Text is no MIDI file, and MIDI bytes start with no time.
                QVERIFY2(!in.error.isEmpty(),
                         qPrintable(format.name() + QLatin1String(" as ") + reader.name()));
                QVERIFY(in.beats.empty());
            }
        }
    }
}

void BeatGridExchangeTest::csvText()
{
    const BeatGrid g = grid({0, 22050, 66150, 88200}, 441000, 44100);
    QCOMPARE(BeatCsv::write(g, BeatBars::regular(g.count(), 3)),
             QStringLiteral("beat,time,bar,beat_in_bar\n"
                            "1,0.000000,1,1\n2,0.500000,1,2\n3,1.500000,1,3\n4,2.000000,2,1\n"));
    QCOMPARE(BeatCsv::write(g, BeatBars()).section(QLatin1Char('\n'), 4, 4),
             QStringLiteral("4,2.000000,1,4"));
}

void BeatGridExchangeTest::readCsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Beats>("beats");
    QTest::addColumn<QString>("error");
    QTest::newRow("a spreadsheet's: quotes, CRLF, time in another column")
        << "\"Bar\",\"Seconds\"\r\n1,\"0.5\"\r\n\r\n1,1.0\r\n"
        << Beats{22050, 44100} << "";
    QTest::newRow("no header: times in the first column") << "0\n0.25,x\n" << Beats{0, 11025} << "";
    QTest::newRow("the song's end is inside") << "10\n" << Beats{441000} << "";
    QTest::newRow("header without times") << "beat,bar\n1,1\n" << Beats{} << "no \"time\"";
    QTest::newRow("a line without a time") << "time\n0.5\nlater\n" << Beats{} << "Line 3";
    QTest::newRow("after the song") << "time\n0.5\n10.01\n" << Beats{} << "outside the song";
    QTest::newRow("before the song") << "-0.5\n" << Beats{} << "outside the song";
    QTest::newRow("going back") << "1\n0.5\n" << Beats{} << "does not come after";
    QTest::newRow("the same beat twice") << "1\n1.0\n" << Beats{} << "does not come after";
    QTest::newRow("nothing") << "beat,time\n" << Beats{} << "no beat times";
    QString many = QStringLiteral("time\n");
    for (int i = 0; i <= BeatGrid::Capacity; ++i)
        many += QString::number(i * 0.004, 'f', 3) + QLatin1Char('\n');
    QTest::newRow("2001 beats") << many << Beats{} << "more than 2000";
}

void BeatGridExchangeTest::readCsv()
{
    QFETCH(QString, text);
    QFETCH(Beats, beats);
    QFETCH(QString, error);
    const BeatCsv::ReadResult read = BeatCsv::read(text, 441000, 44100);
    if (error.isEmpty())
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    else
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
    QCOMPARE(read.beats, beats);
}

QTEST_GUILESS_MAIN(BeatGridExchangeTest)
#include "BeatGridExchangeTest.moc"
