/*
 * Checks an LED primitive on its own, without a parent widget: its five kinds, the LED pattern it
 * gives at a beat position, its tool tip, its file and drag records and its drawing. The Random
 * kind needs the most care, because its table is filled from the C library's rand() at the first
 * ledState() call, so the order of seeding, asking and comparing matters. The record tests take
 * bytes from fileRecord() or dragRecord(), or spell them out, and build a new primitive from a
 * stream over them.
 */
#include "Constants.h"
#include "LedPrimitive.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <cstdlib>
#include <vector>

namespace {

// The file record is the 14 bytes of the drag record followed by width, height, span and start
// beat, 4 bytes each: 30 in all.
QByteArray fileRecord(const LedPrimitive &led)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Both ends of a QDataStream must agree on its format, so the reading tests make this same
    // call before they read.
    Zumbo::setStreamFormat(out);
    led.writeFileRecord(out);
    return bytes;
}

QByteArray dragRecord(const LedPrimitive &led)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    led.writeDragRecord(out);
    return bytes;
}

// The first count values the C generator yields after seeding it with seed.
std::vector<quint16> randSequence(unsigned seed, int count)
{
    // This reseeds the one generator of the whole process and draws from it. A test must therefore
    // seed again after calling this, or take its own draws before.
    std::srand(seed);
    std::vector<quint16> values;
    for (int i = 0; i < count; ++i)
        values.push_back(quint16(std::rand()));
    // Each value was cut to 16 bits, as rand() may return more and the states from ledState() are
    // quint16.
    return values;
}

// Pixels of rect drawn in (near) black, i.e. by the label or an outline.
int darkPixels(const QImage &image, const QRect &rect)
{
    // Fully transparent pixels have lightness 0 too, so without the alpha test they would count as
    // ink. The right and bottom of a QRect are its last pixels inside, hence the <= in both loops.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y).alpha() > 0 && image.pixelColor(x, y).lightness() < 60)
                ++count;
    return count;
}

} // namespace

// QtTest runs a slot once for each row of the slot with the same name and _data. The tests share
// no primitive, only the state of rand(), so each test that compares draws seeds it first.
class TestLedPrimitive : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void setTypeOutsideTableKeepsKind();
    void ledState_data();
    void ledState();
    void randomTable_data();
    void randomTable();
    void randomTableGrowsButKeepsItsStates();
    void randomWithNegativeFrequencyStaysOff();
    void toolTip_data();
    void toolTip();
    void recordBytes();
    void fileRecordRoundTrip_data();
    void fileRecordRoundTrip();
    void dragRecordRoundTrip();
    void recordWithUnknownKindKeepsKnightRider();
    void shortRecordMarksStream_data();
    void shortRecordMarksStream();
    void selectedIsLighterButDragImageIsNot();
};

// The codes are plain numbers because they are what a record stores: giving a kind another number
// would change the meaning of records already written.
void TestLedPrimitive::kinds_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("color");
    QTest::newRow("0") << 0 << "Knight Rider"
                       << "K"
                       << "azure";
    QTest::newRow("1") << 1 << "Random"
                       << "R"
                       << "lightgreen";
    QTest::newRow("2") << 2 << "Alternate"
                       << "A"
                       << "gold";
    QTest::newRow("3") << 3 << "Blink"
                       << "B"
                       << "orange";
    QTest::newRow("4") << 4 << "Constant"
                       << "C"
                       << "lightblue";
}

void TestLedPrimitive::kinds()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, color);
    LedPrimitive led(nullptr, 40, 30);
    QCOMPARE(led.type(), 0);
    QCOMPARE(led.size(), QSize(40, 30));
    // With this attribute close() deletes the widget. The primitives here live on the stack, so a
    // test must not close them.
    QVERIFY(led.testAttribute(Qt::WA_DeleteOnClose));
    led.setType(code);
    QCOMPARE(led.type(), code);
    QCOMPARE(QString::fromLatin1(LedPrimitive::kindName(code)), name);
    QCOMPARE(led.label(), label);
    QCOMPARE(led.color(), QColor(color));
}

