#include "FloorPath.h"
#include "PreviewSettings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <QtTest>

#include <cmath>

namespace {
constexpr int Rate = 1000;
constexpr double Tolerance = 1e-9;

ControlFrame frameAt(quint32 start, qint16 left, qint16 right)
{
    ControlFrame f;
    f.start = start;
    f.leftByte = ControlSignal::velocityByte(left);
    f.rightByte = ControlSignal::velocityByte(right);
    return f;
}
} // namespace

class TestFloorPath : public QObject
{
    Q_OBJECT

private slots:
    void movesMatchTheFormulas_data();
    void movesMatchTheFormulas();
    void editRecomputesFromTheChangedFrame();
    void settingsFallBackToDefaults_data();
    void settingsFallBackToDefaults();
};

// Hand-computed moves with wheel base 0.1 m and 0.2 m/s at velocity 100,
// cut into frames of unequal length: the path sums to the closed formulas.
void TestFloorPath::movesMatchTheFormulas_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("heading");
    const double up = M_PI / 2;
    // Straight: v = 0.1 m/s along +y.
    QTest::newRow("straight ahead") << 50 << 50 << 2.0 << 0.0 << 0.2 << up;
    QTest::newRow("straight back") << -100 << -100 << 1.5 << 0.0 << -0.3 << up;
    // In place: omega = (vr - vl) / b = 2 rad/s, the robot stays at the centre.
    QTest::newRow("spin left") << -50 << 50 << 1.0 << 0.0 << 0.0 << up + 2.0;
    QTest::newRow("spin right") << 50 << -50 << 0.25 << 0.0 << 0.0 << up - 0.5;
    // Circle: v = 0.1, omega = 1, radius 0.1 around (-0.1, 0).
    QTest::newRow("quarter circle") << 25 << 75 << M_PI / 2 << -0.1 << 0.1 << up + M_PI / 2;
    QTest::newRow("half circle") << 25 << 75 << M_PI << -0.2 << 0.0 << up + M_PI;
    QTest::newRow("full circle") << 25 << 75 << 2 * M_PI << 0.0 << 0.0 << up + 2 * M_PI;
    // To the right: centre at (+0.1, 0).
    QTest::newRow("quarter right") << 75 << 25 << M_PI / 2 << 0.1 << 0.1 << up - M_PI / 2;
    // One wheel only: v = 0.1, omega = 2, radius 0.05 around (-0.05, 0).
    QTest::newRow("pivot on left wheel") << 0 << 100 << M_PI / 2 << -0.1 << 0.0 << up + M_PI;
}

void TestFloorPath::movesMatchTheFormulas()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(double, seconds);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, heading);
    RobotGeometry g;
    g.wheelBase = 0.1;
    g.speedAt100 = 0.2;
    FloorPath path;
    path.setGeometry(g);
    // Frames of 1, 7, 13, 1, 7, 13 ... samples: the split must not matter.
    const quint32 end = quint32(std::llround(seconds * Rate * 1000)); // at 1 MHz sampling
    std::vector<ControlFrame> frames;
    const quint32 steps[] = {1000, 7000, 13000};
    for (quint32 at = 0, k = 0; at < end; at += steps[k++ % 3])
        frames.push_back(frameAt(at, qint16(left), qint16(right)));
    path.recompute(frames, Rate * 1000);
    const FloorPath::Pose pose = path.poseAt(frames, end);
    QVERIFY2(std::abs(pose.x - x) < 1e-6, qPrintable(QString::number(pose.x)));
    QVERIFY2(std::abs(pose.y - y) < 1e-6, qPrintable(QString::number(pose.y)));
    QVERIFY2(std::abs(pose.heading - heading) < 1e-6, qPrintable(QString::number(pose.heading)));
    // The one-step formula agrees with the sum of the frames.
    const FloorPath::Pose direct =
        FloorPath::advance(FloorPath::Pose(), qint16(left), qint16(right), seconds, g);
    QVERIFY(std::abs(direct.x - pose.x) < 1e-6 && std::abs(direct.y - pose.y) < 1e-6);
}

// Recomputing from a changed frame gives the poses of a full recomputation.
void TestFloorPath::editRecomputesFromTheChangedFrame()
{
    std::vector<ControlFrame> frames;
    for (quint32 k = 0; k < 100; ++k)
        frames.push_back(frameAt(k * 300, qint16(k % 7 * 10), qint16(50 - k % 5 * 20)));
    FloorPath path;
    path.recompute(frames, Rate);
    frames[60] = frameAt(60 * 300, -90, 90);
    path.recompute(frames, Rate, 61);
    FloorPath fresh;
    fresh.recompute(frames, Rate);
    QCOMPARE(path.poses().size(), fresh.poses().size());
    for (size_t k = 0; k < frames.size(); ++k) {
        QVERIFY(std::abs(path.poses()[k].x - fresh.poses()[k].x) < Tolerance);
        QVERIFY(std::abs(path.poses()[k].heading - fresh.poses()[k].heading) < Tolerance);
    }
    // Before the first frame the robot waits at the start.
    frames.front().start = 500;
    path.recompute(frames, Rate);
    QCOMPARE(path.poseAt(frames, 100).heading, FloorPath::StartHeading);
}

void TestFloorPath::settingsFallBackToDefaults_data()
{
    QTest::addColumn<QString>("wheelBase");
    QTest::addColumn<double>("expected");
    QTest::newRow("missing") << QString() << RobotGeometry::DefaultWheelBase;
    QTest::newRow("set") << QStringLiteral("0.25") << 0.25;
    QTest::newRow("zero") << QStringLiteral("0") << RobotGeometry::DefaultWheelBase;
    QTest::newRow("negative") << QStringLiteral("-1") << RobotGeometry::DefaultWheelBase;
    QTest::newRow("not a number") << QStringLiteral("wide") << RobotGeometry::DefaultWheelBase;
}

// The robot's figures come from the settings; a missing or unusable value
// gives the default, and what is saved reads back.
void TestFloorPath::settingsFallBackToDefaults()
{
    QFETCH(QString, wheelBase);
    QFETCH(double, expected);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("zumbo.ini")), QSettings::IniFormat);
    if (!wheelBase.isNull())
        settings.setValue(QStringLiteral("preview/wheelBase"), wheelBase);
    const RobotGeometry g = PreviewSettings::load(settings);
    QCOMPARE(g.wheelBase, expected);
    QCOMPARE(g.speedAt100, RobotGeometry::DefaultSpeedAt100);
    QCOMPARE(g.floorSize, RobotGeometry::DefaultFloorSize);

    RobotGeometry other;
    other.speedAt100 = 0.5;
    other.floorSize = 3.0;
    PreviewSettings::save(settings, other);
    const RobotGeometry back = PreviewSettings::load(settings);
    QCOMPARE(back.wheelBase, other.wheelBase);
    QCOMPARE(back.speedAt100, 0.5);
    QCOMPARE(back.floorSize, 3.0);
}

QTEST_APPLESS_MAIN(TestFloorPath)
#include "tst_floorpath.moc"
