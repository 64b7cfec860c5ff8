// Phase and metrical level of a beat grid; the method is described in BeatTracker.cpp,
// step 6.
#include "MetricalLevel.h"

#include "Median.h"

#include <algorithm>
#include <cmath>

namespace {
const int accentReach = 2;      // frames searched around a beat for its accent
const double phaseMargin = 2.0; // how much more bass a shifted grid must carry
// Midpoints whose low-band onsets reach this share of the beats' (over the background)
// are beats too, if the beats are swung or most midpoints carry a low onset.
const double fasterLevelRatio = 0.58;
// Share of the midpoints that must carry a low onset at least half the median beat's,
// for a grid without the swing pattern.
const double fasterLevelCover = 0.7;
// Swung halves of a beat: onsets at a third and five sixths of it stand out of those at a
// sixth and two thirds by this share of the beat's.
const double swingInside = 0.1;
// Every other beat is a weak one when the weak beats' low, bass-heavy and broadband
// onsets together (geometric mean of the three shares) fall below this.
const double slowerLevelRatio = 0.47;
// A grid with a period under this share of the shortest (faster than 190 BPM), whose low
// band and bass-heavy rises are this even (geometric mean of the weak beats' shares of the
// strong ones) and whose flux is less even than this, has eighths in the bass: it halves.
const double fastGridShare = 1.26;
const double eighthBassEvenness = 0.83;
const double eighthBassFlux = 0.75;
// A grid on the swung eighths: the onsets a third of a beat after its own reach this share
// of its own, and this many times those at two thirds.
const double swingShare = 0.1;
const double swingContrast = 4.0;
const double swungMidpointShare = 0.5; // at most this share of the swung eighth's onsets
// A grid slower than the tapped beats divides in two when the onsets halfway through it reach
// this share of its own, and this many times those at a third or two thirds of it.
const double slowHalfwayShare = 0.15;
const double slowDupleContrast = 1.5;
} // namespace

MetricalLevel::MetricalLevel(const std::vector<float> &detection,
                             const std::vector<float> &lowAccent, const std::vector<float> &bass,
                             const std::vector<double> &period, double shortest, double longest,
                             double slowTapped)
    : m_detection(detection), m_lowAccent(lowAccent), m_bass(bass), m_period(period),
      m_shortest(shortest), m_longest(longest), m_slowTapped(slowTapped)
{
}

void MetricalLevel::choose(std::vector<int> &frames) const
{
    const bool moved = choosePhase(frames) || chooseMidpoints(frames);
    const bool faster = chooseFasterLevel(frames);
    // A grid moved onto the low notes keeps its level otherwise: the stabs it left are weak
    // beats in the bass by now, and halving would drop every other true beat. Nor is it on
    // a swung eighth.
    if (!moved) {
        if (!faster) {
            chooseStrongBeats(frames);
        }
        chooseSwingPhase(frames);
    }
    chooseTappedLevel(frames);
}

double MetricalLevel::betweenRatio(const std::vector<int> &frames,
                                   const std::vector<float> &feature) const
{
    double on = 0.0, between = 0.0, background = 0.0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const double gap = frames[i + 1] - frames[i];
        on += strongestNear(feature, frames[i]);
        between += strongestNear(feature, frames[i] + 0.5 * gap);
        background += 0.5 * (strongestNear(feature, frames[i] + 0.25 * gap) +
                             strongestNear(feature, frames[i] + 0.75 * gap));
    }
    return on > background ? (between - background) / (on - background) : 0.0;
}

double MetricalLevel::alternation(const std::vector<int> &frames, const std::vector<float> &feature)
{
    double sums[2] = {0.0, 0.0};
    for (size_t i = 0; i < frames.size(); ++i) {
        sums[i % 2] += strongestNear(feature, frames[i]);
    }
    const double strong = std::max(sums[0], sums[1]);
    // A feature silent on every beat tells nothing about strong and weak beats.
    return strong > 0.0 ? std::min(sums[0], sums[1]) / strong : 1.0;
}