void TestLedPrimitive::setTypeOutsideTableKeepsKind()
{
    LedPrimitive led(nullptr, 40, 30);
    // Blink is not the kind a new primitive starts with, so a fall back to kind 0 on a bad code
    // would show up below.
    led.setType(LedRecord::Blink);
    led.setType(5);
    led.setType(-1);
    QCOMPARE(led.type(), int(LedRecord::Blink));
    QCOMPARE(led.label(), QString("B"));
    QCOMPARE(led.color(), QColor("orange"));
    QVERIFY(LedPrimitive::kindName(5) == nullptr);
}

void TestLedPrimitive::ledState_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("mask");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("state");
    // Knight Rider sweeps a pair of LEDs; the mask plays no part.
    QTest::newRow("knight 0") << 0 << 1.0 << 0x00FF << 0.0 << 0x0018;
    // Frequency times x gives the place in the sweep, one full sweep per whole number. It starts
    // at the middle pair (0x18), reaches the high end (0xC0) at 1/4, is back in the middle at 1/2
    // and at the low end (0x03) at 3/4. With frequency 2, x = 1/8 is already at 1/4.
    QTest::newRow("knight 1/8") << 0 << 1.0 << 0x00FF << 0.125 << 0x0060;
    QTest::newRow("knight 1/4") << 0 << 1.0 << 0x0000 << 0.25 << 0x00C0;
    QTest::newRow("knight 1/2") << 0 << 1.0 << 0x0001 << 0.5 << 0x0018;
    QTest::newRow("knight 3/4") << 0 << 1.0 << 0x00FF << 0.75 << 0x0003;
    QTest::newRow("knight f=2 at 1/8") << 0 << 2.0 << 0x00FF << 0.125 << 0x00C0;
    // Blink shows the mask while the whole part of frequency * x is even: 0.3 gives 0, on; 1.3
    // gives 1, off; 2.0 gives 2, on. At frequency 0.5, x = 1.9 gives 0.95, so it is still on.
    QTest::newRow("blink on") << 3 << 1.0 << 0x000F << 0.3 << 0x000F;
    QTest::newRow("blink off") << 3 << 1.0 << 0x000F << 1.3 << 0x0000;
    QTest::newRow("blink on again") << 3 << 1.0 << 0x000F << 2.0 << 0x000F;
    QTest::newRow("blink f=1/2 still on") << 3 << 0.5 << 0x000F << 1.9 << 0x000F;
    // Alternate begins with the complement and switches at each whole number of frequency * x,
    // here every two beats. The complement covers all 16 bits, so 0x000F becomes 0xFFF0 and not
    // 0x00F0.
    QTest::newRow("alternate complement") << 2 << 0.5 << 0x000F << 0.0 << 0xFFF0;
    QTest::newRow("alternate complement late") << 2 << 0.5 << 0x000F << 1.99 << 0xFFF0;
    QTest::newRow("alternate mask") << 2 << 0.5 << 0x000F << 2.0 << 0x000F;
    QTest::newRow("alternate mask late") << 2 << 0.5 << 0x000F << 3.99 << 0x000F;
    QTest::newRow("alternate complement again") << 2 << 0.5 << 0x000F << 4.0 << 0xFFF0;
    QTest::newRow("constant") << 4 << 1.0 << 0x00A5 << 0.3 << 0x00A5;
    QTest::newRow("constant ignores frequency") << 4 << 4.0 << 0x00A5 << 0.6 << 0x00A5;
    QTest::newRow("constant ignores zero frequency") << 4 << 0.0 << 0x0081 << 3.7 << 0x0081;
}

