// The qm-tempotracker plugin, loaded from the build folder through the real Vamp host SDK
// and fed the way the editor feeds it; and run by Debian's vamp-simple-host.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <vamp-hostsdk/PluginLoader.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using Vamp::Plugin;
using Vamp::RealTime;
using Vamp::HostExt::PluginLoader;

namespace {

const double pi = 3.14159265358979323846;

// A short decaying 1 kHz burst: a metronome click.
void addClick(std::vector<float> &signal, int rate, double seconds, float gain = 0.8f)
{
    const long start = std::lround(seconds * rate);
    for (long j = 0; j < long(0.01 * rate) && start + j < long(signal.size()); ++j) {
        signal[size_t(start + j)] += gain * float(std::sin(2 * pi * 1000.0 * j / rate) *
                                                  std::exp(-double(j) / (0.002 * rate)));
    }
}

std::vector<float> clickTrack(int rate, double length, const std::vector<double> &clicks)
{
    std::vector<float> signal(size_t(length * rate), 0.0f);
    for (double t : clicks) {
        addClick(signal, rate, t);
    }
    return signal;
}

std::vector<double> clicksAt(double bpm, double first, double until)
{
    std::vector<double> times;
    for (double t = first; t < until; t += 60.0 / bpm) {
        times.push_back(t);
    }
    return times;
}

std::unique_ptr<Plugin> loadTracker(int rate)
{
    PluginLoader *loader = PluginLoader::getInstance();
    return std::unique_ptr<Plugin>(loader->loadPlugin(
        loader->composePluginKey("qm-vamp-plugins", "qm-tempotracker"), float(rate),
        PluginLoader::ADAPT_INPUT_DOMAIN | PluginLoader::ADAPT_CHANNEL_COUNT));
}

// Feeds the signal in the plugin's preferred block and step sizes, as the editor does, and
// returns the time stamps of output 0 in seconds.
std::vector<double> runTracker(Plugin &plugin, const std::vector<float> &signal, int rate,
                               bool initialise = true)
{
    const size_t block = plugin.getPreferredBlockSize() ? plugin.getPreferredBlockSize() : 1024;
    size_t step = plugin.getPreferredStepSize();
    if (step == 0) {
        step = plugin.getInputDomain() == Plugin::FrequencyDomain ? block / 2 : block;
    }
    if (initialise && !plugin.initialise(1, step, block)) {
        QTest::qFail("plugin refused initialisation", __FILE__, __LINE__);
        return {};
    }
    std::vector<double> beats;
    auto collect = [&beats](const Plugin::FeatureSet &features) {
        auto it = features.find(0);
        if (it == features.end()) {
            return;
        }
        for (const Plugin::Feature &f : it->second) {
            if (f.hasTimestamp) {
                beats.push_back(f.timestamp.sec + 1e-9 * f.timestamp.nsec);
            }
        }
    };
    std::vector<float> buffer(block);
    float *channels[1] = {buffer.data()};
    for (size_t s = 0; s < signal.size(); s += step) {
        const size_t n = std::min(block, signal.size() - s);
        std::copy(signal.begin() + long(s), signal.begin() + long(s + n), buffer.begin());
        std::fill(buffer.begin() + long(n), buffer.end(), 0.0f);
        collect(plugin.process(channels, RealTime::frame2RealTime(long(s), unsigned(rate))));
    }
    collect(plugin.getRemainingFeatures());
    return beats;
}

std::vector<double> track(const std::vector<float> &signal, int rate)
{
    std::unique_ptr<Plugin> plugin = loadTracker(rate);
    if (!plugin) {
        QTest::qFail("qm-vamp-plugins:qm-tempotracker not loaded", __FILE__, __LINE__);
        return {};
    }
    return runTracker(*plugin, signal, rate);
}

double distanceToNearest(double t, const std::vector<double> &times)
{
    double best = 1e9;
    for (double u : times) {
        best = std::min(best, std::fabs(u - t));
    }
    return best;
}

// What is wrong with tracked beats against the true ones, or an empty text: more than slack
// beats off every true beat, or more than slack true beats after the first two seconds
// without a beat (every other beat, or the off-beats in between, fail both).
QString beatsAgainstTruth(const std::vector<double> &beats, const std::vector<double> &truth,
                          int slack)
{
    int onBeat = 0;
    for (double b : beats) {
        onBeat += distanceToNearest(b, truth) <= 0.035 ? 1 : 0;
    }
    int found = 0, expected = 0;
    for (double t : truth) {
        if (t > 2.0) {
            ++expected;
            found += distanceToNearest(t, beats) <= 0.035 ? 1 : 0;
        }
    }
    if (onBeat < int(beats.size()) - slack) {
        return QString("%1 of %2 beats on the beat").arg(onBeat).arg(beats.size());
    }
    if (found < expected - slack) {
        return QString("%1 of %2 true beats found").arg(found).arg(expected);
    }
    return QString();
}

// Something like music: kick and snare on the beats, hi-hat noise on the off-beats, a bass
// tone pushed ahead of the third beat. The same continuous signal at any sample rate.
std::vector<float> groove(int rate, double bpm, double length)
{
    std::vector<float> signal(size_t(length * rate), 0.0f);
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const double period = 60.0 / bpm;
    int beat = 0;
    for (double t = 0.4; t + period < length; t += period, ++beat) {
        const double freq = beat % 2 == 0 ? 60.0 : 180.0;
        const long start = std::lround(t * rate);
        for (long j = 0; j < long(0.15 * rate); ++j) {
            const double x = double(j) / rate;
            signal[size_t(start + j)] +=
                0.6f * float(std::sin(2 * pi * freq * x) * std::exp(-x / 0.05));
        }
        const long hat = std::lround((t + period / 2) * rate);
        for (long j = 0; j < long(0.03 * rate); ++j) {
            signal[size_t(hat + j)] +=
                0.15f * uniform(noise) * float(std::exp(-double(j) / (0.008 * rate)));
        }
        if (beat % 4 == 1) {
            const long push = std::lround((t + 0.75 * period) * rate);
            for (long j = 0; j < long(0.3 * rate); ++j) {
                const double x = double(j) / rate;
                signal[size_t(push + j)] +=
                    0.3f * float(std::sin(2 * pi * 110.0 * x) * std::exp(-x / 0.2));
            }
        }
    }
    return signal;
}

// A decaying tone, added at a time in seconds.
void addTone(std::vector<float> &signal, int rate, double at, double frequency, double decay,
             float gain)
{
    const long start = std::lround(at * rate);
    for (long j = 0; j < long(5 * decay * rate) && start + j < long(signal.size()); ++j) {
        const double x = double(j) / rate;
        signal[size_t(start + j)] +=
            gain * float(std::sin(2 * pi * frequency * x) * std::exp(-x / decay));
    }
}

// Music whose loudest onsets fall between the beats. "oompah": a soft low note on the
// beat and a loud chord stab half a beat later (stride, polka). "hats": kick and snare on
// the beats under open hi-hats on every off-beat, louder than the drums.
std::vector<float> offBeatSong(int rate, double bpm, double length, const QString &style)
{
    std::vector<float> signal(size_t(length * rate), 0.0f);
    std::mt19937 noise(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const double period = 60.0 / bpm;
    int beat = 0;
    for (double t = 0.5; t + period < length; t += period, ++beat) {
        const double off = t + period / 2;
        if (style == "oompah") {
            addTone(signal, rate, t, beat % 2 ? 73.4 : 55.0, 0.15, 0.25f);
            for (double f : {392.0, 493.9, 587.3, 784.0}) {
                addTone(signal, rate, off, f, 0.08, 0.2f);
            }
        } else {
            addTone(signal, rate, t, beat % 2 ? 180.0 : 55.0, 0.06, 0.5f);
            // Open hi-hat: noise, differenced so that its energy lies high.
            const long start = std::lround(off * rate);
            float previous = 0.0f;
            for (long j = 0; j < long(0.2 * rate); ++j) {
                const float white = uniform(noise);
                signal[size_t(start + j)] +=
                    0.9f * (white - previous) * float(std::exp(-double(j) / (0.06 * rate)));
                previous = white;
            }
        }
    }
    return signal;
}

// A decaying noise burst through a first difference (energy high, like a snare's rattle or
// a hi-hat), added at a time in seconds.
void addNoiseBurst(std::vector<float> &signal, int rate, double at, double decay, float gain,
                   std::mt19937 &noise)
{
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const long start = std::lround(at * rate);
    float previous = 0.0f;
    for (long j = 0; j < long(5 * decay * rate) && start + j < long(signal.size()); ++j) {
        const float white = uniform(noise);
        signal[size_t(start + j)] +=
            gain * (white - previous) * float(std::exp(-double(j) / (decay * rate)));
        previous = white;
    }
}

// Pink noise (Paul Kellet's three-pole filter of white noise, -3 dB an octave at 44.1 kHz)
// added at a level in dB relative to the signal's RMS.
void addPinkNoise(std::vector<float> &signal, float decibels)
{
    double signalSquares = 0.0;
    for (float v : signal) {
        signalSquares += double(v) * v;
    }
    const double level = std::sqrt(signalSquares / std::max<size_t>(1, signal.size())) *
                         std::pow(10.0, decibels / 20.0);
    std::mt19937 noise(13);
    std::normal_distribution<double> white(0.0, 1.0);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    std::vector<double> pink(signal.size());
    double sumSquares = 0.0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double w = white(noise);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        pink[i] = b0 + b1 + b2 + w * 0.1848;
        sumSquares += pink[i] * pink[i];
    }
    const double scale = sumSquares > 0.0 ? level / std::sqrt(sumSquares / pink.size()) : 0.0;
    for (size_t i = 0; i < signal.size(); ++i) {
        signal[i] += float(scale * pink[i]);
    }
}

// A small band whose felt beat the flux alone gets wrong. "swing": bass on every beat, kick
// on one and three, snare on two and four, a ride and a chord on the swung eighth (two
// thirds of the beat). "fast": the same straight, hi-hat eighths. "onedrop": bass on every
// beat, kick and rim on the third beat only, hi-hat eighths, a loud chord skank on every
// off-beat. "boogie": no drums; a walking bass on the beat and the swung eighth, the chord
// on the swung eighth louder. "oompah": a low note on the beat, a louder chord stab half a
// beat later. "backbeat": the kick and a long bass note on one and three, a loud snare over
// a soft high bass note on two and four (weak in the low band, still beats). "tresillo":
// a two-bar phrase, the kick and the bass three, three and two eighths apart in the first
// bar and on every beat of the second (a pulse of a dotted quarter pulls the tempo search).
// "lesson": a beginner's piano piece, no drums; a bass note and its fifth on one and three, a
// melody note on every beat.
std::vector<float> bandSong(int rate, double bpm, double length, const QString &style)
{
    std::vector<float> signal(size_t(length * rate), 0.0f);
    std::mt19937 noise(3);
    const double period = 60.0 / bpm;
    const double walk[] = {55.0, 61.7, 69.3, 73.4, 82.4, 73.4, 69.3, 61.7};
    const double chord[] = {261.6, 329.6, 392.0};
    const bool swung = style == "swing" || style == "boogie" || style == "pushed";
    const double second = swung ? 2.0 / 3.0 : 0.5; // where the off-beat eighth falls
    int beat = 0;
    for (double t = 0.5; t + period < length; t += period, ++beat) {
        const double off = t + second * period;
        const double bass = walk[beat % 8];
        if (style == "boogie") {
            addTone(signal, rate, t, bass, 0.12, 0.35f);
            addTone(signal, rate, off, walk[(beat + 4) % 8], 0.12, 0.3f);
            for (double f : chord) {
                addTone(signal, rate, off, f, 0.08, 0.2f);
            }
            continue;
        }
        if (style == "oompah") {
            addTone(signal, rate, t, beat % 2 ? 73.4 : 55.0, 0.15, 0.3f);
            for (double f : chord) {
                addTone(signal, rate, t + period / 2, f, 0.08, 0.25f);
            }
            continue;
        }
        const bool backbeat = beat % 2 == 1;
        if (style == "pushed") {
            // a shuffle whose bass pushes the beat: each note on the swung eighth before it
            // and held over it; a soft kick, a chord, a hi-hat and on two and four a snare
            // on the beat, a softer hi-hat on the swung eighth. The bass is an octave up: in
            // the kick's frequency bin the two would beat against each other.
            addTone(signal, rate, off, 2.0 * walk[(beat + 1) % 8], 0.3, 0.4f);
            addTone(signal, rate, t, 50.0, 0.05, 0.25f);
            for (double f : chord) {
                addTone(signal, rate, t, 2.0 * f, 0.1, 0.15f);
            }
            addNoiseBurst(signal, rate, t, 0.02, backbeat ? 0.5f : 0.3f, noise);
            addNoiseBurst(signal, rate, off, 0.01, 0.08f, noise);
            continue;
        }
        if (style == "riff") {
            // the kick and bass on every beat and a snare on two and four, hi-hats on the
            // eighths; in the middle third the kick and bass fall every third eighth instead
            const bool riff = t >= length / 3.0 && t < 2.0 * length / 3.0;
            for (int half = 0; half < 2; ++half) {
                const double at = t + 0.5 * half * period;
                const int eighth = 2 * beat + half;
                if (riff ? eighth % 3 == 0 : half == 0) {
                    addTone(signal, rate, at, 50.0, 0.05, 0.6f);
                    addTone(signal, rate, at, walk[(eighth / 3) % 8], 0.15, 0.35f);
                }
                addNoiseBurst(signal, rate, at, 0.01, 0.1f, noise);
            }
            if (backbeat) {
                addNoiseBurst(signal, rate, t, 0.05, 0.6f, noise);
            }
            continue;
        }
        if (style == "eighthbass") {
            // a bass and a hi-hat in even eighths, as loud off the beat as on it, a chord on
            // every beat and a snare on two and four
            for (int half = 0; half < 2; ++half) {
                addTone(signal, rate, t + 0.5 * half * period, walk[beat % 8], 0.1, 0.35f);
                addNoiseBurst(signal, rate, t + 0.5 * half * period, 0.01, 0.15f, noise);
            }
            for (double f : chord) {
                addTone(signal, rate, t, f, 0.1, 0.08f);
            }
            if (backbeat) {
                addNoiseBurst(signal, rate, t, 0.05, 0.6f, noise);
            }
            continue;
        }
        if (style == "tresillo") {
            // the kick and the bass on the first, fourth and seventh eighth of one bar and on
            // every beat of the next, a snare on the fourth beat of that one
            const int eighth = 2 * (beat % 4);
            const bool answer = (beat / 4) % 2 == 1;
            for (int half = 0; half < 2; ++half) {
                const double at = half == 0 ? t : t + 0.5 * period;
                const int e = eighth + half;
                if (answer ? e % 2 == 0 : e == 0 || e == 3 || e == 6) {
                    addTone(signal, rate, at, 50.0, 0.05, 0.6f);
                    addTone(signal, rate, at, walk[(beat / 4) % 8], 0.2, 0.4f);
                }
                addNoiseBurst(signal, rate, at, 0.01, 0.05f, noise);
            }
            if (beat % 8 == 6) {
                addNoiseBurst(signal, rate, t, 0.04, 0.4f, noise);
            }
            continue;
        }
        if (style == "lesson") {
            const double melody[] = {261.6, 293.7, 329.6, 349.2, 392.0, 349.2, 329.6, 293.7};
            if (beat % 2 == 0) {
                addTone(signal, rate, t, walk[(beat / 2) % 8], 0.4, 0.35f);
                addTone(signal, rate, t, 1.5 * walk[(beat / 2) % 8], 0.4, 0.2f);
            }
            addTone(signal, rate, t, melody[beat % 8], 0.15, 0.25f);
            continue;
        }
        if (style == "backbeat") {
            if (!backbeat) {
                addTone(signal, rate, t, 50.0, 0.05, 0.5f);
                addTone(signal, rate, t, walk[(beat / 2) % 8], 0.4, 0.3f);
            } else {
                addTone(signal, rate, t, 2 * walk[(beat / 2) % 8], 0.1, 0.25f);
                addTone(signal, rate, t, 200.0, 0.04, 0.3f);
                addNoiseBurst(signal, rate, t, 0.05, 0.7f, noise);
            }
            addNoiseBurst(signal, rate, t, 0.01, 0.1f, noise);
            addNoiseBurst(signal, rate, off, 0.01, 0.1f, noise);
            continue;
        }
        addTone(signal, rate, t, bass, 0.15, 0.3f);
        if (style == "onedrop") {
            if (beat % 4 == 2) {
                addTone(signal, rate, t, 50.0, 0.05, 0.6f);
                addNoiseBurst(signal, rate, t, 0.02, 0.4f, noise);
            }
            for (double f : chord) {
                addTone(signal, rate, off, f, 0.06, 0.25f);
            }
        } else {
            addTone(signal, rate, t, backbeat ? 180.0 : 50.0, 0.05, 0.5f);
            if (backbeat) {
                addNoiseBurst(signal, rate, t, 0.04, 0.5f, noise);
            }
            if (style == "swing") {
                for (double f : chord) {
                    addTone(signal, rate, off, f, 0.06, 0.15f);
                }
            }
        }
        addNoiseBurst(signal, rate, t, 0.01, 0.1f, noise);
        addNoiseBurst(signal, rate, off, 0.01, swung ? 0.15f : 0.1f, noise);
    }
    return signal;
}

// A band in a given meter whose bars show where they start the way songs show it: the
// chord and the bass note change on the bar's first beat, and with drums the kick falls on
// it (and on the third beat of four), the snare on the other strong beats. Every beat
// is struck by the chord; a compound beat is divided in three, a simple one in two. The
// first bar starts at 0.5 s. Without drums the chord is struck on every subdivision.
// Without bar cues every beat sounds alike: one chord, its root and the kick on each beat,
// so only where the music starts can tell where its bars do.
std::vector<float> barSong(int rate, double bpm, int beatsPerBar, bool compound, bool drums,
                           double length, bool barCues = true)
{
    std::vector<float> signal(size_t(length * rate), 0.0f);
    std::mt19937 noise(17);
    const double period = 60.0 / bpm;
    const int divisions = compound ? 3 : 2;
    // I, IV, V, vi: roots and triads
    const double roots[] = {65.4, 87.3, 98.0, 110.0};
    const double chords[][3] = {
        {261.6, 329.6, 392.0}, {349.2, 440.0, 523.3}, {392.0, 493.9, 587.3}, {440.0, 523.3, 659.3}};
    int beat = 0;
    for (double t = 0.5; t + period < length; t += period, ++beat) {
        const int position = barCues ? beat % beatsPerBar : 0;
        const int bar = barCues ? beat / beatsPerBar : 0;
        if (!barCues) {
            noise.seed(17); // the same hi-hat on every beat too
        }
        const double *chord = chords[bar % 4];
        addTone(signal, rate, t, position == 0 ? roots[bar % 4] : 1.5 * roots[bar % 4], 0.2,
                position == 0 ? 0.35f : 0.25f);
        for (int d = 0; d < divisions; ++d) {
            if (drums && d > 0) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                addTone(signal, rate, t + d * period / divisions, chord[k], 0.15,
                        d == 0 ? 0.12f : 0.07f);
            }
        }
        if (!drums) {
            continue;
        }
        const bool kick = position == 0 || (beatsPerBar == 4 && position == 2);
        if (kick) {
            addTone(signal, rate, t, 50.0, 0.06, 0.6f);
        } else {
            addTone(signal, rate, t, 180.0, 0.05, 0.3f);
            addNoiseBurst(signal, rate, t, 0.04, 0.4f, noise);
        }
        for (int d = 0; d < divisions; ++d) {
            addNoiseBurst(signal, rate, t + d * period / divisions, 0.01, d == 0 ? 0.12f : 0.08f,
                          noise);
        }
    }
    return signal;
}

