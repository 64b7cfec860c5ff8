/*
 * Checks the analysis of song form against synthetic songs whose sections are known in advance.
 * Each row is rendered to samples, reduced to features per beat and analysed; the sections found
 * are then matched to the true ones by overlap, since their boundaries may be a bar off. Labels
 * and intensity are judged through that matching. The remaining tests cover a song without
 * contrast, the default bars, a pickup before the first bar, and beats with no samples behind
 * them.
 */
#include "SongFeatures.h"
#include "SongStructure.h"
#include "SynthSong.h"

#include <QtTest>

// Sections and intensity of verse/chorus songs with known boundaries.
class TestSongStructure : public QObject
{
    Q_OBJECT

private slots:
    void sectionsFollowTheForm_data();
    void sectionsFollowTheForm();
    void steadySongIsOneSection();
    void barsDefaultToFourBeats();
    void emptyAndShortSongs();
};

namespace {

// An empty list of bar starts leaves the analysis to make bars of four beats. Rows with giveBars
// false therefore have to be in four, or the bar counts would not agree.
SongStructure analyse(const SynthSong::Song &song, bool giveBars)
{
    const SongFeatures features = SongFeatures::compute(song.samples.data(), song.samples.size(),
                                                        song.sampleRate, song.beats);
    return SongStructure::analyse(features, giveBars ? song.barStarts : std::vector<int>());
}

// The found section holding most of the true section's bars.
int foundSectionOf(const SongStructure &structure, int firstBar, int barCount)
{
    // Stays -1 if nothing overlaps. For true bars 8 to 15 and found sections 0 to 8 and 9 to 15,
    // the overlaps are 1 and 7, so the second is chosen. On a tie the earlier section is kept.
    int best = -1;
    int bestOverlap = 0;
    const auto &sections = structure.sections();
    for (size_t s = 0; s < sections.size(); ++s) {
        // Sections that don't touch make to - from zero or negative, which never beats
        // bestOverlap.
        const int from = std::max(firstBar, sections[s].firstBar);
        const int to = std::min(firstBar + barCount, sections[s].firstBar + sections[s].barCount);
        if (to - from > bestOverlap) {
            bestOverlap = to - from;
            best = int(s);
        }
    }
    return best;
}

} // namespace

void TestSongStructure::sectionsFollowTheForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<std::vector<int>>("bars");
    QTest::addColumn<int>("beatsPerBar");
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("gain");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<bool>("giveBars");

    const std::vector<int> eights{8, 8, 8, 8, 8, 8};
    QTest::newRow("4/4 loud, bars known")
        << "VCVCBC" << eights << 4 << 120.0 << 1.0 << 44100 << true;
    QTest::newRow("4/4 quiet, bars unknown")
        << "VCVCBC" << eights << 4 << 120.0 << 0.05 << 44100 << false;
    QTest::newRow("3/4 loud") << "VCVCBC" << eights << 3 << 150.0 << 1.0 << 22050 << true;
    QTest::newRow("3/4 quiet") << "VCVC" << std::vector<int>{8, 8, 8, 8} << 3 << 96.0 << 0.05
                               << 22050 << true;
    QTest::newRow("4/4 uneven sections")
        << "VCBVC" << std::vector<int>{12, 8, 4, 8, 12} << 4 << 100.0 << 0.6 << 44100 << false;
    QTest::newRow("4/4 fast, chorus first")
        << "CVCVC" << std::vector<int>{8, 8, 8, 8, 8} << 4 << 160.0 << 0.3 << 22050 << true;
}

