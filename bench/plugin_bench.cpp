// Beat tracker benchmark. Runs the qm-tempotracker plugin through the Vamp host SDK (with
// the editor's adapter flags and its block feeding) over a set of rendered songs with known
// beats, runs aubio and essentia.js on the same files, and prints per song and as means:
// F-measure (70 ms), CMLt and AMLt (17.5 %, first 5 s ignored), and speed as a multiple of
// real time on one core. Then times a 4-minute song and the plugin's memory growth on it.
//
// For every tracker it also names the metrical level each song was tracked at (as annotated,
// double, half, 3:2 or 2:3, off-beat phase), and for ours the downbeat F-measure where the
// set has bars annotated.
//
// usage: plugin_bench [--heldout | --variants | --demos | --demos-heldout | --midi |
//                     --midi-heldout | --msx | --simutrans | --freedink | --pianobooster |
//                     --mma | --fof | --musescore | --modules | --xm | --mod]
//                     [--data DIR] [--no-refs] [--filter TEXT] [--beats DIR] [--songs LIST]
//   --heldout: the held-out song set, in style combinations the tracker was not tuned on
//   --variants: the development songs with other seeds and tempi
//   --demos, --demos-heldout: the LMMS and Hydrogen demo songs (plugin_demos.py), the
//     development part or the held-out part
//   --midi, --midi-heldout: the Freedoom and Planet Blupi MIDI music (plugin_midi.py), the
//     development part or the held-out part
//   --msx: OpenTTD's OpenMSX MIDI music (plugin_midi.py), held out whole for a final run
//   --simutrans, --freedink: the MIDI music of Simutrans and of FreeDink (plugin_midi.py),
//     each held out whole
//   --pianobooster: PianoBooster's lessons (plugin_midi.py), held out whole
//   --mma: the example songs of MMA's documentation (plugin_midi.py), held out whole
//   --fof: band recordings with the charts of Frets on Fire's song packages (plugin_fof.py),
//     held out whole
//   --musescore: MuseScore's demo scores, rendered by MuseScore (plugin_musescore.py), held
//     out whole
//   --modules: Impulse Tracker modules from six games, rendered by libopenmpt
//     (plugin_modules.py), held out whole
//   --xm: FastTracker 2 and Scream Tracker 3 modules from nineteen other games
//     (plugin_modules.py), held out whole
//   --mod: ProTracker modules from fifteen games (plugin_modules.py), held out whole
//   --beats DIR: score the beats and downbeats in DIR/SET/SONG.beats and .downbeats (another
//     tracker's, plugin_joint's) in our column instead of running the plugin; no speed
//   --songs LIST: only the songs of this set named in LIST ("set song" per line)
#include "BenchFiles.h"

#include <vamp-hostsdk/PluginInputDomainAdapter.h>
#include <vamp-hostsdk/PluginLoader.h>
#include <vamp-hostsdk/PluginWrapper.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Heap accounting for the memory figures: every operator new in the process, the plugin's
// included, comes through here.
static size_t heapInUse = 0;
// High-water mark of heapInUse. It only rises here; main lowers it to the current use before each
// measured run so that the peak belongs to that run alone.
static size_t heapPeak = 0;

// Counts the block's usable size, which malloc may round up from the request. The deletes get only
// a pointer and can ask for the same figure again, so each block leaves the count exactly as it
// entered. The counters are plain variables without locking, so they expect allocations from one
// thread at a time.
void *operator new(size_t size)
{
    // malloc(0) may return null, which the check below would take for exhausted memory, while
    // operator new has to return a real pointer. One byte avoids that.
    void *p = std::malloc(size ? size : 1);
    if (!p) {
        throw std::bad_alloc();
    }
    heapInUse += malloc_usable_size(p);
    heapPeak = std::max(heapPeak, heapInUse);
    return p;
}
// The array form goes through the scalar one, so a block is counted once.
void *operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void *p) noexcept
{
    if (p) {
        // The size has to be read while the block is still allocated; after free the pointer may
        // not be queried.
        heapInUse -= malloc_usable_size(p);
        std::free(p);
    }
}
void operator delete[](void *p) noexcept
{
    operator delete(p);
}
// The size handed in is the requested one, which can be smaller than the usable size that was
// added, so the sized forms drop it and let the plain delete look it up.
void operator delete(void *p, size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void *p, size_t) noexcept
{
    operator delete(p);
}

