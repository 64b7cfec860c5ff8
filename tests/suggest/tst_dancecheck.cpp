/*
 * Builds a timeline of 39 half-second intervals from each row's moves and light patterns, runs
 * DanceCheck::check over it and compares the problems reported with those the row expects. The
 * data slot supplies plain structs, and the test slot turns them into motor and LED records. The
 * intervals point into those records, which therefore have to stay in place until the check is
 * done. Each problem becomes a short string such as "off 13", so whole lists can be compared at
 * once; distance, angle, time and wording are then checked for the rows that have them.
 */
#include "DanceCheck.h"
#include "LedRecord.h"
#include "MotorRecord.h"

#include <QtTest>

#include <cmath>

// Check Dance on small hand-made dances whose problems follow from the
// robot's figures: 0.2 m/s at velocity 100, wheels 0.1 m apart, a 2 m floor.
class TestDanceCheck : public QObject
{
    Q_OBJECT

private slots:
    void problemsOfHandMadeDances_data();
    void problemsOfHandMadeDances();
};

namespace {

constexpr int Rate = 22050;
constexpr int BeatSamples = Rate / 2; // 120 beats per minute
constexpr int Beats = 40;

// Rows fill this by position, so the order of the fields matters. A start of 3 with a span of 20
// covers intervals 3 to 22.
struct Move
{
    int kind;
    int vel;
    int start;
    int span;
};
struct Pattern
{
    int kind;
    double frequency;
    // Bit n stands for LED n: 0x03 in a row leads to problems for led0 and led1.
    int mask;
    int start;
    int span;
};

} // namespace

// Lets QVariant hold the vectors, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Move>)
Q_DECLARE_METATYPE(std::vector<Pattern>)

void TestDanceCheck::problemsOfHandMadeDances_data()
{
    QTest::addColumn<std::vector<Move>>("moves");
    QTest::addColumn<std::vector<Pattern>>("patterns");
    QTest::addColumn<QStringList>("expected"); // kind, then interval, per problem

    QTest::newRow("nothing") << std::vector<Move>{} << std::vector<Pattern>{} << QStringList{};
    // 1 m at 0.2 m/s: 5 s = 10 beats after beat 3 the centre crosses the edge.
    QTest::newRow("drives off") << std::vector<Move>{{MotorRecord::DriveStraight, 100, 3, 20}}
                                << std::vector<Pattern>{} << QStringList{"off 13", "far 22"};
    // Velocity 50 is 0.1 m/s, so four beats take the robot 0.2 m out and the next four bring it
    // back to the start.
    QTest::newRow("out and back") << std::vector<Move>{{MotorRecord::DriveStraight, 50, 3, 4},
                                                       {MotorRecord::DriveStraight, -50, 7, 4}}
                                  << std::vector<Pattern>{} << QStringList{};
    // -2 rad/s for half a second: about 57 degrees.
    QTest::newRow("turned") << std::vector<Move>{{MotorRecord::Spin, 50, 5, 1}}
                            << std::vector<Pattern>{} << QStringList{"far 5"};
    // Blink at 4 periods per beat: on every quarter second, 4 times a second.
    QTest::newRow("fast blink") << std::vector<Move>{}
                                << std::vector<Pattern>{{LedRecord::Blink, 4.0, 0x03, 10, 4}}
                                << QStringList{"led0 10", "led1 10"};
    QTest::newRow("blink at the limit")
        << std::vector<Move>{} << std::vector<Pattern>{{LedRecord::Blink, 3.0, 0x01, 10, 8}}
        << QStringList{};
    QTest::newRow("constant") << std::vector<Move>{}
                              << std::vector<Pattern>{{LedRecord::Constant, 4.0, 0xFF, 1, 30}}
                              << QStringList{};
}

