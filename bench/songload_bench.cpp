// Loads a 4- and a 10-minute 192 kbit/s MP3 through the real window the way a
// user does (the file chosen in the "Select MP3 File" dialog) with the real
// player back end, mpg123 and tracker, and prints when each stage ended,
// beside mpg123's own decoding time of the same file and the tracker plugin
// run alone on the same samples. Three runs per song; the table shows the
// median run.
#include "BarsContainer.h"
#include "BeatList.h"
#include "LedBox.h"
#include "ModalDriver.h"
#include "TestSongs.h"
#include "WaveData.h"
#include "testDrop.h"
#include "testDropProbe.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vamp-hostsdk/PluginLoader.h>
#include <vector>

namespace {

// Odd, so that Runs / 2 points at the middle of the sorted runs: index 1 of 0, 1 and 2.
constexpr int Runs = 3;

// Started at the moment the file is accepted in the dialog. The marks and the end of a load are
// read from it, so they share one zero.
QElapsedTimer g_clock;
// Log lines that mark the end of a stage, and when each was seen.
struct Mark
{
    const char *prefix;
    const char *stage;
    // Stays -1 until the first matching line; later lines with the same prefix do not move it.
    qint64 ns = -1;
};
// The order matters: the table subtracts each entry from the next, and the tracker's time is entry
// 3 minus entry 2.
std::vector<Mark> g_marks;
QtMessageHandler g_previous = nullptr;

// Runs for every Qt message once installed. A line that sets a mark is swallowed whatever its
// type.
void watchLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    for (Mark &mark : g_marks) {
        if (mark.ns < 0 && text.startsWith(QLatin1String(mark.prefix))) {
            mark.ns = g_clock.nsecsElapsed();
            return;
        }
    }
    // Other debug lines end here, so writing them out adds nothing to the measured time; warnings
    // and errors still reach the earlier handler.
    if (type != QtDebugMsg)
        g_previous(type, context, text);
}

// Needed before each load: a mark is set only while its time is negative, so the times of the run
// before would otherwise stay.
void resetMarks()
{
    g_marks = {{"calling with", "player ready, metadata pass begins"},
               {"channels =", "mpg123 joined, reading starts"},
               {"\nVamp plugin search path", "read + mono mix done"},
               {"feat rem.", "tracker done"}};
}

// A 192 kbit/s tagged MP3 of a beat with some noise, so that the decoder
// works as on music.
QString makeSong(const QString &dir, int seconds)
{
    const QString name = QStringLiteral("song%1").arg(seconds);
    const QString wav = QDir(dir).filePath(name + QStringLiteral(".wav"));
    const QString mp3 = QDir(dir).filePath(name + QStringLiteral(".mp3"));
    // The tremolo at 2 Hz makes the sound swell twice a second, which gives the tracker 120 pulses
    // a minute.
    if (!TestSongs::run(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                         QStringLiteral("16"), wav, QStringLiteral("synth"),
                         QString::number(seconds), QStringLiteral("pinknoise"),
                         QStringLiteral("sine"), QStringLiteral("220"), QStringLiteral("tremolo"),
                         QStringLiteral("2"), QStringLiteral("90"), QStringLiteral("vol"),
                         QStringLiteral("0.5")}))
        return QString();
    if (!TestSongs::run(QStringLiteral("lame"),
                        {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"),
                         QStringLiteral("--tt"), QStringLiteral("Bench Song"),
                         QStringLiteral("--ta"), QStringLiteral("Bench Artist"), wav, mp3}))
        return QString();
    // Ten minutes of 16-bit stereo at 44100 Hz take about 106 MB, and from here on only the MP3 is
    // needed.
    QFile::remove(wav);
    return mp3;
}

double mpg123Seconds(const QString &mp3)
{
    QElapsedTimer clock;
    clock.start();
    if (!TestSongs::run(QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-w"),
                                                   QStringLiteral("alone.wav"), mp3}))
        return -1.0;
    const double seconds = clock.nsecsElapsed() / 1e9;
    QFile::remove(QStringLiteral("alone.wav"));
    return seconds;
}

