#include "FrameEvaluator.h"
#include "LedRecord.h"
#include "MotorRecord.h"

#include <QtTest>

class TestFrameEvaluator : public QObject
{
    Q_OBJECT

private slots:
    void intervalFrames_data();
    void intervalFrames();
    void stateAtFollowsTheBeatOffset();
};

void TestFrameEvaluator::intervalFrames_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<QList<quint32>>("starts");
    QTest::addColumn<quint32>("stop");
    // Idle frames are 264 samples at 44100 Hz: 40 + 22 x 8 + 2 x 24.
    QTest::newRow("1000 samples") << 44100 << 0u << 1000u << QList<quint32>{0, 264, 528} << 792u;
    QTest::newRow("placed in the song")
        << 44100 << 5000u << 1000u << QList<quint32>{5000, 5264, 5528} << 792u;
    QTest::newRow("exactly one frame long") << 44100 << 0u << 264u << QList<quint32>{} << 0u;
    QTest::newRow("one sample more") << 44100 << 0u << 265u << QList<quint32>{0} << 264u;
    QTest::newRow("empty") << 44100 << 0u << 0u << QList<quint32>{} << 0u;
    // 20 + 22 x 4 + 2 x 12 = 132 samples at 22050 Hz.
    QTest::newRow("22050 Hz") << 22050 << 0u << 400u << QList<quint32>{0, 132, 264} << 396u;
    QTest::newRow("rate too low") << 2000 << 0u << 1000u << QList<quint32>{} << 0u;
}

// Frames follow each other from the interval's first sample; one is kept only
// when a sample of the interval remains after it.
void TestFrameEvaluator::intervalFrames()
{
    QFETCH(int, rate);
    QFETCH(quint32, start);
    QFETCH(quint32, length);
    QFETCH(QList<quint32>, starts);
    QFETCH(quint32, stop);
    FrameEvaluator::Interval interval;
    interval.index = 3;
    interval.start = start;
    interval.length = length;
    std::vector<ControlFrame> frames;
    QCOMPARE(FrameEvaluator::intervalFrames(ControlSignal(rate), interval, frames), stop);
    QList<quint32> got;
    for (const ControlFrame &f : frames) {
        got << f.start;
        QCOMPARE(f.leftByte, quint8(0x80));
        QCOMPARE(f.rightByte, quint8(0x80));
        QCOMPARE(f.leds, quint8(0));
    }
    QCOMPARE(got, starts);
}

// The records see the beats since their first interval plus the fraction.
void TestFrameEvaluator::stateAtFollowsTheBeatOffset()
{
    MotorRecord twist;
    twist.setKind(MotorRecord::Twist);
    twist.setFrequency(1.0);
    twist.setVel(100);
    twist.setStartBeat(5);
    twist.setSpan(4);
    LedRecord blink;
    blink.setKind(LedRecord::Blink);
    blink.setFrequency(1.0);
    blink.setMask(0x81);
    blink.setStartBeat(6);
    blink.setSpan(2);
    // Interval 6, a quarter through: the twist is 1.25 beats in (sine of
    // 2.5 pi is 1), the blink 0.25 beats in (on).
    const ControlFrame frame = FrameEvaluator::stateAt(&twist, &blink, 6, 0.25);
    QCOMPARE(frame.left(), qint16(100));
    QCOMPARE(frame.right(), qint16(-100));
    QCOMPARE(frame.leds, quint8(0x81));
    // In the blink's second beat its LEDs are off.
    QCOMPARE(FrameEvaluator::stateAt(nullptr, &blink, 7, 0.25).leds, quint8(0));
    const ControlFrame idle = FrameEvaluator::stateAt(nullptr, nullptr, 6, 0.25);
    QCOMPARE(idle.leftByte, quint8(0x80));
    QCOMPARE(idle.rightByte, quint8(0x80));
}

QTEST_MAIN(TestFrameEvaluator)
#include "tst_frameevaluator.moc"
