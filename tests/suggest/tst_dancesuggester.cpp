/*
 * Makes dances for three synthetic songs and replays each one through PreviewFrames and FloorPath,
 * so that the suggester's own claims are tested against an independent computation. initTestCase()
 * builds the songs once, and the tests share them through m_songs, copying a song before changing
 * it. A Dance takes the suggested records, moves them from beat slots to timeline intervals, and
 * keeps the frames and poses that result. The tests then ask it for the pose at a given sample,
 * the reach over the floor and the flash rate. Other tests look at the records directly:
 * repeatability, ranges, slots already taken, bars and labels, and input that can't be used.
 */
#include "DanceSuggester.h"
#include "FloorPath.h"
#include "PreviewFrames.h"
#include "SongFeatures.h"
#include "SongStructure.h"
#include "SynthSong.h"

#include <QtTest>

#include <cmath>
#include <map>

// Suggested dances checked the way the robot would dance them: the frames
// and floor path of the preview over the song's intervals laid out as the
// timeline lays them out (an interval before the first beat, then one per
// beat), the LEDs counted from those frames.
class TestDanceSuggester : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dancesStayOnTheFloorAndComeHome_data();
    void dancesStayOnTheFloorAndComeHome();
    void sameSeedSameDance();
    void rangeIsKeptAndComesHome();
    void fillsOnlyEmptySlots();
    void patternsFollowBarsAndLabels();
    void nothingToSuggestOn();

private:
    // Filled by initTestCase(), which Qt Test runs before the other slots. The keys are also the
    // song names in the data rows, and at() throws for a name that isn't here.
    std::map<QString, DanceSuggester::Song> m_songs;
};

namespace {

constexpr double Pi = 3.141592653589793;
// The timeline's interval k + 2 is beat slot k (boundaries 0, 0, beats...).
constexpr int TimelineOffset = 2;

// Each beat opens a slot and the sample count closes the last one, so there is one boundary more
// than there are beats. The last slot thus also takes in the tail of the samples after the final
// beat. Without giveBars the analysis gets no bar starts and makes bars of four beats, which suits
// only songs in four.
DanceSuggester::Song songFrom(const SynthSong::Song &synth, bool giveBars)
{
    DanceSuggester::Song song;
    song.boundaries = synth.beats;
    song.boundaries.push_back(quint32(synth.samples.size()));
    song.sampleRate = synth.sampleRate;
    const SongFeatures features = SongFeatures::compute(synth.samples.data(), synth.samples.size(),
                                                        synth.sampleRate, synth.beats);
    song.structure =
        SongStructure::analyse(features, giveBars ? synth.barStarts : std::vector<int>());
    return song;
}

// What the robot does with these records, computed as the preview does.
struct Dance
{
    std::vector<MotorRecord> motors;
    std::vector<LedRecord> leds;
    std::vector<ControlFrame> frames;
    FloorPath path;
    quint32 songEnd = 0;
    int sampleRate = 0;

    // The records come by value, so the shift to timeline numbers below leaves the caller's result
    // in slot numbers. Everything is computed here, in order: records, intervals, frames, then the
    // path over those frames.
    Dance(const DanceSuggester::Song &song, std::vector<MotorRecord> m, std::vector<LedRecord> l,
          const RobotGeometry &geometry)
        : motors(std::move(m)), leds(std::move(l))
    {
        // A suggestion for slot 0 belongs to interval 2, the first beat. This has to happen before
        // the loop below compares start beats with interval indexes.
        for (auto &r : motors)
            r.setStartBeat(r.startBeat() + TimelineOffset);
        for (auto &r : leds)
            r.setStartBeat(r.startBeat() + TimelineOffset);
        std::vector<FrameEvaluator::Interval> intervals;
        // The silence before the first beat. It carries no motor or LED record, so the robot
        // stands still and dark until slot 0 begins.
        FrameEvaluator::Interval lead;
        lead.index = 1;
        lead.start = 0;
        lead.length = song.boundaries.front();
        intervals.push_back(lead);
        for (int k = 0; k < song.slotCount(); ++k) {
            FrameEvaluator::Interval interval;
            interval.index = quint32(k + TimelineOffset);
            interval.start = song.boundaries[size_t(k)];
            interval.length = song.boundaries[size_t(k + 1)] - interval.start;
            // The pointers refer to the member vectors, which don't change size after this.
            // Records that don't overlap give at most one match for each interval; with
            // overlapping ones the last match would be kept.
            for (const auto &r : motors)
                if (int(interval.index) >= r.startBeat() &&
                    int(interval.index) < r.startBeat() + r.span())
                    interval.motor = &r;
            for (auto &r : leds)
                if (int(interval.index) >= r.startBeat() &&
                    int(interval.index) < r.startBeat() + r.span())
                    interval.led = &r;
            intervals.push_back(interval);
        }
        PreviewFrames preview;
        preview.update(song.sampleRate, intervals);
        frames = preview.frames();
        path.setGeometry(geometry);
        path.recompute(frames, song.sampleRate);
        songEnd = song.boundaries.back();
        sampleRate = song.sampleRate;
    }

