/*
 * Checks a motor block widget from four sides: its kind-dependent name, label, colour and tool
 * tip, the left and right velocities it computes for a position, its two binary record formats,
 * and its painted pixels. Each test builds its own motor, so no state passes between tests. The
 * record tests go through two helpers that capture what the motor writes; those bytes are compared
 * with hand-written hex, read back through a stream constructor, or cut short. Reader and writer
 * must both apply the same stream format before touching any data, otherwise the bytes would not
 * line up.
 */
#include "Constants.h"
#include "MotorPrimitive.h"

#include <QImage>
#include <QtTest>

namespace {

QByteArray fileRecord(const MotorPrimitive &motor)
{
    // The stream writes into this array, so the array is declared first and outlives it. The
    // format has to be set before the motor writes, because it governs how each following value is
    // encoded.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    motor.writeFileRecord(out);
    return bytes;
}

QByteArray dragRecord(const MotorPrimitive &motor)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    motor.writeDragRecord(out);
    return bytes;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is not a test itself: it
// fills the table for the slot of the same name, which then runs once per row. Columns are fetched
// by name and type, so a renamed or retyped column must change in both slots.
class TestMotorPrimitive : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void unknownKind();
    void motorState_data();
    void motorState();
    void toolTip_data();
    void toolTip();
    void recordBytes_data();
    void recordBytes();
    void fileRecordRoundTrip_data();
    void fileRecordRoundTrip();
    void dragRecordRoundTrip();
    void kindByteIsUnsigned();
    void shortRecordMarksStream_data();
    void shortRecordMarksStream();
    void selectedIsLighterButDragImageIsNot();
};

void TestMotorPrimitive::kinds_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("color");
    // Values are matched to columns by position, so each row needs all four in the order declared
    // above. QtTest turns the string literals into QString for these columns.
    QTest::newRow("0") << 0 << "Drive Straight"
                       << "D"
                       << "azure";
    QTest::newRow("1") << 1 << "Spin"
                       << "S"
                       << "darkorchid";
    QTest::newRow("2") << 2 << "Twist"
                       << "T"
                       << "gold";
    QTest::newRow("3") << 3 << "Back and Forth"
                       << "B"
                       << "lightblue";
    QTest::newRow("4") << 4 << "Drive Custom"
                       << "C"
                       << "lightgreen";
}

void TestMotorPrimitive::kinds()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, color);
    MotorPrimitive motor(nullptr, 40, 30);
    // The defaults are checked before setType, since the row for kind 2 would otherwise hide them:
    // it sets the same kind that a new motor starts with.
    QCOMPARE(motor.type(), int(MotorRecord::Twist));
    QCOMPARE(motor.label(), QString("T"));
    QCOMPARE(motor.size(), QSize(40, 30));
    // With this attribute Qt deletes the widget when it is closed. The motors here live on the
    // stack, so a test must not call close() on them.
    QVERIFY(motor.testAttribute(Qt::WA_DeleteOnClose));
    motor.setType(code);
    QCOMPARE(motor.type(), code);
    QCOMPARE(QString::fromLatin1(MotorPrimitive::kindName(code)), name);
    QCOMPARE(motor.label(), label);
    QCOMPARE(motor.color(), QColor(color));
}

void TestMotorPrimitive::unknownKind()
{
    MotorPrimitive motor(nullptr, 40, 30);
    // A known kind and a non-zero velocity come first. That way the label "S" kept below can be
    // traced to Spin, and the zero outputs cannot simply come from a zero velocity.
    motor.setType(MotorRecord::Spin);
    motor.setVel(80);
    motor.setType(7);
    QCOMPARE(motor.type(), 7);
    // Stored, but takes no colour or label of its own.
    QCOMPARE(motor.label(), QString("S"));
    QCOMPARE(motor.toolTipText(), QString("unkonwn primitive"));
    // Starts at 1 so that the zeros expected below must have been written by motorState.
    qint16 left = 1;
    qint16 right = 1;
    motor.motorState(0.25, left, right);
    QCOMPARE(left, qint16(0));
    QCOMPARE(right, qint16(0));
}