void TestLedPrimitive::ledState()
{
    QFETCH(int, code);
    QFETCH(double, frequency);
    QFETCH(int, mask);
    QFETCH(double, x);
    QFETCH(int, state);
    LedPrimitive led(nullptr, 40, 30);
    led.setType(code);
    led.setFrequency(frequency);
    led.setLedMask(qint16(mask));
    // The state has to be unsigned: as a signed 16-bit number 0xFFF0 would widen to -16 and miss
    // the expected value.
    QCOMPARE(int(led.ledState(x)), state);
}

void TestLedPrimitive::randomTable_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("index");
    // The table has 2 * span * frequency + 1 entries, here 2 * 4 * 1 + 1 = 9, and x picks entry 2
    // * frequency * x, rounded down and held at the last one. So 3.9 gives 7.8, entry 7, and 7.0
    // gives 14, held at 8.
    QTest::newRow("span 4 f 1 start") << 4 << 1.0 << 9 << 0.0 << 0;
    QTest::newRow("span 4 f 1 changes every half beat") << 4 << 1.0 << 9 << 0.5 << 1;
    QTest::newRow("span 4 f 1 near end") << 4 << 1.0 << 9 << 3.9 << 7;
    QTest::newRow("span 4 f 1 past end") << 4 << 1.0 << 9 << 7.0 << 8;
    QTest::newRow("f 0 one entry") << 4 << 0.0 << 1 << 3.9 << 0;
    // 2 * 2000 * 4 + 1 would be 16001 entries, but the table stops at 10000. At x = 1249 the index
    // is 9992, still inside; at 1250 it is 10000, one too many, and is held at 9999.
    QTest::newRow("capped at 10000") << 2000 << 4.0 << 10000 << 1249.0 << 9992;
    QTest::newRow("capped, index at 10000") << 2000 << 4.0 << 10000 << 1250.0 << 9999;
    QTest::newRow("capped, far past end") << 2000 << 4.0 << 10000 << 1999.9 << 9999;
    // 2 * 5000 * 7 + 1 does not fit 16 bits; it must still stop at 10000.
    QTest::newRow("count past 16 bits") << 5000 << 7.0 << 10000 << 4999.0 << 9999;
}

void TestLedPrimitive::randomTable()
{
    QFETCH(int, span);
    QFETCH(double, frequency);
    QFETCH(int, count);
    QFETCH(double, x);
    QFETCH(int, index);
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Random);
    led.setFrequency(frequency);
    led.setLedMask(0x0001);
    led.setSpan(span);
    // Setting kind, frequency and span draws nothing. The seed can thus be set after them and
    // still govern the whole table.
    QCOMPARE(led.randomCount(), 0);
    const unsigned seed = 4711;
    std::srand(seed);
    const quint16 state = led.ledState(x);
    // Taken directly after the table was filled and before randSequence() reseeds: it must be the
    // draw that follows the table's last entry.
    const quint16 nextDraw = quint16(std::rand());
    QCOMPARE(led.randomCount(), count);
    // One value more than the table holds, so that the draw after it can be compared as well.
    const std::vector<quint16> expected = randSequence(seed, count + 1);
    QCOMPARE(state, expected[index]);
    // The generator was drawn from exactly once per entry.
    QCOMPARE(nextDraw, expected[count]);
}

