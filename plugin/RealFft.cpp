/*
 * Packs a real signal into half as many complex values, transforms these in place with a radix-2
 * FFT and separates the result into the real signal's bins. The constructor works out the
 * permutation and both tables of roots once, so forward() only reads them. Each forward() call
 * overwrites the shared work buffer, so one object can't serve two calls at the same time.
 */
#include "RealFft.h"

#include <cmath>

RealFft::RealFft(size_t size) : m_size(size)
{
    const size_t half = size / 2;
    const double pi = std::acos(-1.0);
    size_t bits = 0;
    while ((size_t(1) << bits) < half) {
        ++bits;
    }
    m_reversed.resize(half);
    for (size_t i = 0; i < half; ++i) {
        size_t r = 0;
        for (size_t b = 0; b < bits; ++b) {
            // Bit b moves to the mirrored place: with three bits, 1 (001) goes to 4 (100) and 3
            // (011) to 6 (110).
            r |= ((i >> b) & 1) << (bits - 1 - b);
        }
        m_reversed[i] = r;
    }
    m_twiddle.resize(half / 2 + 1);
    for (size_t k = 0; k < m_twiddle.size(); ++k) {
        const double angle = -2.0 * pi * double(k) / double(half);
        m_twiddle[k] = {float(std::cos(angle)), float(std::sin(angle))};
    }
    m_split.resize(half + 1);
    for (size_t k = 0; k <= half; ++k) {
        const double angle = -2.0 * pi * double(k) / double(size);
        m_split[k] = {float(std::cos(angle)), float(std::sin(angle))};
    }
    m_work.resize(half);
}

void RealFft::forward(const float *input, float *output)
{
    const size_t half = m_size / 2;
    // Even samples as real parts, odd samples as imaginary parts, in bit-reversed order.
    for (size_t i = 0; i < half; ++i) {
        m_work[m_reversed[i]] = {input[2 * i], input[2 * i + 1]};
    }
    // Plain float arithmetic: std::complex multiplication checks for infinities on every call.
    for (size_t length = 2; length <= half; length *= 2) {
        // Shorter butterflies take every stride-th root of the one table: with half = 8 and length
        // = 4 the stride is 2, so k = 1 reads entry 2, a quarter turn.
        const size_t stride = half / length;
        const size_t span = length / 2;
        for (size_t start = 0; start < half; start += length) {
            std::complex<float> *low = m_work.data() + start;
            std::complex<float> *high = low + span;
            for (size_t k = 0; k < span; ++k) {
                const float wr = m_twiddle[k * stride].real();
                const float wi = m_twiddle[k * stride].imag();
                const float hr = high[k].real() * wr - high[k].imag() * wi;
                const float hi = high[k].real() * wi + high[k].imag() * wr;
                // Kept aside because low[k] is overwritten before high[k] is worked out from it.
                const float lr = low[k].real();
                const float li = low[k].imag();
                low[k] = {lr + hr, li + hi};
                high[k] = {lr - hr, li - hi};
            }
        }
    }
    // Untangle the spectra of the even and the odd samples.
    for (size_t k = 0; k <= half; ++k) {
        // The modulo wraps index half to 0: the first and the last bin both come from m_work[0],
        // as the sum and the difference of its two parts.
        const std::complex<float> z = m_work[k % half];
        const std::complex<float> y = m_work[(half - k) % half];
        // even = (z + conj(y)) / 2, odd = -i (z - conj(y)) / 2, x = even + split * odd
        const float er = 0.5f * (z.real() + y.real());
        const float ei = 0.5f * (z.imag() - y.imag());
        const float orr = 0.5f * (z.imag() + y.imag());
        const float oi = -0.5f * (z.real() - y.real());
        const float sr = m_split[k].real();
        const float si = m_split[k].imag();
        output[2 * k] = er + sr * orr - si * oi;
        output[2 * k + 1] = ei + sr * oi + si * orr;
    }
}
