// The bars in a real window on a song in three-four made for the test: the
// tracker's bars on the ruler and in the bar.beat display, "Bar Starts Here"
// and the meter choice with undo and redo, a grid change taking the bars
// along, the bars saved with the dance and loaded back, and the bars in the
// exported tempo map and CSV.
#include "BeatGridActions.h"
#include "BeatGridSection.h"
#include "Constants.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "TimeRuler.h"

#include <QDataStream>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>

using Indices = std::vector<qint32>;

namespace {

constexpr int Rate = 44100;
constexpr double Bpm = 120.0;
constexpr double FirstBeat = 0.5;
constexpr int BeatsPerBar = 3;
constexpr double Seconds = 24.0;
// How far a found beat may lie from the song's own (the MP3's round trip
// included).
constexpr double Tolerance = 0.05;

void addTone(std::vector<float> &song, double at, double frequency, double decay, float gain)
{
    const long start = std::lround(at * Rate);
    for (long j = 0; j < long(5 * decay * Rate) && start + j < long(song.size()); ++j) {
        const double x = double(j) / Rate;
        song[size_t(start + j)] +=
            gain * float(std::sin(2 * M_PI * frequency * x) * std::exp(-x / decay));
    }
}

void addNoise(std::vector<float> &song, double at, double decay, float gain, std::mt19937 &noise)
{
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const long start = std::lround(at * Rate);
    float previous = 0.0f;
    for (long j = 0; j < long(5 * decay * Rate) && start + j < long(song.size()); ++j) {
        const float white = uniform(noise);
        song[size_t(start + j)] +=
            gain * (white - previous) * float(std::exp(-double(j) / (decay * Rate)));
        previous = white;
    }
}

// A band in three-four: the chord and the bass change on every bar's first
// beat, where the kick falls; a snare on the other beats, the chord on every
// beat and a hi-hat on every half beat. Every four bars it plays softer or
// louder, so the song has sections.
std::vector<float> waltz()
{
    std::vector<float> song(size_t(Seconds * Rate), 0.0f);
    std::mt19937 noise(23);
    const double period = 60.0 / Bpm;
    const double roots[] = {65.4, 87.3, 98.0, 110.0};
    const double chords[][3] = {
        {261.6, 329.6, 392.0}, {349.2, 440.0, 523.3}, {392.0, 493.9, 587.3}, {440.0, 523.3, 659.3}};
    int beat = 0;
    for (double t = FirstBeat; t + period < Seconds; t += period, ++beat) {
        const int bar = beat / BeatsPerBar;
        const bool first = beat % BeatsPerBar == 0;
        const float level = (bar / 4) % 2 ? 1.0f : 0.4f;
        addTone(song, t, first ? roots[bar % 4] : 1.5 * roots[bar % 4], 0.2,
                level * (first ? 0.35f : 0.25f));
        for (double f : chords[bar % 4])
            addTone(song, t, f, 0.15, level * 0.12f);
        if (first) {
            addTone(song, t, 50.0, 0.06, level * 0.6f);
        } else {
            addTone(song, t, 180.0, 0.05, level * 0.3f);
            addNoise(song, t, 0.04, level * 0.4f, noise);
        }
        addNoise(song, t, 0.01, level * 0.12f, noise);
        addNoise(song, t + period / 2, 0.01, level * 0.08f, noise);
    }
    return song;
}

bool writeStereoWav(const QString &path, const std::vector<float> &song)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = quint32(song.size() * 4);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(Rate) << quint32(Rate * 4)
        << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (float v : song) {
        const qint16 s = qint16(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        out << s << s;
    }
    return out.status() == QDataStream::Ok;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class BarsMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void trackerBarsOnTheRuler();
    void barStartsHere();
    void meterChoice_data();
    void meterChoice();
    void gridChangeTakesTheBars();
    void savedAndLoaded();
    void fileWithoutBars();
    void suggestionUsesTheBars();
    void exportsCarryTheBars_data();
    void exportsCarryTheBars();

private:
    testDropProbe probe() const { return testDropProbe(*m_window); }
    BeatBars bars() const { return probe().choreography()->bars(); }
    QAction *action(const QString &name) const;
    void cursorTo(int beat);
    QString save(const QString &name);
    bool load(const QString &fileName);
    QByteArray exportAs(const char *format, const QString &name);

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_song;
    std::unique_ptr<testDrop> m_window;
    BeatBars m_tracked;
};

void BarsMenuTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const QString wav = m_dir.filePath(QStringLiteral("waltz.wav"));
    QVERIFY(writeStereoWav(wav, waltz()));
    m_song = TestSongs::encode(wav, m_dir.filePath(QStringLiteral("waltz.mp3")),
                               QStringLiteral("Waltz"), QStringLiteral("Bar Band"));
    QVERIFY(!m_song.isEmpty());
    m_window = std::make_unique<testDrop>();
    QVERIFY(!action(QStringLiteral("barStartsHere"))->isEnabled());
    m_window->resize(1200, 700);
    m_window->show();
    QVERIFY(TestWindow::loadSong(*m_window, m_song));
    QVERIFY(action(QStringLiteral("barStartsHere"))->isEnabled());
    m_tracked = bars();
}

