// The dance inspector on a 4-minute dance MP3 (44.1 kHz or the rate given) (a primitive on every
// beat of both tracks, made with the editor's own encoder and lame command
// line): mpg123's own decoding time against the inspector's whole reading
// (mpg123 into a temporary file, reading the WAV, decoding the frames). Best
// of five runs each.

#include "ControlDecoder.h"
#include "DanceAudio.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "PrimitiveToWav.h"
#include "WaveData.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The sample rate: 44100 Hz, or the first argument.
int Rate = 44100;
constexpr double Seconds = 240.0;
constexpr double BeatSeconds = 0.5;
constexpr int Runs = 5;

// Time since the timer was last started or restarted; reading it does not stop it.
double seconds(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Song and control channel of a dance with one motor and one LED primitive on
// every beat interval, cycling through the kinds.
void makeDance(QVector<qint16> &song, QVector<qint16> &control, int &frames)
{
    const int count = int(Seconds * Rate);
    song.resize(count);
    // Samples the encoder does not write keep the high level.
    control.fill(ControlSignal::HighLevel, count);
    for (int i = 0; i < count; ++i)
        song[i] = qint16(6000 * std::sin(2 * M_PI * 220 * i / Rate));
    PrimitiveToWav encoder(nullptr);
    encoder.setSampleRate(Rate);
    // One buffer serves all intervals. Its size is asked for after the sample rate is set.
    std::vector<qint16> buffer(encoder.maxFrameLength());
    frames = 0;
    const int beat = int(BeatSeconds * Rate);
    // Intervals are numbered from 1 while `start` is a sample position. At 44100 Hz the song has
    // 10584000 samples and a beat 22050, which makes 480 intervals.
    for (int i = 1, start = 0; start < count; ++i, start += beat) {
        // The last interval takes what is left. At 11025 Hz a beat is cut to 5512 samples, so
        // after 480 beats a short interval of 240 samples remains.
        const int length = qMin(beat, count - start);
        MotorPrimitive motor(nullptr, 40, 30);
        motor.setType(i % 5);
        motor.setFrequency(0.5);
        // Runs through 10, 30, 50, 70 and 90 in step with the type.
        motor.setVel(qint16(20 * (i % 5) + 10));
        motor.setVelRight(-40);
        motor.setStartBeat(i);
        motor.setSpan(1);
        LedPrimitive led(nullptr, 40, 30);
        led.setType(i % 5);
        led.setFrequency(2);
        led.setLedMask(0x5A);
        led.setStartBeat(i);
        led.setSpan(1);
        // The callback's offset counts from the start of the interval, so `start` is added to
        // place the samples in the song. `frames` goes up once per call, which makes it a count of
        // writes and not of decoded frames.
        encoder.encodeInterval(quint32(i), quint32(length), &motor.record(), &led.record(),
                               buffer.data(), [&](const qint16 *v, quint32 offset, quint32 n) {
                                   std::copy(v, v + n, control.begin() + start + offset);
                                   ++frames;
                                   return true;
                               });
    }
}

// Puts the song in the left channel and the control signal in the right. Both must have the same
// length, as the loop runs over the song's.
bool writeStereoWav(const QString &path, const QVector<qint16> &song,
                    const QVector<qint16> &control)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream s(&f);
    // QDataStream writes big-endian by default, while WAV fields and samples are little-endian.
    s.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = quint32(song.size()) * 4;
    s.writeRawData("RIFF", 4);
    s << quint32(36 + bytes);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(2) << quint32(Rate) << quint32(Rate * 4) << quint16(4)
      << quint16(16);
    s.writeRawData("data", 4);
    s << bytes;
    for (int i = 0; i < song.size(); ++i)
        s << song[i] << control[i];
    // The stream keeps its error status once a write has failed, so one check at the end covers
    // them all.
    return s.status() == QDataStream::Ok;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Rate = QString::fromLocal8Bit(argv[1]).toInt();
    // Also catches an argument that is not a number, since toInt() then gives 0.
    if (Rate < 8000)
        return 1;
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Has to come before the WAV is written, whose relative name would otherwise put it in the
    // caller's directory.
    QDir::setCurrent(dir.path());

    QVector<qint16> song;
    QVector<qint16> control;
    int written = 0;
    makeDance(song, control, written);
    if (!writeStereoWav(QStringLiteral("mp3temp.wav"), song, control))
        return 1;
    const QString mp3 = dir.filePath(QStringLiteral("dance.mp3"));
    // Waits for lame to finish. A program that cannot be started or crashes gives a negative code,
    // so that ends the run too.
    if (QProcess::execute(QStringLiteral("lame"),
                          WaveData::lameArguments(mp3, QStringLiteral("Bench"),
                                                  QStringLiteral("Song"), Rate)) != 0)
        return 1;
    out << "dance MP3: " << Seconds << " s at " << Rate << " Hz, " << written
        << " writes into the control channel" << Qt::endl;

    // Larger than any real time, so the first run replaces them and qMin keeps the best.
    double mpg123 = 1e9;
    double inspector = 1e9;
    double decodeOnly = 1e9;
    double readOnly = 1e9;
    int frames = 0;
    int faults = 0;
    int identical = 0;
    // Decoded from the control channel as it was before MP3 coding, so the comparison below shows
    // what the coding changes. It is made once, outside the timed loop.
    const ControlDecoder::Result reference =
        ControlDecoder(Rate).decode(control.constData(), quint32(control.size()));
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The time includes starting the process, as the inspector's does when it runs mpg123
        // itself.
        QProcess::execute(QStringLiteral("mpg123"),
                          {QStringLiteral("-q"), QStringLiteral("-w"),
                           dir.filePath(QStringLiteral("plain.wav")), mp3});
        mpg123 = qMin(mpg123, seconds(timer));
        timer.restart();
        DanceAudio plain;
        if (!plain.loadWav(dir.filePath(QStringLiteral("plain.wav"))))
            return 1;
        readOnly = qMin(readOnly, seconds(timer));

        timer.restart();
        DanceAudio audio;
        if (!audio.load(mp3))
            return 1;
        // Runs inside the span of the outer timer, so the decoding time is a part of the
        // inspector's time and not an addition to it.
        QElapsedTimer decodeTimer;
        decodeTimer.start();
        const ControlDecoder::Result r =
            ControlDecoder(audio.sampleRate())
                .decode(audio.control().constData(), audio.frameCount());
        decodeOnly = qMin(decodeOnly, seconds(decodeTimer));
        inspector = qMin(inspector, seconds(timer));
        frames = r.frames.size();
        faults = r.undecodable.size();
        // The times are the best of the runs, but these counts are those of the last one; without
        // the reset the matches would add up over the runs.
        identical = 0;
        int j = 0;
        for (const DecodedFrame &w : reference.frames) {
            // Both lists are walked once, which needs them in order of start. For a reference
            // frame at 1000 this skips frames before 998, and the test below accepts 998 to 1002.
            while (j < r.frames.size() && r.frames[j].start + 2 < w.start)
                ++j;
            // Adds 0 or 1. The bound is tested first because `j` may have run off the end.
            identical += j < r.frames.size() && r.frames[j].start <= w.start + 2 &&
                         r.frames[j].sameContent(w);
        }
    }
    out << QString::asprintf("mpg123 alone (decode to WAV): %.3f s\n", mpg123);
    out << QString::asprintf("inspector (mpg123 + read + decode): %.3f s (%.2f x mpg123)\n",
                             inspector, inspector / mpg123);
    out << QString::asprintf("reading the decoded WAV alone: %.4f s\n", readOnly);
    out << QString::asprintf("frame decoding alone: %.4f s; frames %d, undecodable %d\n",
                             decodeOnly, frames, faults);
    // The total is the number of frames decoded from the reference, not the number of writes
    // printed earlier.
    out << QString::asprintf("round trip: %d of %d written frames read back identical\n", identical,
                             int(reference.frames.size()));
    return 0;
}
