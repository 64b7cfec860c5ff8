// The play cursor the ruler and the waveform lane share: what it draws stays
// inside the strip that a move repaints, and a move repaints both strips.
#include "PlayCursor.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

namespace {

constexpr int Width = 400;
constexpr int Height = 20;

// A lane that remembers what it was asked to repaint.
class Lane : public QWidget
{
public:
    Lane() { resize(Width, Height); }
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override { painted += event->region(); }
};

} // namespace

class PlayCursorTest : public QObject
{
    Q_OBJECT

private slots:
    void drawsInsideItsStrip_data();
    void drawsInsideItsStrip();
    void moveRepaintsBothStrips();
};

void PlayCursorTest::drawsInsideItsStrip_data()
{
    QTest::addColumn<double>("pixelsPerSecond");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("antialiased");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("at the start: no cursor") << 20.0 << 0.0 << false << false;
    QTest::newRow("default zoom") << 20.0 << 3.0 << false << true;
    QTest::newRow("default zoom, antialiased") << 20.0 << 3.0 << true << true;
    QTest::newRow("between columns, antialiased") << 33.3 << 2.71 << true << true;
    QTest::newRow("zoomed in") << 640.0 << 0.3 << true << true;
    QTest::newRow("zoomed out") << 2.0 << 150.0 << false << true;
}

void PlayCursorTest::drawsInsideItsStrip()
{
    QFETCH(double, pixelsPerSecond);
    QFETCH(double, seconds);
    QFETCH(bool, antialiased);
    QFETCH(bool, drawn);
    const TimeScale scale(pixelsPerSecond, 44100);
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        PlayCursor::paint(painter, scale, seconds, Height);
    }
    const QRect strip = PlayCursor::strip(scale, seconds, Height);
    QCOMPARE(strip.height(), Height);
    QVERIFY(strip.contains(int(scale.xForSeconds(seconds)), 0));
    int touched = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            ++touched;
            QVERIFY2(strip.contains(x, y), qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }
    QCOMPARE(touched > 0, drawn);
}

void PlayCursorTest::moveRepaintsBothStrips()
{
    const TimeScale scale(20.0, 44100);
    Lane lane;
    lane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lane));
    // The first whole paint is over before the move is watched.
    QTRY_VERIFY_WITH_TIMEOUT(lane.painted.contains(lane.rect()), 10000);
    QCoreApplication::processEvents();
    lane.painted = QRegion();
    PlayCursor::moved(&lane, scale, 2.0, 9.0);
    const QRect from = PlayCursor::strip(scale, 2.0, Height);
    const QRect to = PlayCursor::strip(scale, 9.0, Height);
    QTRY_VERIFY_WITH_TIMEOUT(lane.painted.contains(from) && lane.painted.contains(to), 10000);
    // Only the two strips, not the columns between them.
    QVERIFY(!lane.painted.contains(QPoint((from.right() + to.left()) / 2, Height / 2)));
}

QTEST_MAIN(PlayCursorTest)
#include "PlayCursorTest.moc"
