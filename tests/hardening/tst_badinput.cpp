// Bad input through the user's path: every row drives the real window (or,
// for formats mpg123 never writes, its song buffer) with one bad input and
// checks what the user sees and that the placed choreography and the song it
// belongs to are still there afterwards.
#include "BeatList.h"
#include "ChoreographyFile.h"
#include "Constants.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "WavFile.h"
#include "WaveData.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

enum Action
{
    LoadSong,
    // Loading a song, answering Cancel in the box that follows the file dialog.
    LoadSongCancel,
    LoadIntoBuffer,
    GenerateDance,
    LoadDance,
    LoadEveryPrefix
};

// Where the row runs: the test folder, a PATH without mpg123 and lame, or a
// working directory no one can write to, not even root: /proc refuses to
// create files, where a read-only permission would not stop root.
enum Place
{
    Normal,
    EmptyPath,
    UnwritableDir
};

constexpr int BeatsPerSecond = 2;

// A PCM WAV with the plain 44-byte header: a short tone burst every half
// second, at any sample size and channel count.
bool writeClickWav(const QString &fileName, int bits, int channels, int rate, int beats)
{
    const int frames = beats * rate / BeatsPerSecond;
    const int bytesPerSample = bits / 8;
    QByteArray data(frames * channels * bytesPerSample, '\0');
    const int burst = rate * 8 / 100;
    for (int i = 0; i < frames; ++i) {
        const int inBeat = i % (rate / BeatsPerSecond);
        double v = 0.0;
        if (inBeat < burst)
            v = 0.6 * (1.0 - double(inBeat) / burst) *
                (std::sin(2 * M_PI * 110 * i / rate) + std::sin(2 * M_PI * 880 * i / rate)) / 2;
        const qint32 full = qint32(std::lround(v * 8388607.0)); // 24-bit scale
        for (int c = 0; c < channels; ++c) {
            uchar *p = reinterpret_cast<uchar *>(data.data()) +
                       (qint64(i) * channels + c) * bytesPerSample;
            if (bits == 8) {
                p[0] = uchar((full >> 16) + 128);
            } else if (bits == 16) {
                qToLittleEndian<qint16>(qint16(full >> 8), p);
            } else {
                p[0] = uchar(full);
                p[1] = uchar(full >> 8);
                p[2] = uchar(full >> 16);
            }
        }
    }
    QAudioFormat format;
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setChannelCount(channels);
    format.setSampleRate(rate);
    format.setSampleSize(bits);
    QBuffer headerBuffer;
    headerBuffer.open(QIODevice::WriteOnly);
    WavFile(format, data.size()).writeHeader(headerBuffer);
    const QByteArray header = headerBuffer.data();
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) &&
           file.write(header + data) == header.size() + data.size();
}

bool writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything the user would lose: the placed choreography, the song it was
// made on (beat list, buffer) and the editing commands.
struct Kept
{
    QByteArray choreography;
    BeatList *beats = nullptr;
    unsigned slotTotal = 0;
    int length = 0;
    quint32 samples = 0;
    int rate = 0;
    bool editing = false;
    // What Generate and Save tag the dance with.
    QString artist;
    QString title;

    static Kept of(testDrop &window)
    {
        testDropProbe probe(window);
        Kept kept;
        QDataStream out(&kept.choreography, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        probe.bars()->save(out);
        kept.beats = probe.beatList();
        kept.slotTotal = probe.bars()->slotCount();
        kept.length = probe.bars()->songLength();
        kept.samples = probe.wave()->sampleCount();
        kept.rate = probe.wave()->frequency();
        kept.editing = probe.saveDance()->isEnabled() && probe.loadDance()->isEnabled() &&
                       probe.generate()->isEnabled() && probe.motorBox()->isEnabled() &&
                       probe.ledBox()->isEnabled();
        kept.artist = probe.artistLabel()->text();
        kept.title = probe.songLabel()->text();
        return kept;
    }
    bool operator==(const Kept &o) const
    {
        return choreography == o.choreography && beats == o.beats && slotTotal == o.slotTotal &&
               length == o.length && samples == o.samples && rate == o.rate &&
               editing == o.editing && artist == o.artist && title == o.title;
    }
};

char *describe(const Kept &k)
{
    return qstrdup(QStringLiteral("choreography %1 bytes, beats %2, slotTotal %3, length %4, "
                                  "samples %5, rate %6, editing %7, artist %8, title %9")
                       .arg(k.choreography.size())
                       .arg(k.beats ? int(k.beats->count()) : -1)
                       .arg(k.slotTotal)
                       .arg(k.length)
                       .arg(k.samples)
                       .arg(k.rate)
                       .arg(k.editing)
                       .arg(k.artist, k.title)
                       .toUtf8()
                       .constData());
}

// The song with 2 KB of garbage in its middle: mpg123 gives up resyncing
// there and still exits 0, having decoded only the first half.
bool damage(const QString &mp3, const QString &damaged)
{
    QByteArray bytes = readBytes(mp3);
    if (bytes.isEmpty())
        return false;
    QByteArray garbage(2048, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &c : garbage) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    bytes.insert(bytes.size() / 2, garbage);
    return writeBytes(damaged, bytes);
}

// A small tmpfs of its own: a disk that really runs full. Mounting needs root;
// without it the rows that need one are skipped.
class SmallDisk
{
public:
    explicit SmallDisk(int kibibytes)
    {
        m_mounted =
            m_dir.isValid() &&
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=%1k").arg(kibibytes), QStringLiteral("tmpfs"),
                               m_dir.path()}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Every name in a folder, hidden ones too.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

namespace QTest {
template <> char *toString(const Kept &k)
{
    return describe(k);
}
} // namespace QTest

class BadInputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void badInput_data();
    void badInput();
    void damagedSongKeepsItsStart();
    void fullDisk_data();
    void fullDisk();
    void fullWorkingFolderOnLoad();
    void lowRateWarning_data();
    void lowRateWarning();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Header of a choreography file.
    QByteArray header(const QString &artist, const QString &title, qint32 slotTotal,
                      qint32 length) const;
    QByteArray danceFile(const QString &kind);
    // Runs "&Load Choreography" on `fileName` and answers the box that follows.
    QStringList loadDance(const QString &fileName, QStringList *texts);
    void checkLoaded(const QString &kind, const Kept &before);

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
    std::unique_ptr<testDrop> m_window;
    bool m_replaced = false;
};

void BadInputTest::initTestCase()
{
    // The window's files for the user (the copy of unsaved work) go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_song = TestSongs::beatSong(m_dir.path(), QStringLiteral("song"), 12,
                                 QStringLiteral("Good Song"), QStringLiteral("Good Artist"));
    QVERIFY(!m_song.isEmpty());

