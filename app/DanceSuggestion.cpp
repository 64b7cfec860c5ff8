/*
 * Analyses the song on the current beat grid, has DanceSuggester propose records and puts them on
 * the tracks through the editor, so that they can be undone. The analysis is kept in m_song and
 * reused until the song, the bars, the boundaries or the sample rate change. Tracks and selections
 * count in timeline boundaries, the suggester in slots one lower; recordOf() and placementOf()
 * convert between them. The dialog previews on the real tracks, taking back one suggestion before
 * it makes the next.
 */
#include "DanceSuggestion.h"

#include "BarsContainer.h"
#include "Choreography.h"
#include "ChoreographyEditor.h"
#include "Constants.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "SongFeatures.h"
#include "SongStructure.h"
#include "TimeRuler.h"
#include "TimerBar.h"
#include "WaveData.h"

#include <QAction>
#include <QApplication>
#include <QUndoStack>

#include <algorithm>

namespace {

// Only marked for translation here; suggest() looks it up under the same context, which must
// match.
constexpr char CommandText[] = QT_TRANSLATE_NOOP("DanceSuggestion", "Suggest Dance");
// Timeline boundary k + 1 starts the suggester's slot k (boundary 0 is the
// song's start, before the first interval the dance walks).
constexpr int SlotOffset = 1;

template <class R> R recordOf(const TrackPlacement &placement)
{
    // A placement holding another kind of record gives a default R that carries just the position,
    // so the suggester still sees the slots as taken. A track starting at boundary 5 becomes a
    // record at slot 4.
    const R *placed = placement.record.get<R>();
    R record = placed ? *placed : R();
    record.setStartBeat(placement.start - SlotOffset);
    record.setSpan(placement.span);
    return record;
}

template <class R> TrackPlacement placementOf(const R &record)
{
    TrackPlacement placement;
    placement.start = record.startBeat() + SlotOffset;
    placement.span = record.span();
    placement.record = TrackRecord(record);
    return placement;
}

// The placements that stay: all when only empty slots are filled, else
// those not wholly inside [first, end).
std::vector<TrackPlacement> keptOf(const std::vector<TrackPlacement> &placements, bool all,
                                   int first, int end)
{
    std::vector<TrackPlacement> kept;
    // With the range [5, 9), a track from 5 to 9 goes, while those from 3 to 6 and from 8 to 10
    // reach outside and stay whole.
    for (const TrackPlacement &p : placements)
        if (all || p.start < first || p.end() > end)
            kept.push_back(p);
    return kept;
}

template <class P, class R>
std::vector<TrackPlacement> merged(std::vector<TrackPlacement> kept, const std::vector<R> &records)
{
    for (const R &r : records)
        kept.push_back(placementOf(r));
    // suggest() compares the result with the track's placements element by element, so the order
    // matters for telling that nothing changed.
    std::sort(kept.begin(), kept.end(),
              [](const TrackPlacement &a, const TrackPlacement &b) { return a.start < b.start; });
    return kept;
}

} // namespace

DanceSuggestion::DanceSuggestion(BarsContainer *bars, ChoreographyEditor *editor, QUndoStack *stack,
                                 QWidget *window)
    : QObject(window), m_bars(bars), m_editor(editor), m_stack(stack), m_window(window)
{
    m_action = new QAction(tr("Su&ggest Dance..."), this);
    m_action->setObjectName(QStringLiteral("suggestDance"));
    m_action->setShortcut(QKeySequence(tr("Ctrl+Shift+G")));
    m_action->setStatusTip(tr("Fill the tracks with a dance that follows the song's sections"));
    m_action->setEnabled(false);
    connect(m_action, &QAction::triggered, this, &DanceSuggestion::showDialog);
}

void DanceSuggestion::setSong(const WaveData *wave)
{
    m_wave = wave;
    // Another song may have the same boundaries and rate, which analyse() could not tell apart, so
    // the old result is dropped here.
    m_analysed = false;
    m_bars->timeRuler()->setSections({});
    updateAction();
}