void TestMotorPrimitive::motorState_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("vel");
    QTest::addColumn<int>("velRight");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // For kinds 0 and 1 the position and the frequency have no effect. Driving straight gives both
    // sides vel, spinning gives the right side the negated vel, and velRight is set to values that
    // would show up if it were used.
    QTest::newRow("straight") << 0 << 1.0 << 50 << -10 << 0.0 << 50 << 50;
    QTest::newRow("straight ignores frequency") << 0 << 0.25 << 50 << 77 << 0.37 << 50 << 50;
    QTest::newRow("spin") << 1 << 1.0 << 50 << -10 << 0.25 << 50 << -50;
    QTest::newRow("spin backwards") << 1 << 0.5 << -100 << 3 << 1.7 << -100 << 100;
    QTest::newRow("twist 0") << 2 << 1.0 << 100 << 0 << 0.0 << 0 << 0;
    // Kinds 2 and 3 follow a sine of frequency times position. Here an eighth of a period gives
    // 100 * sin(45°) = 70.7, expected as 70 and -70, so the fraction is cut towards zero and not
    // rounded to 71.
    QTest::newRow("twist 1/8") << 2 << 1.0 << 100 << 0 << 0.125 << 70 << -70;
    QTest::newRow("twist 1/4") << 2 << 1.0 << 100 << 0 << 0.25 << 100 << -100;
    QTest::newRow("twist 3/4") << 2 << 1.0 << 100 << 55 << 0.75 << -100 << 100;
    // At frequency 0.5 a period is 2 long, so position 0.5 is the positive peak, 1.0 the zero
    // crossing and 1.5 the negative peak. Unlike twist, both sides get the same sign.
    QTest::newRow("back and forth 1/2") << 3 << 0.5 << 60 << 0 << 0.5 << 60 << 60;
    QTest::newRow("back and forth 1") << 3 << 0.5 << 60 << 0 << 1.0 << 0 << 0;
    QTest::newRow("back and forth 3/2") << 3 << 0.5 << 60 << -9 << 1.5 << -60 << -60;
    QTest::newRow("custom") << 4 << 1.0 << 50 << -10 << 0.0 << 50 << -10;
    QTest::newRow("custom ignores frequency") << 4 << 1.0 / 3.0 << 50 << -10 << 0.6 << 50 << -10;
}

void TestMotorPrimitive::motorState()
{
    QFETCH(int, code);
    QFETCH(double, frequency);
    QFETCH(int, vel);
    QFETCH(int, velRight);
    QFETCH(double, x);
    QFETCH(int, left);
    QFETCH(int, right);
    MotorPrimitive motor(nullptr, 40, 30);
    motor.setType(code);
    motor.setFrequency(frequency);
    motor.setVel(qint16(vel));
    motor.setVelRight(qint16(velRight));
    // A start value that no row expects, so an output left unwritten fails even in the rows whose
    // result is 0.
    qint16 gotLeft = 12345;
    qint16 gotRight = 12345;
    motor.motorState(x, gotLeft, gotRight);
    QCOMPARE(int(gotLeft), left);
    QCOMPARE(int(gotRight), right);
}

void TestMotorPrimitive::toolTip_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("straight") << 0 << "Velocity: -35";
    QTest::newRow("spin") << 1 << "Velocity: -35";
    QTest::newRow("twist") << 2 << "Frequency: 0.33\nVelocity: -35";
    QTest::newRow("back and forth") << 3 << "Frequency: 0.33\nVelocity: -35";
    QTest::newRow("custom") << 4 << "Velocity Left: -35\nVelocity Right: 100";
    QTest::newRow("unknown") << 200 << "unkonwn primitive";
}

void TestMotorPrimitive::toolTip()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    MotorPrimitive motor(nullptr, 40, 30);
    motor.setType(code);
    // One third has no short decimal form, so the rows also fix how the frequency is shortened:
    // 0.33. All three values are set for each kind, which shows that the text leaves out those the
    // kind does not use.
    motor.setFrequency(1.0 / 3.0);
    motor.setVel(-35);
    motor.setVelRight(100);
    QCOMPARE(motor.toolTipText(), text);
}