    // Songs the player and mpg123 take, each bad in its own way.
    QVERIFY(writeBytes(path("text.mp3"), QByteArray(4096, 'x')));
    QVERIFY(writeBytes(path("empty.mp3"), QByteArray()));
    QVERIFY(writeClickWav(path("wav16.mp3"), 16, 2, 44100, 6));
    QVERIFY(TestSongs::run(QStringLiteral("sox"),
                           {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                            QStringLiteral("-c"), QStringLiteral("2"), path("zero.wav"),
                            QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("0")}));
    QVERIFY(!TestSongs::encode(path("zero.wav"), path("zero.mp3"), QStringLiteral("Zero"),
                               QStringLiteral("Nobody"))
                 .isEmpty());
    QVERIFY(writeClickWav(path("mono.wav"), 16, 1, 44100, 8));
    QVERIFY(!TestSongs::encode(path("mono.wav"), path("mono.mp3"), QStringLiteral("Mono"),
                               QStringLiteral("One Channel"))
                 .isEmpty());
    // 2100 beats at 8 kHz: longer than the beat list holds, quick to analyse.
    QVERIFY(writeClickWav(path("long.wav"), 16, 2, 8000, 2100));
    QVERIFY(!TestSongs::encode(path("long.wav"), path("long.mp3"), QStringLiteral("Long"),
                               QStringLiteral("Endless"))
                 .isEmpty());

    // 40 beats, 20 s: the first 10 s decode.
    const QString whole = TestSongs::beatSong(m_dir.path(), QStringLiteral("whole"), 40,
                                              QStringLiteral("Damaged"), QStringLiteral("Broken"));
    QVERIFY(!whole.isEmpty());
    QVERIFY(damage(whole, path("damaged.mp3")));
    QVERIFY(!TestSongs::silentSong(m_dir.path(), QStringLiteral("silent"), 3.0).isEmpty());

    // Decoded songs in formats mpg123 never writes, for the song buffer.
    QVERIFY(writeClickWav(path("pcm8.wav"), 8, 2, 44100, 8));
    QVERIFY(writeClickWav(path("pcm24.wav"), 24, 2, 44100, 8));
    QVERIFY(writeClickWav(path("pcm16.wav"), 16, 2, 22050, 8));
    QVERIFY(writeClickWav(path("frames0.wav"), 16, 2, 44100, 0));
}

void BadInputTest::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_previousDir);
}

void BadInputTest::init()
{
    if (m_window)
        return;
    // A song with a choreography on both tracks.
    m_window = std::make_unique<testDrop>();
    m_window->show();
    QVERIFY(TestWindow::loadSong(*m_window, m_song));
    testDropProbe probe(*m_window);
    probe.choreography()->setTags(QStringLiteral("T"), QStringLiteral("A"));
    QCOMPARE(probe.artistLabel()->text(), QStringLiteral("A"));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("T"));
    QVERIFY(TestWindow::dropMotor(*m_window, 2));
    QVERIFY(TestWindow::dropLed(*m_window, 2));
    QVERIFY(TestWindow::dropLed(*m_window, 6));
    m_replaced = false;
}

void BadInputTest::cleanup()
{
    QDir::setCurrent(m_dir.path());
    // A row that loaded a new song leaves the next one a fresh window.
    if (m_replaced || QTest::currentTestFailed())
        m_window.reset();
}

QByteArray BadInputTest::header(const QString &artist, const QString &title, qint32 slotTotal,
                                qint32 length) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    out << artist << title << slotTotal << length;
    return bytes;
}

