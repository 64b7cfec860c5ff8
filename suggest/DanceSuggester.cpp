/*
 * Fills the free slots of a song's range with LED patterns and wheel moves, leaving kept records
 * untouched. Records live in one list per track, with a table from slot to record; planning writes
 * there, and judging a plan turns the same tables into frames and integrates them to a pose. LED
 * patterns go in bar by bar and are then slowed where they flash too often. Wheel moves are laid
 * as a motif followed by its inverse, and the last slots steer back to the starting pose. Kept
 * records must be counted before anything is placed. If the robot leaves the floor or ends away
 * from its start, the plan is rebuilt more slowly.
 */
#include "DanceSuggester.h"

#include "Constants.h"
#include "ControlSignal.h"
#include "FloorPath.h"
#include "FrameEvaluator.h"
#include "SuggestRandom.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

constexpr double Pi = 3.141592653589793;
// Patterns are planned at most this many LED flashes (an LED going on) per
// second, below the limit, since a pattern change may add one more.
constexpr double PlannedFlashesPerSecond = 2.0;
// The frequencies a user can pick on the LED palette, fastest first.
constexpr double LedFrequencies[] = {4.0, 3.0, 2.0, 1.5, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25};
constexpr int LedMasks[] = {0xFF, 0x0F, 0xF0, 0x55, 0xAA, 0x3C, 0xC3, 0x81, 0x18, 0x33, 0xCC};
// Liveliness 0..1 moves every score by up to this much down or up.
constexpr double LivelinessShift = 1.5;
// A residual this small needs no homing move.
constexpr double HomingDistance = 0.01;
// In radians, about 2 degrees. It applies together with HomingDistance: the move home is left out
// when both residuals are below their limits.
constexpr double HomingAngle = 0.035;
// One slot to turn towards the start, one to drive there and one to turn to the first heading;
// goHome indexes them as at, at + 1 and at + 2.
constexpr int HomingSlots = 3;
constexpr int MaxVelocity = 127;
// The first three attempts plan wheels, and the last one plans LEDs alone.
constexpr int PlanAttempts = 4;
constexpr int FlashRepairRounds = 30;

using Intensity = SongStructure::Intensity;

// Brings an angle in radians into -Pi..Pi, so that a difference of headings is the shorter turn:
// 3.5 becomes about -2.78.
double wrapAngle(double a)
{
    while (a > Pi)
        a -= 2 * Pi;
    while (a < -Pi)
        a += 2 * Pi;
    return a;
}

// LED flashes (an LED going on) per beat of a pattern at frequency f, at most.
double flashesPerBeat(int kind, double f)
{
    switch (kind) {
    case LedRecord::Constant:
        return 0.0;
    case LedRecord::Blink:
    case LedRecord::Alternate:
        // The LED goes on once in two periods, so frequency 4 gives 2 flashes per beat.
        return f / 2.0;
    case LedRecord::Random:
        return 2.0 * f; // a new state every 1 / (2 f) beats, any of which may light an LED
    default:
        return 2.0 * f; // a sweep passes an inner LED twice per period
    }
}

// One move of a motif, without a place in the song; motifRecords gives it a start slot. For
// DriveCustom vel is the left wheel and velRight the right one; the other kinds chosen here set
// vel alone.
struct Step
{
    int kind = MotorRecord::DriveStraight;
    int beats = 1;
    double frequency = 1.0;
    int vel = 0;
    int velRight = 0;
};
using Motif = std::vector<Step>;

// Reflects a motif left to right. Swapping the wheels bends an arc to the other side, and negating
// a Spin or Twist turns it the other way. DriveStraight and BackAndForth have no side and stay as
// they are.
Motif mirrored(Motif motif)
{
    for (Step &s : motif) {
        switch (s.kind) {
        case MotorRecord::DriveCustom:
            std::swap(s.vel, s.velRight);
            break;
        case MotorRecord::Spin:
        case MotorRecord::Twist:
            s.vel = -s.vel;
            break;
        default:
            break;
        }
    }
    return motif;
}

// Integer division drops the fraction towards zero, so 25 and -25 become 12 and -12 and a move
// still matches its inverse.
Motif slower(Motif motif)
{
    for (Step &s : motif) {
        s.vel /= 2;
        s.velRight /= 2;
    }
    return motif;
}

