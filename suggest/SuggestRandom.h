#ifndef ZUMBO_SUGGESTRANDOM_H
#define ZUMBO_SUGGESTRANDOM_H

#include <QtGlobal>

// A small generator with a fixed algorithm (SplitMix64), so that a seed gives
// the same dance on every machine and library; the standard distributions
// may differ between libraries.
class SuggestRandom
{
public:
    explicit SuggestRandom(quint64 seed) : m_state(seed) {}
    // A generator for one named part of a dance: the same seed and key give
    // the same sequence wherever in the dance it is used.
    SuggestRandom(quint64 seed, quint64 key) : m_state(seed * 0x9E3779B97F4A7C15ull ^ (key + 1))
    {
        next();
    }

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n (n > 0).
    int below(int n) { return int(next() % quint64(n)); }
    // In [lo, hi].
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return double(next() >> 11) / double(1ull << 53); }

private:
    quint64 m_state;
};

#endif