void BarsMenuTest::cleanupTestCase()
{
    m_window.reset();
    QDir::setCurrent(m_previousDir);
}

void BarsMenuTest::init()
{
    QCOMPARE(bars(), m_tracked);
}

void BarsMenuTest::cleanup()
{
    QUndoStack *stack = probe().undoStack();
    while (stack->canUndo())
        stack->undo();
    stack->clear();
    QVERIFY(TestWindow::stopPlayer(probe().mediaObject()));
}

QAction *BarsMenuTest::action(const QString &name) const
{
    return m_window->findChild<QAction *>(name);
}

void BarsMenuTest::cursorTo(int beat)
{
    // A little after the beat, as a listener stops on it.
    const BeatGrid grid = probe().bars()->grid();
    const qint64 sample = grid.beat(beat) + Rate / 20;
    TimeRuler *ruler = probe().bars()->timeRuler();
    emit ruler->seekRequested(sample);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(ruler->position() - double(sample) / Rate) < 0.1, 10000);
}

QString BarsMenuTest::save(const QString &name)
{
    const QString fileName = m_dir.filePath(name);
    ModalDriver driver;
    driver.thenFile(fileName);
    probe().saveDance()->trigger();
    return driver.pending() == 0 ? fileName : QString();
}

bool BarsMenuTest::load(const QString &fileName)
{
    ModalDriver driver;
    // A dance on the tracks is asked about first.
    if (!probe().bars()->isEmpty())
        driver.thenButton(QMessageBox::Discard);
    driver.thenFile(fileName);
    probe().loadDance()->trigger();
    return driver.pending() == 0 && driver.titles.last() == QStringLiteral("Select Zumbo to Load");
}

QByteArray BarsMenuTest::exportAs(const char *format, const QString &name)
{
    const QString fileName = m_dir.filePath(name);
    ModalDriver driver;
    driver.thenFile(fileName);
    action(QLatin1String("export") + QLatin1String(format))->trigger();
    return driver.pending() == 0 ? readAll(fileName) : QByteArray();
}