// The planner's view of the song and the records on the motor and LED tracks.
class Planner
{
public:
    // Holds references to the song and options, which must outlive the planner. Kept records are
    // placed here, before any suggestion, so they form the front of both record lists.
    Planner(const DanceSuggester::Song &song, const DanceSuggester::Options &options,
            const DanceSuggester::Kept &kept)
        : m_song(song), m_options(options), m_signal(song.sampleRate),
          m_slots(std::max(0, song.slotCount()))
    {
        // -1 marks a free slot; other values index m_motors or m_leds.
        m_motorAt.assign(size_t(m_slots), -1);
        m_ledAt.assign(size_t(m_slots), -1);
        m_keptMotor.assign(size_t(m_slots), false);
        m_keptLed.assign(size_t(m_slots), false);
        for (const MotorRecord &r : kept.motors)
            placeMotor(r, true);
        for (const LedRecord &r : kept.leds)
            placeLed(r, true);
        m_first = std::clamp(options.firstSlot, 0, m_slots);
        // A negative endSlot means the end of the song. An end before the start gives an empty
        // range: firstSlot 10 with endSlot 5 yields 10..10.
        m_end = options.endSlot < 0 ? m_slots : std::clamp(options.endSlot, m_first, m_slots);
        // The limit applies to the robot's centre, so half the wheel base is taken off each side:
        // a 2 m floor and a 0.1 m wheel base leave 0.95 m from the middle.
        const double half = options.geometry.floorSize / 2.0 - options.geometry.wheelBase / 2.0;
        m_floorLimit = std::max(0.0, half);
    }

    int first() const { return m_first; }
    int end() const { return m_end; }
    const DanceSuggester::Song &song() const { return m_song; }
    const DanceSuggester::Options &options() const { return m_options; }

    // Needs boundaries in rising order, because the unsigned subtraction would wrap otherwise;
    // suggest checks this first. `to` may equal the slot count, as there is one more boundary than
    // slots.
    double seconds(int from, int to) const
    {
        return double(m_song.boundaries[size_t(to)] - m_song.boundaries[size_t(from)]) /
               m_song.sampleRate;
    }
    // The shortest slot is where a pattern counted in beats flashes fastest, so it decides the
    // frequency for the whole run. The range must hold at least one slot.
    double shortestBeat(int from, int to) const
    {
        double s = seconds(from, from + 1);
        for (int k = from + 1; k < to; ++k)
            s = std::min(s, seconds(k, k + 1));
        return s;
    }
    bool motorFree(int from, int to) const
    {
        for (int k = from; k < to; ++k)
            if (m_motorAt[size_t(k)] >= 0)
                return false;
        return true;
    }
    bool ledFree(int k) const { return m_ledAt[size_t(k)] < 0; }

    // Stores the record whole but marks just the slots inside the song. A later record takes over
    // slots that an earlier one held, so callers check motorFree before placing a suggestion.
    int placeMotor(const MotorRecord &r, bool kept = false)
    {
        m_motors.push_back(r);
        const int index = int(m_motors.size()) - 1;
        for (int k = std::max(0, r.startBeat()); k < std::min(m_slots, r.startBeat() + r.span());
             ++k) {
            m_motorAt[size_t(k)] = index;
            m_keptMotor[size_t(k)] = kept;
        }
        return index;
    }
    // Undoes the latest placements back to an earlier motorCount. Their slots become free rather
    // than going back to a former owner, so this is right only for records that were placed on
    // free slots.
    void removeMotorsFrom(size_t count)
    {
        for (size_t i = count; i < m_motors.size(); ++i) {
            const MotorRecord &r = m_motors[i];
            for (int k = std::max(0, r.startBeat());
                 k < std::min(m_slots, r.startBeat() + r.span()); ++k)
                m_motorAt[size_t(k)] = -1;
        }
        m_motors.resize(count);
    }
    size_t motorCount() const { return m_motors.size(); }
    int placeLed(const LedRecord &r, bool kept = false)
    {
        m_leds.push_back(r);
        const int index = int(m_leds.size()) - 1;
        for (int k = std::max(0, r.startBeat()); k < std::min(m_slots, r.startBeat() + r.span());
             ++k) {
            m_ledAt[size_t(k)] = index;
            m_keptLed[size_t(k)] = kept;
        }
        return index;
    }
    // Gives write access so that repairFlashes can change a pattern in place; the slot table needs
    // no update as long as start and span stay the same.
    LedRecord &ledRecord(int index) { return m_leds[size_t(index)]; }
    int ledAt(int k) const { return m_ledAt[size_t(k)]; }
    bool ledKept(int k) const { return m_keptLed[size_t(k)]; }

    std::vector<MotorRecord> suggestedMotors() const
    {
        std::vector<MotorRecord> out;
        // Kept records come first in the list, so what follows the kept count is what was
        // suggested.
        for (size_t i = m_keptMotorCount; i < m_motors.size(); ++i)
            out.push_back(m_motors[i]);
        return out;
    }
    std::vector<LedRecord> suggestedLeds() const
    {
        std::vector<LedRecord> out;
        for (size_t i = m_keptLedCount; i < m_leds.size(); ++i)
            out.push_back(m_leds[i]);
        return out;
    }
    // Must run after the constructor and before the first suggestion is placed; later records
    // would otherwise count as kept and be missing from the result.
    void markKeptCounts()
    {
        m_keptMotorCount = m_motors.size();
        m_keptLedCount = m_leds.size();
    }

    // The robot as the preview integrates it: the pose at the last frame's
    // start and the velocities that hold since then.
    struct Drive
    {
        FloorPath::Pose pose;
        quint32 since = 0;
        qint16 left = 0;
        qint16 right = 0;
        bool started = false;
        bool onFloor = true;
    };

