// A track section of the choreography file read and written without any
// widget. The expected bytes are spelled out field by field in the test; the
// damaged sections say by hand what a reader keeps and reports.

#include "TrackSection.h"
#include "Constants.h"
#include "TrackNotation.h"

#include <QDataStream>
#include <QTest>

#include <limits>

namespace {

using TrackNotation::ledRecord;
using TrackNotation::motorRecord;

// The limit is exclusive: the last usable start is 20 with a span of 1, since 20 + 1 = 21 is the
// highest end below 22.
constexpr unsigned Boundaries = 22; // intervals 1 to 20

// Everything a stream writes, in the file's byte layout.
template <class Write> QByteArray streamed(Write write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The format has to be set before the first value goes out, as it governs how the stream lays
    // out what follows.
    Zumbo::setStreamFormat(out);
    write(out);
    return bytes;
}

// A tag as the file holds it: byte count, then UTF-16 big-endian.
QByteArray tagBytes(const char *text)
{
    QByteArray bytes;
    const QByteArray latin(text);
    const quint32 size = quint32(latin.size()) * 2;
    // Highest byte first, whatever the host's byte order: a tag of 26 characters has size 52 and
    // gives 00 00 00 34.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((size >> shift) & 0xFF));
    // A Latin-1 character is its own UTF-16 code unit with a zero high byte, so 'a' becomes 00 61.
    for (char c : latin)
        bytes.append('\0').append(c);
    return bytes;
}

QByteArray int32Bytes(qint32 value)
{
    return streamed([value](QDataStream &out) { out << value; });
}

// The parameter types set the field widths: 4 + 8 + 2 + 4 + 4 + 4 + 4 = 30 bytes a record. The
// height is fixed at 30, so entries compared with these bytes must carry that height too.
QByteArray ledBytes(qint32 kind, double frequency, qint16 mask, qint32 width, qint32 span,
                    qint32 start)
{
    return streamed([=](QDataStream &out) {
        out << kind << frequency << mask << width << qint32(30) << span << start;
    });
}

// Unlike the LED record, the kind is a single byte and comes after the height, which makes 8 + 2 +
// 2 + 4 + 4 + 1 + 4 + 4 = 29 bytes.
QByteArray motorBytes(qint8 kind, double frequency, qint16 vel, qint16 velRight, qint32 width,
                      qint32 span, qint32 start)
{
    return streamed([=](QDataStream &out) {
        out << frequency << vel << velRight << width << qint32(30) << kind << span << start;
    });
}

// LED records told apart by their start, all Constant at 1 Hz on LEDs 0-3.
QByteArray ledSection(qint32 count, const QList<int> &startSpanPairs)
{
    // The count is written as given, not derived from the pairs, so a section can claim more
    // records than it holds, or a negative number.
    QByteArray bytes = tagBytes(Zumbo::LedMimeType) + int32Bytes(count);
    // The pairs hold the start first while the record stores the span first, hence r + 1 before r.
    // A last value without a partner would be left out.
    for (int r = 0; r + 1 < startSpanPairs.size(); r += 2)
        bytes +=
            ledBytes(LedRecord::Constant, 1.0, 0x0F, 77, startSpanPairs[r + 1], startSpanPairs[r]);
    return bytes;
}

// Flattens the placements into the shape of the "placed" column, so that one comparison covers
// number, order, starts and spans.
QList<int> startsAndSpans(const std::vector<TrackPlacement> &placed)
{
    QList<int> list;
    for (const TrackPlacement &p : placed)
        list << p.start << p.span;
    return list;
}

} // namespace

class TrackSectionTest : public QObject
{
    Q_OBJECT

private slots:
    void writtenBytes();
    void roundTrip();
    // Qt Test builds the rows here and then runs damaged() once for each; only the _data suffix
    // ties the two, so they must be renamed together.
    void damaged_data();
    void damaged();
    void otherTrack();
};

