#include "BeatList.h"
#include "TestWav.h"
#include "WaveData.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Built twice: beside no tracker library at all, and beside a library of the
// right name that lacks "qm-tempotracker". A decoy library that would report
// beats sits on VAMP_PATH and in ~/vamp; it must never be used.
class TestTrackerPath : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("home/vamp"));
        QVERIFY(QFile::copy(ZT_DECOY_DIR "/qm-vamp-plugins.so",
                            m_dir.filePath("home/vamp/qm-vamp-plugins.so")));
        qputenv("HOME", QFile::encodeName(m_dir.filePath("home")));
        qputenv("VAMP_PATH", ZT_DECOY_DIR);
    }

    void onlyTheProgramFolderCounts()
    {
        QWidget window;
        WaveData wave(&window);
        const QString path = m_dir.filePath("song.wav");
        QVERIFY(TestWav::write(path, TestWav::file(TestWav::Layout(), QVector<int>(4000, 100))));

        const QByteArray failed =
            ": ERROR: Failed to load plugin \"qm-tempotracker\" from library \"qm-vamp-plugins\"";
        BeatList beats(2000);
        QTest::ignoreMessage(QtDebugMsg, qPrintable("\nVamp plugin search path: " +
                                                    QCoreApplication::applicationDirPath()));
        QTest::ignoreMessage(QtDebugMsg, failed.constData());
        QTest::ignoreMessage(QtDebugMsg, "failed to get beats");
        QVERIFY(wave.load(path, &beats));
        QCOMPARE(wave.sampleCount(), 2000u);
        QCOMPARE(beats.count(), 0u);

        // A list that already holds beats is left as it was.
        BeatList kept(2000);
        kept.addBeat(12);
        QTest::ignoreMessage(QtDebugMsg, failed.constData());
        QVERIFY(!wave.extractBeats(&kept));
        QCOMPARE(kept.count(), 1u);
        QCOMPARE(kept.beat(0), 12);
    }
};

QTEST_MAIN(TestTrackerPath)
#include "tst_trackerpath.moc"