    // A Random pattern draws from the program's shared random sequence when
    // first evaluated; the plan never evaluates one, and stands in the most
    // flashing pattern of its frequency when counting flashes.
    LedRecord *ledForFrames(int k, LedRecord &standIn, bool forFlashes) const
    {
        const int index = m_ledAt[size_t(k)];
        if (index < 0)
            return nullptr;
        LedRecord &r = m_leds[size_t(index)];
        if (r.kind() != LedRecord::Random)
            return &r;
        // Driving needs wheel velocities alone, so the Random pattern can be left out there.
        if (!forFlashes)
            return nullptr;
        standIn.setKind(LedRecord::Alternate);
        standIn.setMask(0x00); // on in every other state from the first
        // A Random pattern at frequency 2 changes state every quarter beat. Alternate at 4 keeps
        // that pace and goes on in every other state, which is 2 flashes per beat.
        standIn.setFrequency(2.0 * r.frequency());
        standIn.setSpan(r.span());
        standIn.setStartBeat(r.startBeat());
        return &standIn;
    }

    // Builds the frames of one slot from whatever records the tables hold for it now, so a change
    // to a record shows at the next call. A slot without a record passes a null pointer for that
    // track.
    void slotFrames(int k, std::vector<ControlFrame> &frames, bool forFlashes) const
    {
        // Declared here because interval.led may point to it until intervalFrames has returned.
        LedRecord standIn;
        FrameEvaluator::Interval interval;
        interval.index = quint32(k);
        interval.start = m_song.boundaries[size_t(k)];
        interval.length = m_song.boundaries[size_t(k + 1)] - interval.start;
        const int m = m_motorAt[size_t(k)];
        interval.motor = m >= 0 ? &m_motors[size_t(m)] : nullptr;
        interval.led = ledForFrames(k, standIn, forFlashes);
        frames.clear();
        FrameEvaluator::intervalFrames(m_signal, interval, frames);
    }

    // Drives the slots [from, to) on from `drive`.
    void drive(Drive &d, int from, int to) const
    {
        // A frame's velocities hold until the next frame starts, so the pose is first advanced
        // with the old velocities and then the new ones are stored. Afterwards the pose belongs to
        // the last frame's start, not to the end of the slot; poseAt covers the rest. Slots must
        // be driven in order without gaps, or old velocities would be stretched over the skipped
        // time.
        std::vector<ControlFrame> frames;
        for (int k = from; k < to; ++k) {
            slotFrames(k, frames, false);
            for (const ControlFrame &f : frames) {
                if (d.started)
                    d.pose = FloorPath::advance(d.pose, d.left, d.right,
                                                double(f.start - d.since) / m_song.sampleRate,
                                                m_options.geometry);
                d.started = true;
                d.since = f.start;
                d.left = f.left();
                d.right = f.right();
                // Once false this stays false, so one flag tells whether a whole stretch kept to
                // the floor at its frame starts.
                d.onFloor = d.onFloor && onFloor(d.pose);
            }
        }
    }
    // The pose at the start of slot k.
    FloorPath::Pose poseAt(const Drive &d, int k) const
    {
        // Before the first frame there are no velocities to carry on. Otherwise slot k must not
        // start before d.since, since the unsigned difference would wrap. The drive state itself
        // is not changed.
        if (!d.started)
            return d.pose;
        return FloorPath::advance(
            d.pose, d.left, d.right,
            double(m_song.boundaries[size_t(k)] - d.since) / m_song.sampleRate, m_options.geometry);
    }
    bool onFloor(const FloorPath::Pose &p) const
    {
        return std::abs(p.x) <= m_floorLimit && std::abs(p.y) <= m_floorLimit;
    }

private:
    const DanceSuggester::Song &m_song;
    const DanceSuggester::Options &m_options;
    ControlSignal m_signal;
    int m_slots;
    int m_first = 0;
    int m_end = 0;
    double m_floorLimit = 0.0;
    std::deque<MotorRecord> m_motors;
    // Evaluating a pattern may build its Random table.
    mutable std::deque<LedRecord> m_leds;
    std::vector<int> m_motorAt;
    std::vector<int> m_ledAt;
    std::vector<bool> m_keptMotor;
    std::vector<bool> m_keptLed;
    size_t m_keptMotorCount = 0;
    size_t m_keptLedCount = 0;
};

Intensity shifted(double score, double liveliness)
{
    // Liveliness 0.5 leaves the score alone, 0 lowers it by 0.75 and 1 raises it by 0.75 before it
    // is turned into a level.
    return SongStructure::level(score + (liveliness - 0.5) * LivelinessShift);
}

quint64 labelKey(char tag, char label, int position)
{
    // The three parts take separate bits, position in the low 32, label above it and tag on top,
    // so different triples never share a key. The quint8 casts keep a negative char from spreading
    // into the higher bits.
    return (quint64(quint8(tag)) << 40) ^ (quint64(quint8(label)) << 32) ^
           quint64(quint32(position));
}

// ---- LEDs ----