void TestDanceCheck::problemsOfHandMadeDances()
{
    QFETCH(std::vector<Move>, moves);
    QFETCH(std::vector<Pattern>, patterns);
    QFETCH(QStringList, expected);

    std::vector<MotorRecord> motors;
    for (const Move &m : moves) {
        MotorRecord r;
        r.setKind(m.kind);
        r.setVel(qint16(m.vel));
        r.setStartBeat(m.start);
        r.setSpan(m.span);
        motors.push_back(r);
    }
    std::vector<LedRecord> leds(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
        leds[i].setKind(patterns[i].kind);
        leds[i].setFrequency(patterns[i].frequency);
        leds[i].setMask(qint16(patterns[i].mask));
        leds[i].setStartBeat(patterns[i].start);
        leds[i].setSpan(patterns[i].span);
    }
    // These will hold pointers into motors and leds, so neither vector may grow from here on. If
    // two records covered one interval the later would win, as the loops below don't stop at a
    // match.
    std::vector<FrameEvaluator::Interval> intervals;
    for (int i = 1; i < Beats; ++i) {
        FrameEvaluator::Interval interval;
        interval.index = quint32(i);
        // Intervals count from 1, so interval 3 starts at sample 22050, one second in.
        interval.start = quint32((i - 1) * BeatSamples);
        interval.length = BeatSamples;
        for (const auto &r : motors)
            if (i >= r.startBeat() && i < r.startBeat() + r.span())
                interval.motor = &r;
        for (auto &r : leds)
            if (i >= r.startBeat() && i < r.startBeat() + r.span())
                interval.led = &r;
        intervals.push_back(interval);
    }
    const quint32 songEnd = quint32((Beats - 1) * BeatSamples);
    const auto problems = DanceCheck::check(intervals, Rate, RobotGeometry(), songEnd);
    QStringList found;
    for (const auto &p : problems) {
        switch (p.kind) {
        case DanceCheck::Kind::OffFloor:
            found << QStringLiteral("off %1").arg(p.interval);
            break;
        case DanceCheck::Kind::FastFlashing:
            found << QStringLiteral("led%1 %2").arg(p.led).arg(p.interval);
            QCOMPARE(p.count, 4);
            break;
        case DanceCheck::Kind::FarFromStart:
            found << QStringLiteral("far %1").arg(p.interval);
            break;
        }
        QVERIFY(!DanceCheck::describe(p, Rate).isEmpty());
    }
    // With both lists sorted, the order in which check() reports doesn't matter, while a missing
    // or doubled problem still fails the row.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);

    const QString row = QString::fromLatin1(QTest::currentDataTag());
    for (const auto &p : problems) {
        if (p.kind == DanceCheck::Kind::FarFromStart && row == QLatin1String("drives off")) {
            // 20 beats at 0.2 m/s straight ahead; the last move, interval 22, starts at
            // 21 half seconds.
            QVERIFY(std::abs(p.distance - 2.0) < 0.01);
            QVERIFY(p.angle < 0.5);
            QCOMPARE(DanceCheck::describe(p, Rate),
                     QStringLiteral("The dance ends 200 cm and 0 degrees from where it started "
                                    "(last move at 0:10.5)"));
        }
        if (p.kind == DanceCheck::Kind::FarFromStart && row == QLatin1String("turned")) {
            // The angle is in degrees: 2 rad/s for half a second is 1 rad, or about 57.3.
            QVERIFY(std::abs(p.angle - 180.0 / 3.141592653589793) < 1.0);
            QVERIFY(p.distance < 0.001);
        }
        if (p.kind == DanceCheck::Kind::OffFloor) {
            // At 5 s of driving, give or take one frame.
            const double seconds = double(p.sample) / Rate - 2 * 0.5 - 5.0;
            // Driving begins with interval 3, 1 s into the song, so the edge is due at 6.0 s. The
            // tolerance of 0.02 s is 441 samples.
            QVERIFY2(std::abs(seconds) < 0.02, qPrintable(QString::number(seconds)));
            QCOMPARE(DanceCheck::describe(p, Rate),
                     QStringLiteral("0:06.0: the robot leaves the floor"));
        }
    }
}

QTEST_GUILESS_MAIN(TestDanceCheck)
#include "tst_dancecheck.moc"
