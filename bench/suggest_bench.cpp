// Prints how long the analysis of a song (features, sections) and the
// suggestion of a whole dance take for a 4- and a 10-minute song at 44.1 kHz
// (targets: under 0.5 s and 1.5 s for both together).
#include "DanceSuggester.h"
#include "SongFeatures.h"
#include "SongStructure.h"
#include "SynthSong.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

void run(int minutes)
{
    // Verse and chorus of 8 bars each at 120 beats per minute: 30 bars a minute.
    const int sections = minutes * 30 / 8;
    QString form;
    for (int i = 0; i < sections; ++i)
        form += i % 4 == 3 ? QLatin1Char('B') : (i % 2 ? QLatin1Char('C') : QLatin1Char('V'));
    const SynthSong::Song synth =
        SynthSong::make(form, std::vector<int>(size_t(sections), 8), 4, 120.0, 0.8, 44100);
    QElapsedTimer timer;
    timer.start();
    const SongFeatures features = SongFeatures::compute(synth.samples.data(), synth.samples.size(),
                                                        synth.sampleRate, synth.beats);
    const qint64 featureMs = timer.elapsed();
    DanceSuggester::Song song;
    song.boundaries = synth.beats;
    song.boundaries.push_back(quint32(synth.samples.size()));
    song.sampleRate = synth.sampleRate;
    song.structure = SongStructure::analyse(features);
    const qint64 structureMs = timer.elapsed() - featureMs;
    DanceSuggester::Options options;
    options.liveliness = 1.0;
    const DanceSuggester::Result result = DanceSuggester::suggest(song, options);
    const qint64 suggestMs = timer.elapsed() - featureMs - structureMs;
    std::printf("%2d-minute song (%zu samples, %zu beats, %zu sections): features %lld ms, "
                "sections %lld ms, suggestion %lld ms (%zu moves, %zu patterns, %s), "
                "total %lld ms (target %d ms)\n",
                minutes, synth.samples.size(), synth.beats.size(), song.structure.sections().size(),
                featureMs, structureMs, suggestMs, result.motors.size(), result.leds.size(),
                result.onFloor && result.endsHome ? "on the floor, home" : "NOT home",
                timer.elapsed(), minutes <= 4 ? 500 : 1500);
}

} // namespace

int main()
{
    run(4);
    run(10);
    return 0;
}