struct LedFamily
{
    // Bars at even places in a section use the first mask, odd ones the second.
    int masks[2];
    int kinds[3][2]; // preferred kinds for low, medium, high
};

LedFamily ledFamily(quint64 seed, char label)
{
    // Seeded by label alone, so sections with the same label share masks and kinds. The order of
    // the draws below is part of the outcome: moving or adding one changes the dance that a given
    // seed produces.
    SuggestRandom rng(seed, labelKey('F', label, 0));
    LedFamily family;
    const int maskCount = int(sizeof(LedMasks) / sizeof(LedMasks[0]));
    family.masks[0] = LedMasks[rng.below(maskCount)];
    family.masks[1] = LedMasks[rng.below(maskCount)];
    const int low[] = {LedRecord::Constant, LedRecord::Blink};
    const int medium[] = {LedRecord::Blink, LedRecord::Alternate, LedRecord::Constant};
    const int high[] = {LedRecord::Alternate, LedRecord::KnightRider, LedRecord::Random};
    family.kinds[0][0] = low[rng.below(2)];
    family.kinds[0][1] = low[rng.below(2)];
    family.kinds[1][0] = medium[rng.below(3)];
    family.kinds[1][1] = medium[rng.below(3)];
    family.kinds[2][0] = high[rng.below(3)];
    family.kinds[2][1] = high[rng.below(3)];
    return family;
}

// The fastest palette frequency at or below `wanted` that keeps the pattern
// under the planned flash rate; 0 when even the slowest flashes too fast.
double allowedFrequency(int kind, double wanted, double shortestBeatSeconds)
{
    // For Alternate wanted at 4 on beats of 0.5 s, 4 gives 4 flashes per second and 3 gives 3,
    // both too many; 2 gives exactly 2 and is taken. A beat of zero length passes no comparison,
    // so the result is 0. The small tolerance lets a wanted value match its own table entry.
    for (double f : LedFrequencies) {
        if (f > wanted + 1e-9)
            continue;
        if (flashesPerBeat(kind, f) / shortestBeatSeconds <= PlannedFlashesPerSecond)
            return f;
    }
    return 0.0;
}

LedRecord ledPattern(const Planner &plan, const LedFamily &family, SuggestRandom &rng,
                     Intensity level, int barInSection, int from, int to)
{
    const int l = int(level);
    LedRecord r;
    // Three draws in four take the family's first kind, the fourth its second.
    int kind = family.kinds[l][rng.below(4) == 0 ? 1 : 0];
    // Frequencies per intensity, in periods per beat.
    static const double wanted[3][2] = {{0.5, 1.0}, {1.0, 2.0}, {2.0, 4.0}};
    double f = wanted[l][rng.below(2)];
    f = allowedFrequency(kind, f, plan.shortestBeat(from, to));
    // No frequency is slow enough, so the run gets a steady light, which has no flash rate to
    // limit.
    if (f == 0.0) {
        kind = LedRecord::Constant;
        f = 1.0;
    }
    r.setKind(kind);
    r.setFrequency(f);
    r.setMask(qint16(family.masks[barInSection % 2]));
    r.setStartBeat(from);
    r.setSpan(to - from);
    return r;
}

void planLeds(Planner &plan)
{
    const DanceSuggester::Options &options = plan.options();
    const SongStructure &structure = plan.song().structure;
    for (int bar = structure.barOfBeat(plan.first());
         bar < structure.barCount() && structure.barStart(bar) < plan.end(); ++bar) {
        const int section = structure.sectionOfBar(bar);
        const SongStructure::Section &s = structure.sections()[size_t(section)];
        const int barInSection = bar - s.firstBar;
        const LedFamily family = ledFamily(options.seed, s.label);
        const Intensity level = shifted(structure.barScores()[size_t(bar)], options.liveliness);
        const int from = std::max(plan.first(), structure.barStart(bar));
        const int to = std::min(plan.end(), structure.barEnd(bar));
        // The same label and place in the section give the same pattern.
        SuggestRandom rng(options.seed, labelKey('L', s.label, barInSection));
        // Kept patterns can split a bar into several free runs. Each run gets one pattern of its
        // own, all drawn from the same generator, so a later run may differ from an earlier one.
        for (int k = from; k < to;) {
            if (!plan.ledFree(k)) {
                ++k;
                continue;
            }
            int run = k;
            while (run < to && plan.ledFree(run))
                ++run;
            plan.placeLed(ledPattern(plan, family, rng, level, barInSection, k, run));
            k = run;
        }
    }
}

