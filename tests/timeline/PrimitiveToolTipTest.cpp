/*
 * Checks the tool tip of a primitive as one exact string, so wording, line breaks and rounding all
 * count. Qt Test runs text() once for each row of text_data(), which fetches the columns by the
 * names and types declared there.
 */
#include "PrimitiveToolTip.h"

#include <QtTest>

class PrimitiveToolTipTest : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
};

void PrimitiveToolTipTest::text_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("span");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one beat") << "Spin"
                              << "Velocity: -70" << 0.0 << 1 << 0.5
                              << "Spin\nVelocity: -70\nStart: 0:00.00\nLength: 1 beat, 0.50 s";
    // Both times round to hundredths: 61.239 s gives 1:01.24 and 3.996 s gives 4.00.
    QTest::newRow("minutes") << "Twist"
                             << "Frequency: 0.50\nVelocity: 50" << 61.239 << 8 << 3.996
                             << "Twist\nFrequency: 0.50\nVelocity: 50\nStart: 1:01.24\n"
                                "Length: 8 beats, 4.00 s";
    // Rounding has to carry into the minutes: 3599.999 s becomes 60:00.00, not 59:60.00, and
    // minutes run past 59 without an hours field.
    QTest::newRow("an hour") << "Random"
                             << "Frequency: 4.00" << 3599.999 << 2 << 1.0
                             << "Random\nFrequency: 4.00\nStart: 60:00.00\nLength: 2 beats, 1.00 s";
    // With no name the text starts at the parameters, without a blank first line.
    QTest::newRow("unknown kind") << QString() << "unkonwn primitive" << 2.5 << 3 << 1.5
                                  << "unkonwn primitive\nStart: 0:02.50\nLength: 3 beats, 1.50 s";
}

// Name, parameters, start as m:ss.cc, length in beats and in seconds.
void PrimitiveToolTipTest::text()
{
    QFETCH(QString, name);
    QFETCH(QString, parameters);
    QFETCH(double, start);
    QFETCH(int, span);
    QFETCH(double, length);
    QFETCH(QString, expected);
    QCOMPARE(PrimitiveToolTip::text(name, parameters, start, span, length), expected);
}

QTEST_APPLESS_MAIN(PrimitiveToolTipTest)
#include "PrimitiveToolTipTest.moc"
