/*
 * Feeds small hand-made WAV files to WaveData::load and compares the mono mix, rate and frame
 * count with values worked out by hand, then checks which files are refused and what survives a
 * refusal. The last tests write into the control channel, which holds one value per frame, and
 * read all of it back to catch stray writes. Each test builds its own WaveData and BeatList; only
 * the temporary folder, the window and the tracker's environment setting are shared.
 */
#include "BeatList.h"
#include "TestWav.h"
#include "WaveData.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Song loading and the control channel, run beside the stand-in tracker set
// to report no beats.
class TestWaveData : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by the WaveData objects, which are locals of the tests and so are gone before it is
    // destroyed.
    QWidget m_window;

    // An empty path means the file could not be written; the load that follows then fails the
    // test.
    QString song(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        return TestWav::write(path, bytes) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ZT_FEATURES", "none");
    }

    void mix_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QVector<int>>("mono");

        TestWav::Layout stereo;
        // (1000 + 3001) / 2 is 2000.5 and gives 2000; the negative pair gives -2000, where
        // rounding down would give -2001. Likewise -3 / 2 gives -1.
        QTest::newRow("16-bit stereo, truncating toward zero")
            << TestWav::file(stereo, {1000, 3001, -1000, -3001, -3, 0}) << 44100
            << QVector<int>{2000, -2000, -1};
        // Three bytes are less than one four-byte frame. The pair of 32767s also needs a sum wider
        // than 16 bits, or the mean would come out wrong.
        QTest::newRow("16-bit stereo, trailing partial frame ignored")
            << TestWav::file(stereo, {10, 20, 32767, 32767}) + QByteArray(3, '\x7f') << 44100
            << QVector<int>{15, 32767};
        TestWav::Layout mono;
        mono.channels = 1;
        mono.rate = 22050;
        QTest::newRow("16-bit mono is its own mix") << TestWav::file(mono, {1234, -32768, 32767})
                                                    << 22050 << QVector<int>{1234, -32768, 32767};
        TestWav::Layout stereo8;
        stereo8.bits = 8;
        stereo8.rate = 8000;
        // An 8-bit sample b counts as (b - 128) * 256, so 0 is -32768, 128 is silence and 255 is
        // 32512. The first frame is then (-32768 + 32512) / 2 = -128.
        QTest::newRow("8-bit stereo centred and scaled")
            << TestWav::file(stereo8, {0, 255, 128, 128, 255, 255, 0, 0}) << 8000
            << QVector<int>{-128, 0, 32512, -32768};
        TestWav::Layout mono8 = stereo8;
        mono8.channels = 1;
        QTest::newRow("8-bit mono") << TestWav::file(mono8, {0, 128, 255, 129}) << 8000
                                    << QVector<int>{-32768, 0, 32512, 256};
        TestWav::Layout big;
        big.tag = "RIFX";
        big.rate = 48000;
        // Byte order matters here: read as little-endian, the sample 2 would be 512 and the second
        // frame would mix to 127 instead of -128.
        QTest::newRow("RIFX big-endian samples")
            << TestWav::file(big, {1000, 3001, -258, 2}) << 48000 << QVector<int>{2000, -128};
        TestWav::Layout three;
        three.channels = 3;
        // The divisor is the channel count: (3 + 3 - 9) / 3 = -1 and (300 + 0 + 0) / 3 = 100.
        QTest::newRow("three channels averaged")
            << TestWav::file(three, {3, 3, -9, 300, 0, 0}) << 44100 << QVector<int>{-1, 100};
        // A song without frames still loads, and its song and control pointers must not be null.
        QTest::newRow("no frames") << TestWav::file(stereo, {}) << 44100 << QVector<int>{};
    }
    void mix()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rate);
        QFETCH(QVector<int>, mono);
        WaveData wave(&m_window);
        QCOMPARE(wave.frequency(), -1);
        QCOMPARE(wave.sampleCount(), 0u);
        BeatList beats(2000);

        // An expected message that never arrives fails the test, so each row, even the one without
        // frames, must get as far as starting the tracker.
        QTest::ignoreMessage(QtDebugMsg, "Running plugin: \"qm-vamp-plugins\"...");
        QVERIFY(wave.load(song("mix.wav", bytes), &beats));
        QCOMPARE(wave.sampleCount(), quint32(mono.size()));
        QCOMPARE(beats.length(), mono.size());
        QCOMPARE(beats.sampleRate(), rate);
        QCOMPARE(wave.frequency(), rate);
        QVERIFY(wave.song() && wave.control());
        for (int i = 0; i < mono.size(); ++i) {
            QCOMPARE(int(wave.song()[i]), mono[i]);
        }
    }

    void headerLines()
    {
        TestWav::Layout stereo;
        // The header claims 9999 data bytes but only 8 follow. The bytes really present decide the
        // length: 8 / 4 = 2 frames.
        const QString path = song("lines.wav", TestWav::header(stereo, 9999) + QByteArray(8, '\0'));
        WaveData wave(&m_window);
        BeatList beats(2000);
        QTest::ignoreMessage(QtDebugMsg, "channels = 2");
        QTest::ignoreMessage(QtDebugMsg, "byte order = 1");
        QTest::ignoreMessage(QtDebugMsg, "length = 16 freq: 44100 samp rate: 44100");
        QTest::ignoreMessage(QtDebugMsg, "dataL = 8 dataHL = 9999");
        QVERIFY(wave.load(path, &beats));
        QCOMPARE(wave.sampleCount(), 2u);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        TestWav::Layout stereo;
        const QByteArray good = TestWav::file(stereo, {1, 1, 2, 2});
        QTest::newRow("missing file") << "" << QByteArray() << "^cannot open .*missing\\.wav";
        // One byte short of the usual 44-byte WAV header.
        QTest::newRow("43 bytes") << "short.wav" << good.left(43) << "^not an 8- or 16-bit PCM WAV";
        TestWav::Layout floats;
        floats.formatCode = 3;
        QTest::newRow("format code 3")
            << "float.wav" << TestWav::file(floats, {1, 2}) << "^not an 8- or 16-bit PCM WAV";
        TestWav::Layout wide;
        // The six bytes are one whole 24-bit stereo frame, so the sample width is the only reason
        // to refuse it.
        wide.bits = 24;
        QTest::newRow("24-bit") << "wide.wav" << TestWav::header(wide, 6) + QByteArray(6, '\1')
                                << "^not an 8- or 16-bit PCM WAV";
        TestWav::Layout none;
        // With zero channels a frame has no size, so no frame count could be worked out from the
        // data.
        none.channels = 0;
        QTest::newRow("no channels") << "none.wav" << TestWav::header(none, 4) + QByteArray(4, '\1')
                                     << "^not an 8- or 16-bit PCM WAV";
    }
    // A refused load treats its two targets differently: the beat list passed in is emptied, while
    // the song already in the WaveData is kept.
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        WaveData wave(&m_window);
        BeatList first(2000);
        // The rate of 32000 and the three values occur in none of the refused files, so a partly
        // replaced song would be noticed.
        TestWav::Layout mono;
        mono.channels = 1;
        mono.rate = 32000;
        QVERIFY(wave.load(song("earlier.wav", TestWav::file(mono, {7, 8, 9})), &first));

        BeatList beats(2000);
        // Planted so that the count of 0 below proves the list was cleared, not merely left empty.
        beats.addBeat(500);
        // An empty name stands for a file that is never created.
        const QString path = name.isEmpty() ? m_dir.filePath("missing.wav") : song(name, bytes);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(why));
        QVERIFY(!wave.load(path, &beats));
        QCOMPARE(beats.count(), 0u);
        // The earlier song stays loaded, unchanged.
        QCOMPARE(wave.frequency(), 32000);
        QCOMPARE(wave.sampleCount(), 3u);
        QCOMPARE(int(wave.song()[2]), 9);
    }

    void writeControl_data()
    {
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("n");
        QTest::addColumn<bool>("withValues");
        QTest::addColumn<bool>("written");
        QTest::newRow("last ten") << 90u << 10u << true << true;
        QTest::newRow("one past the end") << 91u << 10u << true << false;
        QTest::newRow("count 0") << 0u << 0u << true << false;
        QTest::newRow("no values") << 0u << 10u << false << false;
        // In 32 bits 0xfffffff0 + 0x20 wraps round to 16, which is below 100, so a plain check of
        // start + n against the length would let this run through.
        QTest::newRow("start far beyond") << 0xfffffff0u << 0x20u << true << false;
    }
    void writeControl()
    {
        QFETCH(quint32, start);
        QFETCH(quint32, n);
        QFETCH(bool, withValues);
        QFETCH(bool, written);
        WaveData wave(&m_window);
        const qint16 dummy = 1;
        // Before a song is loaded there is no control channel, so even a single value is refused.
        QVERIFY(!wave.writeControl(&dummy, 0, 1));
        BeatList beats(2000);
        QVERIFY(wave.load(
            song("hundred.wav", TestWav::file(TestWav::Layout(), QVector<int>(200, 5))), &beats));
        QCOMPARE(wave.sampleCount(), 100u);
        // Gives every sample the known value 26214, against which any stray write stands out.
        wave.fillControl();

        // At least one element, so that the row with count 0 still passes a pointer to a real
        // value and is refused for its count alone. The values are negative and distinct, so none
        // can be mistaken for the fill and a shifted run would show.
        QVector<qint16> values(qMax(int(n), 1));
        for (int i = 0; i < values.size(); ++i) {
            values[i] = qint16(-100 - i);
        }
        QCOMPARE(wave.writeControl(withValues ? values.constData() : nullptr, start, n), written);
        // The whole channel is compared: a refused run must leave it untouched, not write the part
        // that would have fitted.
        for (quint32 i = 0; i < 100; ++i) {
            const bool inRun = written && i >= start && i < start + n;
            QCOMPARE(wave.control()[i], inRun ? values[int(i - start)] : qint16(26214));
        }
    }

    void fillControl()
    {
        WaveData wave(&m_window);
        wave.fillControl(); // no song yet: nothing to fill
        BeatList beats(2000);
        QVERIFY(wave.load(
            song("fill.wav", TestWav::file(TestWav::Layout(), QVector<int>(1000, -7))), &beats));
        // 1000 stereo values make 500 frames, so this overwrites the entire channel, and a fill
        // that missed any sample would leave a 3 behind.
        QVERIFY(wave.writeControl(QVector<qint16>(500, 3).constData(), 0, 500));
        wave.fillControl();
        for (quint32 i = 0; i < wave.sampleCount(); ++i) {
            QCOMPARE(wave.control()[i], qint16(26214));
        }
    }
};

QTEST_MAIN(TestWaveData)
#include "tst_wavedata.moc"
