// Dance-file generation for a 4-minute 44.1 kHz song with a primitive on every
// beat of both tracks: the encoding walk (what generate does before it hands
// over to the writer), the stereo WAV written for lame, lame itself, and the
// whole generate call. Encoding should stay far below 0.1 s.

#include "DanceFixture.h"
#include "PrimitiveToWav.h"
#include "ProgressDialogReporter.h"
#include "TimelineIntervals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

double seconds(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// The walk of generate: every beat interval through encodeInterval into the
// song buffer's control channel.
double encodeWalk(DanceFixture &f)
{
    PrimitiveToWav encoder(f.window());
    QElapsedTimer timer;
    timer.start();
    encoder.setSampleRate(f.rate());
    std::vector<qint16> buffer(encoder.maxFrameLength());
    WaveData *wave = f.wave();
    TimelineIntervals::walk(
        *f.bars()->choreography(), [&](const FrameEvaluator::Interval &interval) {
            const quint32 start = interval.start;
            encoder.encodeInterval(interval.index, interval.length, interval.motor, interval.led,
                                   buffer.data(),
                                   [wave, start](const qint16 *v, quint32 offset, quint32 n) {
                                       return wave->writeControl(v, start + offset, n);
                                   });
            return true;
        });
    return seconds(timer);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString work = QDir::tempPath() + QStringLiteral("/zumbo-output-bench");
    QDir().mkpath(work);
    QDir::setCurrent(work);

    out << "Setting up a 240 s song at 44100 Hz (includes beat tracking)..." << Qt::endl;
    DanceFixture f(44100, 240.0);
    if (!f.loaded())
        return 1;
    const int intervals = f.fillEveryInterval();
    if (intervals < 0)
        return 1;
    out << "beat intervals: " << intervals << ", a primitive on each of both tracks" << Qt::endl;

    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        f.wave()->fillControl();
        best = qMin(best, encodeWalk(f));
    }
    out << QString::asprintf("encoding walk (generate up to the writer): %.4f s (best of 5)\n",
                             best);

    QElapsedTimer timer;
    timer.start();
    QString error;
    const bool wavOk = f.wave()->writeStereoWav(QStringLiteral("mp3temp.wav"), nullptr, &error);
    const double wav = seconds(timer);
    out << QString::asprintf("writing mp3temp.wav: %.3f s (%s)\n", wav,
                             wavOk ? "ok" : qPrintable(error));

    const QString mp3 = QDir(work).filePath(QStringLiteral("bench-dance.mp3"));
    const QStringList arguments =
        WaveData::lameArguments(mp3, QStringLiteral("Bench"), QStringLiteral("Song"), 44100);
    timer.restart();
    const int lame = QProcess::execute(QStringLiteral("lame"), arguments);
    out << QString::asprintf("lame: %.3f s (exit %d)\n", seconds(timer), lame);
    QFile::remove(QStringLiteral("mp3temp.wav"));

    f.wave()->fillControl();
    // With the dialogs the editor shows while it generates.
    ProgressDialogReporter dialogs(f.window());
    f.wave()->setProgressReporter(&dialogs);
    PrimitiveToWav encoder(f.window());
    encoder.setProgressReporter(&dialogs);
    timer.restart();
    const bool generated = encoder.generate(mp3, f.wave(), *f.bars()->choreography());
    out << QString::asprintf("whole generate (encoding, WAV, lame): %.3f s (%s)\n", seconds(timer),
                             generated ? "ok" : "failed");
    return generated ? 0 : 1;
}