    // The path is looked up with the same frames it was computed from; a pose for other frames
    // would mean nothing.
    FloorPath::Pose at(quint32 sample) const { return path.poseAt(frames, sample); }

    // Every pose inside the square floor around the start.
    bool onFloor(double floorSize) const
    {
        // The start is the origin at the centre of the floor, so a 2 m floor allows -1 to 1 m on
        // both axes. Reaching the edge exactly still counts as inside.
        for (const auto &p : path.poses())
            if (std::abs(p.x) > floorSize / 2 || std::abs(p.y) > floorSize / 2)
                return false;
        return true;
    }

    // The times of the worst second found by mostFlashesInASecond().
    mutable QString worst;
    // The most times one LED goes on within any second.
    int mostFlashesInASecond() const
    {
        // For each LED, collects the samples where it goes from off to on, then slides a window
        // over them. The result is the highest count of any single LED, not a sum over the eight.
        int most = 0;
        for (int led = 0; led < 8; ++led) {
            std::vector<quint32> ons;
            // Starts anew for each LED, so a light that is already on in the first frame counts as
            // one flash.
            bool wasOn = false;
            for (const auto &f : frames) {
                // The shift binds tighter than the &, so this reads bit number led of the frame.
                const bool on = f.leds >> led & 1;
                if (on && !wasOn)
                    ons.push_back(f.start);
                wasOn = on;
            }
            size_t lo = 0;
            for (size_t hi = 0; hi < ons.size(); ++hi) {
                // Flashes a full second apart don't share a window. At 22050 samples a second,
                // flashes at 0, 7350, 14700 and 22050 give 3: the fourth pushes out the first. The
                // loop stops at hi at the latest, where the difference is 0.
                while (ons[hi] - ons[lo] >= quint32(sampleRate))
                    ++lo;
                // Being strictly greater, this keeps the first window that reached the highest
                // count, and worst lists the samples of that window for the failure message.
                if (int(hi - lo + 1) > most) {
                    most = int(hi - lo + 1);
                    QString kinds;
                    for (size_t i = lo; i <= hi; ++i)
                        kinds += QLatin1Char(' ') + QString::number(ons[i]);
                    worst = kinds;
                }
            }
        }
        return most;
    }
};

double angleBetween(double a, double b)
{
    // remainder() brings the difference into -pi to pi, so headings on either side of a full turn
    // count as close: 0.1 and 2 * Pi - 0.1 are 0.2 apart, not almost 2 * Pi.
    return std::abs(std::remainder(a - b, 2 * Pi));
}

// Compares in order and without tolerance, frequencies included, because one seed has to give
// exactly the same records. The same moves in another order count as a different dance.
bool sameMotors(const std::vector<MotorRecord> &a, const std::vector<MotorRecord> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind() != b[i].kind() || a[i].frequency() != b[i].frequency() ||
            a[i].vel() != b[i].vel() || a[i].velRight() != b[i].velRight() ||
            a[i].startBeat() != b[i].startBeat() || a[i].span() != b[i].span())
            return false;
    return true;
}

