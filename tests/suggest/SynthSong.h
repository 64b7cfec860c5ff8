#ifndef ZUMBO_TESTS_SYNTHSONG_H
#define ZUMBO_TESTS_SYNTHSONG_H

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <vector>

// Songs made in the tests: sections of a verse/chorus form, each with its
// own key, sound, loudness and drums, on an exact beat grid. The section
// boundaries, in bars, are known.
namespace SynthSong {

struct Song
{
    std::vector<qint16> samples;
    int sampleRate = 0;
    std::vector<quint32> beats;  // every beat's first sample
    std::vector<int> barStarts;  // first beat of each bar
    std::vector<int> boundaries; // bar of each section start after the first
    std::vector<char> sectionKinds;
    std::vector<int> sectionFirstBar;
};

// Three chords of four bars' cycle per kind of section, as MIDI note triads.
struct Kind
{
    int chords[4][3];
    double level;  // peak amplitude, 0..1, before the song's gain
    int harmonics; // brightness of the tone
    bool hats;     // noise bursts on every half beat
};

inline const Kind &kindOf(char kind)
{
    // Verse in A minor, chorus in E major, bridge in B flat: no shared key.
    static const Kind verse{
        {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}}, 0.25, 1, false};
    static const Kind chorus{
        {{64, 68, 71}, {71, 75, 78}, {61, 64, 68}, {69, 73, 76}}, 0.7, 6, true};
    static const Kind bridge{
        {{58, 62, 65}, {63, 67, 70}, {55, 58, 62}, {65, 69, 72}}, 0.45, 3, false};
    switch (kind) {
    case 'C':
        return chorus;
    case 'B':
        return bridge;
    default:
        return verse;
    }
}

// `form` names each section's kind (V, C or B) and `bars` its length.
inline Song make(const QString &form, const std::vector<int> &bars, int beatsPerBar, double bpm,
                 double gain, int sampleRate)
{
    constexpr double Pi = 3.141592653589793;
    Song song;
    song.sampleRate = sampleRate;
    const double beatSamples = sampleRate * 60.0 / bpm;
    int totalBars = 0;
    for (int i = 0; i < form.size(); ++i) {
        if (i > 0)
            song.boundaries.push_back(totalBars);
        song.sectionKinds.push_back(char(form.at(i).toLatin1()));
        song.sectionFirstBar.push_back(totalBars);
        totalBars += bars[size_t(i)];
    }
    const int beatCount = totalBars * beatsPerBar;
    // Half a second of silence before the first beat, as songs have.
    const double lead = 0.5 * sampleRate;
    song.samples.assign(size_t(lead + beatCount * beatSamples + sampleRate), 0);
    quint32 noise = 12345;
    for (int beat = 0; beat < beatCount; ++beat) {
        const int bar = beat / beatsPerBar;
        if (beat % beatsPerBar == 0)
            song.barStarts.push_back(beat);
        size_t section = 0;
        while (section + 1 < song.sectionFirstBar.size() &&
               song.sectionFirstBar[section + 1] <= bar)
            ++section;
        const Kind &kind = kindOf(song.sectionKinds[section]);
        const int *chord = kind.chords[(bar - song.sectionFirstBar[section]) % 4];
        const size_t start = size_t(std::lround(lead + beat * beatSamples));
        song.beats.push_back(quint32(start));
        const size_t length = size_t(beatSamples);
        for (size_t i = 0; i < length && start + i < song.samples.size(); ++i) {
            const double t = double(i) / sampleRate;
            double v = 0.0;
            for (int n = 0; n < 3; ++n) {
                const double f = 440.0 * std::pow(2.0, (chord[n] - 69) / 12.0);
                for (int h = 1; h <= kind.harmonics; ++h)
                    v += std::sin(2 * Pi * f * h * (double(start + i) / sampleRate)) / h;
            }
            v *= 0.18 * (0.6 + 0.4 * std::exp(-4.0 * t));
            // A kick on every beat, a hat on every half beat in the chorus.
            v += 0.5 * std::sin(2 * Pi * 60.0 * t) * std::exp(-25.0 * t);
            const double half = double(i) - 0.5 * beatSamples;
            if (kind.hats && half >= 0 && half < 0.03 * sampleRate) {
                noise = noise * 1664525u + 1013904223u;
                v += 0.3 * (double(noise >> 16) / 32768.0 - 1.0) *
                     std::exp(-100.0 * half / sampleRate);
            }
            const double s = std::clamp(v * kind.level * gain, -1.0, 1.0);
            song.samples[start + i] = qint16(std::lround(s * 32000.0));
        }
    }
    return song;
}

} // namespace SynthSong

#endif