float MetricalLevel::strongestNear(const std::vector<float> &feature, double frame)
{
    const int n = int(feature.size());
    const int centre = int(std::lround(frame));
    float strength = 0.0f;
    for (int i = std::max(0, centre - accentReach); i <= std::min(n - 1, centre + accentReach);
         ++i) {
        strength = std::max(strength, feature[i]);
    }
    return strength;
}

int MetricalLevel::peakNear(double frame) const
{
    const int n = int(m_detection.size());
    const int centre = std::clamp(int(std::lround(frame)), 0, n - 1);
    int peak = centre;
    for (int i = std::max(0, centre - accentReach); i <= std::min(n - 1, centre + accentReach);
         ++i) {
        if (m_detection[i] > m_detection[peak]) {
            peak = i;
        }
    }
    return peak;
}

bool MetricalLevel::choosePhase(std::vector<int> &frames) const
{
    // The broadband flux can peak higher on the off-beat than on the beat: the chord stab
    // of an oom-pah (stride, polka), a skank, loud open hi-hats. The low notes, though, sit
    // on the beat. Grids half a beat and a third or two thirds of a beat later are scored
    // on bass-heavy rises; one clearly stronger than the grid found replaces it.
    if (frames.size() < 4 || m_bass.size() != m_detection.size()) {
        return false;
    }
    double found = 0.0;
    for (int beat : frames) {
        found += strongestNear(m_bass, beat);
    }
    double bestScore = phaseMargin * found;
    double bestShift = 0.0;
    for (double shift : {0.5, 1.0 / 3.0, 2.0 / 3.0}) {
        double score = 0.0;
        for (int beat : frames) {
            score += strongestNear(m_bass, beat + shift * m_period[size_t(beat)]);
        }
        if (score > bestScore) {
            bestScore = score;
            bestShift = shift;
        }
    }
    if (bestShift == 0.0) {
        return false;
    }
    std::vector<int> shifted;
    for (int beat : frames) {
        shifted.push_back(peakNear(beat + bestShift * m_period[size_t(beat)]));
    }
    shifted.erase(std::unique(shifted.begin(), shifted.end()), shifted.end());
    // A shuffle's bass may push the beat, its notes on the swung eighth before it: the grid
    // there has the bass but the short-long pattern of the swung eighths, and is no beat. A
    // grid on every other beat looks short-long too, but has beats at its midpoints.
    if (onSwungEighths(shifted) &&
        shareAt(shifted, m_detection, 0.5) <
            swungMidpointShare * shareAt(shifted, m_detection, 1.0 / 3.0)) {
        return false;
    }
    frames.swap(shifted);
    return true;
}

bool MetricalLevel::chooseMidpoints(std::vector<int> &frames) const
{
    // Under noise the shifted grids' plain sums may not reach the margin: noise lifts every
    // score alike. Read over the background (quarter points), a grid whose midpoints carry
    // twice the low-band and bass-heavy onsets of its beats sits on the off-beats.
    if (frames.size() < 8 || m_lowAccent.size() != m_detection.size() ||
        m_bass.size() != m_detection.size() ||
        std::min(betweenRatio(frames, m_lowAccent), betweenRatio(frames, m_bass)) < phaseMargin) {
        return false;
    }
    std::vector<int> midpoints;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        midpoints.push_back(peakNear(0.5 * (frames[i] + frames[i + 1])));
    }
    midpoints.erase(std::unique(midpoints.begin(), midpoints.end()), midpoints.end());
    frames.swap(midpoints);
    return true;
}

