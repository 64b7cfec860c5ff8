/*
 * Turns the benchmark's song files into numbers and scores beat lists against each other. The WAV
 * reader loads the file whole and walks its chunks, carrying the channel count and rate from the
 * format chunk to the sample data, where it stops. The scorer takes plain lists of seconds, such
 * as the time parser returns.
 */
#include "BenchFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

bool readWav(const std::string &path, Audio &audio)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0) {
        return false;
    }
    auto u16 = [&](size_t o) {
        return unsigned(uint8_t(data[o])) | unsigned(uint8_t(data[o + 1])) << 8;
    };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    size_t offset = 12;
    unsigned channels = 1;
    while (offset + 8 <= data.size()) {
        const std::string id(data.data() + offset, 4);
        const size_t size = u32(offset + 4);
        if (id == "fmt ") {
            channels = u16(offset + 10);
            audio.rate = int(u32(offset + 12));
        } else if (id == "data") {
            // A size field larger than the file is cut to the bytes present; the loop condition
            // keeps this subtraction from wrapping.
            const size_t bytes = std::min(size, data.size() - offset - 8);
            const size_t frames = bytes / (2 * channels);
            audio.samples.resize(frames);
            const char *p = data.data() + offset + 8;
            for (size_t i = 0; i < frames; ++i) {
                int sum = 0;
                for (unsigned c = 0; c < channels; ++c) {
                    short s;
                    std::memcpy(&s, p + 2 * (i * channels + c), 2);
                    sum += s;
                }
                audio.samples[i] = short(sum / int(channels));
            }
            return audio.rate > 0;
        }
        // Chunks are padded to even length: a size of 5 advances 14 bytes.
        offset += 8 + size + (size & 1);
    }
    return false;
}

double fMeasure(const Beats &reference, const Beats &estimate)
{
    if (reference.empty() || estimate.empty()) {
        return 0.0;
    }
    std::vector<bool> used(estimate.size(), false);
    size_t hits = 0;
    for (double r : reference) {
        // Takes the nearest estimate still unused, in reference order. With references 1.00 and
        // 1.05 and one estimate at 1.02, the first claims it: precision 1, recall 0.5, result
        // 0.667.
        int best = -1;
        for (size_t i = 0; i < estimate.size(); ++i) {
            if (!used[i] && std::fabs(estimate[i] - r) <= 0.07 &&
                (best < 0 || std::fabs(estimate[i] - r) < std::fabs(estimate[best] - r))) {
                best = int(i);
            }
        }
        if (best >= 0) {
            used[best] = true;
            ++hits;
        }
    }
    const double precision = double(hits) / estimate.size();
    const double recall = double(hits) / reference.size();
    // Without hits both terms are zero, and the formula would divide zero by zero.
    return hits ? 2.0 * precision * recall / (precision + recall) : 0.0;
}

Beats parseTimes(std::istream &in)
{
    Beats beats;
    double t;
    while (in >> t) {
        beats.push_back(t);
    }
    return beats;
}