namespace {

// Writes a mono 16-bit file with the plain 44-byte header, in the host's byte order, which has to
// be little-endian for a valid WAV.
void writeWav(const std::string &path, const Audio &audio)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    const uint32_t bytes = uint32_t(audio.samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after itself: the 44 header bytes less the first 8, plus the
    // samples.
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    // The format body in its fixed order: length 16, PCM, one channel, rate, bytes per second,
    // bytes per frame, bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(uint32_t(audio.rate));
    put32(uint32_t(audio.rate * 2));
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(bytes);
    out.write(reinterpret_cast<const char *>(audio.samples.data()), bytes);
}

// CPU time of the calling thread only. Time spent waiting is left out, and so is work done on
// another thread.
double threadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Covers only children that have ended and been waited for, so a caller takes the difference
// around capture, which reaps its child before it returns.
double childCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Runs a command without a shell and returns its standard output.
std::string capture(const std::vector<std::string> &args)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    // From here the child must leave through execvp or _exit. A normal exit would flush the stdio
    // buffers copied from the parent and print pending table text twice.
    const pid_t pid = fork();
    if (pid == 0) {
        // Once standard output is the pipe, both original descriptors are closed so that the
        // command inherits no spare ends.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (!freopen("/dev/null", "w", stderr)) {
            _exit(127);
        }
        // The pointers borrow from args, which stays alive until execvp replaces the process.
        // execvp wants the list to end in a null pointer.
        std::vector<char *> argv;
        for (const std::string &a : args) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if the command could not be started; the parent sees 127 as a failure.
        _exit(127);
    }
    // The parent has to drop its own write end, or read would not report end of file after the
    // child has gone.
    close(fds[1]);
    std::string output;
    char buffer[65536];
    ssize_t n;
    // The pipe is drained before waiting. In the other order a child with more output than the
    // pipe holds would block on writing while the parent blocks on its exit.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A non-zero exit or a signal discards even output that did arrive, so for callers an empty
    // string stands for failure as well as for no output.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}

// ---- the plugin, fed like the editor feeds it -------------------------------------------

struct PluginRun
{
    Beats beats;
    Beats downbeats; // beats labelled "1" by the bars output (ours only)
    double cpuSeconds = 0.0;
    // Stays false when a tracker could not run or was not asked to; main then prints a dash and
    // leaves it out of the means.
    bool ok = false;
};

