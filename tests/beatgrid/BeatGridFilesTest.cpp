/*
 * Checks that a beat grid survives its ways out of memory: label text, a binary section of
 * positions and bars, and a click track WAV. Sections are built either through BeatGridSection's
 * writers or number by number behind a matching tag, which lets the tests feed the reader counts
 * and positions that no sound grid has. The reader's answer is Absent, Damaged or Read. Bars
 * follow the positions and report through a message of their own, so the tests expect bad bars to
 * leave the beats intact. Streams on both sides get Zumbo::setStreamFormat before any data, as the
 * byte layout depends on it.
 */
#include "BeatGrid.h"
#include "BeatGridSection.h"
#include "BeatLabels.h"
#include "ClickTrack.h"
#include "Constants.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>

using Beats = std::vector<qint32>;
// addColumn and QFETCH carry the vector through Qt's meta type system. The macro specialises a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Beats)

namespace {

constexpr int Rate = 44100;
// Ten seconds are 441000 samples. A beat may lie on Length itself, which several grids below use
// as their last beat.
constexpr qint32 Length = 10 * Rate;

// The bytes after the LED section as the file holds them.
QByteArray sectionBytes(const std::function<void(QDataStream &)> &writer)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Must come before the writer runs: version and byte order apply only to what is streamed
    // afterwards.
    Zumbo::setStreamFormat(out);
    writer(out);
    return bytes;
}

// The length belongs to the song, not to the bytes, so the same bytes can read well for one song
// and be damaged for a shorter one.
BeatGridSection::ReadResult readSection(const QByteArray &bytes, qint32 length)
{
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    return BeatGridSection::read(in, length);
}

// Bars as raw numbers after the tag, as damage may leave them.
QByteArray rawBars(qint32 beatsPerBar, qint32 count, const Beats &downbeats)
{
    // The count is passed apart from the indices, so a row can announce two bars and hold one.
    return sectionBytes([&](QDataStream &out) {
        out << QString::fromLatin1(BeatGridSection::BarsTag) << beatsPerBar << count;
        for (qint32 index : downbeats)
            out << index;
    });
}

// A raw section with any count and positions, as damage may leave it.
QByteArray rawSection(const QString &tag, qint32 count, const Beats &beats)
{
    // With the grid's own tag this gives a grid section; with another tag it stands for a foreign
    // optional section.
    return sectionBytes([&](QDataStream &out) {
        out << tag << count;
        for (qint32 b : beats)
            out << b;
    });
}

} // namespace

// QTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name without the ending. A renamed pair must keep matching names.
class BeatGridFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void labelsRoundTrip();
    void readLabels_data();
    void readLabels();
    void sectionRoundTrip();
    void sectionAbsent();
    void damagedSection_data();
    void damagedSection();
    void sectionLayoutIsBigEndian();
    void everyPrefixAndNoiseIsRefused();
    void barsRoundTrip();
    void filesWithoutBarsAndReadersWithoutBars();
    void damagedBars_data();
    void damagedBars();
    void clickTrackHasAClickOnEveryBeat();
};

void BeatGridFilesTest::labelsRoundTrip()
{
    // 44101 is one sample past a full second. Six decimals write it as 1.000023, and 1.000023 *
    // 44100 = 44101.01 rounds back to 44101; three decimals would give 1.000 and lose the sample.
    const BeatGrid grid(Beats{0, 22050, 44101, 300000, Length}, Length, Rate);
    const QString text = BeatLabels::write(grid);
    QVERIFY(text.startsWith(QLatin1String("0.000000\t0.000000\t1\n0.500000\t0.500000\t2\n")));
    const BeatLabels::ReadResult read = BeatLabels::read(text, Length, Rate);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.beats, grid.beats());
}

