#include "WaveData.h"

#include "FreshFile.h"

#include "BeatList.h"
#include "ProgressReporter.h"
#include "ProgressRun.h"
#include "StagedFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/mman.h>
#include <vamp-hostsdk/PluginHostAdapter.h>
#include <vamp-hostsdk/PluginInputDomainAdapter.h>
#include <vamp-hostsdk/PluginLoader.h>
#include <vamp-hostsdk/PluginWrapper.h>
#include <vector>

using Vamp::Plugin;
using Vamp::RealTime;
using Vamp::HostExt::PluginInputDomainAdapter;
using Vamp::HostExt::PluginLoader;
using Vamp::HostExt::PluginWrapper;

namespace {

constexpr qint16 ControlIdleLevel = 26214;
constexpr int ReadBlockBytes = 1 << 20;
constexpr int LameWaitMs = 30000;
constexpr int DanceChannels = 2;
constexpr int DanceSampleBits = 16;

// The progress dialog moves and events are let through at most this often
// while the tracker runs: per block, they would cost more than the tracker.
constexpr qint64 ProgressIntervalNs = 50 * 1000 * 1000;

constexpr char TrackerLibrary[] = "qm-vamp-plugins.dll";
constexpr char TrackerIdentifier[] = "qm-tempotracker";
// The file the host SDK loads for TrackerLibrary on this platform.
constexpr char TrackerLibraryFile[] = "qm-vamp-plugins.so";
constexpr size_t DefaultBlockSize = 1024;
constexpr float SampleScale = 1.0f / 32768.0f;

constexpr int LameTagLength = 30;
constexpr char LameProgram[] = "lame";
constexpr char DanceComment[] = "Created with Korvel GUI 2011";
constexpr char TitlePrefix[] = "RD: ";
constexpr int HighBitRateFrequency = 44100;
constexpr int HighBitRate = 192;
constexpr int LowBitRate = 128;
// lame's constant bit rate fills a file to within a frame of rate x length,
// and lame lowers the rate asked for to no less than 64 kbit/s (at 8 to 12 kHz):
// a file well short of that was cut off.
constexpr int LowestLameBitRate = 64;
constexpr double CompleteShare = 0.9;

int lameBitRate(int frequency)
{
    return frequency >= HighBitRateFrequency ? HighBitRate : LowBitRate;
}

// Writes all bytes or stops at the first failed write, so that a disk filling
// up part way leaves the system's reason in the file's error string.
bool writeAll(QFile &file, const char *data, qint64 bytes)
{
    while (bytes > 0) {
        const qint64 n = file.write(data, bytes);
        if (n <= 0) {
            return false;
        }
        data += n;
        bytes -= n;
    }
    return true;
}

// One sample of `bytesPerSample` bytes as a signed 16-bit value: 8-bit
// samples are unsigned and get centred and scaled up.
template <int bytesPerSample, bool bigEndian> inline int sampleAt(const uchar *p)
{
    if constexpr (bytesPerSample == 1) {
        return (int(p[0]) - 128) * 256;
    } else if constexpr (bigEndian) {
        return qFromBigEndian<qint16>(p);
    } else {
        return qFromLittleEndian<qint16>(p);
    }
}

// Mixes whole frames to mono: the mean of the channels, truncated toward zero.
template <int bytesPerSample, bool bigEndian>
void mixFrames(const uchar *data, quint32 frames, int channels, qint16 *mono)
{
    const int frameBytes = bytesPerSample * channels;
    for (quint32 i = 0; i < frames; ++i, data += frameBytes) {
        if (channels == 1) {
            mono[i] = static_cast<qint16>(sampleAt<bytesPerSample, bigEndian>(data));
        } else if (channels == 2) {
            mono[i] =
                static_cast<qint16>((sampleAt<bytesPerSample, bigEndian>(data) +
                                     sampleAt<bytesPerSample, bigEndian>(data + bytesPerSample)) /
                                    2);
        } else {
            int sum = 0;
            for (int c = 0; c < channels; ++c) {
                sum += sampleAt<bytesPerSample, bigEndian>(data + c * bytesPerSample);
            }
            mono[i] = static_cast<qint16>(sum / channels);
        }
    }
}

void mix(const QAudioFormat &format, const uchar *data, quint32 frames, qint16 *mono)
{
    const int channels = format.channelCount();
    const bool bigEndian = format.byteOrder() == QAudioFormat::BigEndian;
    if (format.sampleSize() == 8) {
        mixFrames<1, false>(data, frames, channels, mono);
    } else if (channels == 2 && !bigEndian && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // The decoder's own layout: plain loads the compiler can vectorise.
        for (quint32 i = 0; i < frames; ++i, data += 4) {
            qint16 frame[2];
            std::memcpy(frame, data, sizeof frame);
            mono[i] = static_cast<qint16>((frame[0] + frame[1]) / 2);
        }
    } else if (bigEndian) {
        mixFrames<2, true>(data, frames, channels, mono);
    } else {
        mixFrames<2, false>(data, frames, channels, mono);
    }
}

qint32 featurePosition(const Plugin::Feature &feature, qint32 fallback, int rate)
{
    if (feature.hasTimestamp) {
        return static_cast<qint32>(RealTime::realTime2Frame(feature.timestamp, rate));
    }
    return fallback;
}

// The tracker may place its last beat a few milliseconds past the song's end
// (and an unstamped feature at the end falls there too); a beat at or after the
// song's last sample would start a slot with no music in it, so it is dropped.
void addFeatures(BeatList *beats, const Plugin::FeatureList &features, qint32 fallback, int rate,
                 quint64 songFrames)
{
    const qint64 lastSample = qint64(songFrames) - 1;
    for (const Plugin::Feature &feature : features) {
        const qint32 position = featurePosition(feature, fallback, rate);
        if (position < lastSample) {
            beats->addBeat(position);
        }
    }
}

constexpr char BarsOutputId[] = "bars";
constexpr char MeterOutputId[] = "meter";

int outputIndex(const Plugin::OutputList &outputs, const char *identifier)
{
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].identifier == identifier) {
            return int(i);
        }
    }
    return -1;
}