QByteArray BadInputTest::danceFile(const QString &kind)
{
    testDropProbe probe(*m_window);
    const qint32 slotTotal = qint32(probe.bars()->slotCount());
    const qint32 length = probe.bars()->songLength();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    auto motor = [&out](int start, int span, int width = 40) {
        MotorPrimitive p(nullptr, width, 30);
        p.setStartBeat(start);
        p.setSpan(span);
        p.writeFileRecord(out);
    };
    auto led = [&out](int start, int span) {
        LedPrimitive p(nullptr, 40, 30);
        p.setStartBeat(start);
        p.setSpan(span);
        p.writeFileRecord(out);
    };
    if (kind == QLatin1String("otherSong")) {
        out << QStringLiteral("Other Artist") << QStringLiteral("Other Song") << slotTotal + 3
            << length + 4410;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(1);
        motor(2, 1);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(0);
    } else if (kind == QLatin1String("hugeCount")) {
        out << QStringLiteral("A") << QStringLiteral("T") << slotTotal << length;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << std::numeric_limits<qint32>::max();
        motor(4, 1);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(1);
        led(4, 1);
    } else if (kind == QLatin1String("negativeLedCount")) {
        out << QStringLiteral("A") << QStringLiteral("T") << slotTotal << length;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(1);
        motor(4, 1);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(-3);
        led(4, 1);
    } else if (kind == QLatin1String("tooLarge")) {
        return QByteArray(int(ChoreographyFile::MaxFileBytes) + 1, 'R');
    } else if (kind.startsWith(QLatin1String("longArtist"))) {
        const qint32 headerSlots =
            kind.endsWith(QLatin1String("OtherSong")) ? slotTotal + 1 : slotTotal;
        out << QString(2000000, QLatin1Char('a')) << QStringLiteral("T") << headerSlots << length;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(1);
        motor(2, 1);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(0);
    } else if (kind == QLatin1String("wideRecord")) {
        out << QStringLiteral("A") << QStringLiteral("T") << slotTotal << length;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(2);
        motor(2, 1, 100000);
        motor(3, 2, 0);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(0);
    } else if (kind == QLatin1String("reachingSlotCount")) {
        out << QStringLiteral("A") << QStringLiteral("T") << slotTotal << length;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(2);
        motor(2, 1);
        motor(slotTotal - 2, 2);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(1);
        led(4, 1);
    } else if (kind == QLatin1String("wrongMotorTag")) {
        out << QStringLiteral("A") << QStringLiteral("T") << slotTotal << length;
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(0);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(1);
        led(4, 1);
    } else if (kind == QLatin1String("trailingBytes")) {
        out << QStringLiteral("A") << QStringLiteral("T") << slotTotal << length;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(1);
        motor(2, 1);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(1);
        led(4, 1);
        out.writeRawData("optional section", 16);
    } else if (kind == QLatin1String("overlap")) {
        out << QStringLiteral("A") << QStringLiteral("T") << slotTotal << length;
        out << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(2);
        motor(3, 3);
        motor(4, 2);
        out << QString::fromLatin1(Zumbo::LedMimeType) << qint32(2);
        led(5, 1);
        led(5, 2);
    }
    return bytes;
}

QStringList BadInputTest::loadDance(const QString &fileName, QStringList *texts)
{
    testDropProbe probe(*m_window);
    ModalDriver driver;
    driver.thenButton(QMessageBox::Discard);
    driver.thenFile(fileName);
    driver.thenButton(QMessageBox::Ok);
    probe.loadDance()->trigger();
    *texts = driver.texts;
    return driver.titles;
}

// Tracks as "m2:1 l4:1" (motor or LED, start, span).
QString placedText(BarsContainer *bars)
{
    QStringList items;
    for (const TrackPlacement &p : bars->motorBar()->placements())
        items << QStringLiteral("m%1:%2").arg(p.start).arg(p.span);
    for (const TrackPlacement &p : bars->ledBar()->placements())
        items << QStringLiteral("l%1:%2").arg(p.start).arg(p.span);
    return items.join(QLatin1Char(' '));
}

// What a load of each damaged file left on the tracks; then Undo must give
// the previous choreography back.
void BadInputTest::checkLoaded(const QString &kind, const Kept &before)
{
    testDropProbe probe(*m_window);
    BarsContainer *bars = probe.bars();
    const QMap<QString, QString> expected{
        {QStringLiteral("hugeCount"), QStringLiteral("m4:1")},
        {QStringLiteral("negativeLedCount"), QStringLiteral("m4:1")},
        {QStringLiteral("overlap"), QStringLiteral("m4:2 l5:2")},
        {QStringLiteral("longArtist"), QStringLiteral("m2:1")},
        {QStringLiteral("wideRecord"), QStringLiteral("m2:1 m3:2")},
        {QStringLiteral("reachingSlotCount"), QStringLiteral("m2:1 l4:1")},
        {QStringLiteral("wrongMotorTag"), QStringLiteral("l4:1")},
        {QStringLiteral("trailingBytes"), QStringLiteral("m2:1 l4:1")},
    };
    if (!expected.contains(kind)) {
        QCOMPARE(Kept::of(*m_window), before);
        return;
    }
    QString now = placedText(bars);
    if (kind == QLatin1String("hugeCount"))
        now = now.section(QLatin1Char(' '), 0, 0); // records read from the LED bytes may follow
    QCOMPARE(now, expected.value(kind));
    // Widths follow the beats, never the record.
    for (const TrackPlacement &p : bars->motorBar()->placements()) {
        auto *primitive = bars->motorBar()->primitiveAt(unsigned(p.start));
        QCOMPARE(primitive->width(), int(bars->motorBar()->boundaryPixel(unsigned(p.end())) -
                                         bars->motorBar()->boundaryPixel(unsigned(p.start))) -
                                         1);
    }
    QCOMPARE(probe.undoStack()->undoText(), QStringLiteral("Load Choreography"));
    QVERIFY(!m_window->isWindowModified());
    probe.undo()->trigger();
    QCOMPARE(Kept::of(*m_window), before);
    QVERIFY(m_window->isWindowModified());
}

