// Writes the seed corpora of the fuzz targets with the program's own writers,
// so every fuzzer starts from well-formed input: fuzz_make_seeds <corpus dir>.
#include "BarsContainer.h"
#include "Constants.h"
#include "DragPayload.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "PrimitiveToWav.h"
#include "TimelineFixture.h"
#include "WavFile.h"
#include "WaveData.h"

#include <QApplication>
#include <QAudioFormat>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

// Creates the folder, with its parents, on demand. Opening for writing truncates, so a rerun into
// the same corpus replaces the seeds of the same name.
void writeSeed(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

// The stream format is set before the callback writes anything, because it governs how every later
// value is encoded.
template <class Write> QByteArray streamed(Write write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    write(out);
    return bytes;
}

void recordSeeds(const QString &root)
{
    const QString dir = root + "/fuzz_records";
    for (int kind = 0; kind < LedRecord::KindCount; ++kind) {
        LedPrimitive led(nullptr, 77, 30);
        led.setType(kind);
        led.setFrequency(1.5);
        // Bits 0, 2, 5 and 7 are set, an uneven pattern, so the mask is neither empty nor
        // symmetric in each nibble.
        led.setLedMask(0x00A5);
        led.setSpan(3);
        led.setStartBeat(7);
        writeSeed(dir, QString("led-file-%1").arg(kind),
                  streamed([&](QDataStream &out) { led.writeFileRecord(out); }));
        writeSeed(dir, QString("led-drag-%1").arg(kind),
                  streamed([&](QDataStream &out) { led.writeDragRecord(out); }));
        MotorPrimitive motor(nullptr, 59, 30);
        motor.setType(kind);
        motor.setFrequency(0.5);
        // The two velocities differ in sign and size, so the record holds two distinct values.
        motor.setVel(-70);
        motor.setVelRight(30);
        motor.setSpan(2);
        motor.setStartBeat(4);
        writeSeed(dir, QString("motor-file-%1").arg(kind),
                  streamed([&](QDataStream &out) { motor.writeFileRecord(out); }));
        writeSeed(dir, QString("motor-drag-%1").arg(kind),
                  streamed([&](QDataStream &out) { motor.writeDragRecord(out); }));
    }
}

// The returned byte array shares ownership of its data, so it stays valid after the mime object is
// destroyed here.
template <class T> QByteArray payloadOf(T &primitive, int hotSpotX)
{
    std::unique_ptr<QMimeData> mimeData(
        DragPayload::create(TimerBar<T>::mimeType(), QPoint(hotSpotX, 7), primitive));
    return mimeData->data(QString::fromLatin1(TimerBar<T>::mimeType()));
}

// The event holds only a pointer to the local mime data. It therefore has to be delivered
// synchronously with sendEvent; a posted event would outlive the payload.
template <class T> void drop(TimerBar<T> *bar, const QByteArray &payload, int column)
{
    QMimeData mimeData;
    mimeData.setData(QString::fromLatin1(TimerBar<T>::mimeType()), payload);
    QDropEvent event(QPoint(column, 20), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
}

// Payloads as the palettes make them, prefixed with the fuzz target's track
// and column byte; then the sections a container saves after those drops.
void timelineSeeds(const QString &root)
{
    BarsContainer bars(nullptr);
    bars.setBeats(fuzzBeats());
    LedPrimitive led(nullptr, 40, 30);
    MotorPrimitive motor(nullptr, 40, 30);
    for (int kind = 0; kind < LedRecord::KindCount; ++kind) {
        led.setType(kind);
        motor.setType(kind);
        const QByteArray ledPayload = payloadOf(led, 3 + kind);
        const QByteArray motorPayload = payloadOf(motor, 12);
        // Kinds 0, 1 and 2 give columns 10, 35 and 60; the value has to fit the single byte that
        // follows the track byte.
        const char column = char(10 + 25 * kind);
        // Bit 0 marks the LED track and the kind sits above it: LED kind 2 gives 1 | 16 = 17. The
        // motor seeds below leave bit 0 clear, so motor kind 2 gives 32.
        writeSeed(root + "/fuzz_drop", QString("led-%1").arg(kind),
                  QByteArray(1, char(1 | (kind << 3))) + column + ledPayload);
        writeSeed(root + "/fuzz_drop", QString("motor-%1").arg(kind),
                  QByteArray(1, char(kind << 4)) + column + motorPayload);
        // Drops on one bar are 75 pixels apart: LED at 30, 105, 180 and motor at 45, 120, 195.
        // Both bars belong to the container saved at the end.
        drop(bars.ledBar(), ledPayload, 30 + 75 * kind);
        drop(bars.motorBar(), motorPayload, 45 + 75 * kind);
    }
    writeSeed(root + "/fuzz_choreography", "empty",
              streamed([&](QDataStream &out) { BarsContainer(nullptr).save(out); }));
    writeSeed(root + "/fuzz_choreography", "ten-primitives",
              streamed([&](QDataStream &out) { bars.save(out); }));
}

QByteArray wavBytes(int channels, int sampleSize, int rate, int frames)
{
    QAudioFormat format;
    format.setChannelCount(channels);
    format.setSampleSize(sampleSize);
    format.setSampleRate(rate);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    // Bytes for one sample of every channel: 16-bit stereo gives 4, 24-bit stereo gives 6. The
    // header's data length and the buffer below both derive from it, so they agree.
    const int frameBytes = channels * sampleSize / 8;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WavFile(format, qint64(frames) * frameBytes).writeHeader(buffer);
    QByteArray data(frames * frameBytes, '\0');
    // Fills the data two bytes at a time whatever the sample size, so 8-bit and 24-bit files
    // simply get the same byte pattern. Values start at -15000, then -13046, and stay below 15000,
    // within 16 bits.
    for (int i = 0; i + 1 < data.size(); i += 2) {
        qToLittleEndian<qint16>(qint16((i * 977) % 30000 - 15000), data.data() + i);
    }
    return buffer.data() + data;
}

void wavSeeds(const QString &root)
{
    const QString dir = root + "/fuzz_wav";
    writeSeed(dir, "stereo16", wavBytes(2, 16, 8000, 200));
    writeSeed(dir, "mono16", wavBytes(1, 16, 22050, 300));
    writeSeed(dir, "stereo8", wavBytes(2, 8, 11025, 300));
    writeSeed(dir, "mono8", wavBytes(1, 8, 8000, 400));
    writeSeed(dir, "stereo24", wavBytes(2, 24, 44100, 100));

    // A short dance MP3 as the editor's lame command line writes it, for the
    // inspector's count of MPEG frames.
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // Made absolute before the working directory changes; a relative root would otherwise resolve
    // inside the temporary folder and vanish with it.
    const QString target = QDir(dir).absolutePath(); // lame runs in its own folder
    if (work.isValid() && QDir::setCurrent(work.path())) {
        writeSeed(work.path(), WaveData::TempWavName, wavBytes(2, 16, 22050, 2205));
        // Blocks until lame ends. A missing program or a failed run gives a nonzero result, and
        // the MP3 seed is then left out while the others remain.
        const QString mp3 = work.filePath("dance.mp3");
        if (QProcess::execute(QStringLiteral("lame"),
                              WaveData::lameArguments(mp3, "A", "T", 22050)) == 0) {
            QFile file(mp3);
            if (file.open(QIODevice::ReadOnly)) {
                writeSeed(target, "dance-22050.mp3", file.readAll());
            }
        }
        // Restored before the temporary folder is removed, and because the seed writers that run
        // later may still use a relative root.
        QDir::setCurrent(previous);
    }
}

// Control channels as the encoder writes them: the first byte picks the rate
// from the decoder target's table (index 2 is 22050 Hz, 4 is 44100 Hz, 5 is
// 48000 Hz), then a run of frames between idle samples.
void decoderSeeds(const QString &root)
{
    const QList<QPair<int, int>> rates = {{2, 22050}, {4, 44100}, {5, 48000}};
    for (const auto &[index, rate] : rates) {
        const ControlSignal signal(rate);
        // Starts out all idle, six frame lengths long. That must cover 7 leading samples, up to
        // four frames and 20 trailing samples, so two frame lengths have to be at least 27
        // samples.
        QVector<qint16> channel(int(signal.maxFrameLength()) * 6, ControlSignal::HighLevel);
        qint16 level = ControlSignal::HighLevel;
        int at = 7;
        for (int frame = 0; frame < 4; ++frame) {
            // The cast keeps the low eight bits of the shifted mask: 0x81, then 0x02, 0x04 and
            // 0x08. The velocities run from -40 to 35 and from 90 down to 0.
            const int n = PrimitiveToWav::encodeFrame(
                signal, qint16(25 * frame - 40), qint16(90 - 30 * frame), quint8(0x81 << frame),
                channel.data() + at, level);
            // The last sample written becomes the starting level of the next frame, so the signal
            // continues from where it stopped.
            level = channel[at + n - 1];
            at += n;
        }
        QByteArray bytes(1, char(index));
        // Two bytes per sample, so the extra 40 bytes are 20 idle samples after the last frame.
        // The samples are copied in the host's byte order.
        bytes.append(reinterpret_cast<const char *>(channel.constData()), at * 2 + 40);
        writeSeed(root + "/fuzz_decoder", QString("frames-%1").arg(rate), bytes);
    }
}

// One beat of a click track (a decaying burst, then silence) behind the plugin
// target's header: rate, block and step size, sample kind, repeat count.
QByteArray pluginSeed(int rate, int blockSize, int stepSize, double beatSeconds, int repeats)
{
    QByteArray bytes;
    // Multi-byte fields go high byte first, and the loop masks each entry to its low byte: 22050
    // becomes 00 56 22. The repeat count is stored less one, so one byte covers 1 to 256.
    const unsigned header[] = {
        unsigned(rate) >> 16, unsigned(rate) >> 8,     unsigned(rate),     unsigned(blockSize) >> 8,
        unsigned(blockSize),  unsigned(stepSize) >> 8, unsigned(stepSize), 0u,
        unsigned(repeats - 1)};
    for (unsigned byte : header) {
        bytes.append(char(byte & 0xff));
    }
    const int frames = int(beatSeconds * rate);
    for (int i = 0; i < frames; ++i) {
        // The burst falls to 1/e every 10 ms, which is 80 samples at 8000 Hz, so most of the beat
        // is near silence.
        const double decay = std::exp(-double(i) / (0.01 * rate));
        // The remainder less 1000 lies between -1000 and 1000; times 20 it peaks at 20000, which
        // fits 16 bits. The sequence is fixed, so each run writes the same seed.
        const qint16 value = qint16(((i * 7919) % 2001 - 1000) * 20 * decay);
        char sample[2];
        qToLittleEndian<qint16>(value, sample);
        bytes.append(sample, 2);
    }
    return bytes;
}

void pluginSeeds(const QString &root)
{
    const QString dir = root + "/fuzz_plugin";
    // Each step is half its block. Only one beat is stored, 4000 samples here, and 30 repeats of
    // 0.5 seconds stand for 15 seconds of audio.
    writeSeed(dir, "clicks-8000", pluginSeed(8000, 160, 80, 0.5, 30));
    writeSeed(dir, "clicks-22050", pluginSeed(22050, 442, 221, 0.45, 40));
    writeSeed(dir, "clicks-11025-block1024", pluginSeed(11025, 1024, 512, 0.6, 25));
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the application object, since Qt chooses its platform plugin during
    // construction; offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("corpus");
    recordSeeds(root);
    timelineSeeds(root);
    wavSeeds(root);
    decoderSeeds(root);
    pluginSeeds(root);
    return 0;
}