// The tracker gives every beat's position in its bar at the beat's own time:
// kept by the same rule as the beats, the n-th position is the n-th beat's.
// The meter comes where it changes; the one in force at most beats is taken.
void readBars(const Plugin::OutputList &outputs, Plugin::FeatureSet &features, quint32 beatCount,
              int rate, quint64 songFrames, std::vector<int> *positions, int *beatsPerBar)
{
    positions->clear();
    *beatsPerBar = 0;
    const int bars = outputIndex(outputs, BarsOutputId);
    if (bars < 0) {
        return;
    }
    const qint64 lastSample = qint64(songFrames) - 1;
    const qint32 unstamped = qint32(std::min<qint64>(lastSample, INT_MAX));
    std::vector<qint32> samples;
    for (const Plugin::Feature &feature : features[bars]) {
        const qint32 sample = featurePosition(feature, unstamped, rate);
        if (positions->size() >= beatCount || sample >= lastSample || feature.values.empty()) {
            continue;
        }
        positions->push_back(int(feature.values[0]));
        samples.push_back(sample);
    }
    const int meter = outputIndex(outputs, MeterOutputId);
    if (meter < 0) {
        return;
    }
    const Plugin::FeatureList &changes = features[meter];
    std::map<int, int> beatsOfMeter;
    size_t next = 0;
    int current = 0;
    for (qint32 sample : samples) {
        while (next < changes.size() && featurePosition(changes[next], unstamped, rate) <= sample) {
            current = changes[next].values.empty() ? 0 : int(changes[next].values[0]);
            ++next;
        }
        if (current > 0) {
            ++beatsOfMeter[current];
        }
    }
    int most = 0;
    for (const auto &[beats, count] : beatsOfMeter) {
        if (count > most) {
            most = count;
            *beatsPerBar = beats;
        }
    }
}