void BarsMenuTest::trackerBarsOnTheRuler()
{
    // Three beats a bar, each bar starting where the song's does.
    QCOMPARE(m_tracked.beatsPerBar(), BeatsPerBar);
    const BeatGrid grid = probe().bars()->grid();
    const double barSeconds = BeatsPerBar * 60.0 / Bpm;
    const int songBars = int((Seconds - FirstBeat - 60.0 / Bpm) / barSeconds) + 1;
    QVERIFY2(int(m_tracked.downbeats().size()) >= songBars - 2,
             qPrintable(
                 QStringLiteral("%1 bars of %2").arg(m_tracked.downbeats().size()).arg(songBars)));
    for (qint32 d : m_tracked.downbeats()) {
        const double at = double(grid.beat(d)) / Rate;
        const double offBar = std::fmod(at - FirstBeat + Tolerance, barSeconds);
        QVERIFY2(offBar <= 2 * Tolerance,
                 qPrintable(QStringLiteral("a bar starts at %1 s").arg(at)));
    }
    QVERIFY(action(QStringLiteral("meter3"))->isChecked());
    QVERIFY(!action(QStringLiteral("meter4"))->isChecked());

    TimeRuler *ruler = probe().bars()->timeRuler();
    QCOMPARE(ruler->bars(), m_tracked);
    // Zoomed to fit, the numbered bars leave room for their numbers.
    QFont bold = ruler->font();
    bold.setBold(true);
    const int numberWidth =
        QFontMetrics(bold).horizontalAdvance(QString::number(m_tracked.downbeats().size()));
    const int step = ruler->barNumberStep();
    const Indices &downbeats = m_tracked.downbeats();
    for (size_t i = 0; i + size_t(step) < downbeats.size(); i += size_t(step))
        QVERIFY(ruler->xForBeat(downbeats[i + size_t(step)]) - ruler->xForBeat(downbeats[i]) >
                numberWidth);
    // Zoomed in, every bar has its number, and a bar's first beat has a tick
    // reaching above the others.
    const TimeScale scale = ruler->timeScale();
    ruler->setTimeScale(TimeScale(200, scale.sampleRate()));
    QCOMPARE(ruler->barNumberStep(), 1);
    const QImage image = ruler->grab().toImage();
    const int y = ruler->height() - 10;
    const auto tickAt = [&](int beat) {
        const int x = ruler->xForBeat(beat);
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.pixelColor(x + dx, y) == QColor(40, 40, 160))
                return true;
        }
        return false;
    };
    const int first = downbeats[1];
    QVERIFY(tickAt(first));
    QVERIFY(!tickAt(first + 1));
    QVERIFY(!tickAt(first + 2));
    QVERIFY(tickAt(first + BeatsPerBar));
    ruler->setTimeScale(scale);
}

void BarsMenuTest::barStartsHere()
{
    QUndoStack *stack = probe().undoStack();
    const int beat = m_tracked.downbeats()[2] + 1;
    cursorTo(beat);
    auto *barBeat = m_window->findChild<QLabel *>(QStringLiteral("barBeat"));
    QCOMPARE(barBeat->text(), QStringLiteral("3.2"));
    action(QStringLiteral("barStartsHere"))->trigger();
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QStringLiteral("Bar Starts at Beat %1").arg(beat + 1));
    // A bar starts on that beat and every third one, before and after it.
    const BeatBars moved = bars();
    const int count = probe().bars()->grid().count();
    Indices expected;
    for (int b = beat % BeatsPerBar; b < count; b += BeatsPerBar)
        expected.push_back(b);
    QCOMPARE(moved.beatsPerBar(), BeatsPerBar);
    QCOMPARE(moved.downbeats(), expected);
    QCOMPARE(probe().bars()->timeRuler()->bars(), moved);
    QCOMPARE(barBeat->text().section(QLatin1Char('.'), 1), QStringLiteral("1"));
    stack->undo();
    QCOMPARE(bars(), m_tracked);
    QCOMPARE(probe().bars()->timeRuler()->bars(), m_tracked);
    QCOMPARE(barBeat->text(), QStringLiteral("3.2"));
    stack->redo();
    QCOMPARE(bars(), moved);
    // On a bar's first beat already: nothing to undo.
    action(QStringLiteral("barStartsHere"))->trigger();
    QCOMPARE(stack->count(), 1);
}

void BarsMenuTest::meterChoice_data()
{
    QTest::addColumn<int>("meter");
    QTest::newRow("two") << 2;
    QTest::newRow("four") << 4;
    QTest::newRow("six") << 6;
}