void BadInputTest::badInput_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("place");
    // Titles of every dialog the user sees, and a part of the last one's text.
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("message");
    // The beats label afterwards: "=" when it keeps its text, "#" for the slot count.
    QTest::addColumn<QString>("beatsLabel");
    // The choreography and its song stay; otherwise a new song replaced them.
    QTest::addColumn<bool>("kept");
    // Beats found in the new song, for rows that load one.
    QTest::addColumn<int>("minBeats");
    QTest::addColumn<int>("maxBeats");

    const QStringList loadMp3{"Confirm Dialog", "Select MP3 File"};
    const QStringList loadChoreography{"Confirm Dialog", "Select Zumbo to Load"};
    const QStringList generate{"Select MP3 File to Save"};
    const QString noBeats = QStringLiteral("No beats found or canceled");

    QTest::newRow("MP3 that is not an MP3")
        << int(LoadSong) << "text.mp3" << int(Normal)
        << (loadMp3 + QStringList{"Error opening files"}) << "text.mp3"
        << "=" << true << 0 << 0;
    QTest::newRow("empty file") << int(LoadSong) << "empty.mp3" << int(Normal)
                                << (loadMp3 + QStringList{"Error opening files"}) << "empty.mp3"
                                << "=" << true << 0 << 0;
    // The player takes a WAV by its content; mpg123 finds no MPEG frame in it
    // and writes a song without beats.
    QTest::newRow("WAV named .mp3") << int(LoadSong) << "wav16.mp3" << int(Normal) << loadMp3
                                    << QString() << noBeats << true << 0 << 0;
    // The player never gets ready on a song without frames.
    QTest::newRow("0-frame song") << int(LoadSong) << "zero.mp3" << int(Normal)
                                  << (loadMp3 + QStringList{"Error opening files"}) << "zero.mp3"
                                  << "=" << true << 0 << 0;
    QTest::newRow("mpg123 missing from the PATH")
        << int(LoadSong) << "song.mp3" << int(EmptyPath)
        << (loadMp3 + QStringList{"Song not decoded"})
        << "Please make sure that mpg123 is installed" << noBeats << true << 0 << 0;
    QTest::newRow("working directory cannot be written, loading")
        << int(LoadSong) << "song.mp3" << int(UnwritableDir)
        << (loadMp3 + QStringList{"Song not decoded"}) << "mpg123 failed" << noBeats << true << 0
        << 0;
    QTest::newRow("lame missing from the PATH")
        << int(GenerateDance) << "dance.mp3" << int(EmptyPath)
        << (generate + QStringList{"MP3 Writer"}) << "\"lame\" could not be started"
        << "=" << true << 0 << 0;
    QTest::newRow("working directory cannot be written, generating")
        << int(GenerateDance) << "dance.mp3" << int(UnwritableDir)
        << (generate + QStringList{"MP3 Writer"})
        << "Could not create the temporary file ./mp3temp.wav"
        << "=" << true << 0 << 0;

    // Formats mpg123 never writes reach only the song buffer: each is handed
    // to it as ./temp.wav, after a good song. "kept" means the good song stays.
    QTest::newRow("8-bit WAV") << int(LoadIntoBuffer) << "pcm8.wav" << int(Normal) << QStringList()
                               << QString() << "=" << false << 4 << 10;
    QTest::newRow("24-bit WAV") << int(LoadIntoBuffer) << "pcm24.wav" << int(Normal)
                                << QStringList() << QString() << "=" << true << 0 << 0;
    QTest::newRow("0-frame WAV") << int(LoadIntoBuffer) << "frames0.wav" << int(Normal)
                                 << QStringList() << QString() << "=" << false << 0 << 0;

    QTest::newRow("choreography for another song")
        << int(LoadDance) << "otherSong" << int(Normal)
        << (loadChoreography + QStringList{"Confirm Dialog"})
        << "Dance Load Error, this file is for\n Artist: Other Artist\n Title: Other Song"
        << "=" << true << 0 << 0;
    // A damaged choreography loads what it can in one undoable step and says
    // how many records were lost; each row takes the load back with Undo.
    QTest::newRow("choreography with a huge count")
        << int(LoadDance) << "hugeCount" << int(Normal)
        << (loadChoreography + QStringList{"Dance Load Error"}) << "damaged"
        << "=" << true << 0 << 0;
    QTest::newRow("choreography with a negative LED count")
        << int(LoadDance) << "negativeLedCount" << int(Normal)
        << (loadChoreography + QStringList{"Dance Load Error"}) << "damaged"
        << "=" << true << 0 << 0;
    QTest::newRow("choreography with overlapping records")
        << int(LoadDance) << "overlap" << int(Normal)
        << (loadChoreography + QStringList{"Dance Load Error"}) << "damaged"
        << "=" << true << 0 << 0;
    QTest::newRow("file far too large for a choreography")
        << int(LoadDance) << "tooLarge" << int(Normal)
        << (loadChoreography + QStringList{"Dance Load Error"}) << "far too large"
        << "=" << true << 0 << 0;
    QTest::newRow("2-million-character artist, other song")
        << int(LoadDance) << "longArtistOtherSong" << int(Normal)
        << (loadChoreography + QStringList{"Confirm Dialog"}) << "Artist: aaaa"
        << "=" << true << 0 << 0;
    QTest::newRow("2-million-character artist, this song")
        << int(LoadDance) << "longArtist" << int(Normal) << loadChoreography << QString() << "="
        << true << 0 << 0;
    QTest::newRow("records whose width is not their placed width")
        << int(LoadDance) << "wideRecord" << int(Normal) << loadChoreography << QString() << "="
        << true << 0 << 0;
    QTest::newRow("record reaching the slot count")
        << int(LoadDance) << "reachingSlotCount" << int(Normal)
        << (loadChoreography + QStringList{"Dance Load Error"}) << "1 record(s)"
        << "=" << true << 0 << 0;
    QTest::newRow("wrong motor tag")
        << int(LoadDance) << "wrongMotorTag" << int(Normal)
        << (loadChoreography + QStringList{"Dance Load Error"}) << "damaged"
        << "=" << true << 0 << 0;
    QTest::newRow("trailing bytes after the LED section")
        << int(LoadDance) << "trailingBytes" << int(Normal) << loadChoreography << QString() << "="
        << true << 0 << 0;
    QTest::newRow("choreography truncated at every byte")
        << int(LoadEveryPrefix) << "saved.dat" << int(Normal) << QStringList() << QString() << "="
        << true << 0 << 0;

    // Unusual songs that load; they replace the timeline (after Discard).
    QTest::newRow("mono MP3") << int(LoadSong) << "mono.mp3" << int(Normal) << loadMp3 << QString()
                              << "#" << false << 6 << 10;
    QTest::newRow("longer than 2000 beats") << int(LoadSong) << "long.mp3" << int(Normal) << loadMp3
                                            << QString() << "#" << false << 2000 << 2000;

    // A song that does not load leaves the title and artist of the loaded one.
    QTest::newRow("song without beats keeps the loaded song's labels")
        << int(LoadSong) << "silent.mp3" << int(Normal) << loadMp3 << QString() << noBeats << true
        << 0 << 0;
    // mpg123 stops at the damage; the user is told and chooses.
    QTest::newRow("damaged MP3, cancelled")
        << int(LoadSongCancel) << "damaged.mp3" << int(Normal)
        << (loadMp3 + QStringList{"Song damaged"}) << "Only 0:09.9 of the song's 0:20.0" << noBeats
        << true << 0 << 0;
    QTest::newRow("damaged MP3, go on")
        << int(LoadSong) << "damaged.mp3" << int(Normal) << (loadMp3 + QStringList{"Song damaged"})
        << "of the song's 0:20"
        << "#" << false << 16 << 22;
}

