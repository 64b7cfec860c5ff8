#include "DanceFixture.h"

#include "ControlDecoder.h"
#include "DanceAudio.h"
#include "PrimitiveToWav.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

// A device node of the test's own (the memory devices null, 3, and full, 7)
// where it can make one: run as root, a program that replaced the node by a
// file would otherwise replace the system's. Without root the system's node
// cannot be replaced and is used.
QString device(const DanceFixture &f, const char *name, int minor)
{
    const QString own = f.path(QLatin1String(name));
    QFile node(own);
    if (QProcess::execute("mknod", {"-m", "666", own, "c", "1", QString::number(minor)}) == 0 &&
        node.open(QIODevice::WriteOnly))
        return own;
    QFile::remove(own);
    return QStringLiteral("/dev/") + QLatin1String(name);
}

constexpr qint16 High = ControlSignal::HighLevel;
constexpr qint16 Low = ControlSignal::LowLevel;

ControlDecoder::Result decodeChannel(const QVector<qint16> &channel, int rate)
{
    return ControlDecoder(rate).decode(channel.constData(), quint32(channel.size()));
}

bool generate(DanceFixture &f, const QString &fileName)
{
    f.wave()->fillControl();
    PrimitiveToWav encoder(f.window());
    f.bars()->choreography()->setTags(QStringLiteral("Title"), QStringLiteral("Artist"));
    return encoder.generate(fileName, f.wave(), *f.bars()->choreography());
}

// Closes message boxes that a failing writer shows, so the test goes on.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(50);
    }
    QStringList texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

} // namespace

class TestDanceFile : public QObject
{
    Q_OBJECT

private slots:
    void everyIntervalCarriesTheChoreography();
    void refusals();
    void intervalsFollowTheBoundaries_data();
    void intervalsFollowTheBoundaries();
    void boundaryBeyondTheSongStopsTheWalk();
    void writerFailureIsReported();
    void roundTrip_data();
    void roundTrip();
    void inspectorShowsTheDance();
    void inspectorOutputsGoWhereTheySay();
    void inspectorCatchesADamagedDance_data();
    void inspectorCatchesADamagedDance();
    void inspectorReadsABigEndianWav();
};

// Every beat interval starts with a low sync after idle samples, its frames
// follow back to back and carry the primitives' states at their first sample;
// a second generation writes the same channel.
void TestDanceFile::everyIntervalCarriesTheChoreography()
{
    DanceFixture f(44100, 12.0);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.3, 0.5);
    QVERIFY(f.placeEveryKind());
    // The Random pattern draws its table when first evaluated: seeded here,
    // its states are known to the evaluation below.
    const unsigned seed = 22;
    std::srand(seed);
    QVERIFY(generate(f, f.path("dance.mp3")));
    QVERIFY(QFile::exists(f.path("dance.mp3")));
    const QVector<qint16> first = f.control();
    QVERIFY(generate(f, f.path("again.mp3")));
    QCOMPARE(f.control(), first);

    // Expected intervals and states come from the beats and the placements
    // alone, not from the tracks that the encoder reads.
    std::vector<Independent::Pattern *> randoms;
    for (Independent::Pattern &p : f.patterns()) {
        if (p.kind == LedRecord::Random)
            randoms.push_back(&p);
    }
    QCOMPARE(int(randoms.size()), 1);
    Independent::drawTables(randoms, seed);
    const std::vector<qint64> bounds = f.boundaries();
    QCOMPARE(bounds.size(), size_t(f.bars()->slotCount()));
    const ControlDecoder::Result r = decodeChannel(first, 44100);
    QCOMPARE(r.undecodable.size(), 0);
    const ControlSignal signal(44100);
    int k = 0;
    bool sawMotion = false;
    bool sawLight = false;
    for (unsigned i = 1; i + 2 <= bounds.size(); ++i) {
        const quint32 start = quint32(bounds[i]);
        const quint32 end = quint32(bounds[i + 1]);
        if (i > 1)
            QCOMPARE(first[int(start) - 1], High);
        quint32 expectedStart = start;
        for (; k < r.frames.size() && r.frames[k].start < end; ++k) {
            const DecodedFrame &frame = r.frames[k];
            QCOMPARE(frame.start, expectedStart);
            QCOMPARE(frame.startsInterval, frame.start == start);
            const double x = double(frame.start - start) / (end - start);
            qint16 left = 0;
            qint16 right = 0;
            quint8 leds = 0;
            if (const Independent::Move *m = Independent::holder(f.moves(), int(i)))
                Independent::wheels(*m, int(i) - m->start + x, left, right);
            if (const Independent::Pattern *l = Independent::holder(f.patterns(), int(i)))
                leds = Independent::leds(*l, int(i) - l->start + x);
            QCOMPARE(frame.leftByte, ControlSignal::velocityByte(left));
            QCOMPARE(frame.rightByte, ControlSignal::velocityByte(right));
            QCOMPARE(frame.leds, leds);
            sawMotion |= left != 0;
            sawLight |= leds != 0;
            int ones = 0;
            for (quint8 byte : {frame.leftByte, frame.rightByte, frame.leds})
                ones += __builtin_popcount(byte);
            expectedStart +=
                signal.syncPulse() + ones * signal.longPulse() + (24 - ones) * signal.shortPulse();
        }
        QCOMPARE(first[int(start)], Low);
        // The frame that did not fit was longer than what was left.
        QVERIFY(end - expectedStart <= signal.maxFrameLength());
        QVERIFY(expectedStart < end);
    }
    QCOMPARE(k, r.frames.size());
    QVERIFY(sawMotion && sawLight);
}

