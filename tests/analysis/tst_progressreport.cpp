// The song buffer's long runs tell a reporter how far they got, stop when it
// asks, and hand it their failures; nothing here is a widget, and the test
// runs without a GUI.
#include "BeatList.h"
#include "ProgressReporter.h"
#include "TestWav.h"
#include "WaveData.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes down what it is told; asks to stop once it has heard `stopAfter`
// values.
class RecordingReporter : public ProgressReporter
{
public:
    void started(const QString &title, const QString &label, int maximum, bool showAtOnce) override
    {
        events
            << QStringLiteral("start %1|%2|%3|%4").arg(title, label).arg(maximum).arg(showAtOnce);
    }
    void relabelled(const QString &label) override { events << QStringLiteral("label ") + label; }
    void advanced(int value) override { values << value; }
    bool stopRequested() const override { return stopAfter >= 0 && values.size() >= stopAfter; }
    void finished() override { events << QStringLiteral("finish"); }
    void failed(const QString &title, const QString &reason) override
    {
        events << QStringLiteral("fail ") + title;
        reasons << reason;
    }

    QStringList events;
    QVector<int> values;
    QStringList reasons;
    int stopAfter = -1;
};

} // namespace

class ProgressReportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString song(int channels, int frames)
    {
        TestWav::Layout layout;
        layout.channels = quint16(channels);
        QVector<int> values(frames * channels);
        for (int i = 0; i < values.size(); ++i)
            values[i] = (i * 37) % 20000 - 10000;
        const QString path = m_dir.filePath(QStringLiteral("song.wav"));
        return TestWav::write(path, TestWav::file(layout, values)) ? path : QString();
    }

    static void setTracker(const QByteArray &block, const QByteArray &step)
    {
        qputenv("ZT_BLOCK", block);
        qputenv("ZT_STEP", step);
        qputenv("ZT_DOMAIN", "time");
        qputenv("ZT_FEATURES", "stamped");
        qunsetenv("ZT_OUTPUTS");
        qunsetenv("ZT_INIT");
        qunsetenv("ZT_RECORD");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/qm-vamp-plugins.so"));
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    // Started once, told of the start and the end, finished once; a stop
    // asked for ends the run with no beats, still finished once.
    void trackerRun_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<bool>("found");
        QTest::newRow("to the end") << -1 << true;
        QTest::newRow("stopped at the first look") << 1 << false;
    }
    void trackerRun()
    {
        QFETCH(int, stopAfter);
        QFETCH(bool, found);
        setTracker("1024", "1024");
        const int frames = 44100 * 2;
        WaveData wave;
        RecordingReporter reporter;
        reporter.stopAfter = stopAfter;
        wave.setProgressReporter(&reporter);
        BeatList beats(2000);
        if (!found)
            QTest::ignoreMessage(QtDebugMsg, "failed to get beats");
        QVERIFY(wave.load(song(1, frames), &beats));
        QCOMPARE(reporter.events, QStringList({QStringLiteral("start Beatextractor|Extracting "
                                                              "Beats...|88200|1"),
                                               QStringLiteral("finish")}));
        QVERIFY(!reporter.values.isEmpty());
        QCOMPARE(reporter.values.first(), 0);
        QVERIFY(std::is_sorted(reporter.values.begin(), reporter.values.end()));
        QCOMPARE(reporter.values.last() == frames, found);
        QCOMPARE(beats.count() > 0, found);
    }

    // The writer's run: the reason of a failure goes to the reporter after
    // the run has finished; without a reporter it fails as quietly.
    void writerFailure()
    {
        setTracker("1024", "1024");
        WaveData wave;
        BeatList beats(2000);
        QVERIFY(wave.load(song(2, 4410), &beats));
        wave.fillControl();
        RecordingReporter reporter;
        wave.setProgressReporter(&reporter);
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir emptyBin;
        qputenv("PATH", QFile::encodeName(emptyBin.path()));
        const QString mp3 = m_dir.filePath(QStringLiteral("dance.mp3"));
        const bool written = wave.writeMp3(mp3, QStringLiteral("A"), QStringLiteral("T"));
        wave.setProgressReporter(nullptr);
        const bool writtenQuietly = wave.writeMp3(mp3, QStringLiteral("A"), QStringLiteral("T"));
        qputenv("PATH", path);
        QVERIFY(!written);
        QVERIFY(!writtenQuietly);
        QCOMPARE(reporter.events,
                 QStringList({QStringLiteral("start MP3 Writer|Writing Wave...|4410|1"),
                              QStringLiteral("label Converting to MP3"), QStringLiteral("finish"),
                              QStringLiteral("fail MP3 Writer")}));
        QCOMPARE(reporter.values.first(), 0);
        QCOMPARE(reporter.values.last(), 4410);
        QCOMPARE(reporter.reasons.size(), 1);
        QVERIFY2(reporter.reasons[0].contains(QLatin1String("must be installed")),
                 qPrintable(reporter.reasons[0]));
        QVERIFY(!QFile::exists(mp3));
        QVERIFY(!QFile::exists(QStringLiteral("mp3temp.wav")));
    }
};

QTEST_GUILESS_MAIN(ProgressReportTest)
#include "tst_progressreport.moc"