bool sameLeds(const std::vector<LedRecord> &a, const std::vector<LedRecord> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind() != b[i].kind() || a[i].frequency() != b[i].frequency() ||
            a[i].mask() != b[i].mask() || a[i].startBeat() != b[i].startBeat() ||
            a[i].span() != b[i].span())
            return false;
    return true;
}

// Records inside [first, end), in order, none overlapping another.
template <class R> void checkPlacement(const std::vector<R> &records, int first, int end)
{
    // The first slot still free. A record may start right there or later, so gaps pass and
    // overlaps fail. A failing QVERIFY returns from this helper only: the test is marked as
    // failed, but the calling function runs on.
    int after = first;
    for (const auto &r : records) {
        QVERIFY2(r.startBeat() >= after, qPrintable(QString::number(r.startBeat())));
        QVERIFY(r.span() >= 1);
        after = r.startBeat() + r.span();
    }
    QVERIFY(after <= end);
}

} // namespace

void TestDanceSuggester::initTestCase()
{
    const std::vector<int> eights{8, 8, 8, 8, 8, 8};
    // 48 bars of four beats, 192 slots of half a second each. The bars are left to the analysis,
    // which can find them as the song is in four. The quiet song is in three and has to be given
    // its bars.
    m_songs["4/4 loud"] = songFrom(SynthSong::make("VCVCBC", eights, 4, 120.0, 1.0, 22050), false);
    m_songs["3/4 quiet"] =
        songFrom(SynthSong::make("VCVC", {8, 8, 8, 8}, 3, 150.0, 0.05, 22050), true);
    m_songs["4/4 slow uneven"] =
        songFrom(SynthSong::make("VCBVC", {12, 8, 4, 8, 12}, 4, 84.0, 0.6, 22050), true);
    // With fewer sections the tests on labels and repeats would have little to compare.
    for (const auto &song : m_songs)
        QVERIFY(song.second.structure.sections().size() >= 3);
}

void TestDanceSuggester::dancesStayOnTheFloorAndComeHome_data()
{
    QTest::addColumn<QString>("song");
    QTest::addColumn<double>("liveliness");
    QTest::addColumn<double>("floorSize");
    QTest::addColumn<double>("speedAt100");
    QTest::addColumn<double>("wheelBase");

    // Nine rows on the default robot; the three after them stretch the floor and the robot's
    // figures.
    for (const char *song : {"4/4 loud", "3/4 quiet", "4/4 slow uneven"})
        for (double liveliness : {0.0, 0.5, 1.0})
            QTest::addRow("%s, liveliness %.1f", song, liveliness)
                << song << liveliness << RobotGeometry::DefaultFloorSize
                << RobotGeometry::DefaultSpeedAt100 << RobotGeometry::DefaultWheelBase;
    // A floor of 0.8 m leaves 0.4 m on each side of the start. At 0.2 m/s that is 2 s of driving
    // at velocity 100, or just four beats of this song.
    QTest::newRow("small floor, wild") << "4/4 loud" << 1.0 << 0.8 << 0.2 << 0.1;
    // Small wheel spacing turns speed into fast rotation: at velocity 100 a spin makes 2 * 0.5 /
    // 0.06, about 16.7 rad/s, so a small error in velocity soon becomes a large one in heading.
    QTest::newRow("fast robot, narrow") << "4/4 slow uneven" << 1.0 << 2.0 << 0.5 << 0.06;
    // The opposite case: 2 * 0.1 / 0.2 is 1 rad/s, or 0.4 rad in one beat at 150 beats per minute,
    // so turning back home takes many beats.
    QTest::newRow("slow robot, wide") << "3/4 quiet" << 0.8 << 3.0 << 0.1 << 0.2;
}