void TestDanceFile::refusals()
{
    DanceFixture f(44100, 3.0);
    QVERIFY(f.loaded());
    // No beats yet: nothing to encode, no message.
    PrimitiveToWav encoder(f.window());
    QVERIFY(!encoder.generate(f.path("a.mp3"), f.wave(), *f.bars()->choreography()));
    // Beats but no song.
    f.setRegularBeats(0.5, 0.5);
    WaveData noSong(f.window());
    QTest::ignoreMessage(QtDebugMsg, "negative or zero sampling freq");
    QVERIFY(!encoder.generate(f.path("a.mp3"), &noSong, *f.bars()->choreography()));
    // A rate at which a 0 bit would have no sample.
    DanceFixture slow(2000, 3.0);
    QVERIFY(slow.loaded());
    slow.setRegularBeats(0.5, 0.5);
    QTest::ignoreMessage(QtDebugMsg, "sampling freq too low for the control signal: 2000");
    QVERIFY(!generate(slow, slow.path("a.mp3")));
    QVERIFY(!QFile::exists(f.path("a.mp3")) && !QFile::exists(slow.path("a.mp3")));
}

void TestDanceFile::intervalsFollowTheBoundaries_data()
{
    QTest::addColumn<QVector<qint32>>("beats");
    QTest::addColumn<unsigned>("slotCount");
    QTest::addColumn<QVector<quint32>>("intervalStarts");
    QTest::addColumn<QString>("message");
    // Boundaries 0, 0, p and the song's end.
    QTest::newRow("one beat inside the song")
        << QVector<qint32>{22050} << 4u << QVector<quint32>{0, 22050} << QString();
    // No boundary added at the start: the first beat is there.
    QTest::newRow("first beat at sample 0")
        << QVector<qint32>{0, 66150} << 4u << QVector<quint32>{0, 66150} << QString();
    // Beats out of order give an interval that ends before it starts; it is
    // skipped and the others are encoded. (The first interval's frames end
    // with idle samples from 44096 on, where the third interval begins.)
    QTest::newRow("reversed interval")
        << QVector<qint32>{44100, 44097, 88200} << 6u << QVector<quint32>{0, 44097, 88200}
        << QString("error in generate Wav, beat interval 2 ends before it starts");
}

void TestDanceFile::intervalsFollowTheBoundaries()
{
    QFETCH(QVector<qint32>, beats);
    QFETCH(unsigned, slotCount);
    QFETCH(QVector<quint32>, intervalStarts);
    QFETCH(QString, message);
    DanceFixture f(44100, 3.0);
    QVERIFY(f.loaded());
    f.setBeats(beats);
    QCOMPARE(f.bars()->slotCount(), slotCount);
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    QVERIFY(generate(f, f.path("dance.mp3")));
    const ControlDecoder::Result r = decodeChannel(f.control(), 44100);
    QCOMPARE(r.undecodable.size(), 0);
    QVector<quint32> starts;
    for (const DecodedFrame &frame : r.frames)
        if (frame.startsInterval)
            starts.append(frame.start);
    QCOMPARE(starts, intervalStarts);
}

// The intervals before the bad boundary are encoded and the MP3 is written.
void TestDanceFile::boundaryBeyondTheSongStopsTheWalk()
{
    DanceFixture f(44100, 3.0);
    QVERIFY(f.loaded());
    f.setBeats({22050, 200000});
    QTest::ignoreMessage(QtDebugMsg, "error in generate Wav, invalid tick beat position received");
    QVERIFY(generate(f, f.path("dance.mp3")));
    QVERIFY(QFile::exists(f.path("dance.mp3")));
    const QVector<qint16> control = f.control();
    const ControlDecoder::Result r = decodeChannel(control, 44100);
    QVERIFY(r.frames.size() > 50);
    QVERIFY(r.frames.last().start < 22050);
    QVERIFY(
        std::all_of(control.begin() + 22050, control.end(), [](qint16 x) { return x == High; }));
}

