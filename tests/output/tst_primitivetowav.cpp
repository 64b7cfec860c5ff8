/*
 * Checks the encoder that turns two velocities and an LED mask into runs of high and low samples.
 * The tests for rounding, pulse lengths, a whole frame and byte packing call the encoder directly.
 * The tests for refused rates and interval layout go through encodeEmptyInterval, which records
 * each write and replays it into a channel. A frame is a sync run followed by 24 bit runs, and
 * only a run's length carries a value, so runsOf is enough to read a frame back. The encoder needs
 * its sample rate before anything else, because the pulse lengths and the buffer size follow from
 * it.
 */
#include "PrimitiveToWav.h"

#include <QtTest>

#include <vector>

namespace {

constexpr qint16 High = ControlSignal::HighLevel;
constexpr qint16 Low = ControlSignal::LowLevel;

// One call of the encoder's output callback. The offset counts from the start of the interval, not
// from the start of a song.
struct Write
{
    quint32 offset;
    quint32 count;
};

// Runs of equal samples as (level, length) pairs.
QVector<QPair<qint16, int>> runsOf(const qint16 *x, int n)
{
    QVector<QPair<qint16, int>> runs;
    for (int i = 0; i < n; ++i) {
        // A new run is opened with length 0 and the increment below counts its first sample, so
        // High, High, Low gives (High, 2), (Low, 1). With n = 0 the list stays empty.
        if (runs.isEmpty() || runs.last().first != x[i])
            runs.append({x[i], 0});
        ++runs.last().second;
    }
    return runs;
}

// Encodes one interval into a channel of `length` samples that starts all high,
// as the dance-file command leaves it.
struct EncodedInterval
{
    QVector<qint16> channel;
    QVector<Write> writes;
};

EncodedInterval encodeEmptyInterval(int rate, quint32 length)
{
    PrimitiveToWav encoder(nullptr);
    encoder.setSampleRate(rate);
    // Sized for the longest frame at this rate, so setSampleRate has to come first. The result of
    // that call is not checked here; the test of refused rates relies on getting this far with
    // such a rate.
    std::vector<qint16> buffer(encoder.maxFrameLength());
    // Starting all high makes samples the encoder never wrote show up as idle level, which
    // intervalLayout checks.
    EncodedInterval e{QVector<qint16>(int(length), High), {}};
    encoder.encodeInterval(1, length, nullptr, nullptr, buffer.data(),
                           [&e](const qint16 *values, quint32 offset, quint32 count) {
                               // The write is logged as well as copied: the log shows where one
                               // write ends and the next begins, which the channel alone cannot
                               // when both have the same level.
                               e.writes.append({offset, count});
                               std::copy(values, values + count, e.channel.begin() + offset);
                               return true;
                           });
    return e;
}

} // namespace

// Qt Test pairs slots by name: each _data slot fills the table for the slot without the suffix,
// which then runs once per row. Column names and types must match the QFETCH lines.
class TestPrimitiveToWav : public QObject
{
    Q_OBJECT

private slots:
    void roundHalfUp_data();
    void roundHalfUp();
    void pulseLengths_data();
    void pulseLengths();
    void ratesTooLowAreRefused_data();
    void ratesTooLowAreRefused();
    void workedExample();
    void velocityAndLedBytes_data();
    void velocityAndLedBytes();
    void intervalLayout_data();
    void intervalLayout();
};

void TestPrimitiveToWav::roundHalfUp_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("expected");
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("1.49") << 1.49 << 1;
    QTest::newRow("7.256") << 7.256 << 7;
    // Halves go up towards positive infinity, not away from zero: -0.5 gives 0 and -1.5 gives -1,
    // where std::round would give -1 and -2.
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -1;
    QTest::newRow("-0.51") << -0.51 << -1;
    QTest::newRow("-2.4") << -2.4 << -2;
    QTest::newRow("-3") << -3.0 << -3;
}

void TestPrimitiveToWav::roundHalfUp()
{
    QFETCH(double, y);
    QFETCH(int, expected);
    QCOMPARE(PrimitiveToWav::roundHalfUp(y), expected);
}

void TestPrimitiveToWav::pulseLengths_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("zero");
    QTest::addColumn<int>("one");
    QTest::addColumn<int>("sync");
    QTest::addColumn<int>("longest");
    QTest::addColumn<int>("shortest");
    // Each pulse is rounded on its own from the 44100 Hz lengths 8, 24 and 40. At 8000 Hz these
    // scale to 1.45, 4.35 and 7.256, hence 1, 4 and 7, so a 1 bit is not exactly three 0 bits
    // long. The longest frame is 7 + 24 * 4 = 103 samples, the shortest 7 + 24 * 1 = 31.
    QTest::newRow("8000") << 8000 << 1 << 4 << 7 << 103 << 31;
    QTest::newRow("11025") << 11025 << 2 << 6 << 10 << 154 << 58;
    QTest::newRow("22050") << 22050 << 4 << 12 << 20 << 308 << 116;
    QTest::newRow("32000") << 32000 << 6 << 17 << 29 << 437 << 173;
    QTest::newRow("44100") << 44100 << 8 << 24 << 40 << 616 << 232;
    QTest::newRow("48000") << 48000 << 9 << 26 << 44 << 668 << 260;
}

