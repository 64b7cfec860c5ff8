// Arbitrary bytes as the decoded song: the WAV header reader on its own, the
// song buffer's whole load (header, mix, beat tracking when the tracker is
// there), the dance inspector's reader of the same file, and its count of the
// MPEG frames in the bytes.
#include "BeatList.h"
#include "DanceAudio.h"
#include "FuzzSupport.h"
#include "Mp3FrameWalker.h"
#include "Mp3Length.h"
#include "WavFile.h"
#include "WaveData.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QTemporaryDir>
#include <QWidget>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    const QByteArray bytes = FuzzSupport::bytes(data, size);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    WavFile header(QAudioFormat(), 0);
    header.readHeader(buffer);

    static QTemporaryDir dir;
    const QString path = dir.filePath("song.wav");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return 0;
    }
    file.close();

    // Widgets must not outlive the application into static destruction.
    static QWidget *window = new QWidget;
    static WaveData *wave = new WaveData(window);
    BeatList beats(2000);
    wave->load(path, &beats);
    if (beats.count() > 2000 ||
        (wave->frequency() > 0 && wave->song() == nullptr && wave->sampleCount() > 0)) {
        __builtin_trap(); // a loaded song always has its samples
    }
    wave->fillControl();

    DanceAudio audio;
    audio.loadWav(path);

    const Mp3Length length = Mp3Length::scan(data, qint64(size));
    if (length.sampleFrames() < 0 || length.frames() < 0 ||
        (length.frames() > 0 && length.sampleRate() < 8000)) {
        __builtin_trap();
    }
    if (length.milliseconds() < -1) {
        __builtin_trap();
    }
    // Every frame walked lies inside the bytes, after the one before it.
    qint64 previousEnd = 0;
    Mp3FrameWalker walker(data, qint64(size));
    while (walker.next()) {
        const qint64 end = walker.offset() + walker.header().frameBytes;
        if (walker.offset() < previousEnd || end > qint64(size)) {
            __builtin_trap();
        }
        previousEnd = end;
    }
    return 0;
}
