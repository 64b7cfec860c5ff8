/*
 * Checks a beat list of fixed capacity through its public calls alone: what it holds when new,
 * when full and after being emptied. The tests build their own lists, so they share no state and
 * can run in any order. Functions ending in _data supply the rows for the test of the same name.
 */
#include "BeatList.h"

#include <QtTest>

class TestBeatList : public QObject
{
    Q_OBJECT

private slots:
    void freshList()
    {
        BeatList list(2000);
        QCOMPARE(list.count(), 0u);
        QCOMPARE(list.sampleRate(), 0);
        QCOMPARE(list.length(), 0);
        QCOMPARE(list.beat(0), 0);
        list.setSampleRate(44100);
        list.setLength(123456);
        QCOMPARE(list.sampleRate(), 44100);
        QCOMPARE(list.length(), 123456);
    }

    void capacity_data()
    {
        QTest::addColumn<quint32>("capacity");
        QTest::addColumn<int>("offered");
        QTest::addColumn<quint32>("count");
        QTest::newRow("one over 2000") << 2000u << 2001 << 2000u;
        // The last beat that fits must still be stored: three offered to a capacity of 3 gives a
        // count of 3, not 2.
        QTest::newRow("exactly full") << 3u << 3 << 3u;
        QTest::newRow("capacity 0") << 0u << 5 << 0u;
    }
    void capacity()
    {
        QFETCH(quint32, capacity);
        QFETCH(int, offered);
        QFETCH(quint32, count);
        BeatList list(capacity);
        for (int i = 0; i < offered; ++i) {
            list.addBeat(1000 + i);
        }
        QCOMPARE(list.count(), count);
        for (quint32 i = 0; i < count; ++i) {
            QCOMPARE(list.beat(i), qint32(1000 + i));
        }
        // The index equal to the count is the first invalid one. It must read as 0, even when the
        // list is full and the index lies past its capacity.
        QCOMPARE(list.beat(count), 0);
        QCOMPARE(list.beat(count + 1000), 0);
    }

    void emptied_data()
    {
        QTest::addColumn<bool>("useReset");
        QTest::newRow("clear") << false;
        QTest::newRow("reset") << true;
    }
    void emptied()
    {
        QFETCH(bool, useReset);
        BeatList list(10);
        list.setSampleRate(48000);
        list.setLength(999);
        for (qint32 v : {11, -22, 33}) {
            list.addBeat(v);
        }
        // Both calls must drop the beats but keep the sample rate and length.
        useReset ? list.reset() : list.clear();
        QCOMPARE(list.count(), 0u);
        QCOMPARE(list.beat(0), 0);
        QCOMPARE(list.beat(2), 0);
        QCOMPARE(list.sampleRate(), 48000);
        QCOMPARE(list.length(), 999);
        // Older values past the count stay hidden; adding starts again at 0.
        list.addBeat(5);
        QCOMPARE(list.count(), 1u);
        QCOMPARE(list.beat(0), 5);
        QCOMPARE(list.beat(1), 0);
    }

    void keepsArrivalOrder()
    {
        BeatList list(4);
        for (qint32 v : {300, 100, -5, 100}) {
            list.addBeat(v);
        }
        // The values go down, below zero and repeat, so a list that sorted, filtered or merged
        // beats would fail here.
        const QVector<qint32> expected{300, 100, -5, 100};
        for (quint32 i = 0; i < 4; ++i) {
            QCOMPARE(list.beat(i), expected[int(i)]);
        }
    }
};

// No application object is created, since nothing here needs an event loop or widgets.
QTEST_APPLESS_MAIN(TestBeatList)
#include "tst_beatlist.moc"
