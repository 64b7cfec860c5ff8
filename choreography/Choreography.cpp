/*
 * Takes a new grid, bars and placements as one step: the values are stored first, both tracks are
 * then emptied or relaid for the new boundary count, and gridChanged and barsChanged go out last.
 * A slot on either signal therefore finds grid, bars and tracks that belong together.
 */
#include "Choreography.h"

Choreography::Choreography(QObject *parent) : QObject(parent)
{
    m_motor.addListener(this);
    m_led.addListener(this);
}

Choreography::~Choreography()
{
    // The tracks are members and are destroyed after this body, so they must drop the listener
    // while it is still whole.
    m_motor.removeListener(this);
    m_led.removeListener(this);
}

void Choreography::reset(const QString &title, const QString &artist, const BeatGrid &grid,
                         const BeatBars &bars)
{
    m_title = title;
    m_artist = artist;
    takeGrid(grid);
    // boundaryCount() reads what takeGrid() has just stored, so the grid has to be taken first.
    m_motor.reset(boundaryCount());
    m_led.reset(boundaryCount());
    const bool barsDiffer = takeBars(bars);
    emit tagsChanged();
    emit songChanged();
    // The grid counts as changed without a comparison, because the tracks were emptied even if the
    // new song's grid equals the old one.
    announce(Taken{true, barsDiffer});
}

void Choreography::setTags(const QString &title, const QString &artist)
{
    m_title = title;
    m_artist = artist;
    emit tagsChanged();
}

void Choreography::moveGrid(const BeatGrid &grid, const BeatBars &bars,
                            const std::vector<Placement> &motorPlaces,
                            const std::vector<Placement> &ledPlaces)
{
    const Taken taken = take(grid, bars);
    m_motor.relay(boundaryCount(), motorPlaces);
    m_led.relay(boundaryCount(), ledPlaces);
    // The placements moved, also when the grid is the same.
    emit tracksChanged();
    announce(taken);
}

void Choreography::restoreGrid(const BeatGrid &grid, const BeatBars &bars,
                               const std::vector<TrackPlacement> &motor,
                               const std::vector<TrackPlacement> &led)
{
    const Taken taken = take(grid, bars);
    m_motor.reset(boundaryCount());
    m_led.reset(boundaryCount());
    if (!motor.empty())
        m_motor.apply(TrackChange{{}, motor});
    if (!led.empty())
        m_led.apply(TrackChange{{}, led});
    announce(taken);
}

void Choreography::setBars(const BeatBars &bars)
{
    if (takeBars(bars))
        emit barsChanged(m_bars);
}

void Choreography::takeGrid(const BeatGrid &grid)
{
    m_grid = grid;
    m_boundaries = m_grid.boundaries();
    // Goes up for an equal grid too, where take() reports no change.
    ++m_gridRevision;
}

bool Choreography::takeBars(const BeatBars &bars)
{
    if (bars == m_bars)
        return false;
    m_bars = bars;
    return true;
}

Choreography::Taken Choreography::take(const BeatGrid &grid, const BeatBars &bars)
{
    // The same grid handed over again is no change.
    const bool gridDiffers = grid != m_grid;
    // Overwrites m_grid, so the comparison above has to come first.
    takeGrid(grid);
    // Whoever hears of the grid finds its bars already in place.
    return Taken{gridDiffers, takeBars(bars)};
}

void Choreography::announce(const Taken &taken)
{
    if (taken.gridDiffers)
        emit gridChanged(m_grid);
    if (taken.barsDiffer)
        emit barsChanged(m_bars);
}