// The tracker alone over the song buffer's samples, block by block as the
// host feeds it, without progress dialog or events.
double pluginSeconds(const WaveData &wave)
{
    // The Vamp host SDK takes its search folders from this variable, so it is set before the
    // loader is asked for the plugin.
    qputenv("VAMP_PATH", QFile::encodeName(QCoreApplication::applicationDirPath()));
    using Vamp::HostExt::PluginLoader;
    PluginLoader *loader = PluginLoader::getInstance();
    QElapsedTimer clock;
    clock.start();
    // The clock already runs, so loading and initialising count too. ADAPT_ALL_SAFE lets the
    // loader wrap the plugin where needed, for instance to turn plain samples into the frequency
    // input it wants.
    std::unique_ptr<Vamp::Plugin> plugin(
        loader->loadPlugin(loader->composePluginKey("qm-vamp-plugins", "qm-tempotracker"),
                           float(wave.frequency()), PluginLoader::ADAPT_ALL_SAFE));
    if (!plugin)
        return -1.0;
    const size_t block = plugin->getPreferredBlockSize();
    const size_t step = plugin->getPreferredStepSize();
    if (!plugin->initialise(1, step, block))
        return -1.0;
    std::vector<float> buffer(block);
    float *channels[1] = {buffer.data()};
    size_t beats = 0;
    // Advances by the step but hands over a whole block, so blocks overlap when the step is
    // smaller: with 512 and 1024, each block repeats the second half of the one before.
    for (quint32 s = 0; s < wave.sampleCount(); s += quint32(step)) {
        const size_t n = std::min<size_t>(block, wave.sampleCount() - s);
        // Scales samples to the range from -1 to 1 that Vamp plugins work on: 16384 becomes 0.5.
        for (size_t j = 0; j < n; ++j)
            buffer[j] = wave.song()[s + j] / 32768.0f;
        // The last blocks run past the song. With 1000 samples left and a block of 1024, the final
        // 24 values become silence instead of leftovers from the block before.
        std::fill(buffer.begin() + long(n), buffer.end(), 0.0f);
        beats +=
            plugin
                ->process(channels,
                          Vamp::RealTime::frame2RealTime(long(s), unsigned(wave.frequency())))[0]
                .size();
    }
    // A Vamp plugin may hold features back until the input has ended, so these have to be fetched
    // after the last block and added to the count.
    beats += plugin->getRemainingFeatures()[0].size();
    // A run that found no beats counts as failed, like one whose plugin did not load.
    return beats > 0 ? clock.nsecsElapsed() / 1e9 : -1.0;
}

// The figures of one load. loadThroughWindow() fills all but mpg123, which main() measures around
// the call.
struct Run
{
    // One entry per element of g_marks, in the same order.
    std::vector<double> stages; // seconds after the file was chosen
    double total = 0;
    double mpg123 = 0;
    double plugin = 0;
    unsigned slotTotal = 0;
};