void DanceSuggestion::showSections()
{
    const SongStructure &structure = m_song.structure;
    std::vector<TimeRuler::SectionBand> bands;
    for (const SongStructure::Section &s : structure.sections()) {
        TimeRuler::SectionBand band;
        // m_song.boundaries[k] starts slot k, and its last entry ends the last slot. A section
        // with firstBar 4 and barCount 4 runs from barStart(4) to barEnd(7).
        band.startSample = m_song.boundaries[size_t(structure.barStart(s.firstBar))];
        band.endSample = m_song.boundaries[size_t(structure.barEnd(s.firstBar + s.barCount - 1))];
        band.label = QString(QLatin1Char(s.label));
        bands.push_back(band);
    }
    m_bars->timeRuler()->setSections(bands);
}

void DanceSuggestion::setBars(const BeatBars &bars)
{
    if (bars == m_beatBars)
        return;
    // The bands on the ruler keep showing the old bars until the next analyse().
    m_beatBars = bars;
    m_analysed = false;
}

void DanceSuggestion::updateAction()
{
    m_action->setEnabled(m_wave && m_wave->song() && m_bars->slotCount() > 3);
}

bool DanceSuggestion::analyse()
{
    if (!m_wave || !m_wave->song() || m_wave->frequency() <= 0)
        return false;
    const Choreography &choreography = *m_bars->choreography();
    const std::vector<qint32> &onGrid = choreography.boundaries();
    // Three boundaries are the least that leave one slot, as the first is skipped below.
    if (onGrid.size() < 3)
        return false;
    std::vector<quint32> boundaries;
    // Boundaries 0, 100, 250, 240, 400 become 100, 250, 250, 400: slot 1 is empty and the order
    // never falls, which keeps each slot's length from going below zero.
    for (size_t i = SlotOffset; i < onGrid.size(); ++i) {
        const quint32 sample = quint32(std::max(0, onGrid[i]));
        // A reversed interval (a grid edit may leave one) becomes an empty slot.
        boundaries.push_back(boundaries.empty() ? sample : std::max(sample, boundaries.back()));
    }
    if (m_analysed && boundaries == m_song.boundaries && m_song.sampleRate == m_wave->frequency())
        return true;
    m_song.boundaries = boundaries;
    m_song.sampleRate = m_wave->frequency();
    // The last boundary only ends the last slot, so it is no beat.
    std::vector<quint32> beats(boundaries.begin(), boundaries.end() - 1);
    const SongFeatures features =
        SongFeatures::compute(m_wave->song(), m_wave->sampleCount(), m_song.sampleRate, beats);
    // Before a first beat later than the song's start lies a slot of its
    // own: the bars start after it.
    const BeatGrid &grid = choreography.grid();
    // With this extra slot, downbeats at grid beats 0, 4 and 8 start bars at slots 1, 5 and 9. The
    // loop stops one beat earlier to keep b + offset within the slots.
    const int offset = grid.count() > 0 && grid.beat(0) != 0 ? 1 : 0;
    std::vector<int> barStarts;
    for (int b = 0; b < int(beats.size()) - offset; ++b) {
        if (m_beatBars.isDownbeat(b))
            barStarts.push_back(b + offset);
    }
    m_song.structure = SongStructure::analyse(features, barStarts);
    m_analysed = true;
    showSections();
    return true;
}

std::pair<int, int> DanceSuggestion::selectedRange() const
{
    // An end of 0 means that nothing is selected. Otherwise one range spans both tracks, gaps
    // included: motors from 5 to 9 and LEDs from 11 to 13 give {5, 13}.
    int first = 0;
    int end = 0;
    const auto take = [&first, &end](const std::vector<int> &starts,
                                     const std::vector<TrackPlacement> &placements) {
        for (int s : starts)
            for (const TrackPlacement &p : placements)
                if (p.start == s) {
                    first = end == 0 ? p.start : std::min(first, p.start);
                    end = std::max(end, p.end());
                }
    };
    take(m_bars->motorBar()->selection(), m_bars->motorBar()->placements());
    take(m_bars->ledBar()->selection(), m_bars->ledBar()->placements());
    return {first, end};
}