void TestDanceSuggester::dancesStayOnTheFloorAndComeHome()
{
    QFETCH(QString, song);
    QFETCH(double, liveliness);
    QFETCH(double, floorSize);
    QFETCH(double, speedAt100);
    QFETCH(double, wheelBase);

    const DanceSuggester::Song &s = m_songs.at(song);
    DanceSuggester::Options options;
    options.liveliness = liveliness;
    options.geometry.floorSize = floorSize;
    options.geometry.speedAt100 = speedAt100;
    options.geometry.wheelBase = wheelBase;
    int moving = 0;
    for (quint64 seed = 1; seed <= 12; ++seed) {
        options.seed = seed;
        const DanceSuggester::Result result = DanceSuggester::suggest(s, options);
        // These two are the suggester's own verdict. The replay further down has to agree with it.
        QVERIFY(result.onFloor);
        QVERIFY(result.endsHome);
        QVERIFY(!result.motors.empty());
        QVERIFY(!result.leds.empty());
        checkPlacement(result.motors, 0, s.slotCount());
        checkPlacement(result.leds, 0, s.slotCount());
        // Every slot holds a pattern.
        int covered = 0;
        // checkPlacement() has shown that the patterns lie in range without overlapping, so a sum
        // of spans equal to the slot count means that no slot is left dark.
        for (const auto &r : result.leds)
            covered += r.span();
        QCOMPARE(covered, s.slotCount());
        for (const auto &r : result.motors) {
            QVERIFY(MotorRecord::isKind(r.kind()));
            if (liveliness == 0.0)
                QVERIFY(r.kind() != MotorRecord::Spin);
        }

        const Dance dance(s, result.motors, result.leds, options.geometry);
        QVERIFY2(dance.onFloor(floorSize), qPrintable(QString::number(seed)));
        const FloorPath::Pose end = dance.at(dance.songEnd);
        // A default pose is the robot's starting place and heading, which the end is measured
        // against.
        const FloorPath::Pose start;
        // Home means within 5 cm and, below, within 10 degrees. Velocities are whole numbers, so
        // an exact return can't be asked for.
        QVERIFY2(std::hypot(end.x - start.x, end.y - start.y) <= 0.05,
                 qPrintable(QStringLiteral("seed %1: %2, %3").arg(seed).arg(end.x).arg(end.y)));
        QVERIFY2(angleBetween(end.heading, start.heading) <= 10.0 * Pi / 180.0,
                 qPrintable(QStringLiteral("seed %1: heading %2").arg(seed).arg(end.heading)));
        QVERIFY2(dance.mostFlashesInASecond() <= 3,
                 qPrintable(QString::number(dance.mostFlashesInASecond()) + dance.worst));
        // The robot does move in between.
        bool moved = false;
        // A dance that stands still would pass all the checks above. More than 1 cm from the start
        // or more than 5 degrees of turn at some pose counts as moving, so turning on the spot is
        // enough.
        for (const auto &p : dance.path.poses())
            moved = moved || std::hypot(p.x, p.y) > 0.01 ||
                    angleBetween(p.heading, start.heading) > 5.0 * Pi / 180.0;
        moving += moved ? 1 : 0;
    }
    QCOMPARE(moving, 12);
}

void TestDanceSuggester::sameSeedSameDance()
{
    const DanceSuggester::Song &s = m_songs.at("4/4 loud");
    DanceSuggester::Options options;
    options.seed = 77;
    const auto a = DanceSuggester::suggest(s, options);
    const auto b = DanceSuggester::suggest(s, options);
    QVERIFY(sameMotors(a.motors, b.motors));
    QVERIFY(sameLeds(a.leds, b.leds));
    // A neighbouring seed has to change both the moves and the lights.
    options.seed = 78;
    const auto c = DanceSuggester::suggest(s, options);
    QVERIFY(!sameMotors(a.motors, c.motors));
    QVERIFY(!sameLeds(a.leds, c.leds));
    // Liveliness changes the dance too.
    options.seed = 77;
    // The seed is back at 77, so liveliness is the only difference from the first dance.
    options.liveliness = 1.0;
    const auto d = DanceSuggester::suggest(s, options);
    QVERIFY(!sameMotors(a.motors, d.motors));
}