// The longest frame carries velocity 127 (0xFF) and every LED; the shortest
// velocity -128 (0x00, magnitude bits 0) and no LED.
void TestPrimitiveToWav::pulseLengths()
{
    QFETCH(int, rate);
    QFETCH(int, zero);
    QFETCH(int, one);
    QFETCH(int, sync);
    QFETCH(int, longest);
    QFETCH(int, shortest);
    PrimitiveToWav encoder(nullptr);
    QVERIFY(encoder.setSampleRate(rate));
    QCOMPARE(int(encoder.shortPulse()), zero);
    QCOMPARE(int(encoder.longPulse()), one);
    QCOMPARE(int(encoder.syncPulse()), sync);
    QCOMPARE(int(encoder.maxFrameLength()), longest);
    std::vector<qint16> buffer(encoder.maxFrameLength());
    // maxFrameLength must be reached exactly by a frame of 24 one bits, since callers allocate
    // their buffers from it.
    QCOMPARE(encoder.encodeFrame(127, 127, 0xFF, buffer.data(), High), longest);
    QCOMPARE(encoder.encodeFrame(-128, -128, 0x00, buffer.data(), High), shortest);
}

void TestPrimitiveToWav::ratesTooLowAreRefused_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("usable");
    // The limit is where the 0 bit rounds to nothing: 8 * 2757 / 44100 is just above 0.5 and gives
    // 1 sample, while 2756 falls just below and gives 0.
    QTest::newRow("2757 Hz: runs of 1, 2 and 3 samples") << 2757 << true;
    QTest::newRow("2756 Hz: a 0 bit of no sample") << 2756 << false;
    QTest::newRow("551 Hz: no run at all") << 551 << false;
    QTest::newRow("0 Hz") << 0 << false;
    QTest::newRow("negative") << -44100 << false;
}

// A refused rate encodes nothing, and the walk through an interval ends.
void TestPrimitiveToWav::ratesTooLowAreRefused()
{
    QFETCH(int, rate);
    QFETCH(bool, usable);
    PrimitiveToWav encoder(nullptr);
    QCOMPARE(encoder.setSampleRate(rate), usable);
    // The helper builds its own encoder, so the rate is set again there. 5000 samples leave ample
    // room for frames at 2757 Hz, so an empty log can only come from the refusal.
    const EncodedInterval e = encodeEmptyInterval(rate, 5000);
    QCOMPARE(e.writes.isEmpty(), !usable);
}

// One frame at 44100 Hz, both velocities 0 and every LED lit.
void TestPrimitiveToWav::workedExample()
{
    PrimitiveToWav encoder(nullptr);
    QVERIFY(encoder.setSampleRate(44100));
    std::vector<qint16> buffer(encoder.maxFrameLength(), 0);
    // Velocity 0 is the byte 0x80, sent lowest bit first as seven short runs and one long one, 80
    // samples. With the sync and eight lit LEDs that makes 40 + 80 + 80 + 8 * 24 = 392.
    QCOMPARE(encoder.encodeFrame(0, 0, 0xFF, buffer.data(), High), 392);
    QVector<QPair<qint16, int>> expected{{Low, 40}};
    const QVector<int> lengths{8, 8, 8, 8,  8,  8,  8,  24, 8,  8,  8,  8,
                               8, 8, 8, 24, 24, 24, 24, 24, 24, 24, 24, 24};
    // The level passed in is the one before the frame, so after High the sync is low and the bit
    // runs alternate from high.
    for (int i = 0; i < lengths.size(); ++i)
        expected.append({i % 2 == 0 ? High : Low, lengths[i]});
    QCOMPARE(runsOf(buffer.data(), 392), expected);
    // The last run (LED 8) is low, so a following frame starts high.
    QCOMPARE(buffer[391], Low);
    // A frame has 25 runs, an odd number, so it ends on the level of its own sync. Passing that
    // last level on makes the next sync start with an edge.
    QCOMPARE(encoder.encodeFrame(0, 0, 0xFF, buffer.data(), buffer[391]), 392);
    QCOMPARE(buffer[0], High);
}