bool writeWav(const QString &path, const std::vector<float> &signal, int rate)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = quint32(signal.size() * 2);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (float v : signal) {
        out << qint16(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return out.status() == QDataStream::Ok;
}

QProcessEnvironment hostEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VAMP_PATH", QCoreApplication::applicationDirPath());
#ifdef ZUMBO_ASAN_RUNTIME
    env.insert("LD_PRELOAD", ZUMBO_ASAN_RUNTIME);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
#endif
    return env;
}

struct HostFeature
{
    double time;
    double value;
    QString label;
};

// Runs Debian's vamp-simple-host on a WAV file for one output of the tracker and parses
// its "time: value label" lines. An empty list with ok false when the host failed.
std::vector<HostFeature> runHost(const QString &wav, int output, bool &ok)
{
    QProcess host;
    host.setProcessEnvironment(hostEnvironment());
    host.start("vamp-simple-host",
               {"qm-vamp-plugins:qm-tempotracker", wav, QString::number(output)});
    ok = host.waitForFinished(60000) && host.exitStatus() == QProcess::NormalExit &&
         host.exitCode() == 0;
    std::vector<HostFeature> features;
    for (const QByteArray &line : host.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(':');
        bool timeOk = false;
        const double t = parts.value(0).toDouble(&timeOk);
        if (!timeOk) {
            continue;
        }
        const QList<QByteArray> values = parts.value(1).trimmed().split(' ');
        features.push_back(
            {t, values.value(0).toDouble(), QString::fromUtf8(values.value(1)).trimmed()});
    }
    return features;
}

