// libFuzzer target: any bytes, read as a sample rate and 16-bit samples, must
// decode without a crash, and every frame must lie inside the data in order.
#include "ControlDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const int rates[] = {8000, 11025, 22050, 32000, 44100, 48000, 2000, 96000};
    const int rate = rates[data[0] % 8];
    const quint32 count = quint32((size - 1) / 2);
    QVector<qint16> samples(static_cast<int>(count));
    if (count > 0)
        std::memcpy(samples.data(), data + 1, count * 2);
    const ControlDecoder::Result r = ControlDecoder(rate).decode(samples.constData(), count);
    quint32 previous = 0;
    for (const DecodedFrame &f : r.frames) {
        if (f.start >= count || f.start < previous)
            std::abort();
        previous = f.start + 1;
    }
    for (quint32 start : r.undecodable)
        if (start >= count)
            std::abort();
    return 0;
}
