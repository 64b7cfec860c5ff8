/*
 * Checks song loading on audio that has been through a lossy codec, with sox and soxi as
 * independent judges of what the loader should find. initTestCase synthesises the track, runs the
 * encoder and decoder, and loads the result once into m_wave and m_beats. The tests after it only
 * read those two and m_decoded, so they do not depend on each other, but all of them need that
 * first load.
 */
#include "BeatList.h"
#include "TestWav.h"
#include "WaveData.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cmath>
#include <memory>

// A real song: written here as a click track at 120 beats per minute, encoded
// with tags by lame, decoded by mpg123 -w and loaded. Runs in bin/, beside
// the real tracker once that is built.
class TestRealSong : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_wave, which is given its address: members are destroyed in reverse order,
    // so the window outlives the wave.
    QWidget m_window;
    std::unique_ptr<WaveData> m_wave;
    std::unique_ptr<BeatList> m_beats;
    QString m_decoded;

    // Waits up to two minutes. A program that cannot start, crashes, times out or exits non-zero
    // gives false, and `output` is then left as it was.
    static bool run(const QString &program, const QStringList &arguments,
                    QByteArray *output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning() << program << arguments << process.readAllStandardError();
            return false;
        }
        if (output) {
            *output = process.readAllStandardOutput();
        }
        return true;
    }

    // Interleaved stereo: at 44100 a click starts every 22050 frames, and its 880 Hz tone falls by
    // a factor of e every 441 frames (10 ms). The channels differ in level and in the sign of the
    // hum, so a mix taken from one channel alone would show. Peaks stay near 20000, well inside 16
    // bits.
    static QVector<int> clickTrack(int seconds, int rate)
    {
        QVector<int> values(seconds * rate * 2);
        const int beat = rate / 2;
        for (int i = 0; i < seconds * rate; ++i) {
            const int sinceBeat = i % beat;
            const double envelope = std::exp(-sinceBeat / (0.01 * rate));
            const double tone = std::sin(2 * M_PI * 880.0 * i / rate) * envelope;
            const double hum = 0.05 * std::sin(2 * M_PI * 110.0 * i / rate);
            values[2 * i] = int(std::lround(20000 * tone + 3000 * hum));
            values[2 * i + 1] = int(std::lround(9000 * tone - 6000 * hum));
        }
        return values;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString wav = m_dir.filePath("clicks.wav");
        const QString mp3 = m_dir.filePath("clicks.mp3");
        m_decoded = m_dir.filePath("temp.wav");
        QVERIFY(TestWav::write(wav, TestWav::file(TestWav::Layout(), clickTrack(8, 44100))));
        QVERIFY(run("lame", {"--quiet", "--tt", "Clicks", "--ta", "Tester", wav, mp3}));
        QVERIFY(run("mpg123", {"-q", "-w", m_decoded, mp3}));

        m_wave.reset(new WaveData(&m_window));
        m_beats.reset(new BeatList(2000));
        QVERIFY(m_wave->load(m_decoded, m_beats.get()));
    }

    void countAndFrequency()
    {
        QByteArray frames, rate;
        QVERIFY(run("soxi", {"-s", m_decoded}, &frames));
        QVERIFY(run("soxi", {"-r", m_decoded}, &rate));
        QCOMPARE(m_wave->sampleCount(), frames.trimmed().toUInt());
        // The 8 seconds written are 352800 frames; the trip through MP3 may lengthen the song but
        // must not shorten it.
        QVERIFY(m_wave->sampleCount() >= 8u * 44100u);
        QCOMPARE(m_wave->frequency(), rate.trimmed().toInt());
        QCOMPARE(m_beats->length(), int(m_wave->sampleCount()));
        QCOMPARE(m_beats->sampleRate(), 44100);
    }

    void monoSamples()
    {
        // sox halves and adds the channels, rounding; the song buffer truncates.
        const QString raw = m_dir.filePath("mono.raw");
        QVERIFY(run("sox", {"-D", m_decoded, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1",
                            raw, "remix", "1v0.5,2v0.5"}));
        QFile file(raw);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(quint32(bytes.size() / 2), m_wave->sampleCount());
        int loud = 0;
        for (quint32 i = 0; i < m_wave->sampleCount(); ++i) {
            const int expected = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
            const int actual = m_wave->song()[i];
            // A mean of 1.5 becomes 2 when rounded and 1 when truncated, so a difference of one is
            // accepted.
            if (std::abs(actual - expected) > 1) {
                QFAIL(qPrintable(
                    QString("frame %1: %2, sox says %3").arg(i).arg(actual).arg(expected)));
            }
            loud += std::abs(actual) > 5000;
        }
        // Two silent buffers would agree just as well; the loud frames show that the clicks came
        // through.
        QVERIFY(loud > 1000);
    }

    void beatsFromTheRealTracker()
    {
        // Without the library the load in initTestCase still succeeds, only with no beats, so the
        // count below would fail for want of a tracker.
        if (!QFile::exists(QCoreApplication::applicationDirPath() + "/qm-vamp-plugins.so")) {
            QSKIP("the real qm-vamp-plugins library is not built beside this test yet");
        }
        QVERIFY(m_beats->count() >= 4);
        // Starting at -1 allows a first beat on frame 0, while each later one must be strictly
        // greater.
        qint32 previous = -1;
        for (quint32 i = 0; i < m_beats->count(); ++i) {
            QVERIFY(m_beats->beat(i) > previous);
            QVERIFY(m_beats->beat(i) <= m_beats->length());
            previous = m_beats->beat(i);
        }
    }
};

// The QWidget member needs a QApplication, which this main creates before the test object.
QTEST_MAIN(TestRealSong)
#include "tst_realsong.moc"