void BadInputTest::badInput()
{
    QFETCH(int, action);
    QFETCH(QString, input);
    QFETCH(int, place);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, message);
    QFETCH(QString, beatsLabel);
    QFETCH(bool, kept);
    QFETCH(int, minBeats);
    QFETCH(int, maxBeats);

    testDrop &window = *m_window;
    testDropProbe probe(window);
    const Kept before = Kept::of(window);
    QVERIFY(before.editing);
    const QString labelBefore = probe.beatsLabel()->text();
    QStringList titles;
    QStringList texts;

    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir emptyBin;
    if (place == EmptyPath)
        qputenv("PATH", emptyBin.path().toLocal8Bit());
    if (place == UnwritableDir)
        QVERIFY(QDir::setCurrent(QStringLiteral("/proc")));
    QElapsedTimer clock;
    clock.start();

    if (action == LoadSong || action == LoadSongCancel) {
        ModalDriver driver;
        driver.thenButton(QMessageBox::Discard);
        driver.thenFile(path(input));
        driver.thenButton(action == LoadSong ? QMessageBox::Ok : QMessageBox::Cancel);
        probe.loadMp3()->trigger();
        // Over when the pass has run (or the player gave up) and no box is open.
        QTRY_VERIFY_WITH_TIMEOUT(!probe.newSong() && driver.pending() <= 3 - dialogs.size() &&
                                     probe.beatsLabel()->text() != QLatin1String("Extracting..."),
                                 120000);
        QTest::qWait(300);
        titles = driver.titles;
        texts = driver.texts;
    } else if (action == GenerateDance) {
        ModalDriver driver;
        driver.thenFile(path(input));
        driver.thenButton(QMessageBox::Ok);
        probe.generate()->trigger();
        titles = driver.titles;
        texts = driver.texts;
        QVERIFY(!QFile::exists(path(input)));
        QVERIFY(!QFile::exists(path(QStringLiteral("mp3temp.wav"))));
    } else if (action == LoadIntoBuffer) {
        WaveData buffer(&window);
        BeatList first(testDrop::BeatListCapacity);
        QVERIFY(QFile::remove(QStringLiteral("temp.wav")) || !QFile::exists("temp.wav"));
        QVERIFY(QFile::copy(path(QStringLiteral("pcm16.wav")), QStringLiteral("temp.wav")));
        QVERIFY(buffer.load(QStringLiteral("./temp.wav"), &first));
        QVERIFY(first.count() > 0);
        const quint32 goodSamples = buffer.sampleCount();
        QCOMPARE(buffer.frequency(), 22050);

        QVERIFY(QFile::remove(QStringLiteral("temp.wav")));
        QVERIFY(QFile::copy(path(input), QStringLiteral("temp.wav")));
        BeatList beats(testDrop::BeatListCapacity);
        const bool accepted = buffer.load(QStringLiteral("./temp.wav"), &beats);
        QCOMPARE(accepted, !kept);
        QVERIFY(int(beats.count()) >= minBeats);
        QVERIFY(int(beats.count()) <= maxBeats);
        if (kept) {
            QCOMPARE(buffer.sampleCount(), goodSamples);
            QCOMPARE(buffer.frequency(), 22050);
        } else {
            const qint64 frames =
                (QFileInfo(path(input)).size() - 44) / (input == QLatin1String("pcm8.wav") ? 2 : 4);
            QCOMPARE(qint64(buffer.sampleCount()), frames);
            QCOMPARE(buffer.frequency(), 44100);
        }
    } else if (action == LoadDance) {
        const QString fileName = path(input + QStringLiteral(".dat"));
        QVERIFY(writeBytes(fileName, danceFile(input)));
        titles = loadDance(fileName, &texts);
        // Messages show a text from the file cut short.
        if (!texts.isEmpty())
            QVERIFY(texts.last().size() < 400);
        checkLoaded(input, before);
    } else if (action == LoadEveryPrefix) {
        // A real file, saved by the window itself.
        const QString fileName = path(input);
        {
            ModalDriver driver;
            driver.thenFile(fileName);
            probe.saveDance()->trigger();
            QCOMPARE(driver.titles, QStringList({"Select Filename to Save"}));
        }
        const QByteArray whole = readBytes(fileName);
        const int headerSize =
            header(probe.artistLabel()->text(), probe.songLabel()->text(), 0, 0).size();
        QVERIFY(whole.size() > headerSize + 100);
        const QString cut = path(QStringLiteral("cut.dat"));
        for (int n = 0; n < whole.size(); ++n) {
            QVERIFY(writeBytes(cut, whole.left(n)));
            QStringList cutTexts;
            const QStringList cutTitles = loadDance(cut, &cutTexts);
            const QStringList expected{"Confirm Dialog", "Select Zumbo to Load",
                                       n < headerSize ? "Confirm Dialog" : "Dance Load Error"};
            QVERIFY2(cutTitles == expected,
                     qPrintable(QStringLiteral("cut at %1: %2")
                                    .arg(n)
                                    .arg(cutTitles.join(QLatin1String(", ")))));
            QVERIFY2(cutTexts.last().contains(n < headerSize ? "Dance Load Error" : "damaged"),
                     qPrintable(QStringLiteral("cut at %1: %2").arg(n).arg(cutTexts.last())));

            // What could be read was loaded as one step; Undo gives the
            // choreography back.
            if (n >= headerSize)
                probe.undo()->trigger();
            QVERIFY2(Kept::of(window) == before, qPrintable(QStringLiteral("cut at %1").arg(n)));
        }
        // The whole file loads and gives the same choreography back.
        QStringList wholeTexts;
        QCOMPARE(loadDance(fileName, &wholeTexts),
                 QStringList({"Confirm Dialog", "Select Zumbo to Load"}));
    }

    qputenv("PATH", savedPath);
    QDir::setCurrent(m_dir.path());
    qDebug() << QTest::currentDataTag() << "took" << clock.elapsed() << "ms; dialogs" << titles
             << "label" << probe.beatsLabel()->text();

    QCOMPARE(titles, dialogs);
    if (!message.isEmpty())
        QVERIFY2(texts.last().contains(message), qPrintable(texts.last()));
    if (beatsLabel == QLatin1String("="))
        QCOMPARE(probe.beatsLabel()->text(), labelBefore);
    else if (beatsLabel == QLatin1String("#"))
        QCOMPARE(probe.beatsLabel()->text(), QString::number(probe.bars()->slotCount()));
    else
        QCOMPARE(probe.beatsLabel()->text(), beatsLabel);

    const Kept after = Kept::of(window);
    if (kept || action == LoadIntoBuffer) {
        QCOMPARE(after, before);
        return;
    }
    // A new song: its own timeline, empty, on all its beats up to the cap.
    m_replaced = true;
    QVERIFY(after.editing);
    QVERIFY(probe.bars()->isEmpty());
    QVERIFY(int(probe.beatList()->count()) >= minBeats);
    QVERIFY(int(probe.beatList()->count()) <= maxBeats);
    QCOMPARE(probe.bars()->songLength(), int(probe.wave()->sampleCount()));
    // The timeline works up to its last beat (at 20 px/s, where every beat
    // has a column of its own; the song loaded zoomed to fit).
    probe.zoomReset()->trigger();
    const unsigned last = probe.bars()->slotCount() - 3;
    QVERIFY(TestWindow::dropLed(window, last));
    QVERIFY(TestWindow::dropMotor(window, 2));
    QCOMPARE(probe.bars()->ledBar()->primitiveAt(last)->startBeat(), int(last));
}