// Feeds the whole song block by block and collects beats and downbeats. The measured time runs
// from fetching the loader to destroying the plugin, so loading and setup are part of the speed
// figure. Any early return leaves ok false.
PluginRun runPlugin(const Audio &audio)
{
    using namespace Vamp;
    using namespace Vamp::HostExt;
    PluginRun run;
    const double start = threadCpuSeconds();
    PluginLoader *loader = PluginLoader::getInstance();
    const PluginLoader::PluginKey key =
        loader->composePluginKey("qm-vamp-plugins", "qm-tempotracker");
    // With the input domain adapted, the host wrapper does the windowing and FFT for a
    // frequency-domain plugin, so time-domain samples can be passed in. The other flag lets the
    // wrapper fit the single channel to what the plugin accepts.
    std::unique_ptr<Plugin> plugin(
        loader->loadPlugin(key, float(audio.rate),
                           PluginLoader::ADAPT_INPUT_DOMAIN | PluginLoader::ADAPT_CHANNEL_COUNT));
    if (!plugin) {
        return run;
    }
    size_t block = plugin->getPreferredBlockSize();
    // Zero means the plugin has no preference. The fallback step overlaps by half for
    // frequency-domain input: a block of 1024 steps by 512.
    if (block == 0) {
        block = 1024;
    }
    size_t step = plugin->getPreferredStepSize();
    if (step == 0) {
        step = plugin->getInputDomain() == Plugin::FrequencyDomain ? block / 2 : block;
    }
    if (plugin->getOutputDescriptors().empty() || !plugin->initialise(1, step, block)) {
        return run;
    }
    std::vector<float> buffer(block);
    // Points into buffer, which therefore must not be resized during the loop.
    float *channels[1] = {buffer.data()};
    const size_t count = audio.samples.size();
    const int barsOutput = 3;
    // Gathers from one feature set: output 0 holds the beats, barsOutput the bar positions.
    // Outputs missing from the set are skipped, as are features without a timestamp.
    auto collect = [&](const Plugin::FeatureSet &features) {
        auto it = features.find(0);
        if (it != features.end()) {
            for (const Plugin::Feature &f : it->second) {
                if (f.hasTimestamp) {
                    run.beats.push_back(f.timestamp.sec + 1e-9 * f.timestamp.nsec);
                }
            }
        }
        it = features.find(barsOutput);
        if (it != features.end()) {
            for (const Plugin::Feature &f : it->second) {
                if (f.hasTimestamp && f.label == "1") {
                    run.downbeats.push_back(f.timestamp.sec + 1e-9 * f.timestamp.nsec);
                }
            }
        }
    };
    // Runs on until the start passes the last sample, so the final blocks may be partly filled.
    // With block 1024, step 512 and 1300 samples, the starts 0, 512 and 1024 bring 1024, 788 and
    // 276 samples.
    for (size_t s = 0; s < count; s += step) {
        const size_t n = std::min(block, count - s);
        for (size_t j = 0; j < n; ++j) {
            buffer[j] = float(audio.samples[s + j]) / 32768.0f;
        }
        // Clears what the previous block left behind the last real sample; otherwise old audio
        // would be analysed again as the song's end.
        std::fill(buffer.begin() + long(n), buffer.end(), 0.0f);
        // The timestamp is that of the block's first sample.
        collect(plugin->process(channels, RealTime::frame2RealTime(long(s), unsigned(audio.rate))));
    }
    // Must follow the last process call: a plugin may hold back its results until it has seen all
    // the input.
    collect(plugin->getRemainingFeatures());
    // Destroyed before the clock is read, so the teardown is counted too.
    plugin.reset();
    run.cpuSeconds = threadCpuSeconds() - start;
    run.ok = true;
    return run;
}

// ---- references ------------------------------------------------------------------------

PluginRun runAubio(const std::string &file)
{
    PluginRun run;
    const double start = childCpuSeconds();
    const std::string out = capture({"aubio", "beat", file});
    run.cpuSeconds = childCpuSeconds() - start;
    std::istringstream in(out);
    run.beats = parseTimes(in);
    run.ok = !out.empty();
    return run;
}

// One node process handles all files, and each output line carries the path, the CPU seconds and
// then the beat times. The path is the map key, and since it is read as one token it must not
// contain spaces. If the command fails the map is empty.
std::map<std::string, PluginRun> runEssentia(const std::string &moduleDir,
                                             const std::vector<std::string> &files)
{
    std::map<std::string, PluginRun> runs;
    std::vector<std::string> args = {"node", std::string(ZUMBO_BENCH_DIR) + "/plugin_essentia.js",
                                     moduleDir};
    args.insert(args.end(), files.begin(), files.end());
    std::istringstream lines(capture(args));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string file;
        PluginRun run;
        in >> file >> run.cpuSeconds;
        run.beats = parseTimes(in);
        run.ok = true;
        runs[file] = run;
    }
    return runs;
}

// ---- scores ----------------------------------------------------------------------------

Beats trim(const Beats &beats)
{
    Beats out;
    for (double b : beats) {
        if (b >= 5.0) {
            out.push_back(b);
        }
    }
    return out;
}