void TestDanceFile::writerFailureIsReported()
{
    DanceFixture f(44100, 3.0);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.5, 0.5);
    BoxCloser closer;
    QVERIFY(!generate(f, f.path("no/such/folder/dance.mp3")));
    QVERIFY(!QFile::exists(f.path("no/such/folder/dance.mp3")));
}

void TestDanceFile::roundTrip_data()
{
    QTest::addColumn<int>("rate");
    for (int rate : {22050, 32000, 44100, 48000})
        QTest::addRow("%d Hz", rate) << rate;
}

// Through the editor's own lame command line and back through mpg123: every
// frame the encoder wrote is read back identical at its place.
void TestDanceFile::roundTrip()
{
    QFETCH(int, rate);
    DanceFixture f(rate, 12.0);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.3, 0.5);
    QVERIFY(f.placeEveryKind());
    const QString mp3 = f.path("dance.mp3");
    QVERIFY(generate(f, mp3));
    const ControlDecoder::Result written = decodeChannel(f.control(), rate);
    QCOMPARE(written.undecodable.size(), 0);
    QVERIFY(written.frames.size() > 1000);

    DanceAudio audio;
    QVERIFY2(audio.load(mp3), qPrintable(audio.errorString()));
    QCOMPARE(audio.sampleRate(), rate);
    QCOMPARE(audio.channels(), 2);
    const ControlDecoder::Result read =
        ControlDecoder(rate).decode(audio.control().constData(), audio.frameCount());
    int identical = 0;
    int j = 0;
    for (const DecodedFrame &w : written.frames) {
        while (j < read.frames.size() && read.frames[j].start + 2 < w.start)
            ++j;
        identical += j < read.frames.size() && read.frames[j].start <= w.start + 2 &&
                     read.frames[j].sameContent(w);
    }
    qInfo("round trip at %d Hz: %d of %d frames identical (%.2f %%), %d read, %d undecodable", rate,
          identical, int(written.frames.size()), 100.0 * identical / written.frames.size(),
          int(read.frames.size()), int(read.undecodable.size()));
    QCOMPARE(identical, written.frames.size());
    QCOMPARE(read.frames.size(), written.frames.size());
    QCOMPARE(read.undecodable.size(), 0);
}

// zumbo-inspect on a dance MP3: the CSV lists the frames the encoder wrote,
// with their times, and the picture is drawn.
void TestDanceFile::inspectorShowsTheDance()
{
    DanceFixture f(44100, 12.0);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.3, 0.5);
    QVERIFY(f.placeEveryKind());
    const QString mp3 = f.path("dance.mp3");
    QVERIFY(generate(f, mp3));
    const ControlDecoder::Result written = decodeChannel(f.control(), 44100);

    QProcess inspect;
    inspect.start(QCoreApplication::applicationDirPath() + "/zumbo-inspect",
                  {"--csv", f.path("frames.csv"), "--png", f.path("dance.png"), mp3});
    QVERIFY(inspect.waitForFinished(120000));
    QCOMPARE(inspect.exitCode(), 0);
    const QString report = QString::fromUtf8(inspect.readAllStandardOutput());
    QVERIFY2(report.contains(QString("Frames decoded: %1\n").arg(written.frames.size())),
             qPrintable(report));
    QVERIFY(report.contains("Undecodable frames: 0\n"));
    QVERIFY(report.contains("Sample rate: 44100 Hz\n"));
    // 22 placed beats plus the two unplaced ones around them, all with frames.
    QVERIFY(report.contains(QString("Beat intervals seen: %1\n").arg(f.bars()->slotCount() - 2)));
    // The first move starts with the first interval, the first pattern one beat later.
    QVERIFY(
        report.contains(QRegularExpression("Wheels active: [0-9:.]+ in [0-9]+ spans?: 0:00.000-")));
    QVERIFY(
        report.contains(QRegularExpression("LEDs active: [0-9:.]+ in [0-9]+ spans?: 0:00.300-")));

    QFile csv(f.path("frames.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(csv.readLine(), QByteArray("time,left,right,leds\n"));
    for (const DecodedFrame &w : written.frames) {
        const QList<QByteArray> fields = csv.readLine().trimmed().split(',');
        QCOMPARE(fields.size(), 4);
        QVERIFY(qAbs(fields[0].toDouble() - w.start / 44100.0) < 3 / 44100.0);
        QCOMPARE(fields[1].toInt(), int(w.left()));
        QCOMPARE(fields[2].toInt(), int(w.right()));
        for (int led = 0; led < 8; ++led)
            QCOMPARE(fields[3].at(led) == '1', bool((w.leds >> led) & 1));
    }
    QVERIFY(csv.atEnd());
    csv.seek(0);
    // With the CSV on stdout, the report goes to stderr.
    QProcess piped;
    piped.start(QCoreApplication::applicationDirPath() + "/zumbo-inspect", {"--csv", "-", mp3});
    QVERIFY(piped.waitForFinished(120000));
    QCOMPARE(piped.exitCode(), 0);
    QCOMPARE(piped.readAllStandardOutput(), csv.readAll());
    QVERIFY(piped.readAllStandardError().contains("Frames decoded: "));
    const QImage picture(f.path("dance.png"));
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 1000 && picture.height() > 200);
}

