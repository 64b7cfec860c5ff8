/*
 * Checks how WavFile reads and writes the 44-byte PCM WAV header, with a QBuffer in place of a
 * file. The reading tests build headers with TestWav, pass them through readFrom and compare the
 * format and the two lengths the object holds afterwards. The writing tests start from makeFormat
 * and look at what writeHeader produced, and the round trip joins both halves. Each data row works
 * on its own WavFile, so no result depends on the order in which the tests run.
 */
#include "TestWav.h"
#include "WavFile.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Eight-bit samples are unsigned and other sizes signed. The round trip compares whole formats, so
// the type and codec set here must equal those readHeader fills in.
QAudioFormat makeFormat(QAudioFormat::Endian order, int channels, int rate, int bits)
{
    QAudioFormat format;
    format.setByteOrder(order);
    format.setChannelCount(channels);
    format.setCodec("audio/pcm");
    format.setSampleRate(rate);
    format.setSampleSize(bits);
    format.setSampleType(bits == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    return format;
}

// The bytes are taken by value because QBuffer needs a pointer to an array it may change. The
// buffer is gone on return, so later checks see only what the object kept.
bool readFrom(WavFile &wav, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return wav.readHeader(buffer);
}

} // namespace

class TestWavFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QAudioFormat::Endian>("order");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QAudioFormat::SampleType>("type");
        QTest::addColumn<qint64>("dataLength");
        QTest::addColumn<quint32>("headerDataLength");

        // The layout's own values already describe 16-bit stereo at 44100 Hz, so this row changes
        // none of them.
        TestWav::Layout stereo;
        // The header announces 999 bytes; the data length follows the file size.
        QTest::newRow("16-bit stereo 44100")
            << TestWav::header(stereo, 999) + QByteArray(100, 'x') << true
            << QAudioFormat::LittleEndian << 2 << 44100 << 16 << QAudioFormat::SignedInt
            << qint64(100) << 999u;
        TestWav::Layout mono8;
        mono8.channels = 1;
        mono8.bits = 8;
        mono8.rate = 8000;
        QTest::newRow("8-bit mono")
            << TestWav::header(mono8, 7) + QByteArray(7, 'x') << true << QAudioFormat::LittleEndian
            << 1 << 8000 << 8 << QAudioFormat::UnSignedInt << qint64(7) << 7u;
        TestWav::Layout wide;
        wide.bits = 24;
        wide.rate = 48000;
        // A false result does not mean an untouched object: the 24-bit format and both lengths are
        // filled in all the same, unlike with the headers in rejected().
        QTest::newRow("24-bit still fills the members")
            << TestWav::header(wide, 60) + QByteArray(60, 'x') << false
            << QAudioFormat::LittleEndian << 2 << 48000 << 24 << QAudioFormat::SignedInt
            << qint64(60) << 60u;
        TestWav::Layout big;
        // The tag decides the byte order of every number after it, so the expected order is the
        // only column that differs in kind here.
        big.tag = "RIFX";
        big.rate = 22050;
        QTest::newRow("RIFX numbers are big-endian")
            << TestWav::header(big, 8) + QByteArray(8, 'x') << true << QAudioFormat::BigEndian << 2
            << 22050 << 16 << QAudioFormat::SignedInt << qint64(8) << 8u;
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        // Starts from an empty format and length 0, so the values compared below must come from
        // readHeader.
        WavFile wav(QAudioFormat(), 0);
        QTEST(readFrom(wav, bytes), "accepted");
        QTEST(wav.format().byteOrder(), "order");
        QTEST(wav.format().channelCount(), "channels");
        QCOMPARE(wav.format().codec(), QString("audio/pcm"));
        QTEST(wav.format().sampleRate(), "rate");
        QTEST(wav.format().sampleSize(), "bits");
        QFETCH(int, bits);
        // The sample type is compared for 8 and 16 bits only; the type given in the 24-bit row is
        // not checked.
        if (bits == 8 || bits == 16) {
            QTEST(wav.format().sampleType(), "type");
        }
        // The two lengths come from different places. In the first row the buffer holds 144 bytes,
        // so 144 - 44 gives 100, while the header's own field still says 999.
        QTEST(wav.dataLength(), "dataLength");
        QTEST(wav.headerDataLength(), "headerDataLength");
    }

    void rejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = TestWav::header(TestWav::Layout(), 4) + QByteArray(4, 'x');
        // One byte less than a whole header.
        QTest::newRow("43 bytes") << good.left(43);
        TestWav::Layout floats;
        floats.formatCode = 3;
        QTest::newRow("format code 3") << TestWav::header(floats, 0);
        // Each tag row damages one four-byte tag of a copy, since replace works in place: offset 0
        // is the file tag, 8 the form and 12 the first chunk.
        QTest::newRow("first tag") << QByteArray(good).replace(0, 4, "RIFZ");
        QTest::newRow("form tag") << QByteArray(good).replace(8, 4, "WAVF");
        QTest::newRow("format chunk tag") << QByteArray(good).replace(12, 4, "data");
    }
    void rejected()
    {
        QFETCH(QByteArray, bytes);
        TestWav::Layout earlier;
        earlier.channels = 1;
        earlier.rate = 11025;
        WavFile wav(QAudioFormat(), 0);
        // A good header is read first, so that the object holds values a failed read could spoil:
        // mono, 11025 Hz and 10 data bytes.
        QVERIFY(readFrom(wav, TestWav::header(earlier, 10) + QByteArray(10, 'x')));
        const QAudioFormat before = wav.format();

        QVERIFY(!readFrom(wav, bytes));
        QCOMPARE(wav.format(), before);
        QCOMPARE(wav.dataLength(), qint64(10));
        QCOMPARE(wav.headerDataLength(), 10u);
    }

    void writtenBytes()
    {
        const WavFile wav(makeFormat(QAudioFormat::LittleEndian, 2, 44100, 16), 1000);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(wav.writeHeader(buffer));
        // "RIFF", 1036, "WAVE", "fmt ", 16, 1, 2, 44100, 176400, 4, 16, "data", 1000
        QCOMPARE(bytes.toHex(), QByteArray("524946460c040000"
                                           "57415645666d7420"
                                           "1000000001000200"
                                           "44ac000010b10200"
                                           "0400100064617461"
                                           "e8030000"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QAudioFormat>("format");
        QTest::addColumn<int>("dataBytes");
        QTest::newRow("16-bit stereo")
            << makeFormat(QAudioFormat::LittleEndian, 2, 44100, 16) << 400;
        QTest::newRow("8-bit mono") << makeFormat(QAudioFormat::LittleEndian, 1, 8000, 8) << 33;
        QTest::newRow("RIFX 16-bit stereo")
            << makeFormat(QAudioFormat::BigEndian, 2, 48000, 16) << 8;
    }
    void roundTrip()
    {
        QFETCH(QAudioFormat, format);
        QFETCH(int, dataBytes);
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QVERIFY(WavFile(format, dataBytes).writeHeader(out));
        QCOMPARE(bytes.size(), WavFile::HeaderSize);
        // The data must really follow the header, because dataLength() is taken from the buffer's
        // size; with the header alone it could not equal dataBytes.
        bytes += QByteArray(dataBytes, 'x');

        WavFile wav(QAudioFormat(), 0);
        QVERIFY(readFrom(wav, bytes));
        QCOMPARE(wav.format(), format);
        QCOMPARE(wav.dataLength(), qint64(dataBytes));
        QCOMPARE(wav.headerDataLength(), quint32(dataBytes));
    }

    void shortWriteFails()
    {
        QByteArray bytes;
        QBuffer readOnly(&bytes);
        readOnly.open(QIODevice::ReadOnly);
        // Qt warns when a read-only device is written to. Announcing the message keeps it out of
        // the log, and the test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
        QVERIFY(!WavFile(makeFormat(QAudioFormat::LittleEndian, 2, 44100, 16), 0)
                     .writeHeader(readOnly));
    }
};

QTEST_APPLESS_MAIN(TestWavFile)
#include "tst_wavfile.moc"