void BarsMenuTest::meterChoice()
{
    QFETCH(int, meter);
    QUndoStack *stack = probe().undoStack();
    // Inside the fourth bar: its first beat stays a bar's first beat.
    const int barStart = m_tracked.downbeats()[3];
    cursorTo(barStart + 1);
    action(QStringLiteral("meter%1").arg(meter))->trigger();
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QStringLiteral("%1 Beats a Bar").arg(meter));
    const int count = probe().bars()->grid().count();
    Indices expected;
    for (int b = barStart % meter; b < count; b += meter)
        expected.push_back(b);
    const BeatBars chosen = bars();
    QCOMPARE(chosen.beatsPerBar(), meter);
    QCOMPARE(chosen.downbeats(), expected);
    QVERIFY(action(QStringLiteral("meter%1").arg(meter))->isChecked());
    QVERIFY(!action(QStringLiteral("meter3"))->isChecked());
    stack->undo();
    QCOMPARE(bars(), m_tracked);
    QVERIFY(action(QStringLiteral("meter3"))->isChecked());
    QVERIFY(!action(QStringLiteral("meter%1").arg(meter))->isChecked());
    stack->redo();
    QCOMPARE(bars(), chosen);
    QCOMPARE(probe().bars()->timeRuler()->bars(), chosen);
    QVERIFY(action(QStringLiteral("meter%1").arg(meter))->isChecked());
}

void BarsMenuTest::gridChangeTakesTheBars()
{
    QUndoStack *stack = probe().undoStack();
    const BeatGrid before = probe().bars()->grid();
    // The beat after the second bar's first one goes: the bars run on from
    // the first bar's start, every third beat of those left.
    const int gone = m_tracked.downbeats()[1] + 1;
    emit probe().bars()->timeRuler()->beatDeleteRequested(gone);
    QCOMPARE(probe().bars()->grid().count(), before.count() - 1);
    const int first = m_tracked.downbeats()[0];
    Indices expected;
    for (int b = first % BeatsPerBar; b < before.count() - 1; b += BeatsPerBar)
        expected.push_back(b);
    QCOMPARE(bars().downbeats(), expected);
    QCOMPARE(bars().beatsPerBar(), BeatsPerBar);
    stack->undo();
    QCOMPARE(probe().bars()->grid(), before);
    QCOMPARE(bars(), m_tracked);
}

void BarsMenuTest::savedAndLoaded()
{
    QUndoStack *stack = probe().undoStack();
    // A primitive makes the track sections unlike any other bytes of the file.
    QVERIFY(TestWindow::dropMotor(*m_window, 3));
    cursorTo(m_tracked.downbeats()[1] + 1);
    action(QStringLiteral("barStartsHere"))->trigger();
    action(QStringLiteral("meter2"))->trigger();
    const BeatBars chosen = bars();
    QCOMPARE(chosen.beatsPerBar(), 2);
    const QString fileName = save(QStringLiteral("bars.dat"));
    QVERIFY(!fileName.isEmpty());
    // After the track sections: the grid, then the bars.
    const QByteArray bytes = readAll(fileName);
    const QByteArray sections = probe().beatActions()->trackSections();
    const int sectionsEnd = int(bytes.indexOf(sections)) + sections.size();
    QVERIFY(sectionsEnd > sections.size());
    QDataStream in(bytes.mid(sectionsEnd));
    Zumbo::setStreamFormat(in);
    const BeatGrid grid = probe().bars()->grid();
    const BeatGridSection::ReadResult read = BeatGridSection::read(in, grid.length());
    QCOMPARE(read.status, BeatGridSection::Status::Read);
    QCOMPARE(read.beats, grid.beats());
    QCOMPARE(read.bars.beatsPerBar, 2);
    QCOMPARE(read.bars.downbeats, chosen.downbeats());
    QVERIFY(in.atEnd());

    while (stack->canUndo())
        stack->undo();
    QCOMPARE(bars(), m_tracked);
    QVERIFY(load(fileName));
    QCOMPARE(bars(), chosen);
    QCOMPARE(probe().bars()->timeRuler()->bars(), chosen);
    QVERIFY(action(QStringLiteral("meter2"))->isChecked());
    // The load is one step: undo takes its bars back too.
    stack->undo();
    QCOMPARE(bars(), m_tracked);
    stack->redo();
    QCOMPARE(bars(), chosen);
}

