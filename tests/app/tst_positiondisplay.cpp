// The play position display: every digit of the time, segments that read on
// the grey display, and the bar and beat beside it.
#include "BeatGrid.h"
#include "PlayTimeText.h"
#include "PositionDisplay.h"
#include "PrimitivePainter.h"

#include <QLCDNumber>
#include <QLabel>
#include <QtTest>

namespace {

QImage lcdShowing(const QLCDNumber *like, int digits, const QString &text)
{
    QLCDNumber reference(digits);
    reference.setPalette(like->palette());
    reference.setSegmentStyle(like->segmentStyle());
    reference.resize(like->size());
    reference.display(text);
    return reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage lcdImage(QLCDNumber *lcd)
{
    return lcd->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPositionDisplay : public QObject
{
    Q_OBJECT

private slots:
    void everyDigitShows_data();
    void everyDigitShows();
    void segmentsAreReadable();
    void barAndBeat_data();
    void barAndBeat();
};

void TestPositionDisplay::everyDigitShows_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("stopped") << qint64(0) << "00:00:0";
    QTest::newRow("75.34 s") << qint64(75340) << "01:15:3";
    QTest::newRow("11:05.3, tens of minutes") << qint64(665300) << "11:05:3";
    QTest::newRow("59:59.9") << qint64(3599999) << "59:59:9";
    QTest::newRow("an hour goes on counting") << qint64(3725100) << "62:05:1";
    QTest::newRow("100 minutes") << qint64(6000000) << "100:00:0";
}

void TestPositionDisplay::everyDigitShows()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(PlayTimeText::format(ms), text);
    PositionDisplay display;
    display.resize(300, 40);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    display.showTime(ms);
    QLCDNumber *lcd = display.timeNumber();
    QCOMPARE(lcd->digitCount(), std::max(7, int(text.size())));
    // The display shows the whole text, not its rightmost characters.
    QCOMPARE(lcdImage(lcd), lcdShowing(lcd, lcd->digitCount(), text));
    QVERIFY(lcdImage(lcd) != lcdShowing(lcd, lcd->digitCount(), text.mid(1)));
}

// The segments are filled in the text colour and contrast with the display's
// background at least 4.5:1.
void TestPositionDisplay::segmentsAreReadable()
{
    PositionDisplay display;
    display.resize(300, 40);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    display.showTime(665300);
    QLCDNumber *lcd = display.timeNumber();
    QCOMPARE(lcd->segmentStyle(), QLCDNumber::Flat);
    const QImage image = lcdImage(lcd);
    const QColor background = image.pixelColor(1, image.height() / 2);
    QColor darkest = background;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
            if (PrimitivePainter::contrast(c, background) >= 4.5)
                ++inked;
        }
    }
    QVERIFY2(PrimitivePainter::contrast(darkest, background) >= 4.5,
             qPrintable(darkest.name() + " on " + background.name()));
    // Filled digits cover a good share of the display, not thin outlines.
    QVERIFY2(inked > image.width() * image.height() / 20, qPrintable(QString::number(inked)));
}

void TestPositionDisplay::barAndBeat_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("barBeat");
    // Beats every 500 ms from 1000 ms on (see barAndBeat()).
    QTest::newRow("before the first beat") << qint64(999) << "0.0";
    QTest::newRow("first beat") << qint64(1000) << "1.1";
    QTest::newRow("fourth beat") << qint64(2700) << "1.4";
    QTest::newRow("second bar") << qint64(3000) << "2.1";
    QTest::newRow("ninth beat, third bar") << qint64(5250) << "3.1";
    QTest::newRow("bar 26, beat 2") << qint64(51500) << "26.2";
}

void TestPositionDisplay::barAndBeat()
{
    QFETCH(qint64, ms);
    QFETCH(QString, barBeat);
    std::vector<qint32> beats;
    // At 44.1 kHz: a beat every 22050 samples from sample 44100.
    for (qint32 sample = 44100; sample < 44100 * 60; sample += 22050)
        beats.push_back(sample);
    PositionDisplay display;
    QVERIFY(display.barBeatLabel()->text().isEmpty());
    display.setBeatGrid(BeatGrid(beats, 44100 * 60, 44100));
    display.showTime(ms);
    QCOMPARE(display.barBeatLabel()->text(), barBeat);
    // Without beats, nothing: there are no bars to count.
    display.setBeatGrid(BeatGrid());
    QVERIFY(display.barBeatLabel()->text().isEmpty());
}

QTEST_MAIN(TestPositionDisplay)
#include "tst_positiondisplay.moc"