// A constant level with triangular dither of one 16-bit step: what a DC offset looks
// like after the usual export.
std::vector<float> ditheredLevel(int rate, double seconds, float level)
{
    std::vector<float> signal(size_t(seconds * rate), level);
    std::mt19937 noise(11);
    std::uniform_real_distribution<float> uniform(-0.5f / 32768.0f, 0.5f / 32768.0f);
    for (float &v : signal) {
        v += uniform(noise) + uniform(noise);
    }
    return signal;
}

} // namespace

class tst_TempoTrackerPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The host SDK looks for the library beside the test, where the build puts it.
        qputenv("VAMP_PATH", QCoreApplication::applicationDirPath().toLocal8Bit());
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/qm-vamp-plugins.so"));
    }

    void clickTrackGivesBeatsOnTheClicks_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::addColumn<int>("rate");
        QTest::newRow("120 BPM at 44.1 kHz") << 120.0 << 44100;
        QTest::newRow("72 BPM at 48 kHz") << 72.0 << 48000;
        QTest::newRow("168 BPM at 22.05 kHz") << 168.0 << 22050;
        QTest::newRow("97 BPM at 8 kHz") << 97.0 << 8000;
        QTest::newRow("143 BPM at 96 kHz") << 143.0 << 96000;
    }
    void clickTrackGivesBeatsOnTheClicks()
    {
        QFETCH(double, bpm);
        QFETCH(int, rate);
        const std::vector<double> clicks = clicksAt(bpm, 0.3, 19.5);
        const std::vector<double> beats = track(clickTrack(rate, 20.0, clicks), rate);
        QVERIFY(std::is_sorted(beats.begin(), beats.end()));
        for (double b : beats) {
            QVERIFY2(distanceToNearest(b, clicks) <= 0.010,
                     qPrintable(QString("beat at %1 s").arg(b)));
        }
        // Every click after the first second has its beat.
        for (double c : clicks) {
            if (c > 1.0) {
                QVERIFY2(distanceToNearest(c, beats) <= 0.010,
                         qPrintable(QString("click at %1 s").arg(c)));
            }
        }
    }

    void tempoStepIsFollowedWithinTwoBeats_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::newRow("100 to 130 BPM") << 100.0 << 130.0;
        QTest::newRow("150 to 110 BPM") << 150.0 << 110.0;
    }
    void tempoStepIsFollowedWithinTwoBeats()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        const int rate = 44100;
        std::vector<double> clicks = clicksAt(before, 0.5, 12.0);
        const double change = clicks.back() + 60.0 / after;
        const size_t firstAfter = clicks.size();
        for (double t : clicksAt(after, change, 24.0)) {
            clicks.push_back(t);
        }
        const std::vector<double> beats = track(clickTrack(rate, 24.5, clicks), rate);
        // From the second click at the new tempo on, every click has its beat.
        for (size_t i = firstAfter + 1; i < clicks.size(); ++i) {
            QVERIFY2(distanceToNearest(clicks[i], beats) <= 0.010,
                     qPrintable(QString("click at %1 s").arg(clicks[i])));
        }
        for (double b : beats) {
            QVERIFY2(distanceToNearest(b, clicks) <= 0.010,
                     qPrintable(QString("beat at %1 s").arg(b)));
        }
    }

    // Through the external host, from a 16-bit WAV file: the tempo and a beat on every
    // click, the one at 0 s included, across the whole range the plugin claims.
    void clickTracksAcrossTheTempoRange_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::addColumn<int>("rate");
        const std::vector<std::pair<double, int>> rows = {
            {40.0, 44100},  {48.0, 22050},  {60.0, 44100},  {66.0, 48000},  {80.0, 44100},
            {100.0, 16000}, {120.0, 44100}, {135.0, 48000}, {150.0, 44100}, {170.0, 22050},
            {180.0, 44100}, {200.0, 48000}, {220.0, 44100}, {240.0, 44100}};
        for (const auto &row : rows) {
            QTest::newRow(qPrintable(QString("%1 BPM at %2 Hz").arg(row.first).arg(row.second)))
                << row.first << row.second;
        }
    }
    void clickTracksAcrossTheTempoRange()
    {
        QFETCH(double, bpm);
        QFETCH(int, rate);
        const double length = std::max(20.0, 14 * 60.0 / bpm);
        const std::vector<double> clicks = clicksAt(bpm, 0.0, length - 0.2);
        const QString wav = QDir::current().absoluteFilePath(QString("range%1.wav").arg(bpm));
        QVERIFY(writeWav(wav, clickTrack(rate, length, clicks), rate));
        bool ok = false;
        const std::vector<HostFeature> beats = runHost(wav, 0, ok);
        QVERIFY(ok);
        std::vector<double> times;
        for (const HostFeature &b : beats) {
            times.push_back(b.time);
            QVERIFY2(distanceToNearest(b.time, clicks) <= 0.010,
                     qPrintable(QString("beat at %1 s").arg(b.time)));
        }
        for (double c : clicks) {
            QVERIFY2(distanceToNearest(c, times) <= 0.010,
                     qPrintable(QString("click at %1 s has no beat").arg(c)));
        }
        const std::vector<HostFeature> tempo = runHost(wav, 2, ok);
        QVERIFY(ok);
        QVERIFY(!tempo.empty());
        for (const HostFeature &t : tempo) {
            QVERIFY2(std::fabs(t.value / bpm - 1.0) <= 0.02,
                     qPrintable(QString("%1 BPM at %2 s").arg(t.value).arg(t.time)));
        }
    }

    // No rhythm, no beats: silence, a constant level, and a constant level with dither,
    // whose last block the host pads with zeros. In the plugin as the editor feeds it, and
    // through the external host from a 16-bit file.
    void silenceGivesNoBeats_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("level");
        QTest::addColumn<bool>("dither");
        QTest::newRow("silence, 10 s at 44.1 kHz") << 10.0 << 44100 << 0.0f << false;
        QTest::newRow("silence, 3 s at 8 kHz") << 3.0 << 8000 << 0.0f << false;
        QTest::newRow("no samples at all") << 0.0 << 44100 << 0.0f << false;
        QTest::newRow("DC at full scale") << 12.0 << 44100 << 1.0f << false;
        QTest::newRow("DC at -0.25") << 12.3 << 48000 << -0.25f << false;
        QTest::newRow("DC at 0.001") << 9.7 << 22050 << 0.001f << false;
        QTest::newRow("DC at 0.5 with dither") << 12.0 << 44100 << 0.5f << true;
        QTest::newRow("DC at -0.1 with dither, 48 kHz") << 15.1 << 48000 << -0.1f << true;
        QTest::newRow("dither alone") << 10.0 << 44100 << 0.0f << true;
    }
    void silenceGivesNoBeats()
    {
        QFETCH(double, seconds);
        QFETCH(int, rate);
        QFETCH(float, level);
        QFETCH(bool, dither);
        const std::vector<float> signal = dither
                                              ? ditheredLevel(rate, seconds, level)
                                              : std::vector<float>(size_t(seconds * rate), level);
        const std::vector<double> beats = track(signal, rate);
        QVERIFY2(beats.empty(), qPrintable(QString("%1 beats, the first at %2 s")
                                               .arg(beats.size())
                                               .arg(beats.empty() ? 0.0 : beats.front())));
        if (signal.empty()) {
            return;
        }
        const QString wav = QDir::current().absoluteFilePath("constant.wav");
        QVERIFY(writeWav(wav, signal, rate));
        bool ok = false;
        const std::vector<HostFeature> hostBeats = runHost(wav, 0, ok);
        QVERIFY(ok);
        QVERIFY2(hostBeats.empty(),
                 qPrintable(QString("%1 beats through the host, the first "
                                    "at %2 s")
                                .arg(hostBeats.size())
                                .arg(hostBeats.empty() ? 0.0 : hostBeats.front().time)));
    }

    // The broadband flux peaks on the off-beat here; the beats must still be the beats.
    void loudOffBeatsDoNotMoveTheBeat_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("bpm");
        QTest::newRow("oom-pah at 96 BPM") << "oompah" << 96.0;
        QTest::newRow("oom-pah at 132 BPM") << "oompah" << 132.0;
        QTest::newRow("open hi-hats at 100 BPM") << "hats" << 100.0;
        QTest::newRow("open hi-hats at 126 BPM") << "hats" << 126.0;
    }
    void loudOffBeatsDoNotMoveTheBeat()
    {
        QFETCH(QString, style);
        QFETCH(double, bpm);
        const int rate = 44100;
        const std::vector<double> truth = clicksAt(bpm, 0.5, 29.0);
        const std::vector<double> beats = track(offBeatSong(rate, bpm, 30.0, style), rate);
        QVERIFY(beats.size() > truth.size() / 2);
        int onBeat = 0;
        for (double b : beats) {
            onBeat += distanceToNearest(b, truth) <= 0.035 ? 1 : 0;
        }
        // Every beat after the first seconds on a true beat, at the true tempo.
        QVERIFY2(onBeat >= int(beats.size()) - 2,
                 qPrintable(QString("%1 of %2 beats on the beat").arg(onBeat).arg(beats.size())));
        QVERIFY(std::fabs(double(beats.size()) - double(truth.size())) <= 3.0);
    }

    // The felt beat where the flux alone gets the level or the phase wrong: swung and fast
    // songs whose grid settles on every other beat, a one-drop whose skank doubles the
    // pulse, a boogie whose swung eighths are louder than the beats, a shuffle whose bass
    // is louder on them, a piano lesson whose bass on one and three would leave a grid too
    // slow to tap. With and without pink noise 12 dB below the music.
    void feltBeatOfSwungFastAndSyncopatedSongs_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("bpm");
        QTest::addColumn<float>("noise");
        QTest::newRow("swing at 184 BPM") << "swing" << 184.0 << 0.0f;
        QTest::newRow("swing at 160 BPM, noisy") << "swing" << 160.0 << -12.0f;
        QTest::newRow("straight at 216 BPM") << "fast" << 216.0 << 0.0f;
        QTest::newRow("one-drop at 76 BPM") << "onedrop" << 76.0 << 0.0f;
        QTest::newRow("one-drop at 70 BPM, noisy") << "onedrop" << 70.0 << -12.0f;
        QTest::newRow("boogie at 138 BPM") << "boogie" << 138.0 << 0.0f;
        QTest::newRow("boogie at 120 BPM, noisy") << "boogie" << 120.0 << -12.0f;
        QTest::newRow("oom-pah at 88 BPM, noisy") << "oompah" << 88.0 << -12.0f;
        QTest::newRow("pushed bass at 120 BPM") << "pushed" << 120.0 << 0.0f;
        QTest::newRow("pushed bass at 135 BPM") << "pushed" << 135.0 << 0.0f;
        QTest::newRow("pushed bass at 100 BPM, noisy") << "pushed" << 100.0 << -12.0f;
        QTest::newRow("piano lesson at 84 BPM") << "lesson" << 84.0 << 0.0f;
        QTest::newRow("piano lesson at 100 BPM") << "lesson" << 100.0 << 0.0f;
        QTest::newRow("piano lesson at 120 BPM, noisy") << "lesson" << 120.0 << -12.0f;
        QTest::newRow("tresillo at 150 BPM") << "tresillo" << 150.0 << 0.0f;
        QTest::newRow("tresillo at 160 BPM") << "tresillo" << 160.0 << 0.0f;
        QTest::newRow("tresillo at 165 BPM") << "tresillo" << 165.0 << 0.0f;
        QTest::newRow("tresillo at 170 BPM") << "tresillo" << 170.0 << 0.0f;
        QTest::newRow("tresillo at 185 BPM") << "tresillo" << 185.0 << 0.0f;
        QTest::newRow("tresillo at 190 BPM") << "tresillo" << 190.0 << 0.0f;
        QTest::newRow("backbeat at 128 BPM") << "backbeat" << 128.0 << 0.0f;
        QTest::newRow("backbeat at 96 BPM") << "backbeat" << 96.0 << 0.0f;
        QTest::newRow("backbeat at 150 BPM") << "backbeat" << 150.0 << 0.0f;
        QTest::newRow("backbeat at 112 BPM, noisy") << "backbeat" << 112.0 << -12.0f;
        QTest::newRow("eighths in the bass at 100 BPM") << "eighthbass" << 100.0 << 0.0f;
        QTest::newRow("eighths in the bass at 110 BPM") << "eighthbass" << 110.0 << 0.0f;
        QTest::newRow("eighths in the bass at 115 BPM") << "eighthbass" << 115.0 << 0.0f;
        QTest::newRow("eighths in the bass at 120 BPM") << "eighthbass" << 120.0 << 0.0f;
        QTest::newRow("eighths in the bass at 110 BPM, noisy") << "eighthbass" << 110.0 << -12.0f;
    }
    void feltBeatOfSwungFastAndSyncopatedSongs()
    {
        QFETCH(QString, style);
        QFETCH(double, bpm);
        QFETCH(float, noise);
        const int rate = 44100;
        const double length = 30.0;
        std::vector<float> signal = bandSong(rate, bpm, length, style);
        if (noise < 0.0f) {
            addPinkNoise(signal, noise);
        }
        const std::vector<double> truth = clicksAt(bpm, 0.5, length - 60.0 / bpm);
        // The beats are the true beats, and after the first two seconds every true beat
        // has one: neither every other beat nor the off-beats in between.
        const QString wrong = beatsAgainstTruth(track(signal, rate), truth, 2);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A short song and then silence to the end of the file (a jingle, a sketch rendered to a
    // fixed length): the song's tempo is the music's, not what the silence drifts towards.
    void shortSongBeforeSilenceKeepsItsTempo_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("bpm");
        QTest::addColumn<double>("music");
        QTest::newRow("band at 90 BPM, 14 s") << "fast" << 90.0 << 14.0;
        QTest::newRow("backbeat at 96 BPM, 10 s") << "backbeat" << 96.0 << 10.0;
        QTest::newRow("oom-pah at 96 BPM, 10 s") << "oompah" << 96.0 << 10.0;
        QTest::newRow("boogie at 96 BPM, 14 s") << "boogie" << 96.0 << 14.0;
    }
    void shortSongBeforeSilenceKeepsItsTempo()
    {
        QFETCH(QString, style);
        QFETCH(double, bpm);
        QFETCH(double, music);
        const int rate = 44100;
        std::vector<float> signal = bandSong(rate, bpm, music, style);
        signal.resize(size_t(45.0 * rate), 0.0f);
        const std::vector<double> truth = clicksAt(bpm, 0.5, music - 60.0 / bpm);
        const QString wrong = beatsAgainstTruth(track(signal, rate), truth, 2);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A minute of a fast song whose middle third is a riff in threes (the kick and the bass
    // every third eighth, the snare still on two and four): the tempo prior pulls the riff
    // onto its dotted quarters, but the song keeps its tempo, so the beats stay the song's
    // beats throughout.
    void sectionInThreesKeepsTheTempo_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::newRow("170 BPM") << 170.0;
        QTest::newRow("180 BPM") << 180.0;
        QTest::newRow("190 BPM") << 190.0;
    }
    void sectionInThreesKeepsTheTempo()
    {
        QFETCH(double, bpm);
        const int rate = 44100;
        const double length = 60.0;
        const std::vector<double> truth = clicksAt(bpm, 0.5, length - 60.0 / bpm);
        // A few beats may go astray where the riff begins and ends.
        const QString wrong =
            beatsAgainstTruth(track(bandSong(rate, bpm, length, "riff"), rate), truth, 6);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The meter and the bar lines through Debian's vamp-simple-host: every beat labelled 1
    // lies on a bar's first beat and every bar after the first two has one; the meter is
    // the song's. The beats are at the notated level, including a 6/8 with drums (not one
    // beat a bar) and a fast 4/4 without drums (not half tempo).
    void barsAndMeterThroughTheHost_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::addColumn<int>("beatsPerBar");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<bool>("drums");
        QTest::addColumn<QString>("meter");
        QTest::addColumn<bool>("barCues");
        QTest::newRow("4/4 with drums at 112 BPM") << 112.0 << 4 << false << true << "4/4" << true;
        QTest::newRow("4/4 without drums at 150 BPM")
            << 150.0 << 4 << false << false << "4/4" << true;
        QTest::newRow("4/4 without drums at 96 BPM")
            << 96.0 << 4 << false << false << "4/4" << true;
        QTest::newRow("3/4 with drums at 132 BPM") << 132.0 << 3 << false << true << "3/4" << true;
        QTest::newRow("3/4 without drums at 104 BPM")
            << 104.0 << 3 << false << false << "3/4" << true;
        QTest::newRow("2/4 with drums at 100 BPM") << 100.0 << 2 << false << true << "2/4" << true;
        QTest::newRow("6/8 with drums at 100 BPM") << 100.0 << 2 << true << true << "6/8" << true;
        QTest::newRow("6/8 with drums at 140 BPM") << 140.0 << 2 << true << true << "6/8" << true;
        QTest::newRow("6/8 without drums at 80 BPM") << 80.0 << 2 << true << false << "6/8" << true;
        // Slower than most listeners tap, but its beats divide in three: the level holds.
        QTest::newRow("6/8 with drums at 54 BPM") << 54.0 << 2 << true << true << "6/8" << true;
        // Bars found from where the music starts alone, in the commonest meter.
        QTest::newRow("4/4 loop without bar cues at 96 BPM")
            << 96.0 << 4 << false << true << "4/4" << false;
        QTest::newRow("4/4 loop without bar cues at 120 BPM")
            << 120.0 << 4 << false << true << "4/4" << false;
        QTest::newRow("4/4 loop without bar cues at 138 BPM")
            << 138.0 << 4 << false << true << "4/4" << false;
    }
    void barsAndMeterThroughTheHost()
    {
        QFETCH(double, bpm);
        QFETCH(int, beatsPerBar);
        QFETCH(bool, compound);
        QFETCH(bool, drums);
        QFETCH(QString, meter);
        QFETCH(bool, barCues);
        const int rate = 44100;
        const double length = 30.0;
        const QString wav = QDir::current().absoluteFilePath(QString("bars%1-%2-%3%4.wav")
                                                                 .arg(beatsPerBar)
                                                                 .arg(bpm)
                                                                 .arg(compound ? "c" : "s")
                                                                 .arg(barCues ? "" : "-loop"));
        QVERIFY(
            writeWav(wav, barSong(rate, bpm, beatsPerBar, compound, drums, length, barCues), rate));
        const double period = 60.0 / bpm;
        std::vector<double> downbeats;
        for (double t = 0.5; t + period < length; t += beatsPerBar * period) {
            downbeats.push_back(t);
        }
        bool ok = false;
        const std::vector<HostFeature> bars = runHost(wav, 3, ok);
        QVERIFY(ok);
        const std::vector<double> truth = clicksAt(bpm, 0.5, length - period);
        int onBeat = 0;
        std::vector<double> found;
        for (const HostFeature &f : bars) {
            onBeat += distanceToNearest(f.time, truth) <= 0.035 ? 1 : 0;
            QCOMPARE(f.label, QString::number(int(f.value)));
            QVERIFY(f.value >= 1.0 && f.value <= beatsPerBar);
            if (f.label == "1") {
                found.push_back(f.time);
            }
        }
        QVERIFY2(onBeat >= int(bars.size()) - 2 && bars.size() >= truth.size() - 3,
                 qPrintable(QString("%1 of %2 beats on the %3 true beats")
                                .arg(onBeat)
                                .arg(bars.size())
                                .arg(truth.size())));
        for (double t : found) {
            QVERIFY2(distanceToNearest(t, downbeats) <= 0.035,
                     qPrintable(QString("a bar starts at %1 s").arg(t)));
        }
        for (double t : downbeats) {
            QVERIFY2(t < 0.5 + 2 * beatsPerBar * period || distanceToNearest(t, found) <= 0.035,
                     qPrintable(QString("no bar starts at %1 s").arg(t)));
        }
        const std::vector<HostFeature> meters = runHost(wav, 4, ok);
        QVERIFY(ok);
        QCOMPARE(int(meters.size()), 1);
        QCOMPARE(meters.front().label, meter);
        QCOMPARE(int(meters.front().value), beatsPerBar);
    }

    void sameBeatsAt44100And48000()
    {
        const std::vector<double> a = track(groove(44100, 112.0, 20.0), 44100);
        const std::vector<double> b = track(groove(48000, 112.0, 20.0), 48000);
        QVERIFY(a.size() > 30);
        QCOMPARE(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            QVERIFY2(std::fabs(a[i] - b[i]) <= 0.004,
                     qPrintable(QString("beat %1: %2 s against %3 s").arg(i).arg(a[i]).arg(b[i])));
        }
    }

    void resetStartsAFreshRun()
    {
        const int rate = 44100;
        const std::vector<float> song = groove(rate, 131.0, 15.0);
        const std::vector<float> other = clickTrack(rate, 12.0, clicksAt(77.0, 0.2, 11.5));
        std::unique_ptr<Plugin> plugin = loadTracker(rate);
        QVERIFY(plugin);
        const std::vector<double> first = runTracker(*plugin, song, rate);
        QVERIFY(!first.empty());
        // A different song through the same instance, then the first song again after reset:
        // nothing of the earlier runs may show.
        plugin->reset();
        runTracker(*plugin, other, rate, false);
        plugin->reset();
        QCOMPARE(runTracker(*plugin, song, rate, false), first);
        QCOMPARE(track(song, rate), first);
    }

    // Hosts file the tracker under Time > Tempo and describe the library from the RDF file
    // beside it; the description names every output the plugin reports.
    void categoryAndDescriptionLieBesideTheLibrary()
    {
        PluginLoader *loader = PluginLoader::getInstance();
        const PluginLoader::PluginKey key =
            loader->composePluginKey("qm-vamp-plugins", "qm-tempotracker");
        QCOMPARE(loader->getPluginCategory(key),
                 PluginLoader::PluginCategoryHierarchy({"Time", "Tempo"}));

        QProcess host;
        host.setProcessEnvironment(hostEnvironment());
        host.start("vamp-simple-host", {"--list-by-category"});
        QVERIFY(host.waitForFinished(60000));
        QVERIFY(QString::fromLocal8Bit(host.readAllStandardOutput())
                    .contains("Time|Tempo|qm-vamp-plugins:qm-tempotracker:::"));

        QProcess rapper;
        rapper.start("rapper", {"-q", "-i", "turtle", "-o", "ntriples",
                                QCoreApplication::applicationDirPath() + "/qm-vamp-plugins.n3"});
        QVERIFY(rapper.waitForFinished(60000));
        QCOMPARE(rapper.exitCode(), 0);
        const QString triples = QString::fromUtf8(rapper.readAllStandardOutput());
        const QString identifier = "<http://purl.org/ontology/vamp/identifier>";
        const QString base = "<http://vamp-plugins.org/rdf/plugins/qm-vamp-plugins#";
        QVERIFY(triples.contains(base + "library> " + identifier + " \"qm-vamp-plugins\""));
        QVERIFY(triples.contains(base + "qm-tempotracker> " + identifier + " \"qm-tempotracker\""));
        std::unique_ptr<Plugin> plugin = loadTracker(44100);
        QVERIFY(plugin);
        const Plugin::OutputList outputs = plugin->getOutputDescriptors();
        QCOMPARE(outputs.size(), size_t(5));
        for (const Plugin::OutputDescriptor &output : outputs) {
            const QString id = QString::fromStdString(output.identifier);
            QVERIFY2(triples.contains(base + "qm-tempotracker_output_" + id + "> " + identifier +
                                      " \"" + id + "\""),
                     qPrintable(id));
            QVERIFY2(triples.contains(base +
                                      "qm-tempotracker> "
                                      "<http://purl.org/ontology/vamp/output> " +
                                      base + "qm-tempotracker_output_" + id + ">"),
                     qPrintable(id));
        }
    }

    void vampSimpleHostListsAndRunsThePlugin()
    {
        const int rate = 44100;
        const std::vector<double> clicks = clicksAt(110.0, 0.5, 14.5);
        const QString wav = QDir::current().absoluteFilePath("clicks110.wav");
        QVERIFY(writeWav(wav, clickTrack(rate, 15.0, clicks), rate));

        QProcess host;
        host.setProcessEnvironment(hostEnvironment());
        host.start("vamp-simple-host", {"-l"});
        QVERIFY(host.waitForFinished(60000));
        QVERIFY(
            QString::fromLocal8Bit(host.readAllStandardOutput()).contains("\"qm-tempotracker\""));

        host.start("vamp-simple-host", {"qm-vamp-plugins:qm-tempotracker", wav, "0"});
        QVERIFY(host.waitForFinished(60000));
        QCOMPARE(host.exitCode(), 0);
        std::vector<double> beats;
        for (const QByteArray &line : host.readAllStandardOutput().split('\n')) {
            bool ok = false;
            const double t = line.trimmed().split(':').value(0).toDouble(&ok);
            if (ok) {
                beats.push_back(t);
            }
        }
        QVERIFY(beats.size() >= clicks.size() - 2);
        for (double b : beats) {
            QVERIFY2(distanceToNearest(b, clicks) <= 0.010,
                     qPrintable(QString("beat at %1 s").arg(b)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_TempoTrackerPlugin)
#include "tst_TempoTrackerPlugin.moc"