void BarsMenuTest::fileWithoutBars()
{
    // The tracker's grid and bars: the file ends with the LED section, as
    // files always did.
    QVERIFY(TestWindow::dropMotor(*m_window, 3));
    const QString fileName = save(QStringLiteral("plain.dat"));
    QVERIFY(!fileName.isEmpty());
    const QByteArray bytes = readAll(fileName);
    const QByteArray sections = probe().beatActions()->trackSections();
    QVERIFY(bytes.endsWith(sections));
    // Loaded while other bars are shown: it comes with the tracker's.
    action(QStringLiteral("meter4"))->trigger();
    QCOMPARE(bars().beatsPerBar(), 4);
    QVERIFY(load(fileName));
    QCOMPARE(bars(), m_tracked);
    QCOMPARE(probe().beatActions()->trackSections(), sections);
}

void BarsMenuTest::suggestionUsesTheBars()
{
    // Bars moved one beat on from the tracker's: the sections of a suggested
    // dance begin on their first beats.
    cursorTo(m_tracked.downbeats()[0] + 1);
    action(QStringLiteral("barStartsHere"))->trigger();
    const BeatBars moved = bars();
    DanceSuggestion::Request request;
    QVERIFY(probe().suggestion()->suggest(request));
    const auto &bands = probe().bars()->timeRuler()->sections();
    QVERIFY(bands.size() >= 2);
    const BeatGrid grid = probe().bars()->grid();
    for (size_t i = 1; i < bands.size(); ++i) {
        const int beat = grid.beatNear(qint32(bands[i].startSample), 0);
        QVERIFY2(beat >= 0 && moved.isDownbeat(beat),
                 qPrintable(QStringLiteral("section %1 starts on beat %2").arg(i).arg(beat)));
    }
}

void BarsMenuTest::exportsCarryTheBars_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("the tracker's bars") << false;
    QTest::newRow("a bar starting a beat after the second's") << true;
}

void BarsMenuTest::exportsCarryTheBars()
{
    QFETCH(bool, moved);
    const BeatGrid grid = probe().bars()->grid();
    Indices downbeats = m_tracked.downbeats();
    if (moved) {
        const int beat = m_tracked.downbeats()[1] + 1;
        cursorTo(beat);
        action(QStringLiteral("barStartsHere"))->trigger();
        downbeats.clear();
        for (int b = beat % BeatsPerBar; b < grid.count(); b += BeatsPerBar)
            downbeats.push_back(b);
        QCOMPARE(bars().downbeats(), downbeats);
    }

    // Each beat's bar (0 before the first downbeat) and place in it.
    const QList<QByteArray> lines =
        exportAs("Csv", QLatin1String(QTest::currentDataTag()) + QLatin1String(".csv")).split('\n');
    QCOMPARE(lines.size(), grid.count() + 2);
    const int first = downbeats.front();
    int bar = 0;
    int barStart = 0;
    for (int k = 0; k < grid.count(); ++k) {
        if (std::binary_search(downbeats.begin(), downbeats.end(), k)) {
            ++bar;
            barStart = k;
        }
        // A pickup ends on its bar's last beat.
        const int place =
            k < first ? BeatsPerBar - (first - 1 - k) % BeatsPerBar : k - barStart + 1;
        const QList<QByteArray> fields = lines[k + 1].split(',');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[2].toInt(), bar);
        QCOMPARE(fields[3].toInt(), place);
    }

    // Three quarters a bar; before the first beat, as many lead-in quarters
    // (a tempo event each) as end on a bar line where the first bar starts.
    QVERIFY(grid.beat(0) > 0);
    const QByteArray midi =
        exportAs("TempoMap", QLatin1String(QTest::currentDataTag()) + QLatin1String(".mid"));
    QVERIFY(midi.contains(QByteArray::fromHex("00ff580403021808")));
    int leadIn = 1;
    while ((leadIn + first) % BeatsPerBar != 0)
        ++leadIn;
    QCOMPARE(midi.count(QByteArray::fromHex("ff5103")), leadIn + grid.count());
}

QTEST_MAIN(BarsMenuTest)
#include "tst_barsmenu.moc"
