#include "BeatList.h"
#include "TestWav.h"
#include "WaveData.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cmath>

// The real tracker may place the last beat a few milliseconds past the song's
// end. Click tracks whose last click sits just before the end go through the
// real tracker beside this test in bin/; no beat may lie at or beyond the
// song's last sample, and every other click keeps its beat.
class TestSongEnd : public QObject
{
    Q_OBJECT

    static constexpr int Rate = 44100;
    static constexpr int BeatFrames = Rate / 2; // 120 beats per minute

    QTemporaryDir m_dir;
    QWidget m_window;

    // `clicks` clicks half a second apart; the song ends `tailMs` after the last.
    static QVector<int> clickTrack(int clicks, double tailMs)
    {
        const int frames = (clicks - 1) * BeatFrames + int(std::lround(tailMs * Rate / 1000.0));
        QVector<int> values(frames * 2);
        for (int i = 0; i < frames; ++i) {
            const double envelope = std::exp(-(i % BeatFrames) / (0.01 * Rate));
            const double tone = std::sin(2 * M_PI * 880.0 * i / Rate) * envelope;
            values[2 * i] = values[2 * i + 1] = int(std::lround(20000 * tone));
        }
        return values;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void noBeatAfterTheMusic_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<double>("tailMs");
        for (int clicks : {8, 16, 21}) {
            for (double tailMs : {0.5, 2.0, 5.0, 9.0, 9.9, 12.0}) {
                QTest::addRow("%d clicks, end %.1f ms after the last", clicks, tailMs)
                    << clicks << tailMs;
            }
        }
    }
    void noBeatAfterTheMusic()
    {
        QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() + "/qm-vamp-plugins.so"),
                 "the real tracker is built beside this test");
        QFETCH(int, clicks);
        QFETCH(double, tailMs);
        const QString wav = m_dir.filePath("clicks.wav");
        QVERIFY(TestWav::write(wav, TestWav::file(TestWav::Layout(), clickTrack(clicks, tailMs))));
        WaveData wave(&m_window);
        BeatList beats(2000);
        QVERIFY(wave.load(wav, &beats));
        const qint32 lastSample = beats.length() - 1;
        QVERIFY(beats.count() > 0);
        qint32 previous = -1;
        for (quint32 i = 0; i < beats.count(); ++i) {
            QVERIFY(beats.beat(i) > previous);
            previous = beats.beat(i);
        }
        QVERIFY2(previous < lastSample,
                 qPrintable(QString("beat at %1, last sample %2").arg(previous).arg(lastSample)));
        // The clicks before the last keep their beats: the tracker's grid
        // reaches at least the click before the end.
        QVERIFY2(previous >= (clicks - 2) * BeatFrames - BeatFrames / 4,
                 qPrintable(QString("last beat at %1").arg(previous)));
    }
};

QTEST_MAIN(TestSongEnd)
#include "tst_songend.moc"