void TestLedPrimitive::randomTableGrowsButKeepsItsStates()
{
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Random);
    led.setFrequency(1.0);
    led.setSpan(4);
    // Computed before seeding for the primitive, as randSequence() moves the generator itself. 81
    // values cover the largest table below, 2 * 20 * 2 + 1.
    const std::vector<quint16> expected = randSequence(99, 81);
    std::srand(99);
    QCOMPARE(led.ledState(3.9), expected[7]);
    QCOMPARE(led.randomCount(), 9);
    // Shortening keeps the table as it is.
    led.setSpan(2);
    QCOMPARE(led.randomCount(), 9);
    QCOMPARE(led.ledState(1.9), expected[3]);
    // Lengthening appends the next draws: the extra beats do not freeze on
    // the last state, and the states already shown stay.
    led.setSpan(20);
    // 2 * 20 * 1 + 1 = 41, reported before ledState() is called again: once a table exists, a
    // longer span extends it. The new entries continue the seeded sequence, so nothing in between
    // may draw from rand() or reseed it.
    QCOMPARE(led.randomCount(), 41);
    QCOMPARE(led.ledState(3.9), expected[7]);
    QCOMPARE(led.ledState(19.9), expected[39]);
    // A higher frequency lengthens the table too, and the same beat now lands further along: 1.9 *
    // 2 * 2 = 7.6 picks entry 7, where frequency 1 picked entry 3.
    led.setFrequency(2.0);
    QCOMPARE(led.randomCount(), 81);
    QCOMPARE(led.ledState(1.9), expected[7]);
    QCOMPARE(led.ledState(19.9), expected[79]);
}

void TestLedPrimitive::randomWithNegativeFrequencyStaysOff()
{
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Random);
    // The count would come to 2 * 4 * -1 + 1 = -7, and the index would be negative for every x
    // above 0. No table may be made and no entry read; the state is 0 instead.
    led.setFrequency(-1.0);
    led.setSpan(4);
    std::srand(5);
    for (double x : {0.0, 0.5, 3.9, 100.0})
        QCOMPARE(int(led.ledState(x)), 0);
    const quint16 nextDraw = quint16(std::rand());
    QCOMPARE(led.randomCount(), 0);
    // No value was drawn, so later Random primitives get the tables they always had.
    QCOMPARE(nextDraw, randSequence(5, 1).front());
}

void TestLedPrimitive::toolTip_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("knight") << 0 << 1.0 << 0x00FF << "Frequency: 1.00";
    QTest::newRow("random") << 1 << 2.0 / 3.0 << 0x0000 << "Frequency: 0.67";
    // The mask is written lowest bit first, so LED 0 is the leftmost digit: 0x0005 reads 10100000
    // and 0x00F0 reads 00001111. Knight Rider and Random leave the mask out, Constant the
    // frequency, as these play no part in their patterns.
    QTest::newRow("alternate") << 2 << 4.0 << 0x0081 << "Frequency: 4.00\nLED: 10000001";
    QTest::newRow("blink") << 3 << 0.5 << 0x0005 << "Frequency: 0.50\nLED: 10100000";
    QTest::newRow("constant") << 4 << 3.0 << 0x00F0 << "LED: 00001111";
}

void TestLedPrimitive::toolTip()
{
    QFETCH(int, code);
    QFETCH(double, frequency);
    QFETCH(int, mask);
    QFETCH(QString, text);
    LedPrimitive led(nullptr, 40, 30);
    led.setType(code);
    led.setFrequency(frequency);
    led.setLedMask(qint16(mask));
    QCOMPARE(led.toolTipText(), text);
}

void TestLedPrimitive::recordBytes()
{
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Blink);
    led.setFrequency(0.5);
    led.setLedMask(0x0005);
    led.setSpan(3);
    led.setStartBeat(0x0102);
    QCOMPARE(dragRecord(led), QByteArray::fromHex("00000003"
                                                  "3fe0000000000000"
                                                  "0005"));
    // After the drag fields come width 40 (0x28), height 30 (0x1e), span 3 and start beat 258
    // (0x0102). These bytes are the stored form; a change of order or field size would make
    // existing records unreadable.
    QCOMPARE(fileRecord(led), QByteArray::fromHex("00000003"
                                                  "3fe0000000000000"
                                                  "0005"
                                                  "00000028"
                                                  "0000001e"
                                                  "00000003"
                                                  "00000102"));
}