// Past the damage the garbage reads as a frame of another rate. The decoded
// song must be the part before it, sample for sample, not what follows it.
void BadInputTest::damagedSongKeepsItsStart()
{
    testDropProbe probe(*m_window);
    ModalDriver driver;
    driver.thenButton(QMessageBox::Discard);
    driver.thenFile(path(QStringLiteral("damaged.mp3")));
    driver.thenButton(QMessageBox::Ok);
    probe.loadMp3()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!probe.newSong() && driver.pending() == 0 &&
                                 probe.beatsLabel()->text() != QLatin1String("Extracting..."),
                             120000);
    m_replaced = true;
    QVERIFY(driver.titles.contains(QStringLiteral("Song damaged")));

    QVERIFY(TestSongs::run(QStringLiteral("mpg123"),
                           {QStringLiteral("-q"), QStringLiteral("-w"),
                            path(QStringLiteral("whole.wav")), path(QStringLiteral("whole.mp3"))}));
    const QByteArray whole = readBytes(path(QStringLiteral("whole.wav")));
    const QByteArray decoded = readBytes(QStringLiteral("temp.wav"));
    constexpr int HeaderBytes = 44;
    // About half of the 20 s song, and its first half.
    QVERIFY2(decoded.size() > whole.size() / 3 && decoded.size() < whole.size() * 2 / 3,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(decoded.size()).arg(whole.size())));
    QVERIFY(decoded.mid(HeaderBytes) == whole.mid(HeaderBytes, decoded.size() - HeaderBytes));
}