// Records in the order given, span and start from the placement, width and
// height as given; a record of the other track, or none, is left out of the
// count.
void TrackSectionTest::writtenBytes()
{
    const std::vector<TrackPlacement> placed{{2, 4, ledRecord(LedRecord::Blink, 0.5, 0x05)},
                                             {10, 2, motorRecord(MotorRecord::Spin, 1.0, 40, -20)},
                                             {10, 2, ledRecord(LedRecord::Constant, 1.0, 0x81)}};
    // Entries point into the vector above, which must stay alive and must not grow while they are
    // in use.
    const std::vector<TrackSection::Entry> entries{
        {&placed[0], 39, 30}, {&placed[1], 19, 30}, {&placed[2], 19, 30}, {nullptr, 5, 30}};
    // A QVERIFY that fails inside the lambda leaves only the lambda: the test counts as failed,
    // but the comparisons below still run.
    const QByteArray ledWritten =
        streamed([&](QDataStream &out) { QVERIFY(TrackSection::write<LedRecord>(out, entries)); });
    QCOMPARE(ledWritten.toHex(), (tagBytes(Zumbo::LedMimeType) + int32Bytes(2) +
                                  ledBytes(LedRecord::Blink, 0.5, 0x05, 39, 4, 2) +
                                  ledBytes(LedRecord::Constant, 1.0, 0x81, 19, 2, 10))
                                     .toHex());
    // Plain numbers as a second check, independent of the helpers' layout: a tag of 4 + 26 * 2 =
    // 56 bytes, the count, and two records.
    QCOMPARE(ledWritten.size(), 56 + 4 + 2 * 30);

    const QByteArray motorWritten = streamed(
        [&](QDataStream &out) { QVERIFY(TrackSection::write<MotorRecord>(out, entries)); });
    QCOMPARE(motorWritten.toHex(), (tagBytes(Zumbo::MotorMimeType) + int32Bytes(1) +
                                    motorBytes(MotorRecord::Spin, 1.0, 40, -20, 19, 2, 10))
                                       .toHex());
    QCOMPARE(motorWritten.size(), 60 + 4 + 29);
}

void TrackSectionTest::roundTrip()
{
    // Covers the edges of the mask, none and all 16 bits (-1), and of the timeline: 20 + 1 ends on
    // 21, the last boundary allowed, as does 1 + 20 below.
    const std::vector<TrackPlacement> ledPlaced{{2, 4, ledRecord(LedRecord::Random, 2.0, 0x3C)},
                                                {6, 1, ledRecord(LedRecord::KnightRider, 0.25, 0)},
                                                {20, 1, ledRecord(LedRecord::Alternate, 4.0, -1)}};
    // A kind code without a move of its own (200) is kept through the file.
    const std::vector<TrackPlacement> motorPlaced{
        {1, 20, motorRecord(MotorRecord::DriveCustom, 0.5, -100, 100)},
    };
    // The motor kind takes one byte in the file, and as a signed byte 200 has the bits of -56, so
    // this shows that the code survives the narrowing.
    const std::vector<TrackPlacement> oddMotor{{3, 2, motorRecord(200, 1.0, 1, 2)}};
    for (const auto &placed : {ledPlaced, motorPlaced, oddMotor}) {
        std::vector<TrackSection::Entry> entries;
        for (const TrackPlacement &p : placed)
            entries.push_back({&p, 5, 30});
        // The first record decides for the whole list, so each list must be non-empty and hold one
        // track's records; the writer would leave out the others and the final comparison would
        // fail.
        const bool isLed = placed.front().record.get<LedRecord>() != nullptr;
        const QByteArray bytes = streamed([&](QDataStream &out) {
            if (isLed)
                TrackSection::write<LedRecord>(out, entries);
            else
                TrackSection::write<MotorRecord>(out, entries);
        });
        QDataStream in(bytes);
        Zumbo::setStreamFormat(in);
        std::vector<TrackPlacement> read;
        SectionReport report;
        QVERIFY(isLed ? TrackSection::read<LedRecord>(in, Boundaries, read, report)
                      : TrackSection::read<MotorRecord>(in, Boundaries, read, report));
        // The reader must stop exactly at the section's end, or whatever followed in the same
        // stream would be read from the wrong byte.
        QVERIFY(in.atEnd());
        QCOMPARE(report.skipped(), qint64(0));
        // Compares start, span and record in order. The width 5 and height 30 written above are
        // not part of a placement and go unchecked.
        QVERIFY(read == placed);
    }
}

