// MPEG audio frame headers by their bits, and the walk through streams built
// of them: tags, damage, cut ends, stream changes and information frames.
#include "Mp3FrameWalker.h"

#include <QtTest>

namespace {

// The first three header bytes; the fourth carries the channel mode.
struct Kind
{
    // Holds the last three sync bits, then version, layer and the no-CRC bit: 0xFB is 111 11 01 1,
    // so MPEG-1, Layer III, no CRC.
    uchar b1;
    // Bit rate index in the high four bits, then two sample rate bits, then the padding bit 0x02,
    // which is all that separates 0x90 from 0x92.
    uchar b2;
    // Whole frame length, header included. It must agree with b1 and b2, since the next header has
    // to lie where those bits say it does.
    int bytes;
};

constexpr Kind Mpeg1L3{0xFB, 0x90, 417};    // 128 kbit/s, 44.1 kHz
constexpr Kind Mpeg1L3Pad{0xFB, 0x92, 418}; // the same with a padding byte
// MPEG-2 and 2.5 halve the samples in a Layer III frame, so the factor is 72: 72 * 64000 / 22050 =
// 208.98 gives 208.
constexpr Kind Mpeg2L3{0xF3, 0x80, 208};    // 64 kbit/s, 22.05 kHz
constexpr Kind Mpeg25L3{0xE3, 0x28, 144};   // 16 kbit/s, 8 kHz
constexpr Kind Mpeg1L1{0xFF, 0x18, 48};     // 32 kbit/s, 32 kHz

// A frame of `kind` whose body is zeros (no sync pattern inside).
QByteArray frame(const Kind &kind, const QByteArray &bodyStart = QByteArray())
{
    // The fourth header byte stays zero too, which means stereo.
    QByteArray bytes(kind.bytes, '\0');
    bytes[0] = char(0xFF);
    bytes[1] = char(kind.b1);
    bytes[2] = char(kind.b2);
    // In an MPEG-1 stereo frame, 36 is the 4 header bytes plus 32 of side information. The text
    // must fit in the rest of the frame, or the array grows past kind.bytes.
    bytes.replace(36, bodyStart.size(), bodyStart);
    return bytes;
}

QByteArray frames(const Kind &kind, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += frame(kind);
    return bytes;
}

// An ID3v2.4 tag around `body`. The size field leaves out the 10-byte header and the footer, so
// the audio starts at body size + 10, or + 20 with a footer.
QByteArray id3Tag(const QByteArray &body, bool footer)
{
    QByteArray tag("ID3\x04\x00", 5);
    tag.append(char(footer ? 0x10 : 0));
    // Seven bits to a byte, highest first, so no size byte can look like a sync: 416 = 3 * 128 +
    // 32 becomes 00 00 03 20.
    for (int shift : {21, 14, 7, 0})
        tag.append(char((body.size() >> shift) & 0x7F));
    tag += body;
    if (footer)
        tag += QByteArray("3DI\x04\x00\x10", 6) + tag.mid(6, 4);
    return tag;
}

using Offsets = QVector<qint64>;

} // namespace

class Mp3FrameWalkerTest : public QObject
{
    Q_OBJECT

private slots:
    void headers_data();
    void headers();
    void walks_data();
    void walks();
    void infoFrames_data();
    void infoFrames();
};

