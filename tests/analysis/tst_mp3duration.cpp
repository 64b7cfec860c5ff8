// Lengths of MP3 files made by lame, whole, damaged and cut short, from their
// frame headers.
#include "Mp3Duration.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// True only if the program started, ended within two minutes by itself and returned 0. A program
// that is not installed also gives false.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A file that cannot be opened reads as empty, which lengths_data catches before it builds its
// rows.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray garbage(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each call, so a failure can be repeated. The
    // arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such a
    // generator repeat after short cycles.
    quint32 state = 777;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

} // namespace

class Mp3DurationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void lengths_data();
    void lengths();
    void unreadableFile();

private:
    // A 10-second noise song at `rate`, encoded by lame with `options`.
    QByteArray song(int rate, const QStringList &options);

    QTemporaryDir m_dir;
};

// Returns the encoded bytes, or an empty array if either program fails. The two file names are
// reused, so a call overwrites the files of the one before.
QByteArray Mp3DurationTest::song(int rate, const QStringList &options)
{
    const QString wav = m_dir.filePath(QStringLiteral("song.wav"));
    const QString mp3 = m_dir.filePath(QStringLiteral("song.mp3"));
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
              QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
              wav, QStringLiteral("synth"), QStringLiteral("10"), QStringLiteral("pinknoise"),
              QStringLiteral("vol"), QStringLiteral("0.3")}))
        return QByteArray();
    if (!run(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet"), QStringLiteral("--tt"),
                                                 QStringLiteral("Tagged")} +
                                         options + QStringList{wav, mp3}))
        return QByteArray();
    return readAll(mp3);
}

void Mp3DurationTest::lengths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");

    const QByteArray cbr = song(44100, {QStringLiteral("-b"), QStringLiteral("192")});
    const QByteArray vbr = song(44100, {QStringLiteral("-V"), QStringLiteral("2")});
    const QByteArray low = song(22050, {QStringLiteral("-b"), QStringLiteral("64")});
    const QByteArray tiny = song(8000, {QStringLiteral("-b"), QStringLiteral("16")});
    // Without the encoder's output the rows would test nothing, so a failure stops here.
    QVERIFY(!cbr.isEmpty() && !vbr.isEmpty() && !low.isEmpty() && !tiny.isEmpty());
    QByteArray damaged = cbr;
    // The garbage is inserted, not written over the song, so the expected length stays at 10
    // seconds.
    damaged.insert(damaged.size() / 2, garbage(2048));

    // A tag whose body looks like frames (here: frames of the song itself)
    // is skipped whole.
    const QByteArray tagBody = cbr.mid(cbr.size() / 3, 20000);
    // The size is given because the text holds zero bytes and would otherwise end after four.
    QByteArray tagged("ID3\x03\x00\x00", 6);
    // A tag stores its size as four groups of 7 bits, highest first: 20000 becomes 0, 1, 28, 32,
    // as 16384 + 28 * 128 + 32.
    for (int shift : {21, 14, 7, 0})
        tagged.append(char((tagBody.size() >> shift) & 0x7f));
    tagged += tagBody + cbr;

    // lame adds up to a frame of its own and its padding.
    QTest::newRow("192 kbit/s, 44.1 kHz") << cbr << 10000 << 10150;
    QTest::newRow("VBR") << vbr << 10000 << 10150;
    QTest::newRow("MPEG 2, 22.05 kHz") << low << 10000 << 10150;
    // A frame of 576 samples lasts 72 ms at 8 kHz against 26 ms for 1152 samples at 44.1 kHz, so
    // the upper limit is wider.
    QTest::newRow("MPEG 2.5, 8 kHz") << tiny << 10000 << 10300;
    QTest::newRow("2 KB of garbage in the middle") << damaged << 10000 << 10150;
    QTest::newRow("ID3v2 tag holding frames") << tagged << 10000 << 10150;
    QTest::newRow("cut in the middle") << cbr.left(cbr.size() / 2) << 4800 << 5200;
    // At 192 kbit/s a frame takes about 626 bytes, so these 200 hold no whole one and the answer
    // is -1.
    QTest::newRow("garbage after a tag") << (cbr.left(200) + garbage(50000)) << -1 << -1;
    QTest::newRow("garbage") << garbage(100000) << -1 << -1;
    QTest::newRow("empty") << QByteArray() << -1 << -1;
}

void Mp3DurationTest::lengths()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    const qint64 ms = Mp3Duration::ofBytes(bytes);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
    const QString file = m_dir.filePath(QStringLiteral("length.mp3"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    // Closing flushes the bytes to disk before ofFile opens the same path.
    out.close();
    // Reading from a file must agree with reading from memory, including the -1 for data without
    // frames.
    QCOMPARE(Mp3Duration::ofFile(file), ms);
}

void Mp3DurationTest::unreadableFile()
{
    // A missing file gives the same -1 as data without frames.
    QCOMPARE(Mp3Duration::ofFile(m_dir.filePath(QStringLiteral("missing.mp3"))), qint64(-1));
}

QTEST_MAIN(Mp3DurationTest)
#include "tst_mp3duration.moc"
