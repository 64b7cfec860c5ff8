#include "ControlDecoder.h"

#include <QtTest>

#include <cmath>

namespace {

constexpr qint16 High = ControlSignal::HighLevel;
constexpr qint16 Low = ControlSignal::LowLevel;

// Builds a control channel run by run; each run flips the level.
class Channel
{
public:
    explicit Channel(int rate) : m_signal(rate) {}

    // A stretch at one level, as the unwritten idle samples are.
    Channel &level(qint16 value, int length)
    {
        m_samples.insert(m_samples.size(), length, value);
        return *this;
    }
    // One frame; its sync flips the current level (the first is low).
    Channel &frame(quint8 left, quint8 right, quint8 leds, int lastRunExtra = 0)
    {
        qint16 v = m_samples.isEmpty() || m_intervalStart ? Low : qint16(-m_samples.last());
        m_intervalStart = false;
        m_starts.append(quint32(m_samples.size()));
        level(v, m_signal.syncPulse());
        const quint32 bits = left | (right << 8) | (quint32(leds) << 16);
        for (int b = 0; b < 24; ++b) {
            v = qint16(-v);
            level(v, ((bits >> b) & 1 ? m_signal.longPulse() : m_signal.shortPulse()) +
                         (b == 23 ? lastRunExtra : 0));
        }
        return *this;
    }
    // The next frame opens a beat interval: its sync is low whatever came before.
    Channel &startInterval()
    {
        m_intervalStart = true;
        return *this;
    }
    QVector<qint16> &samples() { return m_samples; }
    const QVector<quint32> &starts() const { return m_starts; }
    const ControlSignal &signal() const { return m_signal; }

private:
    ControlSignal m_signal;
    QVector<qint16> m_samples;
    QVector<quint32> m_starts;
    bool m_intervalStart = false;
};

ControlDecoder::Result decode(Channel &channel)
{
    return ControlDecoder(channel.signal().sampleRate())
        .decode(channel.samples().constData(), quint32(channel.samples().size()));
}

} // namespace

class TestControlDecoder : public QObject
{
    Q_OBJECT

private slots:
    void frameLayouts_data();
    void frameLayouts();
    void idleThatLooksLikeSync();
    void idleSampleSmoothedAway_data();
    void idleSampleSmoothedAway();
    void damagedFrameIsReportedAndDecodingGoesOn();
    void notAControlSignal_data();
    void notAControlSignal();
    void levelsAndCrossingsOfAFilteredSignal();
};

// Interval layouts the encoder produces, at every rate: an interval closes with
// a short low run and idle samples, or with 1 to one short pulse of idle
// samples; either continues the last frame's last run when on its level.
void TestControlDecoder::frameLayouts_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("framesPerInterval");
    QTest::addColumn<int>("idle"); // idle samples closing an interval; 0: low run first
    for (int rate : {8000, 11025, 22050, 32000, 44100, 48000}) {
        const int s = ControlSignal(rate).shortPulse();
        for (int frames : {4, 5})
            for (int idle : {0, 1, s})
                QTest::addRow("%d Hz, %d frames, idle %d", rate, frames, idle)
                    << rate << frames << idle;
    }
}

void TestControlDecoder::frameLayouts()
{
    QFETCH(int, rate);
    QFETCH(int, framesPerInterval);
    QFETCH(int, idle);
    Channel c(rate);
    const quint8 bytes[][3] = {{0x80, 0x80, 0xFF},
                               {0x64, 0xE4, 0x00},
                               {0x01, 0xFF, 0x7F},
                               {0x00, 0x00, 0x80},
                               {0xAA, 0x55, 0x81}};
    const int intervals = 3;
    for (int interval = 0; interval < intervals; ++interval) {
        for (int i = 0; i < framesPerInterval; ++i)
            c.frame(bytes[i][0], bytes[i][1], bytes[i][2]);
        if (idle == 0)
            c.level(Low, c.signal().shortPulse()).level(High, 2 + interval * 30);
        else
            c.level(High, idle);
    }
    const ControlDecoder::Result r = decode(c);
    QVERIFY(r.levelsFound);
    QCOMPARE(r.undecodable.size(), 0);
    QCOMPARE(r.frames.size(), intervals * framesPerInterval);
    for (int i = 0; i < r.frames.size(); ++i) {
        const DecodedFrame &f = r.frames[i];
        const int k = i % framesPerInterval;
        QCOMPARE(f.start, c.starts()[i]);
        QCOMPARE(f.leftByte, bytes[k][0]);
        QCOMPARE(f.rightByte, bytes[k][1]);
        QCOMPARE(f.leds, bytes[k][2]);
        QCOMPARE(f.startsInterval, k == 0);
    }
    QCOMPARE(r.frames[0].left(), qint16(0));
    QCOMPARE(r.frames[1].left(), qint16(-100));
    QCOMPARE(r.frames[1].right(), qint16(100));
    QCOMPARE(r.frames[2].left(), qint16(-1));
}

// The idle stretch after an interval can be as long as a sync; the next
// interval's real sync follows it and must be the one read.
void TestControlDecoder::idleThatLooksLikeSync()
{
    Channel c(44100);
    c.frame(0x80, 0x80, 0x01).level(Low, 8).level(High, 40).frame(0x85, 0x05, 0x02);
    c.frame(0x80, 0x80, 0x03).level(Low, 8).level(High, 40);
    const ControlDecoder::Result r = decode(c);
    QCOMPARE(r.undecodable.size(), 0);
    QCOMPARE(r.frames.size(), 3);
    QCOMPARE(r.frames[1].start, c.starts()[1]);
    QCOMPARE(r.frames[1].leds, quint8(0x02));
    QVERIFY(r.frames[1].startsInterval);
    QVERIFY(!r.frames[2].startsInterval);
}