void BeatGridFilesTest::readLabels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Beats>("beats");
    QTest::addColumn<int>("outside");
    QTest::addColumn<bool>("error");
    // The label runs from 1.0 to 1.5 s, yet only the start counts: 1.0 * 44100 = 44100. The second
    // label has an empty name and is still a beat.
    QTest::newRow("region labels use their start") << "1.0\t1.5\tverse\n2\t2\t\n"
                                                   << Beats{44100, 88200} << 0 << false;
    // The line that begins with a backslash holds a label's frequency range and gives no beat. The
    // two labels at 1.0 s become one beat, as a grid needs strictly increasing positions.
    QTest::newRow("unsorted, duplicate, CRLF, blank and frequency lines")
        << "2.0\t2.0\tb\r\n\\\t100\t2000\r\n\r\n1.0\t1.0\ta\r\n1.0\t1.0\tagain\r\n"
        << Beats{44100, 88200} << 0 << false;
    // -1 s and 11 s fall outside the ten seconds and are counted, not treated as errors, because
    // one label inside remains.
    QTest::newRow("labels outside the song are left out") << "-1\t-1\tx\n1\t1\ty\n11\t11\tz\n"
                                                          << Beats{44100} << 2 << false;
    QTest::newRow("not a time") << "one\t1\tx\n" << Beats{} << 0 << true;
    // The count of outside labels is kept even when the read fails for want of any beat.
    QTest::newRow("nothing inside the song") << "20\t20\tx\n" << Beats{} << 1 << true;
    QTest::newRow("empty file") << "" << Beats{} << 0 << true;
    QTest::newRow("not a number: nan") << "nan\tnan\tx\n" << Beats{} << 0 << true;
    QString many;
    // The last label is at 2000 * 0.004 = 8 s, inside the song, and neighbours are about 176
    // samples apart. So none is left out or merged, and the number of beats alone causes the
    // error.
    for (int i = 0; i < 2001; ++i)
        many += QStringLiteral("%1\t%1\t\n").arg(i * 0.004);
    QTest::newRow("more beats than a song may have") << many << Beats{} << 0 << true;
}

void BeatGridFilesTest::readLabels()
{
    QFETCH(QString, text);
    QFETCH(Beats, beats);
    QFETCH(int, outside);
    QFETCH(bool, error);
    const BeatLabels::ReadResult read = BeatLabels::read(text, Length, Rate);
    QCOMPARE(!read.error.isEmpty(), error);
    QCOMPARE(read.beats, beats);
    QCOMPARE(read.outside, outside);
}

void BeatGridFilesTest::sectionRoundTrip()
{
    Beats beats;
    // Fills the grid to its limit. With 2000 beats the last lies at 1999 * 200 + 7 = 399807, below
    // Length; a capacity above 2205 would need a smaller step.
    for (int i = 0; i < BeatGrid::Capacity; ++i)
        beats.push_back(i * 200 + 7);
    const BeatGrid grid(beats, Length, Rate);
    // QVERIFY returns from the lambda only, so a failed write is recorded as a failure while the
    // rest of the test still runs.
    const QByteArray bytes =
        sectionBytes([&](QDataStream &out) { QVERIFY(BeatGridSection::write(out, grid)); });
    const BeatGridSection::ReadResult read = readSection(bytes, Length);
    QCOMPARE(read.status, BeatGridSection::Status::Read);
    QCOMPARE(read.beats, beats);
}

void BeatGridFilesTest::sectionAbsent()
{
    // Nothing, a stray byte, or another optional section: no grid.
    QCOMPARE(readSection(QByteArray(), Length).status, BeatGridSection::Status::Absent);
    // One byte cannot even fill the four-byte length in front of a tag, so there is no tag to
    // recognise.
    QCOMPARE(readSection(QByteArray(1, '\x7f'), Length).status, BeatGridSection::Status::Absent);
    QCOMPARE(readSection(rawSection(QStringLiteral("x"), 1, {5}), Length).status,
             BeatGridSection::Status::Absent);
}

void BeatGridFilesTest::damagedSection_data()
{
    const QString tag = QString::fromLatin1(BeatGridSection::Tag);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint32>("length");
    QTest::newRow("count 0") << rawSection(tag, 0, {}) << Length;
    QTest::newRow("count negative") << rawSection(tag, -3, {}) << Length;
    QTest::newRow("count beyond 2000") << rawSection(tag, 2001, Beats(2001, 1)) << Length;
    // The count promises three positions and the bytes end after two.
    QTest::newRow("cut short") << rawSection(tag, 3, {1, 2}) << Length;
    QTest::newRow("not increasing") << rawSection(tag, 3, {1, 5, 5}) << Length;
    QTest::newRow("negative position") << rawSection(tag, 2, {-1, 5}) << Length;
    // The minus binds before the stream operator, so the song is one sample shorter than the last
    // beat's position.
    QTest::newRow("another song: beyond its end") << rawSection(tag, 2, {1, Length}) << Length - 1;
}

void BeatGridFilesTest::damagedSection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint32, length);
    const BeatGridSection::ReadResult read = readSection(bytes, length);
    QCOMPARE(read.status, BeatGridSection::Status::Damaged);
    QVERIFY(read.message.contains(QLatin1String("damaged")));
}

void BeatGridFilesTest::sectionLayoutIsBigEndian()
{
    const QByteArray bytes = sectionBytes([](QDataStream &out) {
        // Four different bytes make any swap of byte order visible. The same number serves as
        // length because a beat must not lie beyond the end.
        BeatGridSection::write(out, BeatGrid(Beats{0x01020304}, 0x01020304, Rate));
    });
    // QString: byte length then UTF-16 big-endian; then the count and the beat.
    const int tagBytes = int(std::strlen(BeatGridSection::Tag)) * 2;
    QCOMPARE(bytes.size(), 4 + tagBytes + 4 + 4);
    QCOMPARE(bytes.mid(4 + tagBytes), QByteArray::fromHex("0000000101020304"));
    // 0x36 is 54 bytes, or 27 UTF-16 characters, and 0061 is the letter a. A changed tag would
    // leave existing files without a grid, and this line fails if its length or first letter
    // changes.
    QCOMPARE(bytes.mid(0, 6), QByteArray::fromHex("000000360061"));
}

