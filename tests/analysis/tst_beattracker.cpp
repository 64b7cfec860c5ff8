/*
 * Loads generated mono songs through WaveData and checks both ends of the beat search: the blocks
 * that reach the plugin and the beats that come back. The plugin is steered by environment
 * variables, which outlive a test, so the tests set them again through setTracker before loading.
 * What the plugin received is read from its record file, while results arrive in a BeatList. Two
 * tests cancel the progress dialog from a timer that fires while the load is still running.
 */
#include "BeatList.h"
#include "ProgressDialogReporter.h"
#include "TestWav.h"
#include "TrackerRecord.h"
#include "WaveData.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// The beat tracker host, run against the stand-in tracker beside this
// executable while a decoy library of the same name sits on VAMP_PATH and in
// ~/vamp: any beat at frame 424242 would come from the decoy.
class TestBeatTracker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Must stay above m_dialogs, which takes its address when it is constructed.
    QWidget m_window;
    // The window's progress dialog for the tracker's runs.
    ProgressDialogReporter m_dialogs{&m_window};

    // Call this before loading, since the plugin reads most of these variables when an instance is
    // constructed. The two failure switches are removed, so a refusal set by an earlier test does
    // not carry over. ZT_RECORD is left alone; a test sets or unsets it itself.
    static void setTracker(const QByteArray &block, const QByteArray &step,
                           const QByteArray &domain, const QByteArray &features)
    {
        qputenv("ZT_BLOCK", block);
        qputenv("ZT_STEP", step);
        qputenv("ZT_DOMAIN", domain);
        qputenv("ZT_FEATURES", features);
        qunsetenv("ZT_OUTPUTS");
        qunsetenv("ZT_INIT");
    }

    // A mono song whose first samples are -32768 and 16384, then a ramp.
    QString monoSong(int frames, int rate)
    {
        TestWav::Layout mono;
        mono.channels = 1;
        mono.rate = quint32(rate);
        QVector<int> values(frames);
        for (int i = 0; i < frames; ++i) {
            // The ramp climbs by 37 and wraps within the 16-bit range: frame 2 is 74 - 32768 =
            // -32694. Neighbouring frames differ, so a block read from a wrong offset shows up in
            // the comparison.
            values[i] = i == 0 ? -32768 : i == 1 ? 16384 : (i * 37) % 65536 - 32768;
        }
        const QString path = m_dir.filePath("song.wav");
        // A failed write returns an empty path instead of the song's.
        return TestWav::write(path, TestWav::file(mono, values)) ? path : QString();
    }

    QString freshRecord()
    {
        const QString path = m_dir.filePath("record.txt");
        // The tracker only appends, so a file left by an earlier row would add its init line and
        // blocks to this run's counts.
        QFile::remove(path);
        qputenv("ZT_RECORD", QFile::encodeName(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The library must be present in both places first. Without the decoy, the tests could not
        // show that the host ignores the other search locations.
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/qm-vamp-plugins.so"));
        QVERIFY(QFile::exists(ZT_DECOY_DIR "/qm-vamp-plugins.so"));
        QVERIFY(QDir(m_dir.path()).mkpath("home/vamp"));
        QVERIFY(QFile::copy(ZT_DECOY_DIR "/qm-vamp-plugins.so",
                            m_dir.filePath("home/vamp/qm-vamp-plugins.so")));
        // Both variables must be set before a test loads a plugin, as they decide where a default
        // search would look.
        qputenv("HOME", QFile::encodeName(m_dir.filePath("home")));
        qputenv("VAMP_PATH", ZT_DECOY_DIR);
    }

    void feeding_data()
    {
        QTest::addColumn<QByteArray>("preferredBlock");
        QTest::addColumn<QByteArray>("preferredStep");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QVector<int>>("starts");
        // A block starts at each multiple of the step below the frame count. Here the block at 512
        // reaches frame 1536 and ends in 36 zeros, yet another still starts at 1024, with 476 song
        // frames and 548 zeros.
        QTest::newRow("1024/512, last block padded")
            << QByteArray("1024") << QByteArray("512") << 1500 << 44100 << 1024 << 512 << false
            << QVector<int>{0, 512, 1024};
        // With both preferences 0, the expected step equals the block size of 1024. The next start
        // would be 3072, past the 3000 frames.
        QTest::newRow("no preference, time domain")
            << QByteArray("0") << QByteArray("0") << 3000 << 22050 << 1024 << 1024 << false
            << QVector<int>{0, 1024, 2048};
        // The block grows to the step of 1024 rather than the step shrinking to 512. The block at
        // 2048 holds a single song frame followed by 1023 zeros.
        QTest::newRow("step above block, time domain")
            << QByteArray("512") << QByteArray("1024") << 2049 << 44100 << 1024 << 1024 << true
            << QVector<int>{0, 1024, 2048};
        // An empty song still initialises the plugin once, but no block is fed.
        QTest::newRow("0 frames") << QByteArray("256") << QByteArray("128") << 0 << 44100 << 256
                                  << 128 << false << QVector<int>{};
    }
    void feeding()
    {
        QFETCH(QByteArray, preferredBlock);
        QFETCH(QByteArray, preferredStep);
        QFETCH(int, frames);
        QFETCH(int, rate);
        QFETCH(int, block);
        QFETCH(int, step);
        QFETCH(bool, warned);
        QFETCH(QVector<int>, starts);
        setTracker(preferredBlock, preferredStep, "time", "none");
        const QString recordPath = freshRecord();
        const QString path = monoSong(frames, rate);

        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        BeatList beats(2000);
        // An announced message that never arrives fails the test, so these calls check the log as
        // well as keeping it quiet.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("\nVamp plugin search path: " +
                                                    QCoreApplication::applicationDirPath()));
        QTest::ignoreMessage(QtDebugMsg, "Running plugin: \"qm-vamp-plugins\"...");
        if (warned) {
            // The warning arrives as two separate messages, the second holding just the new size.
            QTest::ignoreMessage(QtDebugMsg,
                                 "WARNING: stepSize 1024 > blockSize 512, resetting blockSize to ");
            QTest::ignoreMessage(QtDebugMsg, "1024");
        }
        QTest::ignoreMessage(
            QtDebugMsg,
            qPrintable(QString("Using block size = %1, step size = %2").arg(block).arg(step)));
        QTest::ignoreMessage(QtDebugMsg, "feat rem. 0");
        QVERIFY(wave.load(path, &beats));
        QCOMPARE(beats.count(), 0u);

        // The plugin closes its file after each append, so the record is complete once load has
        // returned.
        const TrackerRecord record = TrackerRecord::read(recordPath);
        QCOMPARE(record.initCalls, 1);
        QCOMPARE(record.channels, 1);
        QCOMPARE(record.step, step);
        QCOMPARE(record.block, block);
        QCOMPARE(record.rate, double(rate));
        QCOMPARE(record.blocks.size(), starts.size());
        for (int b = 0; b < starts.size(); ++b) {
            const TrackerRecord::Block &fed = record.blocks[b];
            // Multiplying in 64 bits avoids overflow: frame 512 at 44100 Hz is 11609977 ns, while
            // the product before the division is 512000000000.
            const qint64 nanos = qint64(starts[b]) * 1000000000 / rate;
            // Time stamps are whole nanoseconds, rounded either way.
            QVERIFY(qAbs(qint64(fed.sec) * 1000000000 + fed.nsec - nanos) <= 1);
            QCOMPARE(fed.values.size(), block);
            for (int j = 0; j < block; ++j) {
                const int frame = starts[b] + j;
                // Samples are scaled by 32768, and frames past the end of the song must be fed as
                // silence.
                const float expected = frame < frames ? float(wave.song()[frame]) / 32768.0f : 0.0f;
                QCOMPARE(fed.values[j], expected);
            }
        }
        if (frames > 0) {
            // The loop above compares with the song as loaded. These two values come from the
            // known file contents instead: -32768 / 32768 is -1 and 16384 / 32768 is 0.5.
            QCOMPARE(record.blocks[0].values[0], -1.0f);
            QCOMPARE(record.blocks[0].values[1], 0.5f);
        }
    }

    void positions_data()
    {
        QTest::addColumn<QByteArray>("domain");
        QTest::addColumn<QByteArray>("blockAndStep");
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QVector<qint32>>("expected");
        QTest::addColumn<int>("remaining");
        // Blocks start at 0, 1024 and 2048, and the plugin stamps its beats 100 frames later.
        QTest::newRow("time stamps")
            << QByteArray("time") << QByteArray("1024") << QByteArray("stamped") << 3000
            << QVector<qint32>{100, 1124, 2148} << 0;
        // The song's last sample is frames - 1: a beat there or after it would
        // start a slot with no music, so it is dropped.
        QTest::newRow("time stamp one sample before the last")
            << QByteArray("time") << QByteArray("1024") << QByteArray("stamped") << 2150
            << QVector<qint32>{100, 1124, 2148} << 0;
        // With 2149 frames the last sample is 2148, exactly where the third beat would fall.
        QTest::newRow("time stamp at the last sample")
            << QByteArray("time") << QByteArray("1024") << QByteArray("stamped") << 2149
            << QVector<qint32>{100, 1124} << 0;
        // The block at 2048 starts inside the song, but its beat at 2148 lies beyond the last
        // sample, 2099.
        QTest::newRow("time stamp past the end")
            << QByteArray("time") << QByteArray("1024") << QByteArray("stamped") << 2100
            << QVector<qint32>{100, 1124} << 0;
        // An unstamped remaining feature falls at the end and is dropped.
        QTest::newRow("fallback at block start")
            << QByteArray("time") << QByteArray("44100") << QByteArray("unstamped") << 88202
            << QVector<qint32>{0, 44100, 88200} << 1;
        // Blocks starting at 0, 512, 1024 and 1536 give beats half a block of 1024 later. The
        // first three are kept; the fourth would be at 2048, past the last sample, 2047.
        QTest::newRow("fallback with input-domain adjustment")
            << QByteArray("frequency") << QByteArray("0") << QByteArray("unstamped") << 2048
            << QVector<qint32>{512, 1024, 1536} << 1;
        // No block is fed, so the one feature comes from the final call and must not become a
        // beat.
        QTest::newRow("0 frames: no beat")
            << QByteArray("frequency") << QByteArray("0") << QByteArray("unstamped") << 0
            << QVector<qint32>{} << 1;
        // The stamped feature at 1.5 s becomes 1.5 * 44100 = 66150, inside the 70000 frames. The
        // unstamped one is counted in the log but yields no beat.
        QTest::newRow("remaining features only")
            << QByteArray("time") << QByteArray("1024") << QByteArray("remaining") << 70000
            << QVector<qint32>{66150} << 2;
        QTest::newRow("no features") << QByteArray("time") << QByteArray("1024")
                                     << QByteArray("none") << 5000 << QVector<qint32>{} << 0;
    }
    void positions()
    {
        QFETCH(QByteArray, domain);
        QFETCH(QByteArray, blockAndStep);
        QFETCH(QByteArray, features);
        QFETCH(int, frames);
        QFETCH(QVector<qint32>, expected);
        QFETCH(int, remaining);
        setTracker(blockAndStep, blockAndStep, domain, features);
        // An earlier test may have left the variable set, and these rows need no record.
        qunsetenv("ZT_RECORD");
        const QString path = monoSong(frames, 44100);
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        BeatList beats(2000);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("feat rem. %1").arg(remaining)));
        QVERIFY(wave.load(path, &beats));
        QCOMPARE(beats.length(), frames);
        QCOMPARE(beats.sampleRate(), 44100);
        QCOMPARE(beats.count(), quint32(expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(beats.beat(quint32(i)), expected[i]);
        }
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("no outputs")
            << QByteArray("ZT_OUTPUTS") << QByteArray("0") << "ERROR: Plugin has no outputs!";
        // The sizes in the message are the 512 and 256 that the test passes to setTracker.
        QTest::newRow("initialise refused")
            << QByteArray("ZT_INIT") << QByteArray("refuse")
            << "ERROR: Plugin initialise (channels = 1, stepSize = 256, blockSize = 512) failed.";
    }
    void failures()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, line);
        setTracker("512", "256", "time", "stamped");
        qunsetenv("ZT_RECORD");
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        BeatList first(2000);
        QVERIFY(wave.load(monoSong(2000, 44100), &first));
        // A working run comes first, so the later failure can be blamed on the variable. With a
        // step of 256, blocks start at 0 to 1792, which makes 8, and the last beat at 1892 is
        // still inside the 2000 frames.
        QCOMPARE(first.count(), 8u);

        qputenv(variable.constData(), value);
        BeatList beats(2000);
        // This beat marks the list: a failed extraction must neither clear it nor add to it.
        beats.addBeat(77);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
        QVERIFY(!wave.extractBeats(&beats));
        QCOMPARE(beats.count(), 1u);
        QCOMPARE(beats.beat(0), 77);

        // Through load, the failure is logged and the fresh list stays empty.
        BeatList loaded(2000);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
        QTest::ignoreMessage(QtDebugMsg, "failed to get beats");
        // A song without beats is still a loaded song, so load returns true here although
        // extractBeats returned false.
        QVERIFY(wave.load(monoSong(2000, 44100), &loaded));
        QCOMPARE(loaded.count(), 0u);
    }

    void cancelDuringFirstBlock()
    {
        setTracker("1024", "1024", "time", "stamped");
        const QString recordPath = freshRecord();
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        BeatList beats(2000);
        bool sawDialog = false;
        // The timer cannot fire before events are processed, which happens inside load while the
        // dialog is open. The findings go into a flag because a failing QVERIFY in the lambda
        // would leave only the lambda, not the test.
        QTimer::singleShot(0, this, [&] {
            for (QProgressDialog *dialog : m_window.findChildren<QProgressDialog *>()) {
                sawDialog = dialog->labelText() == "Extracting Beats..." &&
                            dialog->windowTitle() == "Beatextractor" &&
                            dialog->windowModality() == Qt::WindowModal && dialog->isVisible() &&
                            dialog->maximum() == 10000;
                dialog->cancel();
            }
        });
        QTest::ignoreMessage(QtDebugMsg, "failed to get beats");
        QVERIFY(wave.load(monoSong(10000, 44100), &beats));
        QVERIFY(sawDialog);
        QCOMPARE(beats.count(), 0u);
        QCOMPARE(beats.beat(0), 0);
        // The plugin was fed one block before the click was noticed, although the song has room
        // for ten.
        QCOMPARE(TrackerRecord::read(recordPath).blocks.size(), 1);
        // A cancelled run must also remove its dialog from the window.
        QVERIFY(m_window.findChildren<QProgressDialog *>().isEmpty());
    }

    // The dialog moves only now and then while the tracker runs; a click on
    // Abort after it moved first still stops the run there.
    void cancelWhileRunning()
    {
        // A small step makes the run long enough to be interrupted: 2646000 frames at a step of 64
        // are 41344 blocks.
        setTracker("128", "64", "time", "none");
        const QString recordPath = freshRecord();
        const int frames = 44100 * 60;
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        BeatList beats(2000);
        int cancelledAt = -1;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QProgressDialog *dialog : m_window.findChildren<QProgressDialog *>()) {
                // Cancels just once, and not before the dialog has left 0, so this covers a later
                // look at the dialog than the first-block test does.
                if (cancelledAt < 0 && dialog->value() > 0) {
                    cancelledAt = dialog->value();
                    dialog->cancel();
                }
            }
        });
        watch.start();
        QTest::ignoreMessage(QtDebugMsg, "failed to get beats");
        QVERIFY(wave.load(monoSong(frames, 44100), &beats));
        watch.stop();
        QVERIFY(cancelledAt > 0);
        QVERIFY(cancelledAt < frames);
        QCOMPARE(beats.count(), 0u);
        // Stopped at the next look after the click, long before the end.
        const int blocks = TrackerRecord::read(recordPath).blocks.size();
        // The dialog counts frames, so if it stood at 6400 when cancelled, more than 100 blocks
        // must be on record. The upper limit is half the song, 20671 blocks.
        QVERIFY(blocks > cancelledAt / 64);
        QVERIFY(blocks < frames / 64 / 2);
        QVERIFY(m_window.findChildren<QProgressDialog *>().isEmpty());
    }
};

// A full application is needed for the window, the dialogs and the timers.
QTEST_MAIN(TestBeatTracker)
#include "tst_beattracker.moc"