void TestLedPrimitive::fileRecordRoundTrip_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("startBeat");
    QTest::newRow("knight") << 0 << 4.0 << 0x00FF << QSize(120, 30) << 3 << 2;
    QTest::newRow("random") << 1 << 1.0 / 3.0 << 0x0000 << QSize(40, 30) << 1 << 17;
    QTest::newRow("alternate") << 2 << 2.0 / 3.0 << 0x0055 << QSize(75, 28) << 5 << 40;
    // A mask of -1 sets all 16 bits, including those above the eight LEDs and the sign bit; they
    // must come back unchanged.
    QTest::newRow("blink high bits") << 3 << 0.25 << -1 << QSize(200, 30) << 8 << 1999;
    QTest::newRow("constant") << 4 << 1.5 << 0x0080 << QSize(33, 30) << 2 << 9;
}

void TestLedPrimitive::fileRecordRoundTrip()
{
    QFETCH(int, code);
    QFETCH(double, frequency);
    QFETCH(int, mask);
    QFETCH(QSize, size);
    QFETCH(int, span);
    QFETCH(int, startBeat);
    LedPrimitive led(nullptr, size.width(), size.height());
    led.setType(code);
    led.setFrequency(frequency);
    led.setLedMask(qint16(mask));
    led.setSpan(span);
    led.setStartBeat(startBeat);
    const QByteArray bytes = fileRecord(led);
    QCOMPARE(bytes.size(), 30);

    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    LedPrimitive copy(nullptr, in);
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    QCOMPARE(copy.type(), code);
    // The record has no field for colour or label. Both have to follow from the kind while the
    // record is read.
    QCOMPARE(copy.color(), led.color());
    QCOMPARE(copy.label(), led.label());
    QCOMPARE(copy.frequency(), frequency);
    QCOMPARE(copy.ledMask(), qint16(mask));
    QCOMPARE(copy.size(), size);
    QCOMPARE(copy.span(), span);
    QCOMPARE(copy.startBeat(), startBeat);
    QVERIFY(copy.testAttribute(Qt::WA_DeleteOnClose));
}

void TestLedPrimitive::dragRecordRoundTrip()
{
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Alternate);
    led.setFrequency(2.0 / 3.0);
    led.setLedMask(0x00C3);
    const QByteArray bytes = dragRecord(led);
    QCOMPARE(bytes.size(), 14);

    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    // A drag record carries no size, span or start beat. The size is the one given here, 90 rather
    // than the 40 of the source, and span and start beat stay 0 until they are set.
    LedPrimitive copy(nullptr, 90, 30, in);
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(copy.type(), int(LedRecord::Alternate));
    QCOMPARE(copy.label(), QString("A"));
    QCOMPARE(copy.frequency(), 2.0 / 3.0);
    QCOMPARE(copy.ledMask(), qint16(0x00C3));
    QCOMPARE(copy.size(), QSize(90, 30));
    QCOMPARE(copy.span(), 0);
    QCOMPARE(copy.startBeat(), 0);
}

void TestLedPrimitive::recordWithUnknownKindKeepsKnightRider()
{
    // Kind 9 is outside the table, while frequency 1.0 and mask 0x000F are valid. The bad code
    // must cost only the kind: the fields behind it are still read from their proper places.
    QByteArray drag = QByteArray::fromHex("00000009"
                                          "3ff0000000000000"
                                          "000f");
    QDataStream dragIn(drag);
    Zumbo::setStreamFormat(dragIn);
    LedPrimitive fromDrag(nullptr, 40, 30, dragIn);
    QCOMPARE(fromDrag.type(), int(LedRecord::KnightRider));
    QCOMPARE(fromDrag.label(), QString("K"));
    QCOMPARE(fromDrag.ledMask(), qint16(0x000F));

    QByteArray file = drag + QByteArray::fromHex("00000028"
                                                 "0000001e"
                                                 "00000002"
                                                 "00000007");
    QDataStream fileIn(file);
    Zumbo::setStreamFormat(fileIn);
    LedPrimitive fromFile(nullptr, fileIn);
    QCOMPARE(fromFile.type(), int(LedRecord::KnightRider));
    QCOMPARE(fromFile.color(), QColor("azure"));
    QCOMPARE(fromFile.frequency(), 1.0);
    // The start beat is the last field, so 7 here shows that the unknown kind did not shift the
    // reading of the others.
    QCOMPARE(fromFile.startBeat(), 7);
}