// Fraction of beats that are correct in phase and period against one metrical variation
// of the reference (continuity-based evaluation, total rather than longest run).
double continuityTotal(const Beats &reference, const Beats &estimate)
{
    // An interval takes two beats on both sides; shorter lists cannot be judged.
    if (reference.size() < 2 || estimate.size() < 2) {
        return 0.0;
    }
    const double tolerance = 0.175;
    std::vector<bool> used(reference.size(), false);
    size_t correct = 0;
    for (size_t m = 0; m < estimate.size(); ++m) {
        size_t nearest = 0;
        for (size_t i = 1; i < reference.size(); ++i) {
            if (std::fabs(estimate[m] - reference[i]) <
                std::fabs(estimate[m] - reference[nearest])) {
                nearest = i;
            }
        }
        // Only a correct estimate claims its reference beat. Later estimates nearest to the same
        // beat earn nothing, though they still count in the divisor at the end.
        if (used[nearest]) {
            continue;
        }
        const double difference = std::fabs(estimate[m] - reference[nearest]);
        double referenceInterval, estimateInterval;
        // At the start of either list there is no interval behind, so both are taken forwards, and
        // backwards only where no beat follows. With at least two beats in each list one of the
        // two exists.
        if (m == 0 || nearest == 0) {
            referenceInterval = nearest + 1 < reference.size()
                                    ? reference[nearest + 1] - reference[nearest]
                                    : reference[nearest] - reference[nearest - 1];
            estimateInterval = m + 1 < estimate.size() ? estimate[m + 1] - estimate[m]
                                                       : estimate[m] - estimate[m - 1];
        } else {
            referenceInterval = reference[nearest] - reference[nearest - 1];
            estimateInterval = estimate[m] - estimate[m - 1];
        }
        // Two reference beats at the same time would give a zero interval to divide by.
        if (referenceInterval <= 0.0) {
            continue;
        }
        // With beats 0.5 s apart, an estimate 0.06 s off has a phase error of 0.12 and passes. A
        // step of 0.55 s between estimates is a period error of 0.1 and passes; 0.6 s gives 0.2
        // and fails.
        const double phase = difference / referenceInterval;
        const double period = std::fabs(1.0 - estimateInterval / referenceInterval);
        if (phase < tolerance && period < tolerance) {
            used[nearest] = true;
            ++correct;
        }
    }
    // Dividing by the longer list punishes missing and surplus beats alike: 90 correct ones with
    // 100 reference beats and 200 estimates score 0.45.
    return double(correct) / double(std::max(reference.size(), estimate.size()));
}

// The metrical level a grid was tracked at, judged by which variation of the annotation
// it follows best (continuity, as CMLt).
enum Level
{
    Annotated,
    Double,
    Half,
    ThreeToTwo, // three beats to two annotated ones, or two to three
    OffBeat,
    Lost, // follows none of them over a third of the song
    // The number of levels, which sizes levelNames and the counters in printLevels, so it has to
    // stay last.
    Levels
};
// Indexed by Level, so the order must match the enum.
const char *levelNames[Levels] = {"right", "double", "half", "3:2", "phase", "lost"};

struct Scores
{
    // The first three come from score; speed is filled in afterwards by main, which knows the CPU
    // time.
    double f = 0.0, cmlt = 0.0, amlt = 0.0, speed = 0.0;
    double spanF = 0.0;      // F-measure of the beats inside the annotated span only
    double downbeatF = -1.0; // F-measure of the downbeats, where annotated
    Level level = Lost;
};

// The annotation resampled at ratio times its beat rate, from its first beat on.
Beats resampled(const Beats &reference, double ratio)
{
    Beats out;
    if (reference.size() < 2) {
        return out;
    }
    // k is a position in reference beats. At ratio 1.5 it moves by two thirds, so beats at 0, 0.5
    // and 1.0 s become 0, 0.333, 0.667 and 1.0 s.
    for (double k = 0.0; k <= double(reference.size() - 1); k += 1.0 / ratio) {
        // Capped so that i + 1 stays inside the list. On the last beat this gives a fraction of 1
        // in the final interval, which is that beat itself.
        const size_t i = std::min(reference.size() - 2, size_t(k));
        const double fraction = k - double(i);
        out.push_back(reference[i] + fraction * (reference[i + 1] - reference[i]));
    }
    return out;
}

