#ifndef ZUMBO_DANCESUGGESTER_H
#define ZUMBO_DANCESUGGESTER_H

#include "LedRecord.h"
#include "MotorRecord.h"
#include "RobotGeometry.h"
#include "SongStructure.h"

#include <QtGlobal>

#include <vector>

// A first dance for a song from its structure: LED patterns per bar that
// follow the sections and their intensity, and wheel motifs that each come
// back to where they started, planned on the preview's own frames and floor
// path so that the robot stays on the floor and ends where it began. The
// rules are stated in the README ("Suggest a Dance"). The same song, options
// and seed always give the same records.
class DanceSuggester
{
public:
    // Beat slot k spans boundaries[k] up to boundaries[k + 1] (samples): the
    // beats, then the song's end, never decreasing (else nothing is
    // suggested). The structure has one beat per slot.
    struct Song
    {
        std::vector<quint32> boundaries;
        int sampleRate = 0;
        SongStructure structure;
        int slotCount() const { return int(boundaries.size()) - 1; }
    };
    struct Options
    {
        bool leds = true;
        bool wheels = true;
        int firstSlot = 0;       // the slots [firstSlot, endSlot) are filled
        int endSlot = -1;        // -1: up to the last slot
        double liveliness = 0.5; // 0 calm .. 1 wild
        bool fillEmptyOnly = false;
        quint64 seed = 1;
        RobotGeometry geometry;
    };
    // Records that stay on the tracks (startBeat and span in slots): all of
    // them when only empty slots are filled, else those the range does not
    // replace. Suggested records never overlap them.
    struct Kept
    {
        std::vector<MotorRecord> motors;
        std::vector<LedRecord> leds;
    };
    struct Result
    {
        std::vector<MotorRecord> motors; // startBeat and span in slots
        std::vector<LedRecord> leds;
        bool onFloor = true;  // the whole dance, kept records included
        bool endsHome = true; // the range ends within HomeDistance and HomeAngle of its start
    };

    static constexpr double MaxFlashesPerSecond = 3.0;
    static constexpr double HomeDistance = 0.05;             // metres
    static constexpr double HomeAngle = 0.17453292519943295; // 10 degrees, radians

    static Result suggest(const Song &song, const Options &options, const Kept &kept = Kept());
};

#endif