bool MetricalLevel::chooseFasterLevel(std::vector<int> &frames) const
{
    // Half tempo: in a fast or swung song the grid may settle on every other beat, the kick
    // on one and three, with the prior's help. The beats it skips still carry the bass line
    // and the kick or snare; its own off-beats in a slow song carry neither (hi-hats, chord
    // stabs). So when the low-band onsets halfway between the beats stand out of the
    // background about as much as those on the beats, the midpoints are beats too.
    if (frames.size() < 8 || m_lowAccent.size() != m_detection.size() ||
        m_bass.size() != m_detection.size()) {
        return false;
    }
    // The faster level must stay inside the tempo range; a stray short gap (the first beat
    // before the grid settles) is left as it is.
    if (0.5 * medianGap(frames) < m_shortest) {
        return false;
    }
    // Midpoints with about as much bass as the beats are beats, when nearly every one of
    // them has its low note or kick, or when each half of the beat is swung: eighths a third
    // and five sixths of the way through, the long-short pattern that lives inside the felt
    // beat. A straight 3/4 whose bass and kick push two of three off-beats stays as it is.
    const double between =
        std::min(betweenRatio(frames, m_lowAccent), betweenRatio(frames, m_bass));
    const double swing =
        0.5 * (shareAt(frames, m_detection, 1.0 / 3.0) + shareAt(frames, m_detection, 5.0 / 6.0) -
               shareAt(frames, m_detection, 1.0 / 6.0) - shareAt(frames, m_detection, 2.0 / 3.0));
    if (between < fasterLevelRatio ||
        (swing < swingInside && midpointCover(frames, m_lowAccent) < fasterLevelCover)) {
        return false;
    }
    std::vector<int> faster = withMidpoints(frames);
    // Midpoints with the bass of the beats but less of everything else are eighth notes.
    double beats = 0.0, midpoints = 0.0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        beats += strongestNear(m_detection, frames[i]);
        midpoints += strongestNear(m_detection, 0.5 * (frames[i] + frames[i + 1]));
    }
    if (midpoints < beats && eighthsUnderSlowerBeat(faster)) {
        return false;
    }
    frames.swap(faster);
    return true;
}

std::vector<int> MetricalLevel::withMidpoints(const std::vector<int> &frames) const
{
    std::vector<int> faster;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        faster.push_back(frames[i]);
        if (0.5 * (frames[i + 1] - frames[i]) >= m_shortest) {
            faster.push_back(peakNear(0.5 * (frames[i] + frames[i + 1])));
        }
    }
    faster.push_back(frames.back());
    faster.erase(std::unique(faster.begin(), faster.end()), faster.end());
    return faster;
}

void MetricalLevel::chooseTappedLevel(std::vector<int> &frames) const
{
    // Few listeners tap a beat slower than about 60 BPM. A grid that slow keeps its level
    // when its beats divide in three (a 12/8 or a 6/8 at the dotted quarter) or hardly at
    // all; when they divide in two, more onsets halfway than a third or two thirds of the
    // way through, the halves are beats too (a song at 120 BPM tracked on one and three).
    if (frames.size() < 8 || medianGap(frames) < m_slowTapped) {
        return;
    }
    const double halfway = shareAt(frames, m_detection, 0.5);
    const double thirds =
        std::max(shareAt(frames, m_detection, 1.0 / 3.0), shareAt(frames, m_detection, 2.0 / 3.0));
    if (halfway < slowHalfwayShare || halfway < slowDupleContrast * thirds) {
        return;
    }
    frames = withMidpoints(frames);
}

bool MetricalLevel::eighthsUnderSlowerBeat(const std::vector<int> &frames) const
{
    // A fast grid whose low band and bass-heavy rises are alike on every beat but whose flux
    // is weaker on every other one: eighth notes in the bass under a beat half as fast. In a
    // fast backbeat the kick and the snare take turns in the low band.
    return medianGap(frames) < fastGridShare * m_shortest &&
           std::sqrt(alternation(frames, m_lowAccent) * alternation(frames, m_bass)) >=
               eighthBassEvenness &&
           alternation(frames, m_detection) < eighthBassFlux;
}

int MetricalLevel::medianGap(const std::vector<int> &frames)
{
    std::vector<int> gaps;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        gaps.push_back(frames[i + 1] - frames[i]);
    }
    return median(gaps);
}

double MetricalLevel::midpointCover(const std::vector<int> &frames,
                                    const std::vector<float> &feature)
{
    std::vector<float> onBeats;
    for (int beat : frames) {
        onBeats.push_back(strongestNear(feature, beat));
    }
    const float typical = median(onBeats);
    int covered = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        covered +=
            strongestNear(feature, 0.5 * (frames[i] + frames[i + 1])) >= 0.5f * typical ? 1 : 0;
    }
    return double(covered) / double(frames.size() - 1);
}

