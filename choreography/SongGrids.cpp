/*
 * Decides which beat grid a choreography file is laid on, and when a saved file has to carry a
 * grid of its own. Saving adds a grid section only if the grid or the bars differ from the pair
 * given to setTracked(). Loading reads the file against the current boundaries and, if just the
 * slot count stands in the way, again against the file's own count, preferring the stored grid to
 * the tracked one. The choreography is only read here: the grid, bars and messages go back to the
 * caller in GridChoice.
 */
#include "SongGrids.h"

#include "BeatGridSection.h"
#include "Choreography.h"
#include "Constants.h"

#include <QDataStream>

SongGrids::SongGrids(const Choreography *choreography) : m_choreography(choreography) {}

void SongGrids::setTracked(const BeatGrid &grid, const BeatBars &bars)
{
    m_trackedGrid = grid;
    m_trackedBars = bars;
}

void SongGrids::appendGridSection(QByteArray &bytes) const
{
    const BeatGrid &current = m_choreography->grid();
    const BeatBars &bars = m_choreography->bars();
    // Leaving the section out means "on the tracked grid", and readChoreography() takes its
    // absence that way. Other bars alone are enough to write one.
    if (!hasSong() || (current == m_trackedGrid && bars == m_trackedBars))
        return;
    // Built in an array of its own: a WriteOnly stream on bytes would start at offset 0 and
    // overwrite the track sections.
    QByteArray section;
    QDataStream out(&section, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    BeatGridSection::write(out, current);
    BeatGridSection::writeBars(out, bars.toSection());
    bytes.append(section);
}

namespace {

// The grid section after the track sections, as far as it can be read.
struct SavedGrid
{
    BeatGridSection::Status status = BeatGridSection::Status::Absent;
    BeatGrid grid;
    // Beats per bar 0 when the section holds none.
    BeatGridSection::Bars bars;
    QString error;
    // Why a section that is there cannot be used; empty when it can.
    QString unusable;
};

SavedGrid savedGrid(const ChoreographyFile &file, const BeatGrid &current)
{
    QDataStream in(file.trailing());
    Zumbo::setStreamFormat(in);
    const BeatGridSection::ReadResult section = BeatGridSection::read(in, current.length());
    SavedGrid saved;
    saved.status = section.status;
    saved.grid = BeatGrid(section.beats, current.length(), current.sampleRate());
    saved.bars = section.bars;
    // At most one of error and unusable is set. When the slot counts differ, error ends the
    // attempt, while unusable still lets the dance go onto the tracked grid.
    if (section.status == BeatGridSection::Status::Damaged) {
        saved.error = section.message;
    } else if (section.status == BeatGridSection::Status::Absent &&
               BeatGridSection::cutInsideTag(file.trailing())) {
        saved.unusable = SongGrids::tr("the file ends inside the grid's tag");
    } else if (section.status == BeatGridSection::Status::Read &&
               qint64(saved.grid.boundaries().size()) != file.header().slotCount) {
        saved.unusable = SongGrids::tr("its %n beat(s) do not give the %1 slots of the file's "
                                       "header",
                                       nullptr, saved.grid.count())
                             .arg(file.header().slotCount);
    }
    return saved;
}

// The bars a file is loaded with: its own when they were saved on the grid it
// is loaded on, else the tracker's on the tracker's grid, else four a bar.
BeatBars barsFor(const SavedGrid &saved, const BeatGrid &loadedOn, const BeatGrid &tracked,
                 const BeatBars &trackedBars)
{
    if (saved.status == BeatGridSection::Status::Read && saved.unusable.isEmpty() &&
        saved.grid == loadedOn && saved.bars.beatsPerBar > 0)
        return BeatBars::fromSection(saved.bars, loadedOn.count());
    // Counterpart of appendGridSection(): a dance saved without a section gets the tracked bars
    // back along with the tracked grid.
    return loadedOn == tracked ? trackedBars
                               : BeatBars::regular(loadedOn.count(), BeatMeter::CommonBeats);
}

QString unreadGrid(const QString &why, const QString &used)
{
    return SongGrids::tr("The beat grid stored with the choreography could not be read "
                         "(%1); the dance was loaded on %2.")
        .arg(why, used);
}

} // namespace

// Fills choice but never clears it, so it has to come in fresh. A grid still empty on Loaded means
// that the current one stays.
ChoreographyFile::Result SongGrids::readChoreography(ChoreographyFile &file,
                                                     const QString &fileName,
                                                     GridChoice *choice) const
{
    const BeatGrid current = hasSong() ? m_choreography->grid() : BeatGrid();
    ChoreographyFile::Result result =
        file.read(fileName, m_choreography->boundaryCount(), m_choreography->length());
    if (result == ChoreographyFile::Result::Loaded) {
        const SavedGrid saved = savedGrid(file, current);
        // A damaged section does not stop this load: the error is passed on and the dance stays on
        // the current grid.
        choice->error = saved.error;
        if (!saved.unusable.isEmpty())
            choice->notice = unreadGrid(saved.unusable, tr("the current beat grid"));
        else if (saved.status == BeatGridSection::Status::Read && saved.grid != current)
            choice->grid = saved.grid;
        else if (saved.status == BeatGridSection::Status::Absent && hasSong() &&
                 current != m_trackedGrid &&
                 qint64(m_trackedGrid.boundaries().size()) == file.header().slotCount)
            choice->gridChanged = true;
        // Equal slot counts do not prove equal beats: if the current and the tracked grid both
        // have 200 boundaries at different samples, a file without a section still belongs on the
        // tracked one.
        if (choice->gridChanged)
            choice->grid = m_trackedGrid;
        choice->bars = barsFor(saved, choice->grid.isEmpty() ? current : choice->grid,
                               m_trackedGrid, m_trackedBars);
        return result;
    }
    // Another grid than the current one may give the file's slot count: read
    // once more against its own count, and look at its grid section.
    if (!hasSong() || result != ChoreographyFile::Result::OtherSong || file.headerCut() ||
        file.header().songLength != current.length() || file.header().slotCount <= 0)
        return result;
    // A separate reader, so that file keeps the outcome of the first reading unless a grid is
    // found for the dance. With 236 current boundaries and a file of 240 slots, this one reads for
    // 240, and the stored grid must then give 240 as well.
    ChoreographyFile own;
    if (own.read(fileName, unsigned(file.header().slotCount), current.length()) !=
        ChoreographyFile::Result::Loaded)
        return result;
    const SavedGrid saved = savedGrid(own, current);
    if (!saved.error.isEmpty()) {
        choice->error = saved.error;
        return result;
    }
    const bool readable = saved.status == BeatGridSection::Status::Read && saved.unusable.isEmpty();
    if (readable) {
        file = own;
        choice->grid = saved.grid;
        choice->bars = barsFor(saved, saved.grid, m_trackedGrid, m_trackedBars);
        return ChoreographyFile::Result::Loaded;
    }
    // Saved on the tracker's grid, or with a grid that cannot be used: the
    // tracker's grid is the one it can stand on.
    const bool onTracked = qint64(m_trackedGrid.boundaries().size()) == own.header().slotCount;
    if (onTracked) {
        file = own;
        choice->grid = m_trackedGrid;
        // Damaged and usable sections have returned by now, so an empty reason is left for a file
        // that has no grid section.
        if (saved.unusable.isEmpty())
            choice->gridChanged = true;
        else
            choice->notice = unreadGrid(saved.unusable, tr("the beat tracker's grid"));
        choice->bars = m_trackedBars;
        return ChoreographyFile::Result::Loaded;
    }
    // With no section and no fitting tracked grid, choice stays untouched and the caller gets
    // OtherSong alone.
    if (!saved.unusable.isEmpty())
        choice->error = tr("The beat grid stored with the choreography could not be read (%1), "
                           "and the dance fits neither the current beat grid nor the beat "
                           "tracker's.")
                            .arg(saved.unusable);
    return result;
}