void TestDanceSuggester::rangeIsKeptAndComesHome()
{
    const DanceSuggester::Song &s = m_songs.at("4/4 slow uneven");
    DanceSuggester::Options options;
    // Slots 30 to 100, as the end is exclusive. With four beats to a bar both ends fall inside a
    // bar, 30 being 7 * 4 + 2 and 101 being 25 * 4 + 1, so the range can't lean on bar starts.
    options.firstSlot = 30;
    options.endSlot = 101;
    options.liveliness = 0.9;
    for (quint64 seed = 1; seed <= 8; ++seed) {
        options.seed = seed;
        const auto result = DanceSuggester::suggest(s, options);
        QVERIFY(result.endsHome);
        checkPlacement(result.motors, 30, 101);
        checkPlacement(result.leds, 30, 101);
        QVERIFY(!result.motors.empty());
        const Dance dance(s, result.motors, result.leds, options.geometry);
        // The robot has to be home where the range ends, at the close of slot 100, and not only by
        // the end of the song.
        const FloorPath::Pose end = dance.at(s.boundaries[101]);
        QVERIFY(std::hypot(end.x, end.y) <= 0.05);
        QVERIFY(angleBetween(end.heading, FloorPath::StartHeading) <= 10.0 * Pi / 180.0);
        // Only the wheels, then only the LEDs.
        options.leds = false;
        const auto wheels = DanceSuggester::suggest(s, options);
        QVERIFY(wheels.leds.empty());
        QVERIFY(!wheels.motors.empty());
        options.leds = true;
        options.wheels = false;
        const auto leds = DanceSuggester::suggest(s, options);
        QVERIFY(leds.motors.empty());
        // Turning the wheels off must not alter the lights, so the choice of patterns can't depend
        // on how the moves were chosen for the same seed.
        QVERIFY(sameLeds(leds.leds, result.leds));
        // Both switches are on again for the next seed, whose first suggestion needs wheels and
        // LEDs.
        options.wheels = true;
    }
}

void TestDanceSuggester::fillsOnlyEmptySlots()
{
    const DanceSuggester::Song &s = m_songs.at("4/4 loud");
    DanceSuggester::Kept kept;
    // A move of the user's that drives off and back, and two patterns.
    MotorRecord out;
    out.setKind(MotorRecord::DriveStraight);
    out.setVel(60);
    out.setStartBeat(20);
    out.setSpan(2);
    MotorRecord back = out;
    back.setVel(-60);
    back.setStartBeat(22);
    // The two moves fill slots 20 to 23 and cancel out, so they end where they began. The kept
    // pattern fills slots 5 to 11. The limits 20, 24, 5 and 12 in the checks below come from these
    // numbers.
    kept.motors = {out, back};
    LedRecord blink;
    blink.setKind(LedRecord::Blink);
    blink.setStartBeat(5);
    blink.setSpan(7);
    kept.leds = {blink};
    DanceSuggester::Options options;
    options.fillEmptyOnly = true;
    for (quint64 seed = 1; seed <= 6; ++seed) {
        options.seed = seed;
        const auto result = DanceSuggester::suggest(s, options, kept);
        QVERIFY(result.onFloor);
        QVERIFY(result.endsHome);
        for (const auto &r : result.motors)
            QVERIFY(r.startBeat() + r.span() <= 20 || r.startBeat() >= 24);
        int covered = 0;
        for (const auto &r : result.leds) {
            QVERIFY(r.startBeat() + r.span() <= 5 || r.startBeat() >= 12);
            covered += r.span();
        }
        // All slots but the seven under the kept blink have to be filled.
        QCOMPARE(covered, s.slotCount() - 7);
        // The path depends on the user's moves as well, so both sets are replayed together. Their
        // order doesn't matter, as Dance finds records by their start beats.
        std::vector<MotorRecord> all = result.motors;
        all.insert(all.end(), kept.motors.begin(), kept.motors.end());
        const Dance dance(s, all, result.leds, options.geometry);
        QVERIFY(dance.onFloor(options.geometry.floorSize));
        const FloorPath::Pose end = dance.at(dance.songEnd);
        QVERIFY(std::hypot(end.x, end.y) <= 0.05);
    }
}

