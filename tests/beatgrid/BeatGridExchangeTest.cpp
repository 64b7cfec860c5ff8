#include "BeatCsv.h"
#include "BeatGrid.h"
#include "BeatGridFormat.h"
#include "BeatTempoMap.h"

#include <QTest>

#include <cmath>

using Beats = std::vector<qint32>;
Q_DECLARE_METATYPE(Beats)
Q_DECLARE_METATYPE(BeatMeter)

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
    void meterTravels_data();
    void meterTravels();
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

    const BeatTempoMap::WriteResult midi = BeatTempoMap::write(original, BeatMeter());
    QVERIFY2(midi.error.isEmpty(), qPrintable(midi.error));
    const BeatTempoMap::ReadResult fromMidi = BeatTempoMap::read(midi.bytes, length, rate);
    QVERIFY2(fromMidi.error.isEmpty(), qPrintable(fromMidi.error));
    QCOMPARE(fromMidi.beats, beats);

    const BeatCsv::ReadResult fromCsv =
        BeatCsv::read(BeatCsv::write(original, BeatMeter()), length, rate);
    QVERIFY2(fromCsv.error.isEmpty(), qPrintable(fromCsv.error));
    QCOMPARE(fromCsv.beats, beats);
}

void BeatGridExchangeTest::tempoMapBytes()
{
    // Beats at 0, 0.5 s and 1.25 s at 48 kHz: tempos 500000, 750000 and the
    // last one's 750000 again; 4/4 since the meter is unknown.
    const BeatTempoMap::WriteResult midi =
        BeatTempoMap::write(grid({0, 24000, 60000}, 96000, 48000), BeatMeter());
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
    // First beat at 1 s (44.1 kHz): one lead-in quarter of 1000000 us, then
    // the marker and the beats.
    const BeatTempoMap::WriteResult midi =
        BeatTempoMap::write(grid({44100, 66150}, 441000, 44100), BeatMeter());
    QVERIFY(midi.error.isEmpty());
    QVERIFY(midi.bytes.contains(QByteArray::fromHex("00ff51030f4240"
                                                    "8740ff0606") +
                                "Beat 1" + QByteArray::fromHex("00ff510307a120")));
    // Without the marker the song's start is a beat, as in any sequencer's file.
    QByteArray unmarked = midi.bytes;
    unmarked.replace("Beat 1", "Intro!");
    const BeatTempoMap::ReadResult read = BeatTempoMap::read(unmarked, 441000, 44100);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.beats, (Beats{0, 44100, 66150}));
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

void BeatGridExchangeTest::meterTravels_data()
{
    QTest::addColumn<BeatMeter>("meter");
    QTest::addColumn<BeatMeter>("read");
    QTest::newRow("unknown is 4/4") << BeatMeter() << BeatMeter{4, 4};
    QTest::newRow("3/4") << BeatMeter{3, 4} << BeatMeter{3, 4};
    QTest::newRow("6/8") << BeatMeter{6, 8} << BeatMeter{6, 8};
}

void BeatGridExchangeTest::meterTravels()
{
    QFETCH(BeatMeter, meter);
    QFETCH(BeatMeter, read);
    const BeatTempoMap::WriteResult midi =
        BeatTempoMap::write(grid({100, 20000, 40000}, 44100, 44100), meter);
    QVERIFY(midi.error.isEmpty());
    QCOMPARE(BeatTempoMap::read(midi.bytes, 44100, 44100).meter, read);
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
        BeatTempoMap::write(grid({1000, 23050, 45100, 67150, 300000}, length, 44100), BeatMeter())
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
        BeatTempoMap::write(grid({0, 17 * 8000}, 20 * 8000, 8000), BeatMeter());
    QVERIFY(midi.bytes.isEmpty());
    QVERIFY2(midi.error.contains(QLatin1String("16.8 s")), qPrintable(midi.error));
    QVERIFY(!BeatTempoMap::write(BeatGrid(), BeatMeter()).error.isEmpty());
}

void BeatGridExchangeTest::everyFormatRoundTripsAndRefusesTheOthers()
{
    const BeatGrid original = grid({4410, 26460, 48510, 70560, 92610}, 441000, 44100);
    const std::vector<BeatGridFormat> &formats = BeatGridFormat::all();
    QCOMPARE(formats.size(), size_t(3));
    for (const BeatGridFormat &format : formats) {
        const BeatGridFormat::Export out = format.write(original, BeatMeter());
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
    QCOMPARE(BeatCsv::write(g, BeatMeter{3, 4}),
             QStringLiteral("beat,time,bar,beat_in_bar\n"
                            "1,0.000000,1,1\n2,0.500000,1,2\n3,1.500000,1,3\n4,2.000000,2,1\n"));
    QCOMPARE(BeatCsv::write(g, BeatMeter()).section(QLatin1Char('\n'), 4, 4),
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
