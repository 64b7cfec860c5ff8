/*
 * Fills decoder results by hand, with no sound involved, and checks what is made of them: the text
 * report, the CSV rows and the size of the picture. addFrames() appends stretches of frames at one
 * state, so calls have to follow the order of time. The picture test uses no frames at all, since
 * it measures size alone, and compares it with smaller pictures instead of fixed pixel numbers.
 */
#include "DancePicture.h"
#include "DanceReport.h"

#include <QBuffer>
#include <QtTest>

namespace {

constexpr int Rate = 44100;

// Frames every 10 ms from `from` to `to` seconds with the given state.
void addFrames(ControlDecoder::Result &r, double from, double to, qint16 left, quint8 leds)
{
    // Adding 0.01 over and over gathers rounding errors; the small margin keeps a frame from
    // landing on `to` itself. From 0 to 0.02 gives two frames, at 0 and 0.01, and the next call
    // can start at 0.02.
    for (double t = from; t < to - 1e-9; t += 0.01) {
        DecodedFrame f;
        // Adding a half rounds to the nearest sample, so a product just under 441 does not become
        // 440.
        f.start = quint32(t * Rate + 0.5);
        f.leftByte = ControlSignal::velocityByte(left);
        f.rightByte = ControlSignal::velocityByte(0);
        f.leds = leds;
        r.frames.append(f);
    }
}

} // namespace

class TestDanceReport : public QObject
{
    Q_OBJECT

private slots:
    void activeSpans_data();
    void activeSpans();
    void csvRows();
    void pictureSize_data();
    void pictureSize();
};

void TestDanceReport::activeSpans_data()
{
    QTest::addColumn<double>("pause"); // seconds of standstill between two moves
    QTest::addColumn<QString>("wheels");
    // The stop of 0.05 s is bridged and counted: 1 + 0.05 + 1 = 2.05 s in one span.
    QTest::newRow("passing through standstill")
        << 0.05 << "Wheels active: 0:02.050 in 1 span: 0:00.000-0:02.050";
    // The stop of 0.2 s splits the movement and is left out of the total, which is 1 + 1 = 2 s.
    QTest::newRow("a real stop")
        << 0.2 << "Wheels active: 0:02.000 in 2 spans: 0:00.000-0:01.000, 0:01.200-0:02.200";
}

void TestDanceReport::activeSpans()
{
    QFETCH(double, pause);
    QFETCH(QString, wheels);
    ControlDecoder::Result r;
    // The left wheel runs one way, stops for the pause, runs the other way and stands still up to
    // 3 s. The LED is on in the first second alone, so its line is the same in both rows.
    addFrames(r, 0, 1, 40, 0x01);
    addFrames(r, 1, 1 + pause, 0, 0x00);
    addFrames(r, 1 + pause, 2 + pause, -40, 0x00);
    addFrames(r, 2 + pause, 3, 0, 0x00);
    // Positions are in samples: 2.5 s is sample 110250, reported as 0:02.500.
    r.undecodable = {quint32(2.5 * Rate)};
    const DanceReport report(r, Rate, 3 * Rate);
    const QString text = report.text("x.mp3");
    // The added line end makes the match cover the whole list, so a further span after the
    // expected ones would fail.
    QVERIFY2(text.contains(wheels + "\n"), qPrintable(text));
    QVERIFY(text.contains("LEDs active: 0:01.000 in 1 span: 0:00.000-0:01.000\n"));
    QVERIFY(text.contains("Undecodable frames: 1 at 0:02.500\n"));
    QVERIFY(text.contains("Duration: 0:03.000 (132300 samples)\n"));
}

void TestDanceReport::csvRows()
{
    ControlDecoder::Result r;
    // Two frames, at samples 0 and 441. Sample 441 at 44100 Hz is 0.010000 s, and the LED byte
    // 0x81 is written as eight binary digits.
    addFrames(r, 0, 0.02, -100, 0x81);
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(DanceReport(r, Rate, Rate).writeCsv(out));
    QCOMPARE(out.data(), QByteArray("time,left,right,leds\n"
                                    "0.000000,-100,0,10000001\n"
                                    "0.010000,-100,0,10000001\n"));
}

void TestDanceReport::pictureSize_data()
{
    QTest::addColumn<double>("secondsPerRow");
    QTest::addColumn<double>("seconds"); // length of the dance
    QTest::addColumn<int>("rows");       // 0: no picture
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 75 s in rows of 30 s start a third row; 4.5 s in one-second rows start a fifth. 3600 s fill
    // six ten-minute rows exactly and start no seventh.
    QTest::newRow("default rows") << 30.0 << 75.0 << 3;
    QTest::newRow("one-second rows") << 1.0 << 4.5 << 5;
    QTest::newRow("ten-minute rows") << 600.0 << 3600.0 << 6;
    QTest::newRow("NaN") << nan << 10.0 << 0;
    QTest::newRow("tiny rows") << 1e-300 << 10.0 << 0;
    QTest::newRow("rows too long") << 601.0 << 10.0 << 0;
    // A day of dance in one-second rows would be gigabytes of picture.
    QTest::newRow("too long a dance for its rows") << 1.0 << 86400.0 << 0;
}

// The picture has one row per started row length, and none where the row
// length is no number of seconds or the picture would be absurdly large.
void TestDanceReport::pictureSize()
{
    QFETCH(double, secondsPerRow);
    QFETCH(double, seconds);
    QFETCH(int, rows);
    constexpr int rate = 8000;
    ControlDecoder::Result r;
    const quint32 samples = quint32(seconds * rate);
    const QImage picture = DancePicture::render(r, rate, samples, "x.mp3", secondsPerRow);
    QCOMPARE(picture.isNull(), rows == 0);
    // Without a picture there is no size to measure.
    if (rows == 0)
        return;
    // A single sample already starts a row, so this is the smallest picture: one row and whatever
    // surrounds the rows.
    const QImage oneRow = DancePicture::render(r, rate, 1, "x.mp3", secondsPerRow);
    QCOMPARE(picture.width(), oneRow.width());
    const QImage twoRows =
        DancePicture::render(r, rate, quint32(1.5 * secondsPerRow * rate), "x.mp3", secondsPerRow);
    // One and a half row lengths start two rows. The difference of the heights is one row, as the
    // parts around the rows cancel out.
    const int rowHeight = twoRows.height() - oneRow.height();
    // With a row height of 0 the next comparison would hold for any number of rows.
    QVERIFY(rowHeight > 100);
    QCOMPARE(picture.height(), oneRow.height() + (rows - 1) * rowHeight);
    // pixelCount() has to agree with the picture that render() really makes.
    QCOMPARE(DancePicture::pixelCount(rate, samples, secondsPerRow),
             qint64(picture.width()) * picture.height());
}

// The picture draws text, which needs the GUI application.
QTEST_MAIN(TestDanceReport)
#include "tst_dancereport.moc"