void TestDanceSuggester::patternsFollowBarsAndLabels()
{
    const DanceSuggester::Song &s = m_songs.at("4/4 loud");
    const SongStructure &structure = s.structure;
    DanceSuggester::Options options;
    options.wheels = false;
    options.seed = 5;
    const auto result = DanceSuggester::suggest(s, options);
    // Patterns change only where bars start.
    std::map<char, std::vector<qint16>> masksOfLabel;
    for (const auto &r : result.leds) {
        // The song's first slots are its beats, so a slot number can be used as a beat number.
        // Starting at a bar's start and ending at the same bar's end makes each pattern exactly
        // one bar long.
        const int bar = structure.barOfBeat(r.startBeat());
        QCOMPARE(structure.barStart(bar), r.startBeat());
        QCOMPARE(r.startBeat() + r.span(), structure.barEnd(bar));
    }
    // Sections with one label light the same LEDs bar for bar.
    for (const auto &section : structure.sections()) {
        std::vector<qint16> masks;
        for (const auto &r : result.leds) {
            const int bar = structure.barOfBeat(r.startBeat());
            if (bar >= section.firstBar && bar < section.firstBar + section.barCount)
                masks.push_back(r.mask());
        }
        // Empty the first time a label turns up, which makes n zero and the comparison below pass.
        // Later sections are compared over the bars both have, and the longer list is kept so that
        // a third section is checked as far as possible.
        auto &known = masksOfLabel[section.label];
        const size_t n = std::min(known.size(), masks.size());
        QVERIFY(std::equal(masks.begin(), masks.begin() + long(n), known.begin()));
        if (masks.size() > known.size())
            known = masks;
    }
    QVERIFY(masksOfLabel.size() >= 2);
}

void TestDanceSuggester::nothingToSuggestOn()
{
    DanceSuggester::Song empty;
    const auto none = DanceSuggester::suggest(empty, DanceSuggester::Options());
    QVERIFY(none.motors.empty());
    QVERIFY(none.leds.empty());
    // A structure of another song is refused rather than read past its beats.
    DanceSuggester::Song mismatched = m_songs.at("3/4 quiet");
    // Ten boundaries close nine slots, while the structure still describes 96 beats.
    mismatched.boundaries.resize(10);
    QVERIFY(DanceSuggester::suggest(mismatched, DanceSuggester::Options()).leds.empty());
    // Boundaries out of order are refused; slots of no length get no move home.
    DanceSuggester::Song reversed = m_songs.at("3/4 quiet");
    std::swap(reversed.boundaries[20], reversed.boundaries[21]);
    QVERIFY(DanceSuggester::suggest(reversed, DanceSuggester::Options()).leds.empty());
    DanceSuggester::Song stuck = m_songs.at("3/4 quiet");
    const int last = stuck.slotCount();
    // Boundaries 90 to 95 all become boundary 90, so slots 90 to 94 have no length and slot 95
    // takes up all their time. The order still doesn't decrease, which is why this song is
    // accepted.
    for (int k = last - 6; k < last; ++k)
        stuck.boundaries[size_t(k)] = stuck.boundaries[size_t(last - 6)];
    const auto squeezed = DanceSuggester::suggest(stuck, DanceSuggester::Options());
    QVERIFY(!squeezed.leds.empty());
    // Covering a distance in no time would need a speed without limit, so the velocities have to
    // stay within 127 either way.
    for (const auto &r : squeezed.motors)
        QVERIFY(std::abs(r.vel()) <= 127 && std::abs(r.velRight()) <= 127);
    // An empty range suggests nothing.
    DanceSuggester::Options options;
    options.firstSlot = options.endSlot = 12;
    const auto nothing = DanceSuggester::suggest(m_songs.at("3/4 quiet"), options);
    QVERIFY(nothing.motors.empty());
    QVERIFY(nothing.leds.empty());
}

QTEST_GUILESS_MAIN(TestDanceSuggester)
#include "tst_dancesuggester.moc"