// Outputs into a device are streamed into it, outputs onto the dance itself
// are refused, and a write that fails is an error.
void TestDanceFile::inspectorOutputsGoWhereTheySay()
{
    DanceFixture f(44100, 4.0);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.3, 0.5);
    QVERIFY(f.placeEveryKind());
    const QString mp3 = f.path("dance.mp3");
    QVERIFY(generate(f, mp3));
    QFile dance(mp3);
    QVERIFY(dance.open(QIODevice::ReadOnly));
    const QByteArray danceBytes = dance.readAll();
    dance.close();
    const QString link = f.path("link.png");
    QVERIFY(QFile::link(mp3, link));
    struct Case
    {
        const char *option;
        QString target;
        int exitCode;
        QString message;
    };
    const QString null = device(f, "null", 3);
    const QString full = device(f, "full", 7);
    const QString noSpace = QStringLiteral("No space left on device");
    const QString itself = QStringLiteral("it is the dance file being read");
    const QList<Case> cases{
        {"--csv", null, 0, QString()},
        {"--png", null, 0, QString()},
        {"--csv", full, 1, noSpace},
        {"--png", full, 1, noSpace},
        {"--csv", mp3, 1, itself},
        {"--png", link, 1, itself},
        {"--csv", f.path("."), 1, QStringLiteral("it is a folder")},
    };
    for (const Case &c : cases) {
        QProcess inspect;
        inspect.start(QCoreApplication::applicationDirPath() + "/zumbo-inspect",
                      {QLatin1String(c.option), c.target, mp3});
        QVERIFY(inspect.waitForFinished(120000));
        const QString err = QString::fromUtf8(inspect.readAllStandardError());
        QVERIFY2(inspect.exitCode() == c.exitCode, qPrintable(c.target + ": " + err));
        if (c.exitCode != 0)
            QVERIFY2(err.contains(QStringLiteral("cannot write %1: ").arg(c.target)) &&
                         err.contains(c.message),
                     qPrintable(err));
        // The report is there in every case.
        QVERIFY(inspect.readAllStandardOutput().contains("Frames decoded: "));
        QVERIFY(dance.open(QIODevice::ReadOnly));
        QCOMPARE(dance.readAll(), danceBytes);
        dance.close();
        QVERIFY(QFileInfo(link).isSymLink());
    }
    for (const QString &node : {null, full})
        QVERIFY(!QFileInfo(node).isFile() && QFileInfo(node).exists());
    // A pipe gets the CSV as a stream.
    const QString fifo = f.path("frames.fifo");
    QCOMPARE(QProcess::execute("mkfifo", {fifo}), 0);
    QProcess reader;
    reader.start("cat", {fifo});
    QVERIFY(reader.waitForStarted());
    QProcess inspect;
    inspect.start(QCoreApplication::applicationDirPath() + "/zumbo-inspect", {"--csv", fifo, mp3});
    QVERIFY(inspect.waitForFinished(120000));
    QCOMPARE(inspect.exitCode(), 0);
    QVERIFY(reader.waitForFinished(120000));
    QVERIFY(reader.readAllStandardOutput().startsWith("time,left,right,leds\n"));
    QVERIFY(!QFileInfo(fifo).isFile());
}

void TestDanceFile::inspectorCatchesADamagedDance_data()
{
    QTest::addColumn<int>("rate");
    // MPEG-1, MPEG-2 and MPEG-2.5 streams: 1152 and 576 samples per frame.
    for (int rate : {44100, 22050, 8000})
        QTest::addRow("%d Hz", rate) << rate;
}