// A song's arrays are tens of megabytes written once from start to end.
// Faulting them in as small pages costs more than reading and mixing the song
// itself, so large arrays are aligned for, and asked to use, huge pages.
qint16 *allocateSamples(quint32 frames)
{
    constexpr size_t HugePage = size_t(2) << 20;
    // One spare sample keeps the array real for a song of 0 frames.
    const size_t bytes = (size_t(frames) + 1) * sizeof(qint16);
    if (bytes < HugePage) {
        return static_cast<qint16 *>(std::malloc(bytes));
    }
    const size_t rounded = (bytes + HugePage - 1) & ~(HugePage - 1);
    void *memory = nullptr;
    if (posix_memalign(&memory, HugePage, rounded) != 0) {
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return static_cast<qint16 *>(memory);
}

int progressValue(quint32 frame)
{
    return static_cast<int>(std::min<quint32>(frame, INT_MAX));
}

// The tracker library is taken from the program's own folder, or for an
// installed editor from the Vamp folder at a fixed place beside it, and
// nowhere else: never from a folder the user's environment names.
QString trackerFolder()
{
    const QString own = QCoreApplication::applicationDirPath();
    const QString libraryFile = QLatin1String(TrackerLibraryFile);
    if (QFile::exists(QDir(own).filePath(libraryFile))) {
        return own;
    }
    const QString installed =
        QDir::cleanPath(QDir(own).filePath(QStringLiteral(ZUMBO_INSTALLED_PLUGIN_FOLDER)));
    if (QFile::exists(QDir(installed).filePath(libraryFile))) {
        return installed;
    }
    return own;
}

// The host SDK searches only the folders in VAMP_PATH when that is set, so it
// is pointed at the tracker's folder before every use of the loader.
Plugin *loadTracker(float sampleRate)
{
    const QString folder = trackerFolder();
    // An empty value would bring back the standard folders, and ':' would
    // split the folder in two.
    const bool usable = !folder.isEmpty() && !folder.contains(QLatin1Char(':'));
    if (usable) {
        qputenv("VAMP_PATH", QFile::encodeName(folder));
    }
    PluginLoader *loader = PluginLoader::getInstance();
    const PluginLoader::PluginKey key = loader->composePluginKey(TrackerLibrary, TrackerIdentifier);
    QStringList searchPath;
    for (const std::string &dir : Vamp::PluginHostAdapter::getPluginPath()) {
        searchPath << QString::fromStdString(dir);
    }
    qDebug().noquote() << "\nVamp plugin search path: " + searchPath.join(QLatin1Char(' '));
    if (!usable) {
        return nullptr;
    }
    return loader->loadPlugin(key, sampleRate,
                              PluginLoader::ADAPT_INPUT_DOMAIN | PluginLoader::ADAPT_CHANNEL_COUNT);
}

} // namespace

WaveData::WaveData(QObject *parent) : QObject(parent), m_wavFile(QAudioFormat(), 0) {}

WaveData::~WaveData() = default;

void WaveData::FreeSamples::operator()(qint16 *samples) const
{
    std::free(samples);
}

int WaveData::frequency() const
{
    return m_song ? m_format.sampleRate() : -1;
}

bool WaveData::writeControl(const qint16 *values, quint32 start, quint32 n)
{
    if (!values || n == 0 || quint64(start) + n - 1 >= m_sampleCount) {
        return false;
    }
    std::copy(values, values + n, m_control.get() + start);
    return true;
}

void WaveData::fillControl()
{
    if (m_control) {
        std::fill(m_control.get(), m_control.get() + m_sampleCount, ControlIdleLevel);
    }
}