void TestLedPrimitive::shortRecordMarksStream_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("length");
    QTest::newRow("drag empty") << false << 0;
    // The kind takes bytes 0 to 3, the frequency 4 to 11 and the mask 12 and 13, so 7 bytes end
    // inside the frequency and 13 inside the mask.
    QTest::newRow("drag cut in frequency") << false << 7;
    QTest::newRow("drag cut in mask") << false << 13;
    // 14 bytes are a whole drag record, but the file form goes on with the width (14 to 17),
    // height (18 to 21), span (22 to 25) and start beat (26 to 29). A length of 29 lacks only the
    // very last byte.
    QTest::newRow("file cut after drag fields") << true << 14;
    QTest::newRow("file cut in height") << true << 20;
    QTest::newRow("file cut in start beat") << true << 29;
}

void TestLedPrimitive::shortRecordMarksStream()
{
    QFETCH(bool, file);
    QFETCH(int, length);
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Constant);
    const QByteArray bytes = (file ? fileRecord(led) : dragRecord(led)).left(length);
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    // The copy is gone at the end of its statement. What counts is the mark left on the stream, by
    // which a caller can tell a cut record from a full one.
    if (file)
        LedPrimitive copy(nullptr, in);
    else
        LedPrimitive copy(nullptr, 40, 30, in);
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
}

void TestLedPrimitive::selectedIsLighterButDragImageIsNot()
{
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Blink);
    // Right of the kind's name and above the pattern drawing: plain body.
    const QPoint centre(34, 9);
    const QColor orange("orange");

    QCOMPARE(led.grab().toImage().pixelColor(centre), orange);
    led.select();
    QVERIFY(led.isSelected());
    const QImage selected = led.grab().toImage();
    // Compared through rgb(), since lighter() may leave channel values finer than the 8 bits a
    // pixel holds.
    QCOMPARE(selected.pixelColor(centre).rgb(), orange.lighter(150).rgb());
    QVERIFY(selected.pixelColor(centre) != orange);

    // Taken while the primitive is still selected: the drag image must show the plain colour all
    // the same.
    const QImage drag = led.dragPixmap()->toImage();
    QCOMPARE(drag.size(), QSize(40, 30));
    QCOMPARE(drag.pixelColor(centre), orange);
    // Transparent outside the rounded corner, dark outline along the edge.
    QCOMPARE(drag.pixelColor(0, 0).alpha(), 0);
    const QColor edge = drag.pixelColor(20, 0);
    QVERIFY(edge.alpha() > 0);
    // Orange has the full value of 255, so the outline must stay below 191 to pass. That rules out
    // a slightly darker edge.
    QVERIFY(edge.value() < orange.value() * 3 / 4);

    led.deselect();
    const QImage normal = led.grab().toImage();
    QCOMPARE(normal.pixelColor(centre), orange);
    // A darker edge sets the body off its track.
    QVERIFY(normal.pixelColor(20, 0).value() < orange.value());
    // The name "Blink" at the top left and the pattern drawing below it, in
    // dark ink on orange; nothing right of the name.
    QVERIFY(darkPixels(normal, QRect(4, 3, 20, 10)) > 0);
    QVERIFY(darkPixels(normal, QRect(4, 16, 30, 10)) > 0);
    // This area takes in the point sampled above. Were the name to reach x = 32, this would fail
    // and the colour checks could no longer rely on a plain body there.
    QCOMPARE(darkPixels(normal, QRect(32, 4, 4, 9)), 0);
}

QTEST_MAIN(TestLedPrimitive)
#include "tst_LedPrimitive.moc"