// An interval that ends with one idle sample between two low runs loses that
// sample in MP3 coding: last bit, lost sample and the next sync form one run.
void TestControlDecoder::idleSampleSmoothedAway_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("leds");
    QTest::addColumn<bool>("lowRun");
    for (int rate : {22050, 32000, 44100, 48000})
        for (int leds : {0x00, 0x80})
            for (bool lowRun : {false, true})
                QTest::addRow("%d Hz, LED 8 %s, %s", rate, leds ? "on" : "off",
                              lowRun ? "low run" : "no low run")
                    << rate << leds << lowRun;
}

void TestControlDecoder::idleSampleSmoothedAway()
{
    QFETCH(int, rate);
    QFETCH(int, leds);
    QFETCH(bool, lowRun);
    Channel c(rate);
    c.frame(0x80, 0x80, 0x01).frame(0x85, 0x05, quint8(leds)).frame(0x90, 0x10, quint8(leds));
    if (lowRun)
        c.level(Low, c.signal().shortPulse());
    c.level(Low, 1); // the idle sample, as the decoded MP3 has it
    c.startInterval().frame(0x81, 0x82, 0x83).level(Low, c.signal().shortPulse()).level(High, 20);
    const ControlDecoder::Result r = decode(c);
    QCOMPARE(r.undecodable.size(), 0);
    QCOMPARE(r.frames.size(), 4);
    QCOMPARE(r.frames[2].leds, quint8(leds));
    QCOMPARE(r.frames[3].start, c.starts()[3]);
    QCOMPARE(r.frames[3].leds, quint8(0x83));
    QVERIFY(r.frames[3].startsInterval);
}

void TestControlDecoder::damagedFrameIsReportedAndDecodingGoesOn()
{
    Channel c(44100);
    c.frame(0x80, 0x80, 0x0F);
    const int damaged = c.samples().size();
    c.frame(0x80, 0x80, 0xF0);
    // Bit 5 of the second frame becomes as long as a sync.
    const int bit5 = damaged + 40 + 5 * 8;
    c.samples().insert(bit5, 30, c.samples()[bit5]);
    c.frame(0x81, 0x82, 0x33).level(High, 100);
    const ControlDecoder::Result r = decode(c);
    QCOMPARE(r.undecodable.size(), 1);
    QCOMPARE(r.undecodable[0], quint32(damaged));
    QCOMPARE(r.frames.size(), 2);
    QCOMPARE(r.frames[1].leds, quint8(0x33));
}

void TestControlDecoder::notAControlSignal_data()
{
    QTest::addColumn<QVector<qint16>>("samples");
    QTest::newRow("silence") << QVector<qint16>(20000, 0);
    QTest::newRow("constant high") << QVector<qint16>(20000, High);
    QVector<qint16> tone(44100);
    for (int i = 0; i < tone.size(); ++i)
        tone[i] = qint16(20000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    QTest::newRow("440 Hz tone") << tone;
    QVector<qint16> noise(44100);
    quint32 seed = 12345;
    for (qint16 &x : noise)
        x = qint16((seed = seed * 1664525u + 1013904223u) >> 16);
    QTest::newRow("noise") << noise;
    QTest::newRow("empty") << QVector<qint16>();
}

void TestControlDecoder::notAControlSignal()
{
    QFETCH(QVector<qint16>, samples);
    const ControlDecoder::Result r =
        ControlDecoder(44100).decode(samples.constData(), quint32(samples.size()));
    QCOMPARE(r.frames.size(), 0);
}

// A smoothed copy with ringing, offset and lower levels still decodes: the
// levels come from the signal, and crossings lie between samples.
void TestControlDecoder::levelsAndCrossingsOfAFilteredSignal()
{
    Channel c(22050);
    for (int i = 0; i < 40; ++i)
        c.frame(quint8(i * 37), quint8(255 - i * 11), quint8(i * 73), i % 7 == 6 ? 4 : 0);
    c.level(Low, 4).level(High, 30);
    QVector<qint16> &x = c.samples();
    QVector<qint16> smooth(x.size());
    for (int i = 0; i < x.size(); ++i) {
        const double prev = i > 0 ? x[i - 1] : x[i];
        const double next = i + 1 < x.size() ? x[i + 1] : x[i];
        const double ring = (i % 3 == 0 ? 1500 : -900);
        smooth[i] = qint16(0.6 * (0.25 * prev + 0.5 * x[i] + 0.25 * next) + 800 + ring);
    }
    x = smooth;
    const ControlDecoder::Result r = decode(c);
    QVERIFY(r.levelsFound);
    QVERIFY(r.highLevel < 20000 && r.lowLevel > -20000);
    QCOMPARE(r.undecodable.size(), 0);
    QCOMPARE(r.frames.size(), 40);
    for (int i = 0; i < 40; ++i) {
        QCOMPARE(r.frames[i].leftByte, quint8(i * 37));
        QCOMPARE(r.frames[i].rightByte, quint8(255 - i * 11));
        QCOMPARE(r.frames[i].leds, quint8(i * 73));
        QVERIFY(qAbs(qint64(r.frames[i].start) - c.starts()[i]) <= 1);
    }
}

QTEST_GUILESS_MAIN(TestControlDecoder)
#include "tst_controldecoder.moc"