// A dance MP3 with damaged bytes in its middle, or cut off, decodes only in
// part while mpg123 still succeeds: zumbo-inspect says how much of how much
// it read and exits with 1; the whole file passes.
void TestDanceFile::inspectorCatchesADamagedDance()
{
    QFETCH(int, rate);
    constexpr double Seconds = 30.0;
    DanceFixture f(rate, Seconds);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.3, 0.5);
    QVERIFY(f.placeEveryKind());
    const QString mp3 = f.path("dance.mp3");
    QVERIFY(generate(f, mp3));
    QFile file(mp3);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();

    QByteArray garbage(2048, Qt::Uninitialized);
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 37 + 11) % 251);
    // Bytes that read as a frame of another rate: mpg123 changes format there.
    QByteArray otherRate(2048, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &c : otherRate) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    const int middle = whole.size() * 2 / 5;
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool damaged;
    } cases[] = {{"whole.mp3", whole, false},
                 {"garbage.mp3", whole.left(middle) + garbage + whole.mid(middle), true},
                 {"other-rate.mp3", whole.left(middle) + otherRate + whole.mid(middle), true},
                 {"cut.mp3", whole.left(middle), true}};
    for (const auto &c : cases) {
        QFile out(f.path(c.name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(c.bytes), qint64(c.bytes.size()));
        out.close();
        QProcess inspect;
        inspect.start(QCoreApplication::applicationDirPath() + "/zumbo-inspect", {out.fileName()});
        QVERIFY(inspect.waitForFinished(120000));
        const QString report = QString::fromUtf8(inspect.readAllStandardOutput());
        const QString error = QString::fromUtf8(inspect.readAllStandardError());
        QVERIFY2(report.contains("Frames decoded: "), qPrintable(c.name + report + error));
        if (!c.damaged) {
            QCOMPARE(inspect.exitCode(), 0);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY2(report.contains("Duration: 0:30.000"), qPrintable(report));
            continue;
        }
        QVERIFY2(inspect.exitCode() == 1, qPrintable(c.name + error));
        // The part before the damage, at 12 s, not what follows it.
        QVERIFY2(error.contains(QRegularExpression("is damaged: only 0:1[12].[0-9]+ of its "
                                                   "0:30.000 could be decoded")),
                 qPrintable(c.name + error));
    }
}

// The same dance as a little-endian (RIFF) and a big-endian (RIFX) WAV:
// zumbo-inspect reads every frame the encoder wrote from both.
void TestDanceFile::inspectorReadsABigEndianWav()
{
    DanceFixture f(22050, 12.0);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.3, 0.5);
    QVERIFY(f.placeEveryKind());
    QVERIFY(generate(f, f.path("dance.mp3")));
    const QVector<qint16> control = f.control();
    const ControlDecoder::Result written = decodeChannel(control, 22050);
    QVERIFY(written.frames.size() > 1000);

    QByteArray csv[2];
    const QDataStream::ByteOrder orders[2] = {QDataStream::LittleEndian, QDataStream::BigEndian};
    for (int k = 0; k < 2; ++k) {
        const QString wav = f.path(k == 0 ? "riff.wav" : "rifx.wav");
        QFile file(wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream s(&file);
        s.setByteOrder(orders[k]);
        const quint32 bytes = quint32(control.size()) * 4;
        s.writeRawData(k == 0 ? "RIFF" : "RIFX", 4);
        s << quint32(36 + bytes);
        s.writeRawData("WAVEfmt ", 8);
        s << quint32(16) << quint16(1) << quint16(2) << quint32(22050) << quint32(22050 * 4)
          << quint16(4) << quint16(16);
        s.writeRawData("data", 4);
        s << bytes;
        for (int i = 0; i < control.size(); ++i)
            s << f.wave()->song()[i] << control[i];
        file.close();
        QProcess inspect;
        inspect.start(QCoreApplication::applicationDirPath() + "/zumbo-inspect",
                      {"--csv", "-", wav});
        QVERIFY(inspect.waitForFinished(120000));
        const QString report = QString::fromUtf8(inspect.readAllStandardError());
        QVERIFY2(inspect.exitCode() == 0, qPrintable(report));
        QVERIFY2(report.contains(QString("Frames decoded: %1\n").arg(written.frames.size())),
                 qPrintable(report));
        QVERIFY(report.contains("Undecodable frames: 0\n"));
        csv[k] = inspect.readAllStandardOutput();
    }
    QCOMPARE(csv[1], csv[0]);
}

QTEST_MAIN(TestDanceFile)
#include "tst_dancefile.moc"