bool WaveData::load(const QString &fileName, BeatList *beats)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "cannot open" << fileName + ":" << file.errorString();
        beats->clear();
        return false;
    }
    const bool accepted = m_wavFile.readHeader(file);
    const QAudioFormat format = m_wavFile.format();
    qDebug().noquote() << QStringLiteral("channels = %1").arg(format.channelCount());
    qDebug().noquote() << QStringLiteral("byte order = %1").arg(int(format.byteOrder()));
    qDebug().noquote() << QStringLiteral("length = %1 freq: %2 samp rate: %3")
                              .arg(format.sampleSize())
                              .arg(format.sampleRate())
                              .arg(format.sampleRate());
    qDebug().noquote() << QStringLiteral("dataL = %1 dataHL = %2")
                              .arg(m_wavFile.dataLength())
                              .arg(m_wavFile.headerDataLength());
    // 64-bit: a rejected header may carry any sample size and channel count.
    const qint64 frameBytes = qint64(format.sampleSize()) * format.channelCount() / 8;
    if (!accepted || frameBytes <= 0) {
        qDebug().noquote() << "not an 8- or 16-bit PCM WAV file:" << fileName;
        beats->clear();
        return false;
    }
    const quint32 frames =
        static_cast<quint32>(std::max<qint64>(m_wavFile.dataLength(), 0) / frameBytes);
    Samples song(allocateSamples(frames));
    // Zeroed by the system as its pages are first touched, which happens only
    // when a dance is made: the load does not pay for a silent channel.
    Samples control(static_cast<qint16 *>(std::calloc(size_t(frames) + 1, sizeof(qint16))));
    if (!song || !control) {
        qDebug().noquote() << "not enough memory for" << frames << "frames of" << fileName;
        beats->clear();
        return false;
    }
    if (!readFrames(file, format, frames, song.get())) {
        qDebug().noquote() << "cannot read the samples of" << fileName + ":" << file.errorString();
        beats->clear();
        return false;
    }
    file.close();

    m_format = format;
    m_song = std::move(song);
    m_control = std::move(control);
    m_sampleCount = frames;
    beats->setLength(static_cast<int>(m_sampleCount));
    beats->setSampleRate(m_format.sampleRate());

    if (!extractBeats(beats)) {
        qDebug() << "failed to get beats";
    }
    return true;
}

bool WaveData::readFrames(QFile &file, const QAudioFormat &format, quint32 frames, qint16 *mono)
{
    if (!file.seek(WavFile::HeaderSize)) {
        return false;
    }
    const int frameBytes = format.sampleSize() * format.channelCount() / 8;
    const quint32 framesPerBlock = std::max(1, ReadBlockBytes / frameBytes);
    QByteArray block(int(framesPerBlock) * frameBytes, Qt::Uninitialized);
    for (quint32 done = 0; done < frames;) {
        const quint32 n = std::min(framesPerBlock, frames - done);
        const qint64 wanted = qint64(n) * frameBytes;
        if (file.read(block.data(), wanted) != wanted) {
            return false;
        }
        mix(format, reinterpret_cast<const uchar *>(block.constData()), n, mono + done);
        done += n;
    }
    return true;
}