// Lowers suggested patterns where an LED still goes on more than
// MaxFlashesPerSecond times within a second of the dance's frames.
void repairFlashes(Planner &plan)
{
    // Counts over the whole song, not just the range, because kept patterns beside a suggested one
    // add to the same second.
    const int slotCount = plan.song().slotCount();
    const double rate = plan.song().sampleRate;
    for (int round = 0; round < FlashRepairRounds; ++round) {
        // The times each LED goes on and the slot where it does.
        std::vector<std::vector<std::pair<quint32, int>>> ons(Zumbo::LedCount);
        // All LEDs count as off before the song, so one lit in the first frame has gone on once.
        quint8 before = 0;
        std::vector<ControlFrame> frames;
        for (int k = 0; k < slotCount; ++k) {
            plan.slotFrames(k, frames, true);
            for (const ControlFrame &f : frames) {
                for (int led = 0; led < Zumbo::LedCount; ++led)
                    if ((f.leds >> led & 1) && !(before >> led & 1))
                        ons[size_t(led)].push_back({f.start, k});
                before = f.leds;
            }
        }
        std::vector<int> offenders;
        for (const auto &times : ons) {
            // A sliding window over the times: lo moves up until the window spans less than one
            // second. At 44100 samples per second, flashes at 0 and 44100 do not share a window,
            // while 0 and 44099 do.
            size_t lo = 0;
            for (size_t hi = 0; hi < times.size(); ++hi) {
                while (double(times[hi].first - times[lo].first) >= rate)
                    ++lo;
                if (hi - lo + 1 <= size_t(DanceSuggester::MaxFlashesPerSecond))
                    continue;
                // Every suggested pattern with a flash in the crowded window is lowered, since any
                // of them may be the cause. Kept patterns are passed over.
                for (size_t i = lo; i <= hi; ++i) {
                    const int k = times[i].second;
                    if (plan.ledAt(k) >= 0 && !plan.ledKept(k))
                        offenders.push_back(plan.ledAt(k));
                }
            }
        }
        // Also reached when the flashes left over come from kept patterns alone, which nothing
        // here may change.
        if (offenders.empty())
            return;
        // A pattern can be listed many times; without this it would drop several frequencies in
        // one round.
        std::sort(offenders.begin(), offenders.end());
        offenders.erase(std::unique(offenders.begin(), offenders.end()), offenders.end());
        for (int index : offenders) {
            LedRecord &r = plan.ledRecord(index);
            double slower = 0.0;
            // The table runs from fast to slow, so the first entry below the current frequency is
            // the next step down, such as 1.5 after 2.
            for (double f : LedFrequencies)
                if (f < r.frequency() - 1e-9) {
                    slower = f;
                    break;
                }
            // A pattern already at the slowest frequency turns steady. So does each pattern still
            // offending in the fifteenth round, which leaves the later rounds to settle what
            // remains.
            if (slower == 0.0 || round + 1 == FlashRepairRounds / 2) {
                r.setKind(LedRecord::Constant);
                r.setFrequency(1.0);
            } else {
                r.setFrequency(slower);
            }
        }
    }
}

// ---- Wheels ----

int scaledVelocity(int v, double factor)
{
    // Rounding treats v and -v alike, so opposite moves stay opposite. A result beyond the range
    // is cut, 150 to 127, and a return leg that was cut falls short; goHome makes up for the rest.
    return std::clamp(int(std::lround(v * factor)), -MaxVelocity, MaxVelocity);
}

Step randomStep(SuggestRandom &rng, Intensity level, int beats, double speed)
{
    Step s;
    s.beats = beats;
    const int l = int(level);
    static const int lows[3] = {20, 35, 60};
    static const int highs[3] = {35, 60, 90};
    // The highest value, 90 at the top speed factor 1.4, gives 126 and so still fits below
    // MaxVelocity.
    const int v = scaledVelocity(rng.between(lows[l], highs[l]), speed);
    // Spin is the default case and can be drawn at high intensity alone.
    const int choices = level == Intensity::High ? 5 : 4;
    switch (rng.below(choices)) {
    case 0:
        s.kind = MotorRecord::DriveStraight;
        s.vel = rng.below(2) ? v : -v;
        break;
    case 1:
        s.kind = MotorRecord::DriveCustom;
        s.vel = v;
        // The slower wheel runs at some tenths of the faster one, in whole numbers: 50 with 4
        // tenths gives 20. The swap then picks the side of the bend and the negation picks
        // backwards.
        s.velRight = v * rng.between(2, 7) / 10;
        if (rng.below(2))
            std::swap(s.vel, s.velRight);
        if (rng.below(2)) {
            s.vel = -s.vel;
            s.velRight = -s.velRight;
        }
        break;
    case 2:
        s.kind = MotorRecord::Twist;
        s.vel = rng.below(2) ? v : -v;
        s.frequency = 1.0;
        break;
    case 3:
        s.kind = MotorRecord::BackAndForth;
        s.vel = rng.below(2) ? v : -v;
        s.frequency = 1.0;
        break;
    default:
        s.kind = MotorRecord::Spin;
        s.vel = rng.below(2) ? v : -v;
        break;
    }
    return s;
}

Motif randomMotif(SuggestRandom &rng, Intensity level, int beats, double speed)
{
    Motif motif;
    for (int left = beats; left > 0;) {
        // Cutting the last span to what is left makes the steps add up to exactly `beats`, which
        // tryMotif relies on when it moves its cursor.
        const int span = std::min(left, level == Intensity::High ? 1 : rng.between(1, 2));
        motif.push_back(randomStep(rng, level, span, speed));
        left -= span;
    }
    return motif;
}