void Mp3FrameWalkerTest::headers_data()
{
    QTest::addColumn<QByteArray>("header");
    // The raw two-bit field, not a version number: 3 is MPEG-1, 2 is MPEG-2, 0 is MPEG-2.5.
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("channels");

    // Fills the first column and hands back the row, so the caller must stream the other six in
    // the order declared above.
    const auto row = [](const char *name, uchar b1, uchar b2, uchar b3) -> QTestData & {
        const char bytes[] = {char(0xFF), char(b1), char(b2), char(b3)};
        return QTest::newRow(name) << QByteArray(bytes, sizeof bytes);
    };
    row("MPEG-1 III 128k 44.1 kHz", 0xFB, 0x90, 0x00) << 3 << 3 << 44100 << 417 << 1152 << 2;
    row("MPEG-1 III padded", 0xFB, 0x92, 0x00) << 3 << 3 << 44100 << 418 << 1152 << 2;
    row("MPEG-1 III 320k 48 kHz mono", 0xFB, 0xE4, 0xC0) << 3 << 3 << 48000 << 960 << 1152 << 1;
    row("MPEG-2 III 64k 22.05 kHz", 0xF3, 0x80, 0x40) << 2 << 3 << 22050 << 208 << 576 << 2;
    // 72 * 8000 / 16000 = 36, plus one padding byte.
    row("MPEG-2 III 8k 16 kHz padded", 0xF3, 0x1A, 0x00) << 2 << 3 << 16000 << 37 << 576 << 2;
    row("MPEG-2.5 III 16k 8 kHz", 0xE3, 0x28, 0xC0) << 0 << 3 << 8000 << 144 << 576 << 1;
    row("MPEG-2.5 III 8k 12 kHz", 0xE3, 0x14, 0x00) << 0 << 3 << 12000 << 48 << 576 << 2;
    row("MPEG-1 II 192k 48 kHz", 0xFD, 0xA4, 0x00) << 3 << 2 << 48000 << 576 << 1152 << 2;
    row("MPEG-1 I 32k 32 kHz", 0xFF, 0x18, 0x00) << 3 << 1 << 32000 << 48 << 384 << 2;
    row("MPEG-1 I padded slot", 0xFF, 0x1A, 0x00) << 3 << 1 << 32000 << 52 << 384 << 2;
    // Index 0 names no bit rate, so no length can be derived. From here on the rows are invalid
    // headers, marked by frameBytes 0.
    row("free bit rate", 0xFB, 0x00, 0x00) << 0 << 0 << 0 << 0 << 0 << 0;
    row("bad bit rate", 0xFB, 0xF0, 0x00) << 0 << 0 << 0 << 0 << 0 << 0;
    row("reserved sample rate", 0xFB, 0x9C, 0x00) << 0 << 0 << 0 << 0 << 0 << 0;
    row("reserved version", 0xEB, 0x90, 0x00) << 0 << 0 << 0 << 0 << 0 << 0;
    row("reserved layer", 0xF9, 0x90, 0x00) << 0 << 0 << 0 << 0 << 0 << 0;
    row("sync cut short", 0x7B, 0x90, 0x00) << 0 << 0 << 0 << 0 << 0 << 0;
}

void Mp3FrameWalkerTest::headers()
{
    QFETCH(QByteArray, header);
    QFETCH(int, frameBytes);
    const Mp3FrameHeader h =
        Mp3FrameHeader::parse(reinterpret_cast<const uchar *>(header.constData()));
    QCOMPARE(h.frameBytes, frameBytes);
    QCOMPARE(h.isValid(), frameBytes > 0);
    // The zeros in the other columns of an invalid row are not compared.
    if (!h.isValid())
        return;
    QTEST(h.version, "version");
    QTEST(h.layer, "layer");
    QTEST(h.sampleRate, "sampleRate");
    QTEST(h.samples, "samples");
    QTEST(h.channels, "channels");
}