// Trims both lists itself, so callers pass them whole. All the variations below are built from the
// trimmed reference.
Scores score(const Beats &referenceAll, const Beats &estimateAll)
{
    const Beats reference = trim(referenceAll);
    const Beats estimate = trim(estimateAll);
    Scores s;
    s.f = fMeasure(reference, estimate);
    s.cmlt = continuityTotal(reference, estimate);
    // Allowed metrical levels: as annotated, off-beat, double, and both halves.
    Beats doubled;
    // Puts a midpoint between neighbours: 6.0 and 6.5 become 6.0, 6.25 and 6.5.
    for (size_t i = 0; i < reference.size(); ++i) {
        doubled.push_back(reference[i]);
        if (i + 1 < reference.size()) {
            doubled.push_back(0.5 * (reference[i] + reference[i + 1]));
        }
    }
    Beats offbeat, odd, even;
    // The odd positions of doubled are exactly the midpoints, which makes them the off-beat grid.
    for (size_t i = 1; i < doubled.size(); i += 2) {
        offbeat.push_back(doubled[i]);
    }
    // The names count from one: odd gets the first, third and fifth beat, even the ones between. A
    // half-tempo grid may sit on either.
    for (size_t i = 0; i < reference.size(); ++i) {
        (i % 2 ? even : odd).push_back(reference[i]);
    }
    // Starting from cmlt means that amlt cannot come out below it.
    s.amlt = s.cmlt;
    for (const Beats *variation : {&offbeat, &doubled, &odd, &even}) {
        s.amlt = std::max(s.amlt, continuityTotal(*variation, estimate));
    }
    const std::pair<Level, double> levels[] = {
        {Annotated, s.cmlt},
        {Double, continuityTotal(doubled, estimate)},
        {Half, std::max(continuityTotal(odd, estimate), continuityTotal(even, estimate))},
        {ThreeToTwo, std::max(continuityTotal(resampled(reference, 1.5), estimate),
                              continuityTotal(resampled(reference, 2.0 / 3.0), estimate))},
        {OffBeat, continuityTotal(offbeat, estimate)}};
    // A level has to beat one third to replace Lost. On a tie the earlier entry stays, so the
    // annotated level wins over the others.
    double best = 1.0 / 3.0;
    for (const auto &[level, value] : levels) {
        if (value > best) {
            best = value;
            s.level = level;
        }
    }
    // Beats before the music starts or after it stops (reverb tail, trailing noise) are
    // false positives in the figures above; this one forgives them, to show what they cost.
    if (reference.size() >= 2) {
        // The span reaches half a beat beyond each end: with the last beats at 199.5 and 200.0 s,
        // estimates up to 200.25 s are kept.
        const double before = reference.front() - 0.5 * (reference[1] - reference[0]);
        const size_t n = reference.size();
        const double after = reference.back() + 0.5 * (reference[n - 1] - reference[n - 2]);
        Beats inside;
        for (double b : estimate) {
            if (b >= before && b <= after) {
                inside.push_back(b);
            }
        }
        s.spanF = fMeasure(reference, inside);
    }
    return s;
}

// Index 0 is ours, 1 aubio and 2 essentia.js, the same order as in trackerNames and in main's
// runs. A tracker's scores mean something only where present is set.
struct Row
{
    std::string song;
    double seconds;
    Scores tracker[3];
    bool present[3];
};

const char *trackerNames[3] = {"ours", "aubio", "essentia.js"};

// The suffix picks the songs: empty takes all, "clean" those without a hyphen in the name, and
// anything else those ending in it. A tracker without a matching song gets no line.
void printMeans(const std::string &label, const std::vector<Row> &rows, const std::string &suffix)
{
    for (int t = 0; t < 3; ++t) {
        double f = 0, c = 0, a = 0, inner = 0, audio = 0, cpu = 0;
        int n = 0;
        int failed = 0; // songs with F below 0.5: the grid is of no use to a dancer
        for (const Row &r : rows) {
            const bool clean = r.song.find('-') == std::string::npos;
            const bool match =
                suffix.empty() ? true
                : suffix == "clean"
                    ? clean
                    : r.song.size() > suffix.size() &&
                          r.song.compare(r.song.size() - suffix.size(), suffix.size(), suffix) == 0;
            if (!match || !r.present[t]) {
                continue;
            }
            f += r.tracker[t].f;
            failed += r.tracker[t].f < 0.5 ? 1 : 0;
            inner += r.tracker[t].spanF;
            c += r.tracker[t].cmlt;
            a += r.tracker[t].amlt;
            audio += r.seconds;
            // Turns the speed back into CPU seconds: a 30 s song at 300x took 0.1 s. The printed
            // speed is then total audio over total CPU time, so long songs weigh more than in a
            // mean of the ratios.
            cpu += r.seconds / r.tracker[t].speed;
            ++n;
        }
        if (n) {
            std::printf("| %-7s | %-11s | %3d | %5.3f | %5.3f | %5.3f | %3d | %7.0fx | %5.3f |\n",
                        label.c_str(), trackerNames[t], n, f / n, c / n, a / n, failed, audio / cpu,
                        inner / n);
        }
    }
}

