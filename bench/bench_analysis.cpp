// Prints how long the song buffer takes for a 4-minute 44.1 kHz 16-bit stereo
// song: reading and mixing to mono, the whole load (with the tracker when
// qm-vamp-plugins.so sits beside this program), writing ./mp3temp.wav, and the
// peak memory of the process.
#include "BeatList.h"
#include "ProgressDialogReporter.h"
#include "WaveData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Seconds = 240;

// The message handler is a plain function without captures, so the clock and its reading are
// shared with main() through these two variables.
QElapsedTimer stopwatch;
qint64 mixDoneNs = -1;

// The tracker's first log line marks the end of reading and mixing.
void watchLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // The test for a negative value keeps the first match; a later line of the same kind cannot
    // move the time.
    if (mixDoneNs < 0 && message.startsWith("\nVamp plugin search path")) {
        mixDoneNs = stopwatch.nsecsElapsed();
    }
}

// Writes the song one second at a time. The whole file is about 42 MB, but only a 176 kB block is
// held, so making it hardly adds to the peak memory printed later.
bool writeSong(const QString &path)
{
    const quint32 frames = quint32(Rate) * Seconds;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray header("RIFF");
    // Appends the lowest `width` bytes, lowest first, as WAV wants them: put(44100, 4) gives 44 AC
    // 00 00 in hex.
    auto put = [&](quint32 v, int width) {
        for (int i = 0; i < width; ++i) {
            header.append(char((v >> (8 * i)) & 0xff));
        }
    };
    put(frames * 4 + 36, 4);
    header += "WAVEfmt ";
    put(16, 4), put(1, 2), put(2, 2), put(Rate, 4), put(Rate * 4, 4), put(4, 2), put(16, 2);
    header += "data";
    put(frames * 4, 4);
    file.write(header);
    std::vector<qint16> block(2 * Rate);
    for (int s = 0; s < Seconds; ++s) {
        for (int i = 0; i < Rate; ++i) {
            // Time since the last beat, which restarts every 22050 samples. The 440 Hz tone thus
            // has two sharp attacks a second, 480 in the song, for a tracker to find.
            const double since = (i % (Rate / 2)) / double(Rate);
            const double v = std::sin(2 * M_PI * 440.0 * i / Rate) * std::exp(-since * 40.0);
            block[2 * i] = qToLittleEndian(qint16(20000 * v));
            // The right channel is inverted and weaker, so the two differ: v = 0.5 gives 10000 and
            // -6000.
            block[2 * i + 1] = qToLittleEndian(qint16(-12000 * v));
        }
        file.write(reinterpret_cast<const char *>(block.data()), qint64(block.size()) * 2);
    }
    return true;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is a high-water mark in KiB. It never falls, so a later reading includes
    // everything before it.
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must come before QApplication, which picks the platform plugin when it is built. A value
        // already set is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The order matters: the song is written under a relative name, so the directory has to be
    // changed first for it to land in the temporary one.
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !writeSong("temp.wav")) {
        std::fprintf(stderr, "cannot write the test song\n");
        return 1;
    }
    const bool tracker =
        QFile::exists(QCoreApplication::applicationDirPath() + "/qm-vamp-plugins.so");
    std::printf("song: %d s, %d Hz, 16-bit stereo, %lld bytes; tracker beside program: %s\n",
                Seconds, Rate, QFileInfo("temp.wav").size(), tracker ? "yes" : "no");
    std::printf("peak memory before load: %.1f MB\n", peakKiB() / 1024.0);

    QWidget window;
    WaveData wave(&window);
    // With the dialogs the editor shows while it loads and writes.
    ProgressDialogReporter dialogs(&window);
    wave.setProgressReporter(&dialogs);
    BeatList beats(2000);
    // Takes all Qt messages during the load and prints none of them, so terminal output does not
    // count in the time.
    qInstallMessageHandler(watchLog);
    // Both the mix time and the load time count from this start, so the first is part of the
    // second.
    stopwatch.start();
    wave.load("./temp.wav", &beats);
    const qint64 loadNs = stopwatch.nsecsElapsed();
    qInstallMessageHandler(nullptr);
    std::printf("read + mono mix: %.3f s\n", mixDoneNs / 1e9);
    std::printf("whole load: %.3f s (%u frames, %u beats)\n", loadNs / 1e9, wave.sampleCount(),
                beats.count());

    wave.fillControl();
    dialogs.started(QStringLiteral("MP3 Writer"), QStringLiteral("Writing Wave..."),
                    int(wave.sampleCount()), true);
    QString error;
    // Restarted here so that filling the control channel and opening the dialog stay out of the
    // write time.
    stopwatch.restart();
    const bool written = wave.writeStereoWav(WaveData::TempWavName, &dialogs, &error);
    const qint64 writeNs = stopwatch.nsecsElapsed();
    std::printf("write ./mp3temp.wav: %.3f s (%s, %lld bytes)\n", writeNs / 1e9,
                written ? "ok" : qPrintable(error), QFileInfo(WaveData::TempWavName).size());
    std::printf("peak memory: %.1f MB\n", peakKiB() / 1024.0);
    // Leaves the temporary directory before its destructor deletes it.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    return written ? 0 : 1;
}