void BeatGridFilesTest::everyPrefixAndNoiseIsRefused()
{
    const BeatGrid grid(Beats{10, 20, 30000, Length}, Length, Rate);
    const QByteArray whole =
        sectionBytes([&](QDataStream &out) { BeatGridSection::write(out, grid); });
    QCOMPARE(readSection(whole, Length).status, BeatGridSection::Status::Read);
    QCOMPARE(readSection(QByteArray(), Length).status, BeatGridSection::Status::Absent);
    // Cut within the tag it is no grid section; cut after it, a damaged one.
    const int tagBytes = 4 + int(std::strlen(BeatGridSection::Tag)) * 2;
    // With a 54-byte tag and four beats the whole is 4 + 54 + 4 + 16 = 78 bytes. Cuts of 1 to 57
    // bytes must be Absent, cuts of 58 to 77 Damaged.
    for (int n = 1; n < whole.size(); ++n)
        QCOMPARE(readSection(whole.left(n), Length).status,
                 n < tagBytes ? BeatGridSection::Status::Absent : BeatGridSection::Status::Damaged);
    // Whatever the bytes, a section that reads is a sound grid for the song.
    quint32 seed = 7;
    for (int round = 0; round < 2000; ++round) {
        QByteArray noisy = whole;
        for (int k = 0; k < 3; ++k) {
            // A fixed seed and wrapping unsigned arithmetic give the same noise on each run, so a
            // failure can be repeated. The first step yields 1025555898, which puts 0x3D at byte
            // 42 of 78.
            seed = seed * 1664525u + 1013904223u;
            noisy[int(seed % quint32(noisy.size()))] = char(seed >> 24);
        }
        const BeatGridSection::ReadResult read = readSection(noisy, Length);
        // Noise may hit a position and still leave an increasing list, so Read is allowed here.
        // What counts is that the result passes the grid's own check, and that a refusal hands out
        // no beats.
        if (read.status == BeatGridSection::Status::Read)
            QVERIFY(BeatGrid(read.beats, Length, Rate).problem().isEmpty());
        else
            QVERIFY(read.beats.empty() &&
                    (read.status == BeatGridSection::Status::Absent || !read.message.isEmpty()));
    }
}