void TrackSectionTest::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // What read() returns. It is false when records are missing or the data is cut short, but
    // stays true when records are merely dropped for their position.
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QList<int>>("placed"); // start, span pairs
    QTest::addColumn<int>("outside");
    QTest::addColumn<int>("overlapped");
    QTest::addColumn<qint64>("missing");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<qint32>("impossibleCount");

    // Start + span must stay below 22.
    QTest::newRow("records outside the timeline or of no length")
        << ledSection(5, {0, 2, 19, 3, 22, 1, 4, 0, 19, 2}) << true << QList<int>{19, 2} << 4 << 0
        << qint64(0) << false << 0;
    // The records 2+2 and 5+1 cover 2 to 3 and 5, and 3+3 covers 3 to 5, so it displaces both and
    // overlapped is 2.
    QTest::newRow("a later record takes over earlier ones")
        << ledSection(4, {2, 2, 5, 1, 3, 3, 9, 1}) << true << QList<int>{3, 3, 9, 1} << 0 << 2
        << qint64(0) << false << 0;
    // The data ends between two records, so 5 - 2 = 3 are missing but nothing counts as truncated.
    QTest::newRow("count beyond the records")
        << ledSection(5, {2, 1, 5, 1}) << false << QList<int>{2, 1, 5, 1} << 0 << 0 << qint64(3)
        << false << 0;
    QTest::newRow("huge count") << ledSection(std::numeric_limits<qint32>::max(), {2, 1}) << false
                                << QList<int>{2, 1} << 0 << 0
                                << qint64(std::numeric_limits<qint32>::max() - 1) << false << 0;
    // Three bytes less leave 27 of the second record's 30: it is dropped, counted as missing, and
    // the section is reported as truncated.
    QTest::newRow("last record cut short") << ledSection(2, {2, 1, 5, 1}).chopped(3) << false
                                           << QList<int>{2, 1} << 0 << 0 << qint64(1) << true << 0;
    // With two of the count's four bytes the number of records is unknown, so missing stays 0.
    QTest::newRow("count cut short") << (tagBytes(Zumbo::LedMimeType) + QByteArray(2, '\0'))
                                     << false << QList<int>{} << 0 << 0 << qint64(0) << true << 0;
    QTest::newRow("negative count reads nothing")
        << ledSection(-5, {2, 1}) << true << QList<int>{} << 0 << 0 << qint64(0) << false << -5;
}

void TrackSectionTest::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QFETCH(QList<int>, placed);
    QFETCH(int, outside);
    QFETCH(int, overlapped);
    QFETCH(qint64, missing);
    QFETCH(bool, truncated);
    QFETCH(qint32, impossibleCount);

    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    std::vector<TrackPlacement> read;
    SectionReport report;
    QCOMPARE(TrackSection::read<LedRecord>(in, Boundaries, read, report), whole);
    QCOMPARE(startsAndSpans(read), placed);
    QVERIFY(report.tagMatched);
    QCOMPARE(report.outside, outside);
    QCOMPARE(report.overlapped, overlapped);
    QCOMPARE(report.missing, missing);
    QCOMPARE(report.truncated, truncated);
    QCOMPARE(report.impossibleCount, impossibleCount);
    // The records share the same fields, so a reader that lost its place after a skipped record
    // would show up here.
    for (const TrackPlacement &p : read)
        QVERIFY(p.record == ledRecord(LedRecord::Constant, 1.0, 0x0F));
}

// The motor reader refuses the LED section: nothing read, the tag reported.
void TrackSectionTest::otherTrack()
{
    const QByteArray bytes = ledSection(1, {2, 1});
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    // Starts with a placement in it, to show that a refused section empties the list instead of
    // leaving old contents behind.
    std::vector<TrackPlacement> read{{4, 1, motorRecord(0, 1.0, 0, 0)}};
    SectionReport report;
    QVERIFY(!TrackSection::read<MotorRecord>(in, Boundaries, read, report));
    QVERIFY(read.empty());
    QVERIFY(!report.tagMatched);
    // A wrong tag is reported as such and not as data that ended early.
    QVERIFY(!report.truncated);
}

// Runs the tests without an application object, so nothing here may need widgets or an event loop.
QTEST_APPLESS_MAIN(TrackSectionTest)
#include "TrackSectionTest.moc"