void BadInputTest::fullDisk_data()
{
    // Size of the disk that holds the dance file (0: the test folder) and of
    // the one that is the working folder (0: the test folder).
    QTest::addColumn<int>("danceDiskKiB");
    QTest::addColumn<int>("workDiskKiB");
    // Bytes of the dance file there before (0: none).
    QTest::addColumn<int>("oldBytes");
    // Part of the box's text, or empty when the new dance must be in place.
    QTest::addColumn<QString>("message");

    const QString full = QStringLiteral("No space left on device");
    // The song's dance MP3 takes about 150 KiB and its WAV about 1 MiB.
    QTest::newRow("dance folder full, old dance kept") << 64 << 0 << 24000 << full;
    QTest::newRow("dance folder full, no old dance") << 64 << 0 << 0 << full;
    QTest::newRow("working folder fills up part way")
        << 0 << 256 << 24000 << QStringLiteral("./mp3temp.wav: No space left on device");
    QTest::newRow("room enough, old dance replaced") << 4096 << 0 << 24000 << QString();
}

// Generate with the dance file's folder or the working folder on a disk that
// runs full: the old dance stays, no partial file is left and the box names
// the system's reason.
void BadInputTest::fullDisk()
{
    QFETCH(int, danceDiskKiB);
    QFETCH(int, workDiskKiB);
    QFETCH(int, oldBytes);
    QFETCH(QString, message);

    std::unique_ptr<SmallDisk> danceDisk;
    std::unique_ptr<SmallDisk> workDisk;
    if (danceDiskKiB > 0)
        danceDisk = std::make_unique<SmallDisk>(danceDiskKiB);
    if (workDiskKiB > 0)
        workDisk = std::make_unique<SmallDisk>(workDiskKiB);
    if ((danceDisk && !danceDisk->mounted()) || (workDisk && !workDisk->mounted()))
        QSKIP("mounting a small tmpfs needs root");
    QTemporaryDir plainDanceDir;
    const QString danceDir = danceDisk ? danceDisk->path() : plainDanceDir.path();
    const QString dance = QDir(danceDir).filePath(QStringLiteral("dance.mp3"));
    QByteArray old(oldBytes, '\0');
    for (int i = 0; i < old.size(); ++i)
        old[i] = char(i * 31 + 7);
    if (oldBytes > 0) {
        QVERIFY(writeBytes(dance, old));
        QVERIFY(QFile::setPermissions(dance, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup));
    }
    const QFileDevice::Permissions oldPermissions = QFile::permissions(dance);
    if (workDisk)
        QVERIFY(QDir::setCurrent(workDisk->path()));

    testDropProbe probe(*m_window);
    const Kept before = Kept::of(*m_window);
    ModalDriver driver;
    driver.thenFile(dance);
    if (oldBytes > 0)
        driver.thenButton(QMessageBox::Yes); // replace the old dance
    driver.thenButton(QMessageBox::Ok);
    probe.generate()->trigger();
    QDir::setCurrent(m_dir.path());

    QStringList dialogs{"Select MP3 File to Save"};
    if (oldBytes > 0)
        dialogs << QStringLiteral("Select MP3 File to Save");
    if (!message.isEmpty())
        dialogs << QStringLiteral("MP3 Writer");
    QCOMPARE(driver.titles, dialogs);
    QCOMPARE(Kept::of(*m_window), before);
    if (workDisk)
        QCOMPARE(entries(workDisk->path()), QStringList());
    if (!message.isEmpty()) {
        QVERIFY2(driver.texts.last().contains(message), qPrintable(driver.texts.last()));
        QVERIFY2(!driver.texts.last().contains(QLatin1String("Unknown error")),
                 qPrintable(driver.texts.last()));
        // Nothing but the old dance, byte for byte.
        QCOMPARE(entries(danceDir),
                 oldBytes > 0 ? QStringList{QStringLiteral("dance.mp3")} : QStringList());
        if (oldBytes > 0)
            QCOMPARE(readBytes(dance), old);
        return;
    }
    // The new dance in the old one's place, with its permissions.
    QCOMPARE(entries(danceDir), QStringList{QStringLiteral("dance.mp3")});
    const QByteArray written = readBytes(dance);
    QVERIFY2(written.size() > 100000, qPrintable(QString::number(written.size())));
    QVERIFY(written.startsWith("ID3"));
    QCOMPARE(QFile::permissions(dance), oldPermissions);
}

