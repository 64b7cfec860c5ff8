/*
 * Checks the bytes that carry a dragged primitive: a head with the grab point and the width,
 * followed by the primitive's own drag record. Two tests fix the exact bytes for an LED and a
 * motor primitive, one takes a motor primitive through writing and reading, and one feeds damaged
 * heads. A reader calls readHead() first, which leaves the stream at the record for the
 * primitive's constructor to read.
 */
#include "Constants.h"
#include "DragPayload.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"

#include <QMimeData>
#include <QtTest>

#include <memory>

class TestDragPayload : public QObject
{
    Q_OBJECT

private slots:
    void ledPayloadBytes();
    void motorPayloadBytes();
    void payloadRoundTrip();
    void damagedHead_data();
    void damagedHead();
};

void TestDragPayload::ledPayloadBytes()
{
    LedPrimitive led(nullptr, 40, 30);
    led.setType(LedRecord::Blink);
    led.setFrequency(0.5);
    led.setLedMask(0x0005);
    std::unique_ptr<QMimeData> mime(DragPayload::create(Zumbo::LedMimeType, QPoint(12, 7), led));
    QCOMPARE(mime->formats(), QStringList{QString(Zumbo::LedMimeType)});
    const QByteArray bytes = mime->data(Zumbo::LedMimeType);
    // Hot spot 8 bytes, width 4, kind 4, frequency 8 and mask 2 make 26, high byte first. The
    // width 40 appears as 00000028.
    QCOMPARE(bytes.size(), 26);
    QCOMPARE(bytes, QByteArray::fromHex("0000000c00000007"
                                        "00000028"
                                        "00000003"
                                        "3fe0000000000000"
                                        "0005"));
}

void TestDragPayload::motorPayloadBytes()
{
    MotorPrimitive motor(nullptr, 40, 30);
    motor.setType(MotorRecord::DriveCustom);
    motor.setFrequency(0.5);
    motor.setVel(-100);
    motor.setVelRight(7);
    std::unique_ptr<QMimeData> mime(
        DragPayload::create(Zumbo::MotorMimeType, QPoint(-3, 2), motor));
    QCOMPARE(mime->formats(), QStringList{QString(Zumbo::MotorMimeType)});
    const QByteArray bytes = mime->data(Zumbo::MotorMimeType);
    // Two bytes more than for an LED, as two 16-bit speeds take the place of the mask. Negative
    // numbers are in two's complement: -3 is fffffffd, -100 is ff9c.
    QCOMPARE(bytes.size(), 28);
    QCOMPARE(bytes, QByteArray::fromHex("fffffffd00000002"
                                        "00000028"
                                        "00000004"
                                        "3fe0000000000000"
                                        "ff9c"
                                        "0007"));
}

void TestDragPayload::payloadRoundTrip()
{
    MotorPrimitive motor(nullptr, 85, 30);
    motor.setType(MotorRecord::Twist);
    motor.setFrequency(1.0 / 3.0);
    motor.setVel(42);
    motor.setVelRight(-42);
    std::unique_ptr<QMimeData> mime(
        DragPayload::create(Zumbo::MotorMimeType, QPoint(30, 4), motor));

    DragPayload payload(mime->data(Zumbo::MotorMimeType));
    QVERIFY(payload.readHead());
    QCOMPARE(payload.hotSpot(), QPoint(30, 4));
    QCOMPARE(payload.width(), 85);
    // The record holds no size, so the constructor is given one. It must use up the stream
    // exactly, or atEnd() fails.
    MotorPrimitive dropped(nullptr, 85, 30, payload.stream());
    QCOMPARE(payload.stream().status(), QDataStream::Ok);
    QVERIFY(payload.stream().atEnd());
    QCOMPARE(dropped.type(), int(MotorRecord::Twist));
    QCOMPARE(dropped.frequency(), 1.0 / 3.0);
    QCOMPARE(dropped.vel(), qint16(42));
    QCOMPARE(dropped.velRight(), qint16(-42));
}

void TestDragPayload::damagedHead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut in hot spot") << QByteArray::fromHex("0000000c000000");
    QTest::newRow("cut in width") << QByteArray::fromHex("0000000c0000000700");
    // This head and the next are complete, so the stream alone reports no error: readHead() has to
    // reject the width itself, here 0 and then -40.
    QTest::newRow("zero width") << QByteArray::fromHex("0000000c0000000700000000");
    QTest::newRow("negative width") << QByteArray::fromHex("0000000c00000007ffffffd8");
}

void TestDragPayload::damagedHead()
{
    QFETCH(QByteArray, bytes);
    DragPayload payload(bytes);
    QVERIFY(!payload.readHead());
}

QTEST_MAIN(TestDragPayload)
#include "tst_DragPayload.moc"