// Per tracker: how many songs were tracked at each metrical level, and for ours the mean
// downbeat F-measure over the songs with bars annotated.
void printLevels(const std::vector<Row> &rows)
{
    std::printf("\n| tracker | songs |");
    for (const char *name : levelNames) {
        std::printf(" %s |", name);
    }
    std::printf(" downbeat F |\n|---|---|---|---|---|---|---|---|---|\n");
    for (int t = 0; t < 3; ++t) {
        int counts[Levels] = {};
        int n = 0, annotated = 0;
        double downbeats = 0.0;
        for (const Row &r : rows) {
            if (!r.present[t]) {
                continue;
            }
            ++n;
            ++counts[r.tracker[t].level];
            // Negative means not annotated. main sets the value for tracker 0 only, so the other
            // trackers end in a dash.
            if (r.tracker[t].downbeatF >= 0.0) {
                downbeats += r.tracker[t].downbeatF;
                ++annotated;
            }
        }
        if (!n) {
            continue;
        }
        std::printf("| %-11s | %3d |", trackerNames[t], n);
        for (int count : counts) {
            std::printf(" %d |", count);
        }
        if (annotated) {
            std::printf(" %.3f |\n", downbeats / annotated);
        } else {
            std::printf(" - |\n");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Each set's flag, the script that renders it, the part it asks for and its folder.
    struct SongSetFlag
    {
        const char *flag;
        const char *renderer;
        const char *part;
        const char *folder;
    };
    static const SongSetFlag sets[] = {
        {"--heldout", "plugin_songs.py", "heldout", "plugin-heldout"},
        {"--variants", "plugin_songs.py", "variants", "plugin-variants"},
        {"--demos", "plugin_demos.py", "development", "plugin-demos"},
        {"--demos-heldout", "plugin_demos.py", "heldout", "plugin-demos-heldout"},
        {"--midi", "plugin_midi.py", "development", "plugin-midi"},
        {"--midi-heldout", "plugin_midi.py", "heldout", "plugin-midi-heldout"},
        {"--msx", "plugin_midi.py", "msx", "plugin-msx"},
        {"--simutrans", "plugin_midi.py", "simutrans", "plugin-simutrans"},
        {"--freedink", "plugin_midi.py", "freedink", "plugin-freedink"},
        {"--pianobooster", "plugin_midi.py", "pianobooster", "plugin-pianobooster"},
        {"--mma", "plugin_midi.py", "mma", "plugin-mma"},
        {"--fof", "plugin_fof.py", "fof", "plugin-fof"},
        {"--musescore", "plugin_musescore.py", "musescore", "plugin-musescore"},
        {"--modules", "plugin_modules.py", "modules", "plugin-modules"},
        {"--xm", "plugin_modules.py", "xm", "plugin-xm"},
        {"--mod", "plugin_modules.py", "mod", "plugin-mod"},
    };
    const std::string dataRoot = std::string(ZUMBO_SOURCE_DIR) + "/bench-data/";
    std::string dataDir = dataRoot + "plugin-songs";
    std::string filter, beatsDir, songList;
    bool references = true;
    std::string songSet = "development";
    std::string renderer = "plugin_songs.py";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto set = std::find_if(std::begin(sets), std::end(sets),
                                      [&a](const SongSetFlag &s) { return a == s.flag; });
        if (set != std::end(sets)) {
            songSet = set->part;
            renderer = set->renderer;
            dataDir = dataRoot + set->folder;
        } else if (a == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (a == "--no-refs") {
            references = false;
        } else if (a == "--filter" && i + 1 < argc) {
            filter = argv[++i];
        } else if (a == "--beats" && i + 1 < argc) {
            beatsDir = argv[++i];
        } else if (a == "--songs" && i + 1 < argc) {
            songList = argv[++i];
        }
    }
    // The plugin comes from this program's own folder, like the editor's.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = 0;
        std::string dir(self);
        setenv("VAMP_PATH", dir.substr(0, dir.rfind('/')).c_str(), 1);
    }

    std::ifstream list(dataDir + "/songs.txt");
    if (!list) {
        std::fprintf(stderr, "Rendering the song set into %s ...\n", dataDir.c_str());
        const std::string out =
            capture({"python3", std::string(ZUMBO_BENCH_DIR) + "/" + renderer, dataDir, songSet});
        list.open(dataDir + "/songs.txt");
        if (!list) {
            std::fprintf(stderr, "could not render the song set\n");
            return 1;
        }
    }
    const std::string setName = dataDir.substr(dataDir.find_last_of('/') + 1);
    std::set<std::string> chosen;
    if (!songList.empty()) {
        std::ifstream in(songList);
        for (std::string set, name; in >> set >> name;) {
            if (set == setName) {
                chosen.insert(name);
            }
        }
    }
    std::vector<std::string> songs;
    for (std::string name; std::getline(list, name);) {
        if (!name.empty() && name.find(filter) != std::string::npos &&
            (songList.empty() || chosen.count(name))) {
            songs.push_back(name);
        }
    }

    std::map<std::string, PluginRun> essentia;
    std::string moduleDir = std::string(ZUMBO_SOURCE_DIR) + "/bench-data/node/node_modules";
    if (references) {
        std::ifstream probe(moduleDir + "/essentia.js/package.json");
        if (!probe) {
            std::fprintf(stderr, "Installing essentia.js under bench-data/node ...\n");
            capture({"npm", "install", "--prefix",
                     std::string(ZUMBO_SOURCE_DIR) + "/bench-data/node", "--no-audit", "--no-fund",
                     "essentia.js@0.1.3"});
        }
        std::ifstream again(moduleDir + "/essentia.js/package.json");
        if (again) {
            std::vector<std::string> files;
            for (const std::string &s : songs) {
                files.push_back(dataDir + "/" + s + ".wav");
            }
            std::fprintf(stderr, "Running essentia.js on %zu files ...\n", files.size());
            essentia = runEssentia(moduleDir, files);
        } else {
            std::fprintf(stderr, "essentia.js could not be installed: its column stays empty\n");
        }
    }

    std::vector<Row> rows;
    std::printf("| song | length | F ours | F aubio | F ess. | CMLt ours | CMLt aubio | CMLt ess. "
                "| AMLt ours | AMLt aubio | AMLt ess. | speed ours | speed aubio | speed ess. "
                "| level ours | level aubio | level ess. | downbeat F ours |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string &song : songs) {
        Audio audio;
        const std::string wav = dataDir + "/" + song + ".wav";
        if (!readWav(wav, audio)) {
            std::fprintf(stderr, "cannot read %s\n", wav.c_str());
            continue;
        }
        std::ifstream beatFile(dataDir + "/" + song + ".beats");
        const Beats reference = parseTimes(beatFile);
        Row row{song, audio.seconds(), {}, {false, false, false}};
        PluginRun runs[3];
        if (beatsDir.empty()) {
            runs[0] = runPlugin(audio);
        } else {
            const std::string base = beatsDir + "/" + setName + "/" + song;
            std::ifstream beats(base + ".beats"), downbeats(base + ".downbeats");
            runs[0].ok = beats.is_open();
            runs[0].beats = parseTimes(beats);
            runs[0].downbeats = parseTimes(downbeats);
        }
        if (references) {
            runs[1] = runAubio(wav);
            auto it = essentia.find(wav);
            if (it != essentia.end()) {
                runs[2] = it->second;
            }
        }
        for (int t = 0; t < 3; ++t) {
            if (runs[t].ok) {
                row.present[t] = true;
                row.tracker[t] = score(reference, runs[t].beats);
                row.tracker[t].speed = audio.seconds() / std::max(1e-6, runs[t].cpuSeconds);
            }
        }
        std::ifstream downbeatFile(dataDir + "/" + song + ".downbeats");
        if (downbeatFile && runs[0].ok) {
            row.tracker[0].downbeatF =
                fMeasure(trim(parseTimes(downbeatFile)), trim(runs[0].downbeats));
        }
        std::printf("| %s | %.0f s |", song.c_str(), row.seconds);
        auto cell = [&](int t, double v, const char *format) {
            if (row.present[t]) {
                std::printf(format, v);
            } else {
                std::printf(" - |");
            }
        };
        for (int t = 0; t < 3; ++t)
            cell(t, row.tracker[t].f, " %.3f |");
        for (int t = 0; t < 3; ++t)
            cell(t, row.tracker[t].cmlt, " %.3f |");
        for (int t = 0; t < 3; ++t)
            cell(t, row.tracker[t].amlt, " %.3f |");
        for (int t = 0; t < 3; ++t)
            cell(t, row.tracker[t].speed, " %.0fx |");
        for (int t = 0; t < 3; ++t)
            std::printf(" %s |", row.present[t] ? levelNames[row.tracker[t].level] : "-");
        if (row.tracker[0].downbeatF >= 0.0) {
            std::printf(" %.3f |", row.tracker[0].downbeatF);
        } else {
            std::printf(" - |");
        }
        std::printf("\n");
        std::fflush(stdout);
        rows.push_back(row);
    }

    std::printf(
        "\n| set | tracker | songs | F | CMLt | AMLt | F < 0.5 | speed | F inside span |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    printMeans("clean", rows, "clean");
    printMeans("mp3", rows, "-mp3");
    printMeans("noise", rows, "-noise");
    printMeans("all", rows, "");
    printLevels(rows);
    if (!beatsDir.empty()) {
        return 0; // the speed below is the plugin's, which did not run
    }

    // A 4-minute song at 44.1 kHz: the clean songs end to end, as often as it takes.
    Audio longSong;
    longSong.rate = 44100;
    std::vector<Audio> clean;
    for (const std::string &song : songs) {
        Audio audio;
        if (song.find('-') == std::string::npos && readWav(dataDir + "/" + song + ".wav", audio) &&
            audio.rate == longSong.rate) {
            clean.push_back(std::move(audio));
        }
    }
    for (size_t i = 0; !clean.empty() && longSong.seconds() < 240.0; ++i) {
        const Audio &audio = clean[i % clean.size()];
        longSong.samples.insert(longSong.samples.end(), audio.samples.begin(), audio.samples.end());
    }
    longSong.samples.resize(size_t(240 * longSong.rate), 0);
    Audio oneMinute = longSong;
    oneMinute.samples.resize(size_t(60 * longSong.rate));
    const size_t base = heapInUse;
    heapPeak = base;
    runPlugin(oneMinute);
    const size_t oneMinutePeak = heapPeak - base;
    heapPeak = heapInUse;
    const PluginRun ours = runPlugin(longSong);
    const size_t fourMinutePeak = heapPeak - base;
    std::printf("\n4-minute song, 44.1 kHz, CPU seconds on one core:\n");
    std::printf("| tracker | CPU s | x real time |\n|---|---|---|\n");
    std::printf("| ours (via the host SDK, FFT included) | %.3f | %.0fx |\n", ours.cpuSeconds,
                240.0 / ours.cpuSeconds);
    if (references) {
        const std::string longWav = dataDir + "/long240.wav";
        writeWav(longWav, longSong);
        const PluginRun a = runAubio(longWav);
        std::printf("| aubio (whole CLI) | %.3f | %.0fx |\n", a.cpuSeconds, 240.0 / a.cpuSeconds);
        const auto e = runEssentia(moduleDir, {longWav});
        if (!e.empty()) {
            const double cpu = e.begin()->second.cpuSeconds;
            std::printf("| essentia.js (tracker only) | %.3f | %.0fx |\n", cpu, 240.0 / cpu);
        }
    }
    std::printf("\nplugin peak heap (loader, plugin and its buffers): %zu kB for 1 minute, %zu kB "
                "for 4 minutes\n",
                oneMinutePeak / 1024, fourMinutePeak / 1024);
    return 0;
}