void Mp3FrameWalkerTest::walks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("firstStreamOnly");
    QTest::addColumn<Offsets>("offsets");

    const QByteArray three = frames(Mpeg1L3, 3);
    const QByteArray garbage(100, '\x55');
    QTest::newRow("three frames") << three << false << Offsets{0, 417, 834};
    QTest::newRow("padding varies")
        << (frame(Mpeg1L3) + frame(Mpeg1L3Pad) + frame(Mpeg1L3)) << false << Offsets{0, 417, 835};
    QTest::newRow("MPEG-2.5 frames") << frames(Mpeg25L3, 3) << false << Offsets{0, 144, 288};
    QTest::newRow("layer I frames") << frames(Mpeg1L1, 2) << false << Offsets{0, 48};
    // The tag's body holds frames of its own, which are not walked.
    QTest::newRow("ID3v2 tag skipped")
        << (id3Tag(frames(Mpeg2L3, 2), false) + frames(Mpeg1L3, 2)) << false << Offsets{426, 843};
    QTest::newRow("ID3v2 tag with footer")
        << (id3Tag(frames(Mpeg2L3, 2), true) + frames(Mpeg1L3, 2)) << false << Offsets{436, 853};
    // The tag announces 834 bytes of body but the data ends at 500; the frames inside must not be
    // taken for audio.
    QTest::newRow("ID3v2 tag longer than the file")
        << id3Tag(frames(Mpeg1L3, 2), false).left(500) << false << Offsets{};
    // A frame followed by damage has no successor to confirm it.
    QTest::newRow("garbage between frames")
        << (frame(Mpeg1L3) + garbage + frames(Mpeg1L3, 2)) << false << Offsets{517, 934};
    QTest::newRow("garbage before the first frame")
        << (garbage + frames(Mpeg1L3, 2)) << false << Offsets{100, 517};
    // The cut frame is not reported, yet its intact header at 834 still confirms the one at 417.
    QTest::newRow("last frame cut short")
        << (frames(Mpeg1L3, 2) + frame(Mpeg1L3).left(200)) << false << Offsets{0, 417};
    // Three bytes cannot be a header, so they do not count against the last frame; four can, and
    // in the next row they cost it its place.
    QTest::newRow("fewer bytes than a header after the last frame")
        << (three + QByteArray(3, '\x55')) << false << Offsets{0, 417, 834};
    QTest::newRow("a header's worth of bytes after the last frame")
        << (three + QByteArray(4, '\x55')) << false << Offsets{0, 417};
    // lame ends a tagged file with an ID3v1 tag of 128 bytes.
    const QByteArray id3v1 = "TAG" + QByteArray(125, '\x55');
    QTest::newRow("ID3v1 tag after the last frame")
        << (three + id3v1) << false << Offsets{0, 417, 834};
    QTest::newRow("\"TAG\" and fewer bytes than an ID3v1 tag after the last frame")
        << (three + id3v1.left(100)) << false << Offsets{0, 417};
    // At the change the first stream's last frame is followed by another
    // stream's header; the walk picks up the new stream unless held to the first.
    const QByteArray change = frames(Mpeg1L3, 2) + frames(Mpeg2L3, 2);
    // The frame at 417 is dropped for want of a matching successor; the new stream starts at 834
    // and goes on at 834 + 208 = 1042.
    QTest::newRow("stream change") << change << false << Offsets{0, 834, 1042};
    QTest::newRow("stream change, first stream only") << change << true << Offsets{0};
    QTest::newRow("free bit rate")
        << QByteArray("\xFF\xFB\x00\x00", 4).repeated(3) << false << Offsets{};
    QTest::newRow("empty") << QByteArray() << false << Offsets{};
}

void Mp3FrameWalkerTest::walks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, firstStreamOnly);
    QFETCH(Offsets, offsets);
    Mp3FrameWalker walker(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(),
                          firstStreamOnly ? Mp3FrameWalker::FirstStreamOnly
                                          : Mp3FrameWalker::AnyStream);
    Offsets found;
    while (walker.next()) {
        QVERIFY(walker.header().isValid());
        // The walker points into the caller's buffer, so `bytes` has to stay alive and unchanged
        // during the walk.
        QCOMPARE(walker.frame(),
                 reinterpret_cast<const uchar *>(bytes.constData()) + walker.offset());
        found.append(walker.offset());
    }
    QCOMPARE(found, offsets);
    // Once the walk has ended, another call must still return false.
    QVERIFY(!walker.next());
}

void Mp3FrameWalkerTest::infoFrames_data()
{
    QTest::addColumn<QByteArray>("first");
    // Empty where no information tag may be found.
    QTest::addColumn<QByteArray>("tag");

    QTest::newRow("Xing") << frame(Mpeg1L3, "Xing\0\0\0\x0F") << QByteArray("Xing");
    QTest::newRow("Info") << frame(Mpeg1L3, "Info\0\0\0\x0F") << QByteArray("Info");
    QTest::newRow("MPEG-2 Xing") << frame(Mpeg2L3, "Xing") << QByteArray("Xing");
    QTest::newRow("plain audio frame") << frame(Mpeg1L3) << QByteArray();
    // A tag deep inside the frame is audio data that happens to spell it.
    QByteArray deep = frame(Mpeg1L3);
    deep.replace(200, 4, "Xing");
    QTest::newRow("tag past the side info") << deep << QByteArray();
}

void Mp3FrameWalkerTest::infoFrames()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, tag);
    // The frames behind must be of the first one's stream, or they would not confirm it. The cast
    // matters: where char is signed, at(1) is negative and would not equal the plain uchar.
    const Kind &kind = first.at(1) == char(Mpeg2L3.b1) ? Mpeg2L3 : Mpeg1L3;
    const QByteArray bytes = first + frames(kind, 2);
    Mp3FrameWalker walker(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    QVERIFY(walker.next());
    const uchar *info = walker.infoTag();
    QCOMPARE(info != nullptr, !tag.isEmpty());
    if (info)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(info), 4), tag);
    // The frames behind it are plain audio.
    QVERIFY(walker.next());
    // The answer belongs to the current frame; a tag found in the first must not linger.
    QCOMPARE(walker.infoTag(), nullptr);
}

QTEST_MAIN(Mp3FrameWalkerTest)
#include "tst_mp3framewalker.moc"
