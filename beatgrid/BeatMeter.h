#ifndef ZUMBO_BEATMETER_H
#define ZUMBO_BEATMETER_H

// A time signature: beatsPerBar beats of the note value 1/beatUnit. Zero
// beats per bar means the meter is unknown; files that need one then say 4/4.
struct BeatMeter
{
    static constexpr int CommonBeats = 4;
    static constexpr int CommonUnit = 4;

    int beatsPerBar = 0;
    int beatUnit = CommonUnit;

    bool isKnown() const { return beatsPerBar > 0 && beatUnit > 0; }
    // The meter to write: this one, or 4/4 when it is unknown.
    BeatMeter orCommon() const { return isKnown() ? *this : BeatMeter{CommonBeats, CommonUnit}; }
    bool operator==(const BeatMeter &other) const
    {
        return beatsPerBar == other.beatsPerBar && beatUnit == other.beatUnit;
    }
};

#endif
