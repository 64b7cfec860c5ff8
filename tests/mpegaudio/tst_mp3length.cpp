// The length of MP3 files made by lame, whole, damaged and cut short, from
// their frame headers: the one definition the editor and the inspector use.
// Whole files are checked against what sox wrote and against what the real
// mpg123 decodes; the rows where the editor's old answer differed say so.
#include "Mp3Decoder.h"
#include "Mp3Length.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

constexpr int Seconds = 10;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray garbage(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 777;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

} // namespace

class Mp3LengthTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void lengths_data();
    void lengths();
    void decoderAgrees_data();
    void decoderAgrees();
    void unreadableFile();

private:
    // A 10-second noise song at `rate`, encoded by lame with `options`.
    QByteArray song(int rate, const QStringList &options);
    // Sample frames mpg123 decodes from `bytes`, -1 when it fails.
    qint64 decodedFrames(const QByteArray &bytes);

    QTemporaryDir m_dir;
};

QByteArray Mp3LengthTest::song(int rate, const QStringList &options)
{
    const QString wav = m_dir.filePath(QStringLiteral("song.wav"));
    const QString mp3 = m_dir.filePath(QStringLiteral("song.mp3"));
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
              QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"),
              wav, QStringLiteral("synth"), QString::number(Seconds), QStringLiteral("pinknoise"),
              QStringLiteral("vol"), QStringLiteral("0.3")}))
        return QByteArray();
    if (!run(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet"), QStringLiteral("--tt"),
                                                 QStringLiteral("Tagged")} +
                                         options + QStringList{wav, mp3}))
        return QByteArray();
    return readAll(mp3);
}

qint64 Mp3LengthTest::decodedFrames(const QByteArray &bytes)
{
    const QString mp3 = m_dir.filePath(QStringLiteral("decode.mp3"));
    const QString wav = m_dir.filePath(QStringLiteral("decode.wav"));
    QFile out(mp3);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return -1;
    out.close();
    Mp3Decoder decoder;
    decoder.start(mp3, wav, {QStringLiteral("-q")});
    if (decoder.wait() != Mp3Decoder::Result::Decoded)
        return -1;
    // mpg123 writes a plain 44-byte header: channels at 22, data length at 40.
    const QByteArray decoded = readAll(wav);
    if (decoded.size() < 44)
        return -1;
    const auto *head = reinterpret_cast<const uchar *>(decoded.constData());
    const int channels = qFromLittleEndian<quint16>(head + 22);
    return channels > 0 ? (decoded.size() - 44) / (2 * channels) : -1;
}