// Loads the song in a fresh window, so nothing is left over from the run before. Returns false
// after 120 seconds without a beat count or when the LED box is still disabled, and then leaves
// run untouched.
bool loadThroughWindow(const QString &mp3, Run *run)
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    // Lets the window appear and settle before anything is timed.
    QTest::qWait(200);
    resetMarks();
    ModalDriver driver;
    qint64 chosenNs = -1;
    // Registered before the action is triggered, because a modal dialog keeps trigger() from
    // returning. The clock starts just before the file is accepted, so opening the dialog is not
    // counted; chosenNs going from -1 to 0 tells the loop below that this happened.
    driver.then([&](QWidget *dialog) {
        g_clock.start();
        chosenNs = 0;
        ModalDriver::acceptFile(dialog, mp3);
    });
    // Emptied so that text from before the load cannot pass for its result.
    probe.beatsLabel()->clear();
    probe.loadMp3()->trigger();
    // The end: the beat count shows and the palettes are enabled.
    QElapsedTimer wait;
    // A clock of its own for the time limit, since g_clock does not start if the dialog never
    // comes up.
    wait.start();
    qint64 doneNs = -1;
    while (wait.elapsed() < 120000) {
        // Handles events for about a millisecond at a time, so the end of the load is noticed soon
        // after the label changes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QString label = probe.beatsLabel()->text();
        if (chosenNs == 0 && !label.isEmpty() && label != QLatin1String("Extracting...")) {
            doneNs = g_clock.nsecsElapsed();
            break;
        }
    }
    if (doneNs < 0 || !probe.ledBox()->isEnabled())
        return false;
    run->stages.clear();
    for (const Mark &mark : g_marks)
        run->stages.push_back(mark.ns / 1e9);
    run->total = doneNs / 1e9;
    run->slotTotal = probe.bars()->slotCount();
    // Runs after the total was taken, so it does not lengthen it, and while the window that holds
    // the samples still exists.
    run->plugin = pluginSeconds(*probe.wave());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen in the environment wins. This has to precede the QApplication, whose
    // constructor loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PHONON_GST_AUDIOSINK"))
        qputenv("PHONON_GST_AUDIOSINK", "fake");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    g_previous = qInstallMessageHandler(watchLog);
    for (const int minutes : {4, 10}) {
        const QString mp3 = makeSong(dir.path(), minutes * 60);
        if (mp3.isEmpty()) {
            std::fprintf(stderr, "cannot make the %d-minute song\n", minutes);
            return 1;
        }
        std::vector<Run> runs;
        for (int i = 0; i < Runs; ++i) {
            // mpg123 alone is timed just before and just after the load, so
            // that a busy machine weighs on both sides alike.
            Run run;
            const double before = mpg123Seconds(mp3);
            if (!loadThroughWindow(mp3, &run)) {
                std::fprintf(stderr, "the %d-minute song did not load\n", minutes);
                return 1;
            }
            run.mpg123 = (before + mpg123Seconds(mp3)) / 2;
            runs.push_back(run);
        }
        // Sorting whole runs by total keeps the stages and the total in the table from one and the
        // same load.
        std::sort(runs.begin(), runs.end(),
                  [](const Run &a, const Run &b) { return a.total < b.total; });
        const Run &median = runs[Runs / 2];
        // Sorted apart from the runs, so this median may belong to another run than the one in the
        // table.
        std::vector<double> alone;
        for (const Run &run : runs)
            alone.push_back(run.mpg123);
        std::sort(alone.begin(), alone.end());
        std::printf("\n%d-minute song, 192 kbit/s, %u slots (median of %d runs)\n", minutes,
                    median.slotTotal, Runs);
        std::printf("  %-40s %8s\n", "stage ends (s after the file is chosen)", "s");
        double previous = 0;
        for (size_t i = 0; i < g_marks.size(); ++i) {
            // Prints the end of the stage and the time since the previous one: ends at 1.2 and 3.5
            // give 3.500 (+2.300) for the second.
            std::printf("  %-40s %8.3f  (+%.3f)\n", g_marks[i].stage, median.stages[i],
                        median.stages[i] - previous);
            previous = median.stages[i];
        }
        std::printf("  %-40s %8.3f  (+%.3f)\n", "timeline filled, palettes enabled", median.total,
                    median.total - previous);
        const double tracker = median.stages[3] - median.stages[2];
        std::printf("  mpg123 alone (median, before and after each load): %.3f s; ratio %.2f\n",
                    alone[Runs / 2], median.total / alone[Runs / 2]);
        // 3.0 s in the host against 2.5 s alone gives 100 * (1.2 - 1) = +20 %.
        std::printf("  tracker in the host %.3f s, plugin alone %.3f s: host costs %+.0f %%\n",
                    tracker, median.plugin, 100.0 * (tracker / median.plugin - 1.0));
        std::printf("  all runs:");
        for (const Run &run : runs)
            std::printf(" %.3f", run.total);
        std::printf(" s\n");
        // Shows this song's table at once, even through a pipe, while the next song is still being
        // made and loaded.
        std::fflush(stdout);
    }
    qInstallMessageHandler(g_previous);
    return 0;
}