bool DanceSuggestion::suggest(const Request &request)
{
    if (!analyse())
        return false;
    // An endBoundary of 0 asks for the whole song: 100 slots give the boundaries 1 to 101, the end
    // exclusive, which become slots 0 to 100 in the options.
    const int first = request.endBoundary > 0 ? request.firstBoundary : SlotOffset;
    const int end = request.endBoundary > 0 ? request.endBoundary : m_song.slotCount() + SlotOffset;
    const std::vector<TrackPlacement> motors = m_bars->motorBar()->placements();
    const std::vector<TrackPlacement> leds = m_bars->ledBar()->placements();
    const bool wheels = request.tracks != SuggestDanceDialog::LedsOnly;
    const bool lights = request.tracks != SuggestDanceDialog::WheelsOnly;
    // A track the user did not choose is kept whole, and the suggester is still given its records.
    const std::vector<TrackPlacement> keptMotors =
        keptOf(motors, request.fillEmptyOnly || !wheels, first, end);
    const std::vector<TrackPlacement> keptLeds =
        keptOf(leds, request.fillEmptyOnly || !lights, first, end);

    DanceSuggester::Options options;
    options.leds = lights;
    options.wheels = wheels;
    options.firstSlot = first - SlotOffset;
    options.endSlot = end - SlotOffset;
    options.liveliness = request.liveliness;
    options.fillEmptyOnly = request.fillEmptyOnly;
    options.seed = request.seed;
    if (m_geometry)
        options.geometry = m_geometry();
    DanceSuggester::Kept kept;
    for (const TrackPlacement &p : keptMotors)
        kept.motors.push_back(recordOf<MotorRecord>(p));
    for (const TrackPlacement &p : keptLeds)
        kept.leds.push_back(recordOf<LedRecord>(p));
    const DanceSuggester::Result result = DanceSuggester::suggest(m_song, options, kept);

    const std::vector<TrackPlacement> newMotors = merged<MotorPrimitive>(keptMotors, result.motors);
    const std::vector<TrackPlacement> newLeds = merged<LedPrimitive>(keptLeds, result.leds);
    // False tells showDialog() that no step was pushed, so it has nothing to undo.
    if (newMotors == motors && newLeds == leds)
        return false;
    // This must stay a single undo step, as showDialog() takes it back with one undo().
    m_editor->replaceChoreography(QCoreApplication::translate("DanceSuggestion", CommandText),
                                  newMotors, newLeds);
    return true;
}

void DanceSuggestion::showDialog()
{
    // Read once, before the first preview changes the tracks, so that later previews fill the same
    // range.
    const std::pair<int, int> selection = selectedRange();
    SuggestDanceDialog dialog(selection.second > 0, m_window);
    bool shown = false;
    const auto show = [&] {
        // Each preview starts from the user's own tracks. Without this undo, the last suggestion
        // would count as tracks to keep and cancelling would take back just the newest step.
        if (shown)
            m_stack->undo();
        Request request;
        request.tracks = dialog.tracks();
        if (dialog.selectedSlotsOnly()) {
            request.firstBoundary = selection.first;
            request.endBoundary = selection.second;
        }
        request.liveliness = dialog.liveliness();
        request.fillEmptyOnly = dialog.fillEmptyOnly();
        request.seed = dialog.seed();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        shown = suggest(request);
        QApplication::restoreOverrideCursor();
    };
    connect(&dialog, &SuggestDanceDialog::optionsChanged, this, show);
    // The first preview is on the tracks before the dialog opens.
    show();
    // exec() runs the dialog first, and its previews may change `shown`. Accepting leaves the last
    // preview on the undo stack as an ordinary step.
    if (dialog.exec() != QDialog::Accepted && shown)
        m_stack->undo();
}