Motif turnOnTheSpot(Intensity level, int beats, double speed)
{
    Step s;
    s.kind = MotorRecord::Twist;
    s.beats = beats;
    s.frequency = 1.0;
    s.vel = scaledVelocity(level == Intensity::Low ? 25 : 40, speed);
    return Motif{s};
}

// The records of a motif from slot `at` and of its inverse after it: the
// steps in reverse order with the velocities negated. Steady velocities are
// scaled by the ratio of the beats' lengths, so a tempo change between the
// two halves still brings the robot back.
std::vector<MotorRecord> motifRecords(const Planner &plan, const Motif &motif, int at)
{
    std::vector<MotorRecord> records;
    // The way out is timed here so that the way back can be matched to it, step by step.
    std::vector<std::pair<int, double>> placed; // start slot, seconds
    int k = at;
    for (const Step &s : motif) {
        MotorRecord r;
        r.setKind(s.kind);
        r.setFrequency(s.frequency);
        r.setVel(qint16(s.vel));
        r.setVelRight(qint16(s.velRight));
        r.setStartBeat(k);
        r.setSpan(s.beats);
        records.push_back(r);
        placed.push_back({k, plan.seconds(k, k + s.beats)});
        k += s.beats;
    }
    // Undoing the last step first retraces the path; negated steps in the original order would end
    // elsewhere as soon as the motif turns.
    for (size_t i = motif.size(); i-- > 0;) {
        const Step &s = motif[i];
        const double there = placed[i].second;
        const double back = plan.seconds(k, k + s.beats);
        const bool steady = s.kind == MotorRecord::DriveStraight || s.kind == MotorRecord::Spin ||
                            s.kind == MotorRecord::DriveCustom;
        // A step at 60 for 0.5 s comes back over 0.6 s at 50, since both cover the same distance.
        // Twist and BackAndForth are negated but not scaled, and a return of zero length keeps
        // factor 1 to avoid the division.
        const double factor = steady && back > 0.0 ? there / back : 1.0;
        MotorRecord r;
        r.setKind(s.kind);
        r.setFrequency(s.frequency);
        r.setVel(qint16(scaledVelocity(-s.vel, factor)));
        r.setVelRight(qint16(scaledVelocity(-s.velRight, factor)));
        r.setStartBeat(k);
        r.setSpan(s.beats);
        records.push_back(r);
        k += s.beats;
    }
    return records;
}

// Lays motif and inverse units over the range and then the move home. The drive state is passed
// along with a cursor and describes the robot up to that slot, so each motif is tried from where
// the robot would really be.
class WheelPlanner
{
public:
    WheelPlanner(Planner &plan, double speed) : m_plan(plan), m_speed(speed) {}

    void run()
    {
        const DanceSuggester::Options &options = m_plan.options();
        const SongStructure &structure = m_plan.song().structure;
        Planner::Drive d;
        // Kept moves before the range shift the robot, so home is the pose at the range's start
        // rather than the origin.
        m_plan.drive(d, 0, m_plan.first());
        const FloorPath::Pose home = m_plan.poseAt(d, m_plan.first());
        int cursor = m_plan.first();
        const int homing = homingStart();
        // How often each label has come so far: a repeat dances mirrored.
        int seen[26] = {};
        int lastSection = -1;
        for (int bar = structure.barOfBeat(m_plan.first()); bar < structure.barCount();) {
            const int section = structure.sectionOfBar(bar);
            const SongStructure::Section &s = structure.sections()[size_t(section)];
            if (section != lastSection) {
                lastSection = section;
                // The first visit counts 1 and is danced as drawn, the second counts 2 and is
                // mirrored. Labels must lie in 'A'..'Z' to stay inside the array.
                ++seen[s.label - 'A'];
            }
            const bool mirror = seen[s.label - 'A'] % 2 == 0;
            const int remaining = s.firstBar + s.barCount - bar;
            // Taken from the section's score, so its wheel moves share one level, while the LEDs
            // follow the score of each bar.
            const Intensity level = shifted(s.score, options.liveliness);
            // Motifs of two bars where four remain in the section, else one;
            // a last odd bar holds a motif of half its beats.
            const int motifBars = remaining >= 4 && level != Intensity::High ? 2 : 1;
            // A unit is the motif plus its inverse. Five bars left at low intensity give a unit of
            // four bars and then one of a single bar; at high intensity they give two, two and
            // one.
            const int unitBars = remaining >= 2 * motifBars ? 2 * motifBars : 1;
            const int unitBar = bar;
            // Advanced before the checks below, so that a skipped unit cannot repeat the loop
            // forever.
            bar += unitBars;
            const int from = std::max(m_plan.first(), structure.barStart(unitBar));
            const int to = std::min(homing, structure.barEnd(unitBar + unitBars - 1));
            if (from >= homing)
                break;
            // Half of the unit's slots go to the motif, but not past the motif's own bars. With
            // bars of 4 beats and a range starting at beat 2 of a two-bar unit, 6 slots remain and
            // the motif gets min(3, 2) = 2.
            const int motifBeats =
                unitBars == 1
                    ? (to - from) / 2
                    : std::min((to - from) / 2, structure.barEnd(unitBar + motifBars - 1) - from);
            // Skipped units leave the cursor behind; the next drive call runs over them with
            // whatever kept moves they hold.
            if (motifBeats < 1 || !m_plan.motorFree(from, from + 2 * motifBeats))
                continue;
            m_plan.drive(d, cursor, from);
            cursor = from;
            // The key uses the place within the section, so sections with the same label draw the
            // same motif there, apart from mirroring and intensity.
            SuggestRandom rng(options.seed, labelKey('M', s.label, unitBar - s.firstBar));
            Motif motif = randomMotif(rng, level, motifBeats, m_speed);
            if (mirror)
                motif = mirrored(motif);
            tryMotif(d, cursor, motif, level);
        }
        m_plan.drive(d, cursor, homing);
        cursor = homing;
        goHome(d, cursor, home);
    }

private:
    // The first slot kept for the move home: the last bar of the range, or
    // HomingSlots slots when that bar is shorter.
    int homingStart() const
    {
        const SongStructure &structure = m_plan.song().structure;
        const int end = m_plan.end();
        if (end <= m_plan.first())
            return end;
        int start = structure.barStart(structure.barOfBeat(end - 1));
        // A range ending at slot 32 starts homing at 28 with bars of 4. With bars of 2 it would be
        // 30, which is too short, so it becomes 29.
        if (end - start < HomingSlots)
            start = end - HomingSlots;
        return std::max(m_plan.first(), start);
    }