bool WaveData::extractBeats(BeatList *beats)
{
    m_barPositions.clear();
    m_beatsPerBar = 0;
    const int rate = m_format.sampleRate();
    std::unique_ptr<Plugin> plugin(loadTracker(static_cast<float>(rate)));
    if (!plugin) {
        qDebug().noquote() << ": ERROR: Failed to load plugin \"qm-tempotracker\" from library "
                              "\"qm-vamp-plugins\"";
        return false;
    }
    qDebug().noquote() << "Running plugin: \"qm-vamp-plugins\"...";

    size_t blockSize = plugin->getPreferredBlockSize();
    size_t stepSize = plugin->getPreferredStepSize();
    if (blockSize == 0) {
        blockSize = DefaultBlockSize;
    }
    if (stepSize == 0) {
        stepSize = plugin->getInputDomain() == Plugin::FrequencyDomain ? blockSize / 2 : blockSize;
    } else if (stepSize > blockSize) {
        qDebug().noquote() << QStringLiteral(
                                  "WARNING: stepSize %1 > blockSize %2, resetting blockSize to ")
                                  .arg(stepSize)
                                  .arg(blockSize);
        blockSize = plugin->getInputDomain() == Plugin::FrequencyDomain ? stepSize * 2 : stepSize;
        qDebug() << blockSize;
    }
    qDebug().noquote()
        << QStringLiteral("Using block size = %1, step size = %2").arg(blockSize).arg(stepSize);

    if (plugin->getOutputDescriptors().empty()) {
        qDebug().noquote() << "ERROR: Plugin has no outputs!";
        return false;
    }
    if (!plugin->initialise(1, stepSize, blockSize)) {
        qDebug().noquote() << QStringLiteral(
                                  "ERROR: Plugin initialise (channels = 1, stepSize = %1, "
                                  "blockSize = %2) failed.")
                                  .arg(stepSize)
                                  .arg(blockSize);
        return false;
    }

    RealTime adjustment = RealTime::zeroTime;
    if (auto *wrapper = dynamic_cast<PluginWrapper *>(plugin.get())) {
        if (auto *adapter = wrapper->getWrapper<PluginInputDomainAdapter>()) {
            adjustment = adapter->getTimestampAdjustment();
        }
    }

    ProgressRun progress(m_progress, tr("Beatextractor"), tr("Extracting Beats..."),
                         progressValue(m_sampleCount), ProgressRun::ShownAtOnce);

    beats->clear();
    std::vector<float> buffer(blockSize);
    float *channels[1] = {buffer.data()};
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    for (quint64 s = 0; s < m_sampleCount; s += stepSize) {
        const size_t n = std::min<quint64>(blockSize, m_sampleCount - s);
        const qint16 *samples = m_song.get() + s;
        for (size_t j = 0; j < n; ++j) {
            buffer[j] = samples[j] * SampleScale;
        }
        std::fill(buffer.begin() + n, buffer.end(), 0.0f);
        const RealTime t =
            RealTime::frame2RealTime(static_cast<long>(s), static_cast<unsigned>(rate));
        const qint32 fallback = static_cast<qint32>(RealTime::realTime2Frame(t + adjustment, rate));
        Plugin::FeatureSet features = plugin->process(channels, t);
        addFeatures(beats, features[0], fallback, rate, m_sampleCount);

        // The first block always looks, so that a stop asked for as the run
        // began ends it before more work is done.
        if (s == 0 || sinceProgress.nsecsElapsed() >= ProgressIntervalNs) {
            progress.advance(progressValue(quint32(s)));
            sinceProgress.start();
        }
        if (progress.stopRequested()) {
            beats->reset();
            return false;
        }
    }

    Plugin::FeatureSet remaining = plugin->getRemainingFeatures();
    const RealTime end =
        RealTime::frame2RealTime(static_cast<long>(m_sampleCount), static_cast<unsigned>(rate));
    const qint32 fallback = static_cast<qint32>(RealTime::realTime2Frame(end + adjustment, rate));
    qDebug() << "feat rem." << remaining[0].size();
    addFeatures(beats, remaining[0], fallback, rate, m_sampleCount);
    readBars(plugin->getOutputDescriptors(), remaining, beats->count(), rate, m_sampleCount,
             &m_barPositions, &m_beatsPerBar);

    progress.advance(progressValue(m_sampleCount));
    return true;
}

QStringList WaveData::lameArguments(const QString &fileName, const QString &artist,
                                    const QString &title, int frequency)
{
    QString base = fileName.size() >= 4 ? fileName.left(fileName.size() - 4) : QString();
    base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    const QString titleTag = (QLatin1String(TitlePrefix) + base + title).left(LameTagLength);
    return {QStringLiteral("-s"),       QString::number(frequency / 1000.0, 'f', 3),
            QStringLiteral("-b"),       QString::number(lameBitRate(frequency)),
            QStringLiteral("-h"),       QStringLiteral("-m"),
            QStringLiteral("s"),        QStringLiteral("--quiet"),
            QStringLiteral("--tt"),     titleTag,
            QStringLiteral("--ta"),     artist.left(LameTagLength),
            QStringLiteral("--tc"),     QLatin1String(DanceComment),
            QLatin1String(TempWavName), fileName};
}