void BeatGridFilesTest::clickTrackHasAClickOnEveryBeat()
{
    // Declared before the QFile, so the file is closed before the directory is removed.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clicks.wav"));
    const int rate = 8000;
    // One second at a constant 100, not silence: a writer that lost the song between clicks would
    // show up as a difference of 100.
    const std::vector<qint16> song(size_t(rate), 100);
    const Beats beats{1000, 5000};
    QString error;
    QVERIFY(ClickTrack::write(file, song.data(), quint32(song.size()), rate, beats, &error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A 44-byte header, then one 16-bit sample per song sample: 44 + 16000 = 16044 bytes.
    QCOMPARE(bytes.size(), 44 + rate * 2);
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    const auto *pcm = reinterpret_cast<const qint16 *>(bytes.constData() + 44);
    // Largest distance from the song's level of 100 in a range that excludes its end; 0 means the
    // song alone is heard there.
    const auto peak = [&](int from, int to) {
        int p = 0;
        for (int i = from; i < to; ++i)
            p = std::max(p, std::abs(pcm[i] - 100));
        return p;
    };
    const int clickLength = int(ClickTrack::click(rate).size());
    for (qint32 b : beats)
        QVERIFY(peak(b, b + clickLength) > 10000);
    // Elsewhere the song is untouched.
    QCOMPARE(peak(0, 1000), 0);
    QCOMPARE(peak(1000 + clickLength, 5000), 0);
}

void BeatGridFilesTest::barsRoundTrip()
{
    // Seven beats, so downbeat indices run from 0 to 6. The sets below cover a start after an
    // upbeat, the last possible index and a bar length without any downbeat.
    const BeatGrid grid(Beats{100, 20000, 40000, 60000, 80000, 100000, 120000}, Length, Rate);
    for (const BeatGridSection::Bars &bars :
         {BeatGridSection::Bars{4, {1, 5}}, BeatGridSection::Bars{3, {0, 3, 6}},
          BeatGridSection::Bars{6, {}}, BeatGridSection::Bars{2, {0, 2, 4, 6}}}) {
        const QByteArray bytes = sectionBytes([&](QDataStream &out) {
            // Positions first, then bars: the reader looks for the bars tag right behind the last
            // position.
            QVERIFY(BeatGridSection::write(out, grid));
            QVERIFY(BeatGridSection::writeBars(out, bars));
        });
        const BeatGridSection::ReadResult read = readSection(bytes, Length);
        QCOMPARE(read.status, BeatGridSection::Status::Read);
        QCOMPARE(read.beats, grid.beats());
        QVERIFY(read.bars == bars);
        QVERIFY(read.barsMessage.isEmpty());
    }
}

void BeatGridFilesTest::filesWithoutBarsAndReadersWithoutBars()
{
    const BeatGrid grid(Beats{10, 20, 30000, Length}, Length, Rate);
    const QByteArray before =
        sectionBytes([&](QDataStream &out) { BeatGridSection::write(out, grid); });
    const QByteArray now = sectionBytes([&](QDataStream &out) {
        BeatGridSection::write(out, grid);
        BeatGridSection::writeBars(out, BeatGridSection::Bars{4, {0}});
    });
    // A reader of the positions alone reads the bytes it read before and stops there.
    QVERIFY(now.startsWith(before));
    // Reads by hand as a program that knows no bars would: tag, count, positions, and nothing
    // more.
    QDataStream in(now);
    Zumbo::setStreamFormat(in);
    QString tag;
    qint32 count = 0;
    in >> tag >> count;
    // Round brackets make count zeros to read into; braces would make a list of two numbers.
    Beats beats(size_t(count), 0);
    for (qint32 &b : beats)
        in >> b;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(beats, grid.beats());
    QCOMPARE(in.device()->pos(), qint64(before.size()));
    // A file without bars reads as before, with no bars.
    const BeatGridSection::ReadResult old = readSection(before, Length);
    QCOMPARE(old.status, BeatGridSection::Status::Read);
    QCOMPARE(old.beats, grid.beats());
    // Zero beats per bar stands for no bars. The empty message tells this apart from bars that
    // were dropped as damaged.
    QCOMPARE(old.bars.beatsPerBar, 0);
    QVERIFY(old.barsMessage.isEmpty());
    // Another section after the positions is left for its own reader.
    const QByteArray other = before + rawSection(QStringLiteral("x"), 1, {5});
    QDataStream rest(other);
    Zumbo::setStreamFormat(rest);
    // To find out whether bars follow, the reader has to look at the next tag. Unless it leaves
    // the stream at the start of that section, the next line would not get x.
    QCOMPARE(BeatGridSection::read(rest, Length).bars.beatsPerBar, 0);
    rest >> tag;
    QCOMPARE(tag, QStringLiteral("x"));
}

void BeatGridFilesTest::damagedBars_data()
{
    // These bytes go behind a grid of four beats, so 0 to 3 are the valid indices and four bars
    // are the most it can hold. The first rows keep count and index valid, so that beats per bar
    // is the only cause.
    QTest::addColumn<QByteArray>("bars");
    QTest::newRow("no beats per bar") << rawBars(0, 1, {0});
    QTest::newRow("17 beats per bar") << rawBars(17, 1, {0});
    QTest::newRow("more bars than beats") << rawBars(4, 5, {0, 1, 2, 3, 4});
    QTest::newRow("index beyond the beats") << rawBars(4, 1, {4});
    QTest::newRow("negative index") << rawBars(4, 1, {-1});
    QTest::newRow("not increasing") << rawBars(2, 2, {2, 2});
    QTest::newRow("cut short") << rawBars(2, 2, {0});
    // Keeps the tag with its length and two of the four bytes of beats per bar. The tag is whole,
    // so this is damage and not a foreign section.
    QTest::newRow("cut before the count")
        << rawBars(2, 0, {}).left(int(4 + std::strlen(BeatGridSection::BarsTag) * 2 + 2));
}

void BeatGridFilesTest::damagedBars()
{
    QFETCH(QByteArray, bars);
    const BeatGrid grid(Beats{10, 20, 30000, Length}, Length, Rate);
    const QByteArray bytes =
        sectionBytes([&](QDataStream &out) { BeatGridSection::write(out, grid); }) + bars;
    const BeatGridSection::ReadResult read = readSection(bytes, Length);
    // The beats stand; only the bars are dropped, with a reason.
    QCOMPARE(read.status, BeatGridSection::Status::Read);
    QCOMPARE(read.beats, grid.beats());
    QCOMPARE(read.bars.beatsPerBar, 0);
    QVERIFY(read.bars.downbeats.empty());
    QVERIFY(!read.barsMessage.isEmpty());
}

// Supplies a main without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(BeatGridFilesTest)
#include "BeatGridFilesTest.moc"
