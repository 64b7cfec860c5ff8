#ifndef ZUMBO_FUZZ_TIMELINEFIXTURE_H
#define ZUMBO_FUZZ_TIMELINEFIXTURE_H

#include "BeatList.h"

// A song of 30 s at 44100 Hz with a beat every half second, the first beat
// off the start so that the boundary table has its added boundary too.
inline BeatList *fuzzBeats()
{
    static BeatList beats(2000);
    if (beats.count() == 0) {
        const int rate = 44100;
        beats.setSampleRate(rate);
        beats.setLength(30 * rate);
        for (int position = rate / 4; position < 30 * rate; position += rate / 2) {
            beats.addBeat(position);
        }
    }
    return &beats;
}

#endif
