/*
 * Runs the zumbo-inspect program as a child process on sound files that hold no dance, and checks
 * its exit code, its message on standard error and that standard output stays empty.
 * initTestCase() first fills a temporary folder with generated tones: WAV files written field by
 * field by writeWav(), and two MP3 files made from them by the lame encoder, which must be
 * installed. The table rows name those files without a folder; the test adds it before the call.
 * The last test gives the program a tiny full disk as its temporary folder, which needs root.
 */
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Writes a PCM WAV file with `channels` interleaved channels; big-endian ones
// are RIFX files.
void writeWav(const QString &path, int rate, int channels, const QVector<qint16> &interleaved,
              int bits = 16, QDataStream::ByteOrder order = QDataStream::LittleEndian)
{
    // QVERIFY returns without a value when it fails, so this helper has to be void.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    // QDataStream starts out big-endian. The order is set before the first number so that sizes,
    // header fields and samples agree with the RIFF or RIFX tag; writeRawData() is not affected by
    // it.
    s.setByteOrder(order);
    const quint32 bytes = quint32(interleaved.size()) * (bits / 8);
    s.writeRawData(order == QDataStream::LittleEndian ? "RIFF" : "RIFX", 4);
    // The size leaves out the tag and itself: 4 bytes "WAVE", 24 of format chunk and 8 of data
    // header make 36. One second of 16-bit stereo at 44100 Hz has 176400 data bytes, so 176436 is
    // written.
    s << quint32(36 + bytes);
    s.writeRawData("WAVEfmt ", 8);
    // Chunk length 16, format 1 for PCM, then channels, rate, bytes per second, bytes per frame
    // and bits. The product is taken in 64 bits because 2147483647 Hz x 2 x 16 overflows an int;
    // the quotient is then cut to the 32 bits of the field.
    s << quint32(16) << quint16(1) << quint16(channels) << quint32(rate)
      << quint32(quint64(rate) * channels * bits / 8) << quint16(channels * bits / 8)
      << quint16(bits);
    s.writeRawData("data", 4);
    s << bytes;
    for (qint16 x : interleaved) {
        // 8-bit WAV samples are unsigned around 128: 12000 becomes 46 + 128 = 174 and -12000
        // becomes 82.
        if (bits == 16)
            s << x;
        else
            s << quint8(x / 256 + 128);
    }
}

QVector<qint16> tone(int frames, int channels)
{
    QVector<qint16> x(frames * channels);
    // i / channels is an integer division giving the frame number, so both channels of a stereo
    // frame get the same value. The pitch is reckoned at 44100 Hz, whatever rate the header names
    // later.
    for (int i = 0; i < x.size(); ++i)
        x[i] = qint16(12000 * std::sin(2 * M_PI * 440 * (i / channels) / 44100.0));
    return x;
}

struct Run
{
    // -1 when the program crashed, a value that no row expects.
    int exitCode;
    QString out;
    QString err;
};

Run inspect(const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    // The program is looked for beside the test's own binary, so the build has to put both in one
    // folder.
    p.start(QCoreApplication::applicationDirPath() + "/zumbo-inspect", arguments);
    p.waitForFinished(120000);
    return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
               QString::fromUtf8(p.readAllStandardOutput()),
               QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestInspectCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesWhatIsNoDanceFile_data();
    void refusesWhatIsNoDanceFile();
    void fullTemporaryFolderIsNamed();

private:
    QTemporaryDir m_dir;
};