    // Places the motif and its inverse at `at` when the robot stays on the
    // floor; else its mirror, a turn on the spot or a slower move.
    void tryMotif(Planner::Drive &d, int &cursor, const Motif &motif, Intensity level)
    {
        int beats = 0;
        for (const Step &s : motif)
            beats += s.beats;
        // In order of preference: the drawn motif, its mirror, turning in place, then half and
        // quarter speed. They all last the same number of beats, so the slots checked by the
        // caller cover each of them.
        const Motif tries[] = {motif, mirrored(motif), turnOnTheSpot(level, beats, m_speed),
                               slower(motif), slower(slower(mirrored(motif)))};
        for (const Motif &m : tries) {
            const size_t before = m_plan.motorCount();
            for (const MotorRecord &r : motifRecords(m_plan, m, cursor))
                m_plan.placeMotor(r);
            // Tried on a copy, so a failed motif leaves the real drive state untouched. If no try
            // stays on the floor, the slots remain empty and the cursor stays where it was.
            Planner::Drive trial = d;
            m_plan.drive(trial, cursor, cursor + 2 * beats);
            if (trial.onFloor) {
                d = trial;
                cursor += 2 * beats;
                return;
            }
            m_plan.removeMotorsFrom(before);
        }
    }

    // Turns towards the start, drives there and turns to the start's heading,
    // one slot each, when the robot is not already there.
    void goHome(Planner::Drive &d, int at, const FloorPath::Pose &home)
    {
        const int end = m_plan.end();
        // Kept moves in these slots, or a range that is too short, leave the robot where the
        // motifs brought it.
        if (end - at < HomingSlots || !m_plan.motorFree(at, at + HomingSlots))
            return;
        // Velocities for empty slots would be infinite.
        for (int k = at; k < at + HomingSlots; ++k)
            if (!(m_plan.seconds(k, k + 1) > 0.0))
                return;
        const FloorPath::Pose p = m_plan.poseAt(d, at);
        const double dx = home.x - p.x;
        const double dy = home.y - p.y;
        const double distance = std::hypot(dx, dy);
        const double endTurn = wrapAngle(home.heading - p.heading);
        if (distance < HomingDistance && std::abs(endTurn) < HomingAngle)
            return;
        const RobotGeometry &g = m_plan.options().geometry;
        double face = p.heading;
        double drive = 0.0;
        // Closer than 2.5 mm the direction to the start means little, so the heading is kept and
        // just the last turn matters.
        if (distance >= HomingDistance / 4) {
            face = std::atan2(dy, dx);
            drive = distance;
            // When the start lies behind, the robot backs up to it, which keeps the first turn
            // within a quarter turn: a direction 170 degrees off becomes a turn of -10 degrees.
            if (std::abs(wrapAngle(face - p.heading)) > Pi / 2) {
                face = wrapAngle(face + Pi);
                drive = -distance;
            }
        }
        const double turn1 = wrapAngle(face - p.heading);
        // A turn of a on the spot over t seconds: wheels at -u and u.
        const auto turnVelocity = [&g](double a, double t) {
            // Each wheel covers a * wheelBase / 2 in t seconds, and velocity 100 means speedAt100.
            // One radian with a wheel base of 0.1, speedAt100 0.5 and 0.5 s gives 20.
            return int(std::lround(a * g.wheelBase * 100.0 / (2.0 * g.speedAt100 * t)));
        };
        MotorRecord turnTo;
        turnTo.setKind(MotorRecord::DriveCustom);
        turnTo.setFrequency(1.0);
        const int u1 =
            std::clamp(turnVelocity(turn1, m_plan.seconds(at, at + 1)), -MaxVelocity, MaxVelocity);
        turnTo.setVel(qint16(-u1));
        turnTo.setVelRight(qint16(u1));
        turnTo.setStartBeat(at);
        turnTo.setSpan(1);
        m_plan.placeMotor(turnTo);
        m_plan.drive(d, at, at + 1);
        // The drive and the last turn start from where the robot really is.
        const FloorPath::Pose q = m_plan.poseAt(d, at + 1);
        // The part of the way home that lies along the present heading, negative when home is
        // behind. It is measured anew because rounding and clamping can leave the first turn
        // slightly off.
        const double along =
            (home.x - q.x) * std::cos(q.heading) + (home.y - q.y) * std::sin(q.heading);
        MotorRecord straight;
        straight.setKind(MotorRecord::DriveStraight);
        straight.setFrequency(1.0);
        straight.setVel(qint16(std::clamp(
            int(std::lround(along * 100.0 / (g.speedAt100 * m_plan.seconds(at + 1, at + 2)))),
            -MaxVelocity, MaxVelocity)));
        straight.setStartBeat(at + 1);
        straight.setSpan(1);
        // Here `drive` just tells whether a move is wanted; the signed velocity comes from
        // `along`.
        if (drive != 0.0 && straight.vel() != 0)
            m_plan.placeMotor(straight);
        // Runs even when nothing was placed, since the drive state must pass through the slot for
        // the last turn to be measured correctly.
        m_plan.drive(d, at + 1, at + 2);
        const FloorPath::Pose r = m_plan.poseAt(d, at + 2);
        const int u2 = std::clamp(
            turnVelocity(wrapAngle(home.heading - r.heading), m_plan.seconds(at + 2, at + 3)),
            -MaxVelocity, MaxVelocity);
        // The copy keeps kind, frequency and span, so velocities and start slot are all that has
        // to be set.
        MotorRecord turnBack = turnTo;
        turnBack.setVel(qint16(-u2));
        turnBack.setVelRight(qint16(u2));
        turnBack.setStartBeat(at + 2);
        if (u2 != 0)
            m_plan.placeMotor(turnBack);
        m_plan.drive(d, at + 2, at + 3);
    }