void TestPrimitiveToWav::velocityAndLedBytes_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("leds");
    QTest::addColumn<int>("leftByte");
    QTest::addColumn<int>("rightByte");
    QTest::addColumn<int>("length"); // at 44100 Hz
    // A frame takes 232 samples plus 16 for each 1 bit. Here the two 0x80 bytes hold one each, so
    // 232 + 2 * 16 = 264.
    QTest::newRow("standstill, dark") << 0 << 0 << 0x00 << 0x80 << 0x80 << 264;
    // The top bit is set for velocities of zero and above, and the low seven bits hold the
    // magnitude: -100 is 0x64 and 100 is 0xE4. Seven 1 bits give 232 + 112 = 344.
    QTest::newRow("-100 and 100") << -100 << 100 << 0x00 << 0x64 << 0xE4 << 344;
    QTest::newRow("-1 and 1, LED 1") << -1 << 1 << 0x01 << 0x01 << 0x81 << 296;
    QTest::newRow("LEDs 8 and 3") << 5 << -5 << 0x84 << 0x85 << 0x05 << 344;
}

// Reads the bits back from the run lengths of the encoded frame.
void TestPrimitiveToWav::velocityAndLedBytes()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, leds);
    QFETCH(int, leftByte);
    QFETCH(int, rightByte);
    QFETCH(int, length);
    QCOMPARE(ControlSignal::velocityByte(qint16(left)), quint8(leftByte));
    QCOMPARE(ControlSignal::velocityByte(qint16(right)), quint8(rightByte));
    PrimitiveToWav encoder(nullptr);
    encoder.setSampleRate(44100);
    std::vector<qint16> buffer(encoder.maxFrameLength());
    QCOMPARE(encoder.encodeFrame(qint16(left), qint16(right), quint8(leds), buffer.data(), High),
             length);
    const auto runs = runsOf(buffer.data(), length);
    // One sync and 24 bits. Adjacent runs must differ in level, or runsOf would merge them and the
    // count would drop.
    QCOMPARE(runs.size(), 25);
    quint32 bits = 0;
    for (int b = 0; b < 24; ++b) {
        QVERIFY(runs[b + 1].second == 8 || runs[b + 1].second == 24);
        // Run 0 is the sync, so bit b is run b + 1. The first bit sent becomes bit 0: left byte,
        // then right byte, then LEDs.
        bits |= quint32(runs[b + 1].second == 24) << b;
    }
    QCOMPARE(int(bits & 0xFF), leftByte);
    QCOMPARE(int((bits >> 8) & 0xFF), rightByte);
    QCOMPARE(int(bits >> 16), leds);
}

// Empty intervals at 44100 Hz (frames of 264 samples): frames back to back, a
// frame only with a sample of the interval after it, then one 8-sample low run
// when it fits strictly inside.
void TestPrimitiveToWav::intervalLayout_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QVector<int>>("frameOffsets");
    QTest::addColumn<int>("lowRunAt"); // -1: none
    // A fourth frame would end at 1056, past the interval, so the low run follows at 792 and ends
    // at 800.
    QTest::newRow("1000") << 1000 << QVector<int>{0, 264, 528} << 792;
    // The frame would end exactly at 264 with no sample after it, so it is left out and only the
    // low run is written. One sample more, in the next row, admits the frame but leaves no room
    // for the run.
    QTest::newRow("264") << 264 << QVector<int>{} << 0;
    QTest::newRow("265") << 265 << QVector<int>{0} << -1;
    QTest::newRow("273") << 273 << QVector<int>{0} << 264;
    QTest::newRow("9") << 9 << QVector<int>{} << 0;
    QTest::newRow("8") << 8 << QVector<int>{} << -1;
    QTest::newRow("1") << 1 << QVector<int>{} << -1;
}

void TestPrimitiveToWav::intervalLayout()
{
    QFETCH(int, length);
    QFETCH(QVector<int>, frameOffsets);
    QFETCH(int, lowRunAt);
    const EncodedInterval e = encodeEmptyInterval(44100, quint32(length));
    QVector<Write> expected;
    for (int offset : frameOffsets)
        expected.append({quint32(offset), 264});
    if (lowRunAt >= 0)
        expected.append({quint32(lowRunAt), 8});
    QCOMPARE(e.writes.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(e.writes[i].offset, expected[i].offset);
        QCOMPARE(e.writes[i].count, expected[i].count);
    }
    // Polarity restarts with every interval: syncs alternate from low.
    for (int i = 0; i < frameOffsets.size(); ++i)
        QCOMPARE(e.channel[frameOffsets[i]], i % 2 == 0 ? Low : High);
    if (lowRunAt >= 0)
        for (int i = lowRunAt; i < lowRunAt + 8; ++i)
            QCOMPARE(e.channel[i], Low);
    // The idle stretch begins after the last thing written: the low run, else the last frame, else
    // the interval's start.
    const int idleFrom =
        lowRunAt >= 0 ? lowRunAt + 8 : (frameOffsets.isEmpty() ? 0 : frameOffsets.last() + 264);
    for (int i = idleFrom; i < length; ++i)
        QCOMPARE(e.channel[i], High);
    // At least one high sample must close each interval, because the next one opens with a low run
    // and needs an edge there.
    QVERIFY(idleFrom < length);
}

// The test class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestPrimitiveToWav)
#include "tst_primitivetowav.moc"