void TestMotorPrimitive::recordBytes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("vel");
    QTest::addColumn<int>("velRight");
    QTest::addColumn<QByteArray>("drag");
    QTest::addColumn<QByteArray>("file");
    // The drag record is the kind in 4 bytes, the frequency in 8 (0.5) and the two velocities in 2
    // each (50 is 0032, -10 is fff6). The file record starts with the frequency and velocities,
    // then has width 40 and height 30 in 4 bytes each, the kind in a single byte, and span and
    // start beat in 4 each. Integers have their high byte first.
    QTest::newRow("twist") << 2 << 50 << -10
                           << QByteArray::fromHex("00000002"
                                                  "3fe0000000000000"
                                                  "0032"
                                                  "fff6")
                           << QByteArray::fromHex("3fe0000000000000"
                                                  "0032"
                                                  "fff6"
                                                  "00000028"
                                                  "0000001e"
                                                  "02"
                                                  "00000004"
                                                  "00000105");
    // Negative velocities are stored in two's complement: -100 is 65536 - 100 = 65436, or ff9c.
    QTest::newRow("custom, extreme velocities") << 4 << -100 << 100
                                                << QByteArray::fromHex("00000004"
                                                                       "3fe0000000000000"
                                                                       "ff9c"
                                                                       "0064")
                                                << QByteArray::fromHex("3fe0000000000000"
                                                                       "ff9c"
                                                                       "0064"
                                                                       "00000028"
                                                                       "0000001e"
                                                                       "04"
                                                                       "00000004"
                                                                       "00000105");
}

void TestMotorPrimitive::recordBytes()
{
    QFETCH(int, code);
    QFETCH(int, vel);
    QFETCH(int, velRight);
    QFETCH(QByteArray, drag);
    QFETCH(QByteArray, file);
    MotorPrimitive motor(nullptr, 40, 30);
    motor.setType(code);
    motor.setFrequency(0.5);
    motor.setVel(qint16(vel));
    motor.setVelRight(qint16(velRight));
    motor.setSpan(4);
    // 261 in decimal. Its two low bytes differ and are both non-zero, so a swapped byte order or a
    // value cut to one byte would show in the file record.
    motor.setStartBeat(0x0105);
    QCOMPARE(dragRecord(motor), drag);
    QCOMPARE(fileRecord(motor), file);
}

void TestMotorPrimitive::fileRecordRoundTrip_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("vel");
    QTest::addColumn<int>("velRight");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("startBeat");
    QTest::newRow("straight") << 0 << 1.0 << 100 << 0 << QSize(80, 30) << 2 << 2;
    QTest::newRow("spin") << 1 << 0.25 << -1 << 5 << QSize(40, 30) << 1 << 300;
    QTest::newRow("twist") << 2 << 2.0 / 3.0 << 50 << -10 << QSize(121, 30) << 3 << 17;
    QTest::newRow("back and forth") << 3 << 1.0 / 3.0 << -100 << -100 << QSize(64, 29) << 6 << 4;
    QTest::newRow("custom") << 4 << 0.5 << 20 << -80 << QSize(200, 30) << 9 << 1500;
}