void TestSongStructure::sectionsFollowTheForm()
{
    QFETCH(QString, form);
    QFETCH(std::vector<int>, bars);
    QFETCH(int, beatsPerBar);
    QFETCH(double, bpm);
    QFETCH(double, gain);
    QFETCH(int, sampleRate);
    QFETCH(bool, giveBars);

    const SynthSong::Song song = SynthSong::make(form, bars, beatsPerBar, bpm, gain, sampleRate);
    const SongStructure structure = analyse(song, giveBars);
    QCOMPARE(structure.beatCount(), int(song.beats.size()));
    QCOMPARE(structure.barCount(), int(song.barStarts.size()));

    // Boundaries: on bar starts by construction; within one bar of the truth.
    const auto &sections = structure.sections();
    // The calls to front() and the search from begin() + 1 below rely on this.
    QVERIFY(!sections.empty());
    QCOMPARE(sections.front().firstBar, 0);
    // The first bar the next section has to start with. Together with the total at the end, it
    // shows that the sections cover the song without gaps or overlaps.
    int covered = 0;
    for (const auto &s : sections) {
        QCOMPARE(s.firstBar, covered);
        QVERIFY2(s.barCount >= SongStructure::MinSectionBars,
                 qPrintable(QString::number(s.barCount)));
        covered += s.barCount;
    }
    QCOMPARE(covered, structure.barCount());
    int found = 0;
    QStringList where;
    for (const auto &s : sections)
        where << QString::number(s.firstBar) + QLatin1Char(s.label);
    for (int truth : song.boundaries) {
        // The first section is left out, as it starts at bar 0 and is no boundary.
        const bool near = std::any_of(sections.begin() + 1, sections.end(), [truth](const auto &s) {
            return std::abs(s.firstBar - truth) <= 1;
        });
        found += near ? 1 : 0;
    }
    // At least four fifths of the boundaries, in whole numbers. With five, one may be missed (4 *
    // 5 >= 5 * 4); with three or four, all have to be found, as 2 * 5 < 12 and 3 * 5 < 16.
    QVERIFY2(found * 5 >= int(song.boundaries.size()) * 4,
             qPrintable(where.join(QLatin1Char(' '))));
    // No more than one boundary beyond the true ones.
    QVERIFY2(sections.size() <= song.boundaries.size() + 2,
             qPrintable(where.join(QLatin1Char(' '))));

    // Repeats labelled alike, different kinds of section apart.
    std::vector<char> labels;
    for (size_t i = 0; i < song.sectionKinds.size(); ++i) {
        const int s = foundSectionOf(structure, song.sectionFirstBar[i], bars[i]);
        QVERIFY(s >= 0);
        labels.push_back(sections[size_t(s)].label);
    }
    // Tested both ways for each pair: the same kind needs the same label, and different kinds need
    // different ones. The letters themselves are free, except that the first section is A.
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            QVERIFY2((song.sectionKinds[i] == song.sectionKinds[j]) == (labels[i] == labels[j]),
                     qPrintable(where.join(QLatin1Char(' '))));
    QCOMPARE(sections.front().label, 'A');

    // The chorus (loud, bright, busy) is high, the verse low.
    for (size_t i = 0; i < song.sectionKinds.size(); ++i) {
        // The loop over labels has already shown that each true section has a match, so the index
        // can't be -1 here.
        const int s = foundSectionOf(structure, song.sectionFirstBar[i], bars[i]);
        const auto level = sections[size_t(s)].intensity;
        if (song.sectionKinds[i] == 'C')
            QCOMPARE(int(level), int(SongStructure::Intensity::High));
        // The bridge lies between the two in loudness and isn't held to a level.
        if (song.sectionKinds[i] == 'V')
            QCOMPARE(int(level), int(SongStructure::Intensity::Low));
    }
}

void TestSongStructure::steadySongIsOneSection()
{
    // One verse all through: no boundary, and nothing stands out.
    const SynthSong::Song song = SynthSong::make("V", {32}, 4, 120.0, 0.5, 22050);
    const SongStructure structure = analyse(song, false);
    QCOMPARE(structure.sections().size(), size_t(1));
    QCOMPARE(structure.sections().front().barCount, 32);
    QCOMPARE(int(structure.sections().front().intensity), int(SongStructure::Intensity::Medium));
}

void TestSongStructure::barsDefaultToFourBeats()
{
    const SynthSong::Song song = SynthSong::make("V", {5}, 4, 120.0, 1.0, 22050);
    std::vector<quint32> beats = song.beats;
    beats.pop_back(); // 19 beats: bars of 4, 4, 4, 4 and 3
    const SongFeatures features =
        SongFeatures::compute(song.samples.data(), song.samples.size(), song.sampleRate, beats);
    const SongStructure structure = SongStructure::analyse(features);
    QCOMPARE(structure.barStarts(), (std::vector<int>{0, 4, 8, 12, 16}));
    // The end is exclusive and stops at the last beat: 19, where a full bar would give 20.
    QCOMPARE(structure.barEnd(4), 19);
    // Bar 1 holds beats 4 to 7, so this is the last beat before the next bar.
    QCOMPARE(structure.barOfBeat(7), 1);
    // Bars given from beat 2 on: the two beats before make a bar of their own.
    const SongStructure pickup = SongStructure::analyse(features, {2, 6, 10, 14, 18});
    // Bar 0 has two beats and the last bar only beat 18, yet neither short bar makes a section of
    // its own.
    QCOMPARE(pickup.barStarts(), (std::vector<int>{0, 2, 6, 10, 14, 18}));
    QCOMPARE(pickup.sections().size(), size_t(1));
}

void TestSongStructure::emptyAndShortSongs()
{
    // No samples and no beats: the null pointer has to be left unread, and the structure comes out
    // with no bars and no sections.
    const SongFeatures none = SongFeatures::compute(nullptr, 0, 44100, {});
    QVERIFY(none.beats().empty());
    QCOMPARE(SongStructure::analyse(none).barCount(), 0);
    QVERIFY(SongStructure::analyse(none).sections().empty());

    // Beats past the samples give silent beats, not a read past the end.
    const std::vector<qint16> samples(1000, 1000);
    const SongFeatures past =
        SongFeatures::compute(samples.data(), samples.size(), 44100, {0, 500, 5000, 900000});
    // A beat stays in the list even if it starts after the last sample, so beat numbers still
    // match the input.
    QCOMPARE(past.beats().size(), size_t(4));
    // The first beat covers samples 0 to 499, which do exist, so it has to be well above the -100
    // given to silence.
    QVERIFY(past.beats()[0].loudness > -40.0);
    QCOMPARE(past.beats()[3].loudness, -100.0);
    const SongStructure one = SongStructure::analyse(past);
    QCOMPARE(one.sections().size(), size_t(1));
    // Four beats make one default bar, and a song of one bar still gets a section.
    QCOMPARE(one.sections().front().barCount, 1);
}

QTEST_GUILESS_MAIN(TestSongStructure)
#include "tst_songstructure.moc"
