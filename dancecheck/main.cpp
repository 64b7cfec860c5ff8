// zumbo-inspect: decodes the robot's control channel of a dance file and tells
// what the robot will do, whether the signal survived, and where it did not.

#include "ControlDecoder.h"
#include "DanceAudio.h"
#include "DancePicture.h"
#include "DanceReport.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

enum ExitCode
{
    Success = 0,
    CannotRead = 1, // usage, unreadable file, or an output that could not be written
    NotADance = 2   // mono, or no control signal on the second channel
};

int complain(const QString &message, int code)
{
    QTextStream(stderr) << "zumbo-inspect: " << message << '\n';
    return code;
}

// True when both names lead to one file (through links too).
bool sameFile(const QString &a, const QString &b)
{
    struct stat first = {};
    struct stat second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Writes an output with `write` to `target`: stdout for "-"; a device or a
// pipe is written into as a stream (replacing it by a file would take it
// away); anything else is replaced whole once written. Empty when done,
// otherwise why not.
QString writeOutput(const QString &target, const QString &input,
                    const std::function<bool(QIODevice &)> &write)
{
    if (target == QLatin1String("-")) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || !write(out) || !out.flush())
            return out.errorString();
        return QString();
    }
    const QFileInfo info(target);
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (sameFile(target, input))
        return QStringLiteral("it is the dance file being read");
    if (info.exists() && !info.isFile()) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !write(out) || !out.flush())
            return out.errorString();
        return QString();
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || !write(out) || !out.commit())
        return out.errorString();
    return QString();
}

// The report goes to stdout and the tool's own errors to stderr; the toolkit's
// warnings about the offscreen platform are no business of the user.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << message << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    // A command-line tool: it paints into images and never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zumbo-inspect"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Decodes the robot's control signal from the second channel of a dance MP3 "
                       "(or stereo WAV) and reports what the robot will do."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("dance MP3 or WAV file"));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("Write every frame (time,left,right,leds) as CSV; - for stdout."),
        QStringLiteral("file"));
    const QCommandLineOption pngOption(
        QStringLiteral("png"), QStringLiteral("Draw the dance over time into a PNG picture."),
        QStringLiteral("file"));
    const QCommandLineOption rowOption(
        QStringLiteral("seconds-per-row"),
        QStringLiteral("Seconds of dance per picture row, 1 to 600 (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    parser.addOptions({csvOption, pngOption, rowOption});
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return complain(QStringLiteral("give one dance file (see --help)"), CannotRead);
    bool rowOk = false;
    const double secondsPerRow = parser.value(rowOption).toDouble(&rowOk);
    if (!rowOk || !DancePicture::isValidSecondsPerRow(secondsPerRow))
        return complain(QStringLiteral("--seconds-per-row needs a number of seconds from %1 to %2")
                            .arg(DancePicture::MinSecondsPerRow)
                            .arg(DancePicture::MaxSecondsPerRow),
                        CannotRead);

    const QString file = files.first();
    DanceAudio audio;
    if (!audio.load(file))
        return complain(audio.errorString(),
                        audio.status() == DanceAudio::Mono ? NotADance : CannotRead);

    const ControlDecoder decoder(audio.sampleRate());
    if (!decoder.signal().isUsable())
        return complain(QStringLiteral("%1 Hz is too %2 a sample rate for the control signal")
                            .arg(audio.sampleRate())
                            .arg(audio.sampleRate() > ControlSignal::ReferenceRate
                                     ? QStringLiteral("high")
                                     : QStringLiteral("low")),
                        NotADance);
    const ControlDecoder::Result result =
        decoder.decode(audio.control().constData(), audio.frameCount());
    const DanceReport report(result, audio.sampleRate(), audio.frameCount());
    if (result.frames.isEmpty())
        return complain(
            QStringLiteral("%1 carries no control signal on its second channel").arg(file),
            NotADance);

    if (parser.isSet(pngOption) &&
        DancePicture::pixelCount(audio.sampleRate(), audio.frameCount(), secondsPerRow) >
            DancePicture::MaxPixels)
        return complain(QStringLiteral("the picture of %1 of dance in rows of %2 s would be too "
                                       "large; give more --seconds-per-row")
                            .arg(DanceReport::formatTime(audio.durationSeconds()))
                            .arg(secondsPerRow),
                        CannotRead);

    // With the frames on stdout, the report moves to stderr so a pipe gets CSV only.
    const bool csvToStdout = parser.value(csvOption) == QLatin1String("-");
    QTextStream(csvToStdout ? stderr : stdout) << report.text(QFileInfo(file).fileName());

    for (const QCommandLineOption *option : {&csvOption, &pngOption}) {
        if (!parser.isSet(*option))
            continue;
        const QString target = parser.value(*option);
        const QString failure =
            option == &csvOption
                ? writeOutput(target, file, [&](QIODevice &out) { return report.writeCsv(out); })
                : writeOutput(target, file, [&](QIODevice &out) {
                      return DancePicture::render(result, audio.sampleRate(), audio.frameCount(),
                                                  QFileInfo(file).fileName(), secondsPerRow)
                          .save(&out, "PNG");
                  });
        if (!failure.isEmpty())
            return complain(QStringLiteral("cannot write %1: %2").arg(target, failure), CannotRead);
    }
    // The report itself: a full disk or device behind stdout is a failure too.
    if (std::fflush(stdout) != 0)
        return complain(QStringLiteral("cannot write the report: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))),
                        CannotRead);
    if (audio.cutShort())
        return complain(QStringLiteral("%1 is damaged: only %2 of its %3 could be decoded, the "
                                       "dance breaks off there")
                            .arg(file, DanceReport::formatTime(audio.durationSeconds()),
                                 DanceReport::formatTime(double(audio.promisedFrameCount()) /
                                                         audio.sampleRate())),
                        CannotRead);
    return Success;
}