bool WaveData::writeStereoWav(const QString &fileName, ProgressReporter *progress, QString *error)
{
    error->clear();
    QFile file(fileName);
    QString reason;
    if (!FreshFile::open(file, &reason)) {
        *error = tr("Could not create the temporary file %1: %2").arg(fileName, reason);
        return false;
    }
    // The header describes exactly what follows: 16-bit stereo at the song's rate.
    QAudioFormat format;
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setChannelCount(DanceChannels);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setSampleRate(m_format.sampleRate());
    format.setSampleSize(DanceSampleBits);
    format.setSampleType(QAudioFormat::SignedInt);
    const WavFile header(format, qint64(m_sampleCount) * DanceChannels * 2);
    bool written = header.writeHeader(file);

    // One second of audio per block: the progress value moves once per second.
    const quint32 step =
        frequency() > 0 ? quint32(frequency()) : std::max<quint32>(m_sampleCount, 1);
    std::vector<qint16> block(size_t(std::min(step, m_sampleCount)) * DanceChannels);
    for (quint32 start = 0; written && start < m_sampleCount;
         start += std::min(step, m_sampleCount - start)) {
        if (progress) {
            progress->advanced(progressValue(start));
            if (progress->stopRequested()) {
                file.close();
                QFile::remove(fileName);
                return false;
            }
        }
        const quint32 n = std::min(step, m_sampleCount - start);
        for (quint32 i = 0; i < n; ++i) {
            block[2 * i] = qToLittleEndian(m_song[start + i]);
            block[2 * i + 1] = qToLittleEndian(m_control[start + i]);
        }
        const qint64 bytes = qint64(n) * DanceChannels * 2;
        written = writeAll(file, reinterpret_cast<const char *>(block.data()), bytes);
    }
    written = file.flush() && written;
    if (!written) {
        *error = tr("Could not write the temporary file %1: %2").arg(fileName, file.errorString());
        file.close();
        QFile::remove(fileName);
        return false;
    }
    file.close();
    return true;
}

bool WaveData::runLame(const QStringList &arguments, QString *error)
{
    auto lame = std::make_unique<QProcess>();
    lame->start(QLatin1String(LameProgram), arguments, QIODevice::ReadWrite);
    if (lame->waitForStarted(-1)) {
        while (lame->state() != QProcess::NotRunning) {
            lame->waitForFinished(LameWaitMs);
        }
    }
    if (lame->error() == QProcess::FailedToStart) {
        *error = tr("The MP3 encoder \"lame\" could not be started: %1.\n"
                    "It must be installed (Debian package \"lame\") to write dance files.")
                     .arg(lame->errorString());
        return false;
    }
    if (lame->exitStatus() == QProcess::CrashExit) {
        *error = tr("The MP3 encoder \"lame\" crashed; the dance file was not written.");
        return false;
    }
    if (lame->exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(lame->readAllStandardError()).trimmed();
        *error =
            tr("The MP3 encoder \"lame\" failed with exit code %1; the dance file was not written.")
                .arg(lame->exitCode());
        if (!output.isEmpty()) {
            *error += QLatin1Char('\n') + output.right(500);
        }
        return false;
    }
    return true;
}

bool WaveData::encodeInPlaceOf(const QString &fileName, const QString &artist, const QString &title,
                               QString *error)
{
    // lame writes beside the dance file; the old dance stays until the new one is whole.
    StagedFile target(fileName);
    if (!target.create(error)) {
        return false;
    }
    QStringList arguments = lameArguments(fileName, artist, title, frequency());
    arguments.last() = target.stagingPath();
    qDebug() << "calling with" << arguments;
    if (!runLame(arguments, error)) {
        // lame names no cause for a failed write; the folder's own answer does.
        const QString reason = target.writeFailureReason();
        if (!reason.isEmpty()) {
            *error +=
                QLatin1Char('\n') +
                tr("Writing to %1 failed: %2.")
                    .arg(QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()), reason);
        }
        return false;
    }
    const double seconds = frequency() > 0 ? double(m_sampleCount) / frequency() : 0.0;
    const auto minimumBytes = qint64(CompleteShare * seconds * LowestLameBitRate * 1000.0 / 8.0);
    if (!target.commit(minimumBytes, error)) {
        *error = tr("The dance file was not written.") + QLatin1Char('\n') + *error;
        return false;
    }
    return true;
}

bool WaveData::writeMp3(QString fileName, QString artist, QString title)
{
    const QString runTitle = tr("MP3 Writer");
    ProgressRun progress(m_progress, runTitle, tr("Writing Wave..."), progressValue(m_sampleCount),
                         ProgressRun::ShownAtOnce);
    QString error;
    bool written = writeStereoWav(QLatin1String(TempWavName), progress.reporter(), &error);
    if (written) {
        progress.relabel(tr("Converting to MP3"));
        written = encodeInPlaceOf(fileName, artist, title, &error);
        progress.advance(progressValue(m_sampleCount));
        QFile::remove(QLatin1String(TempWavName));
    }
    progress.finish();
    if (!written && !error.isEmpty() && m_progress) {
        m_progress->failed(runTitle, error);
    }
    return written;
}
