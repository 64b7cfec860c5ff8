#ifndef REALFFT_H
#define REALFFT_H

#include <complex>
#include <cstddef>
#include <vector>

// Forward FFT of a real signal whose length is a power of two, through a complex FFT of
// half the length. Single precision: the onset strength needs no more.
class RealFft
{
public:
    explicit RealFft(size_t size);

    size_t size() const { return m_size; }
    // input: size() samples; output: size() / 2 + 1 bins as interleaved real and imaginary parts.
    void forward(const float *input, float *output);

private:
    size_t m_size;
    std::vector<size_t> m_reversed;             // bit-reversal permutation of the half-size FFT
    std::vector<std::complex<float>> m_twiddle; // roots of unity of the half-size FFT
    std::vector<std::complex<float>> m_split;   // roots of unity of the full size
    std::vector<std::complex<float>> m_work;
};

#endif