void TestMotorPrimitive::fileRecordRoundTrip()
{
    QFETCH(int, code);
    QFETCH(double, frequency);
    QFETCH(int, vel);
    QFETCH(int, velRight);
    QFETCH(QSize, size);
    QFETCH(int, span);
    QFETCH(int, startBeat);
    MotorPrimitive motor(nullptr, size.width(), size.height());
    motor.setType(code);
    motor.setFrequency(frequency);
    motor.setVel(qint16(vel));
    motor.setVelRight(qint16(velRight));
    motor.setSpan(span);
    motor.setStartBeat(startBeat);
    const QByteArray bytes = fileRecord(motor);
    // 8 for the frequency, 2 + 2 for the velocities, 4 + 4 for the size, 1 for the kind, 4 for the
    // span and 4 for the start beat.
    QCOMPARE(bytes.size(), 29);
    // The frequency leads the record, not the kind.
    QByteArray leading;
    QDataStream frequencyOut(&leading, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(frequencyOut);
    frequencyOut << frequency;
    QCOMPARE(bytes.left(8), leading);

    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    // This constructor takes the size from the record as well. The atEnd check below proves that
    // it consumes all 29 bytes, which matters when more data follows in the same stream.
    MotorPrimitive copy(nullptr, in);
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    QCOMPARE(copy.type(), code);
    QCOMPARE(copy.color(), motor.color());
    QCOMPARE(copy.label(), motor.label());
    // QCOMPARE allows a tiny difference between doubles; the comparison of the leading 8 bytes
    // above is the exact one.
    QCOMPARE(copy.frequency(), frequency);
    QCOMPARE(copy.vel(), qint16(vel));
    QCOMPARE(copy.velRight(), qint16(velRight));
    QCOMPARE(copy.size(), size);
    QCOMPARE(copy.span(), span);
    QCOMPARE(copy.startBeat(), startBeat);
    QVERIFY(copy.testAttribute(Qt::WA_DeleteOnClose));
}

void TestMotorPrimitive::dragRecordRoundTrip()
{
    MotorPrimitive motor(nullptr, 40, 30);
    motor.setType(MotorRecord::BackAndForth);
    motor.setFrequency(0.25);
    motor.setVel(-70);
    motor.setVelRight(33);
    const QByteArray bytes = dragRecord(motor);
    QCOMPARE(bytes.size(), 16);

    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    // The drag record holds no size, so the caller supplies it: the copy is 150 wide although the
    // source was 40. It holds no span either, which therefore stays 0.
    MotorPrimitive copy(nullptr, 150, 30, in);
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(copy.type(), int(MotorRecord::BackAndForth));
    QCOMPARE(copy.color(), QColor("lightblue"));
    QCOMPARE(copy.frequency(), 0.25);
    QCOMPARE(copy.vel(), qint16(-70));
    QCOMPARE(copy.velRight(), qint16(33));
    QCOMPARE(copy.size(), QSize(150, 30));
    QCOMPARE(copy.span(), 0);
}

void TestMotorPrimitive::kindByteIsUnsigned()
{
    // A file record with frequency 1.0 and kind byte c8. Read as unsigned that is 200; as a signed
    // byte it would be 200 - 256 = -56.
    const QByteArray bytes = QByteArray::fromHex("3ff0000000000000"
                                                 "0032"
                                                 "0032"
                                                 "00000028"
                                                 "0000001e"
                                                 "c8"
                                                 "00000001"
                                                 "00000002");
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    MotorPrimitive motor(nullptr, in);
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(motor.type(), 200);
    QCOMPARE(motor.toolTipText(), QString("unkonwn primitive"));
    // Written back as the same byte.
    QCOMPARE(fileRecord(motor), bytes);
}

void TestMotorPrimitive::shortRecordMarksStream_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("length");
    // The lengths fall at chosen points of the two layouts. In the drag record, 9 is the kind plus
    // 5 of the 8 frequency bytes, and 15 lacks one byte of the right velocity. In the file record,
    // 9 leaves one byte of the first velocity, 20 ends just before the kind, and 28 lacks the last
    // byte.
    QTest::newRow("drag empty") << false << 0;
    QTest::newRow("drag cut in frequency") << false << 9;
    QTest::newRow("drag cut in right velocity") << false << 15;
    QTest::newRow("file cut in velocity") << true << 9;
    QTest::newRow("file cut before kind") << true << 20;
    QTest::newRow("file cut in start beat") << true << 28;
}

void TestMotorPrimitive::shortRecordMarksStream()
{
    QFETCH(bool, file);
    QFETCH(int, length);
    MotorPrimitive motor(nullptr, 40, 30);
    const QByteArray bytes = (file ? fileRecord(motor) : dragRecord(motor)).left(length);
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    // Each copy exists only to make its constructor read. It is destroyed at once, while the error
    // status stays on the stream for the check below.
    if (file)
        MotorPrimitive copy(nullptr, in);
    else
        MotorPrimitive copy(nullptr, 40, 30, in);
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
}

void TestMotorPrimitive::selectedIsLighterButDragImageIsNot()
{
    MotorPrimitive motor(nullptr, 40, 30);
    motor.setType(MotorRecord::Spin);
    // Right of the kind's name and above the pattern drawing: plain body.
    const QPoint centre(34, 9);
    const QColor orchid("darkorchid");

    QCOMPARE(motor.grab().toImage().pixelColor(centre), orchid);
    motor.select();
    // Compared through rgb() because lighter() computes with 16-bit channels, while a pixel read
    // from the image has only 8 bits per channel; comparing the QColor objects could fail on that
    // difference.
    QCOMPARE(motor.grab().toImage().pixelColor(centre).rgb(), orchid.lighter(150).rgb());
    // Taken while the motor is still selected, so finding the plain orchid here shows that the
    // selection does not reach the drag image. The corner is fully transparent.
    const QImage drag = motor.dragPixmap()->toImage();
    QCOMPARE(drag.pixelColor(centre), orchid);
    QCOMPARE(drag.pixelColor(0, 0).alpha(), 0);
    // The drag image has a dark outline along its edge.
    const QColor edge = drag.pixelColor(20, 0);
    QVERIFY(edge.alpha() > 0);
    // Dark orchid has an HSV value of 204, so the outline must stay below 153.
    QVERIFY(edge.value() < orchid.value() * 3 / 4);
    motor.deselect();
    QCOMPARE(motor.grab().toImage().pixelColor(centre), orchid);
}

QTEST_MAIN(TestMotorPrimitive)
#include "tst_MotorPrimitive.moc"