double MetricalLevel::shareAt(const std::vector<int> &frames, const std::vector<float> &feature,
                              double fraction)
{
    double on = 0.0, at = 0.0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        on += strongestNear(feature, frames[i]);
        at += strongestNear(feature, frames[i] + fraction * (frames[i + 1] - frames[i]));
    }
    return on > 0.0 ? at / on : 0.0;
}

double MetricalLevel::overBackground(const std::vector<int> &frames,
                                     const std::vector<float> &feature, double fraction)
{
    // Read where neither a straight nor a swung pattern puts an onset: noise lifts every
    // share alike.
    const double background = (shareAt(frames, feature, 1.0 / 6.0) + shareAt(frames, feature, 0.5) +
                               shareAt(frames, feature, 5.0 / 6.0)) /
                              3.0;
    return shareAt(frames, feature, fraction) - background;
}

bool MetricalLevel::onSwungEighths(const std::vector<int> &frames) const
{
    // Swing is long-short: the second eighth of a beat comes two thirds of the way through.
    // A grid on the swung eighths sees the opposite, short-long: onsets a third of a beat
    // after its own, none at two thirds.
    if (frames.size() < 8) {
        return false;
    }
    const double early = overBackground(frames, m_detection, 1.0 / 3.0);
    return early >= swingShare &&
           early >= swingContrast * overBackground(frames, m_detection, 2.0 / 3.0);
}

void MetricalLevel::chooseSwingPhase(std::vector<int> &frames) const
{
    // A grid on the swung eighths (a boogie whose left hand and chords push them) moves on
    // by a third of a beat, unless the low notes say it is on the beat: the walking bass is
    // on both eighths, so it cannot tell, but a bass on the beat alone can.
    const double third = 1.0 / 3.0;
    if (m_lowAccent.size() != m_detection.size() || m_bass.size() != m_detection.size() ||
        !onSwungEighths(frames)) {
        return;
    }
    for (const std::vector<float> *feature : {&m_lowAccent, &m_bass}) {
        if (overBackground(frames, *feature, third) <
            2.0 * overBackground(frames, *feature, 2 * third)) {
            return;
        }
    }
    std::vector<int> moved;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        moved.push_back(peakNear(frames[i] + third * (frames[i + 1] - frames[i])));
    }
    frames.swap(moved);
}

void MetricalLevel::chooseStrongBeats(std::vector<int> &frames) const
{
    // Strong and weak beats: when every other beat is weak in the low band, the bass-heavy
    // rises and the flux together (a one-drop or a skank tracked at the eighth, a 12/8 at
    // the dotted eighth), the felt beat is the strong half, as long as that period stays
    // inside the tempo range. A weak low band alone is not enough: with the kick and the
    // bass on one and three, the loud snare on two and four is a beat.
    if (frames.size() < 8 || m_lowAccent.size() != m_detection.size() ||
        m_bass.size() != m_detection.size()) {
        return;
    }
    const bool eighthBass = eighthsUnderSlowerBeat(frames);
    const double evenness =
        std::cbrt(alternation(frames, m_lowAccent) * alternation(frames, m_bass) *
                  alternation(frames, m_detection));
    const bool weakBeats = evenness <= slowerLevelRatio;
    if (!weakBeats && !eighthBass) {
        return;
    }
    // The strong beats carry the low notes, or, over eighths in the bass, the louder onsets.
    double sums[2] = {0.0, 0.0};
    for (size_t i = 0; i < frames.size(); ++i) {
        sums[i % 2] +=
            weakBeats ? strongestNear(m_lowAccent, frames[i]) + strongestNear(m_bass, frames[i])
                      : strongestNear(m_detection, frames[i]);
    }
    const int strong = sums[1] > sums[0] ? 1 : 0;
    // The slower level must stay inside the tempo range, judged on the typical span: a
    // quiet intro or a break may leave one long gap.
    std::vector<int> spans;
    for (size_t i = 0; i + 2 < frames.size(); ++i) {
        spans.push_back(frames[i + 2] - frames[i]);
    }
    if (median(spans) > m_longest) {
        return;
    }
    std::vector<int> kept;
    for (size_t i = size_t(strong); i < frames.size(); i += 2) {
        kept.push_back(frames[i]);
    }
    frames.swap(kept);
}