// Loading with the working folder on a full disk: the box names the disk's
// reason, not just the decoder, and the loaded song stays.
void BadInputTest::fullWorkingFolderOnLoad()
{
    SmallDisk workDisk(64);
    if (!workDisk.mounted())
        QSKIP("mounting a small tmpfs needs root");
    testDropProbe probe(*m_window);
    const Kept before = Kept::of(*m_window);
    QVERIFY(QDir::setCurrent(workDisk.path()));
    ModalDriver driver;
    driver.thenButton(QMessageBox::Discard);
    driver.thenFile(m_song);
    driver.thenButton(QMessageBox::Ok);
    probe.loadMp3()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!probe.newSong() && driver.pending() == 0, 120000);
    QDir::setCurrent(m_dir.path());
    QCOMPARE(driver.titles, QStringList({"Confirm Dialog", "Select MP3 File", "Song not decoded"}));
    QVERIFY2(driver.texts.last().contains(QLatin1String("No space left on device")),
             qPrintable(driver.texts.last()));
    QVERIFY2(driver.texts.last().contains(QDir::toNativeSeparators(workDisk.path())),
             qPrintable(driver.texts.last()));
    QCOMPARE(Kept::of(*m_window), before);
}

void BadInputTest::lowRateWarning_data()
{
    QTest::addColumn<int>("rate");
    // The answer to the warning, or NoButton when none may come.
    QTest::addColumn<int>("answer");
    QTest::newRow("8000 Hz, cancelled") << 8000 << int(QMessageBox::Cancel);
    QTest::newRow("8000 Hz, written anyway") << 8000 << int(QMessageBox::Ok);
    QTest::newRow("11025 Hz, no warning") << 11025 << int(QMessageBox::NoButton);
}

// Generate on a song whose rate makes the control signal's shortest pulses a
// single sample warns first; the user may still write the dance.
void BadInputTest::lowRateWarning()
{
    QFETCH(int, rate);
    QFETCH(int, answer);
    const QString name = QStringLiteral("rate%1").arg(rate);
    QVERIFY(writeClickWav(path(name + ".wav"), 16, 2, rate, 12));
    const QString song = TestSongs::encode(path(name + ".wav"), path(name + ".mp3"), name, name);
    QVERIFY(!song.isEmpty());
    m_replaced = true;
    QVERIFY(TestWindow::loadSong(*m_window, song, QMessageBox::Discard));
    testDropProbe probe(*m_window);
    QCOMPARE(probe.wave()->frequency(), rate);
    QVERIFY(TestWindow::dropMotor(*m_window, 2));

    const QString dance = path(name + "-dance.mp3");
    QFile::remove(dance);
    ModalDriver driver;
    if (answer != QMessageBox::NoButton)
        driver.thenButton(QMessageBox::StandardButton(answer));
    driver.thenFile(dance);
    probe.generate()->trigger();

    QStringList dialogs;
    if (answer != QMessageBox::NoButton) {
        dialogs << QStringLiteral("Unreliable Control Signal");
        QVERIFY(driver.texts.first().contains(QStringLiteral("%1 Hz is too low").arg(rate)));
        QVERIFY(driver.texts.first().contains(QLatin1String("8269 Hz or more")));
    }
    if (answer != QMessageBox::Cancel)
        dialogs << QStringLiteral("Select MP3 File to Save");
    QCOMPARE(driver.titles, dialogs);
    QCOMPARE(QFile::exists(dance), answer != QMessageBox::Cancel);
}

QTEST_MAIN(BadInputTest)
#include "tst_badinput.moc"