    Planner &m_plan;
    double m_speed;
};

} // namespace

DanceSuggester::Result DanceSuggester::suggest(const Song &song, const Options &options,
                                               const Kept &kept)
{
    Result result;
    // Input that cannot be planned returns a default Result. The checks protect the code above:
    // equal beat counts keep bars and slots in step, and sorted boundaries keep lengths from
    // wrapping.
    if (song.slotCount() <= 0 || song.sampleRate <= 0 ||
        song.structure.beatCount() != song.slotCount() || !options.geometry.isValid() ||
        !std::is_sorted(song.boundaries.begin(), song.boundaries.end()))
        return result;
    for (int attempt = 0; attempt < PlanAttempts; ++attempt) {
        // A new planner drops the suggestions of the failed attempt and starts again from the kept
        // records.
        Planner plan(song, options, kept);
        plan.markKeptCounts();
        if (options.leds) {
            planLeds(plan);
            repairFlashes(plan);
        }
        // Each failed attempt drives more slowly.
        const double speed =
            (0.6 + 0.8 * std::clamp(options.liveliness, 0.0, 1.0)) / double(1 << attempt);
        // With liveliness 0.5 the speeds are 1, 0.5 and 0.25. The last attempt skips the wheels,
        // so its result holds no suggested moves.
        if (options.wheels && attempt + 1 < PlanAttempts)
            WheelPlanner(plan, speed).run();
        // The whole dance as the preview drives it.
        Planner::Drive d;
        plan.drive(d, 0, plan.first());
        const FloorPath::Pose start = plan.poseAt(d, plan.first());
        plan.drive(d, plan.first(), plan.end());
        const FloorPath::Pose last = plan.poseAt(d, plan.end());
        // Kept moves after the range can still take the robot off the floor, so onFloor covers the
        // song to its end, while endsHome compares the two ends of the range.
        plan.drive(d, plan.end(), song.slotCount());
        result.onFloor = d.onFloor;
        result.endsHome = std::hypot(last.x - start.x, last.y - start.y) <= HomeDistance &&
                          std::abs(wrapAngle(last.heading - start.heading)) <= HomeAngle;
        result.motors = plan.suggestedMotors();
        result.leds = plan.suggestedLeds();
        // Without wheels a further attempt would change nothing, as speed is all that differs
        // between attempts, so the first result is returned whatever its flags say.
        if ((result.onFloor && result.endsHome) || !options.wheels)
            return result;
    }
    // The last attempt is returned even when a flag is false, for instance because kept moves
    // alone leave the floor; the caller can read that from the result.
    return result;
}