void Mp3LengthTest::lengths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // At least what sox wrote, and more only where no tag names the
    // encoder's delay and padding.
    QTest::addColumn<qint64>("minFrames");
    QTest::addColumn<qint64>("maxFrames");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<qint64>("ms");

    const QByteArray cbr = song(44100, {QStringLiteral("-b"), QStringLiteral("192")});
    const QByteArray vbr = song(44100, {QStringLiteral("-V"), QStringLiteral("2")});
    const QByteArray low = song(22050, {QStringLiteral("-b"), QStringLiteral("64")});
    const QByteArray tiny = song(8000, {QStringLiteral("-b"), QStringLiteral("16")});
    QVERIFY(!cbr.isEmpty() && !vbr.isEmpty() && !low.isEmpty() && !tiny.isEmpty());
    QByteArray damaged = cbr;
    damaged.insert(damaged.size() / 2, garbage(2048));
    // 20 KB of frames of a 22.05 kHz stream in the middle of a 44.1 kHz one.
    QByteArray spliced = cbr;
    spliced.insert(spliced.size() / 2, low.mid(low.size() / 2, 20000));

    // A tag whose body looks like frames (here: frames of the song itself)
    // is skipped whole.
    const QByteArray tagBody = cbr.mid(cbr.size() / 3, 20000);
    QByteArray tagged("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tagged.append(char((tagBody.size() >> shift) & 0x7f));
    tagged += tagBody + cbr;

    const qint64 full = 44100 * Seconds;
    const qint64 none = 0;
    // The editor's old answer counted the information frame and lame's delay
    // and padding as audio: 10,000 to 10,150 ms where 10,000 are.
    QTest::newRow("192 kbit/s, 44.1 kHz") << cbr << full << full << 44100 << qint64(10000);
    QTest::newRow("VBR") << vbr << full << full << 44100 << qint64(10000);
    QTest::newRow("MPEG 2, 22.05 kHz")
        << low << qint64(22050 * Seconds) << qint64(22050 * Seconds) << 22050 << qint64(10000);
    // A 144-byte frame has no room for lame's delay and padding after the
    // "Info" tag: they stay in the length, as in what mpg123 gives (at most
    // three frames of 576).
    QTest::newRow("MPEG 2.5, 8 kHz, no room for lame's tag")
        << tiny << qint64(8000 * Seconds) << qint64(8000 * Seconds + 3 * 576) << 8000 << qint64(-2);
    QTest::newRow("2 KB of garbage in the middle")
        << damaged << full << full << 44100 << qint64(10000);
    QTest::newRow("ID3v2 tag holding frames") << tagged << full << full << 44100 << qint64(10000);
    // The editor's old answer added the other stream's frames at their rate.
    QTest::newRow("frames of another stream in the middle")
        << spliced << full << full << 44100 << qint64(10000);
    // The information frame counts the frames lame wrote: a file cut short
    // still has the song's length, and the loss can be told. The editor's
    // old answer was the 5 s left.
    QTest::newRow("cut in the middle")
        << cbr.left(cbr.size() / 2) << full << full << 44100 << qint64(10000);
    QTest::newRow("garbage after a tag")
        << (cbr.left(200) + garbage(50000)) << none << none << 0 << qint64(-1);
    QTest::newRow("garbage") << garbage(100000) << none << none << 0 << qint64(-1);
    QTest::newRow("empty") << QByteArray() << none << none << 0 << qint64(-1);
}

void Mp3LengthTest::lengths()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, minFrames);
    QFETCH(qint64, maxFrames);
    QFETCH(int, sampleRate);
    QFETCH(qint64, ms);
    const Mp3Length length =
        Mp3Length::scan(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    const qint64 sampleFrames = length.sampleFrames();
    QVERIFY2(sampleFrames >= minFrames && sampleFrames <= maxFrames,
             qPrintable(QString::number(sampleFrames)));
    QCOMPARE(length.sampleRate(), sampleRate);
    // -2: whatever the sample frames come to.
    const qint64 expectedMs = ms == -2 ? sampleFrames * 1000 / sampleRate : ms;
    QCOMPARE(length.milliseconds(), expectedMs);
    // The same from a file.
    const QString file = m_dir.filePath(QStringLiteral("length.mp3"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    out.close();
    QCOMPARE(Mp3Length::scan(file).sampleFrames(), sampleFrames);
    QCOMPARE(Mp3Length::scan(file).milliseconds(), expectedMs);
}

// Whole files: the length is what mpg123 gives, with and without lame's
// information frame.
void Mp3LengthTest::decoderAgrees_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CBR with an information frame")
        << song(44100, {QStringLiteral("-b"), QStringLiteral("192")});
    QTest::newRow("VBR") << song(44100, {QStringLiteral("-V"), QStringLiteral("2")});
    QTest::newRow("MPEG 2.5, 8 kHz, no room for lame's tag")
        << song(8000, {QStringLiteral("-b"), QStringLiteral("16")});
    // The last frame before lame's ID3v1 tag counts (the editor's old answer
    // and the inspector's left it out).
    QTest::newRow("no information frame, ID3v1 tag at the end")
        << song(44100, {QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-t")});
}

void Mp3LengthTest::decoderAgrees()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const qint64 decoded = decodedFrames(bytes);
    QVERIFY(decoded > 0);
    const Mp3Length length =
        Mp3Length::scan(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    QCOMPARE(length.sampleFrames(), decoded);
}

void Mp3LengthTest::unreadableFile()
{
    const Mp3Length length = Mp3Length::scan(m_dir.filePath(QStringLiteral("missing.mp3")));
    QCOMPARE(length.sampleFrames(), qint64(0));
    QCOMPARE(length.milliseconds(), qint64(-1));
}

QTEST_GUILESS_MAIN(Mp3LengthTest)
#include "tst_mp3length.moc"