// QTest calls this once before the tests and runs none of them if a check here fails, so a missing
// lame shows up here and not as wrong messages later.
void TestInspectCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString monoWav = m_dir.filePath("mono.wav");
    writeWav(monoWav, 44100, 1, tone(44100, 1));
    writeWav(m_dir.filePath("song.wav"), 44100, 2, tone(44100, 2));
    writeWav(m_dir.filePath("eightbit.wav"), 44100, 2, tone(4410, 2), 8);
    writeWav(m_dir.filePath("rifx.wav"), 44100, 2, tone(44100, 2), 16, QDataStream::BigEndian);
    writeWav(m_dir.filePath("rifxmono.wav"), 44100, 1, tone(44100, 1), 16, QDataStream::BigEndian);
    writeWav(m_dir.filePath("rifx8.wav"), 44100, 2, tone(4410, 2), 8, QDataStream::BigEndian);
    // Rates at which no control signal can be carried, at either end.
    writeWav(m_dir.filePath("maxrate.wav"), 2147483647, 2, tone(4410, 2));
    writeWav(m_dir.filePath("lowrate.wav"), 1000, 2, tone(4410, 2));
    // Plain text under an MP3 name, so that the refusal has to come from the content.
    QFile text(m_dir.filePath("notes.mp3"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("these are not the sounds you are looking for\n");
    // Closing flushes the text to disk before another process reads it.
    text.close();
    // Mode m encodes one channel, mode s below two. execute() gives a negative value when lame
    // cannot be started, which fails the comparison with 0 too.
    QCOMPARE(QProcess::execute("lame", {"--quiet", "-m", "m", monoWav, m_dir.filePath("mono.mp3")}),
             0);
    QCOMPARE(QProcess::execute("lame", {"--quiet", "-m", "s", m_dir.filePath("song.wav"),
                                        m_dir.filePath("song.mp3")}),
             0);
}

// Exit code 2 stands for a file that was read but is no dance, 1 for wrong arguments or a file
// that cannot be read as sound.
void TestInspectCli::refusesWhatIsNoDanceFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("mono WAV") << QStringList{"mono.wav"} << 2 << "is mono";
    QTest::newRow("mono MP3") << QStringList{"mono.mp3"} << 2 << "is mono";
    QTest::newRow("stereo song WAV") << QStringList{"song.wav"} << 2 << "no control signal";
    QTest::newRow("stereo song MP3") << QStringList{"song.mp3"} << 2 << "no control signal";
    QTest::newRow("8-bit WAV") << QStringList{"eightbit.wav"} << 1 << "not 16-bit PCM";
    QTest::newRow("text file") << QStringList{"notes.mp3"} << 1 << "could not decode";
    QTest::newRow("missing file") << QStringList{"nothing-here.mp3"} << 1 << "cannot open";
    QTest::newRow("no file") << QStringList{} << 1 << "give one dance file";
    // A big-endian WAV is read as one: these are refused for what they hold.
    QTest::newRow("RIFX stereo song") << QStringList{"rifx.wav"} << 2 << "no control signal";
    QTest::newRow("RIFX mono") << QStringList{"rifxmono.wav"} << 2 << "is mono";
    QTest::newRow("RIFX 8-bit") << QStringList{"rifx8.wav"} << 1 << "not 16-bit PCM";
    QTest::newRow("WAV at 2147483647 Hz")
        << QStringList{"maxrate.wav"} << 2 << "too high a sample rate";
    QTest::newRow("WAV at 1000 Hz") << QStringList{"lowrate.wav"} << 2 << "too low a sample rate";
    // Rows from 1 s to 10 minutes; anything else, NaN too, is a usage error
    // before the file is read.
    const QString rowRange =
        QStringLiteral("--seconds-per-row needs a number of seconds from 1 to 600");
    // 0.999 and 600.5 lie just outside the two limits. song.wav alone ends with code 2, so code 1
    // here shows that the option was refused first.
    for (const char *value :
         {"x", "nan", "inf", "-inf", "1e-300", "0.999", "0", "-30", "600.5", "1e9"})
        QTest::addRow("row length %s", value)
            << QStringList{"--seconds-per-row", value, "song.wav"} << 1 << rowRange;
}

void TestInspectCli::refusesWhatIsNoDanceFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Options and their values stay as they are; just the sound file names get the folder.
    for (QString &a : arguments)
        if (a.endsWith(".wav") || a.endsWith(".mp3"))
            a = m_dir.filePath(a);
    const Run run = inspect(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// The decoder's output has nowhere to go: the message names the full disk,
// not the file.
void TestInspectCli::fullTemporaryFolderIsNamed()
{
    QTemporaryDir small;
    QVERIFY(small.isValid());
    // A disk that really runs full; mounting one needs root.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", small.path()}) != 0)
        QSKIP("mounting a small tmpfs needs root");
    // TMPDIR is changed for the child process alone; the test's own environment stays.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", small.path());
    // One second of 16-bit stereo decodes to 176400 bytes, far more than the 16 KiB of the mounted
    // disk.
    const Run run = inspect({m_dir.filePath("song.mp3")}, environment);
    // Unmounted before the checks, because a failing check returns at once and would leave the
    // disk mounted, and the folder could not be removed.
    QProcess::execute("umount", {small.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("the temporary folder %1 is on a full disk")
                                  .arg(QFileInfo(small.path()).absoluteFilePath())),
             qPrintable(run.err));
    QVERIFY2(!run.err.contains("not an MP3"), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestInspectCli)
#include "tst_dancecheckcli.moc"
