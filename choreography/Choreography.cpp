#include "Choreography.h"

Choreography::Choreography(QObject *parent) : QObject(parent)
{
    m_motor.addListener(this);
    m_led.addListener(this);
}

Choreography::~Choreography()
{
    m_motor.removeListener(this);
    m_led.removeListener(this);
}

void Choreography::reset(const QString &title, const QString &artist, const BeatGrid &grid,
                         const BeatBars &bars)
{
    m_title = title;
    m_artist = artist;
    takeGrid(grid, false);
    const bool barsDiffer = takeBars(bars);
    emit tagsChanged();
    emit songChanged();
    emit gridChanged(m_grid);
    if (barsDiffer)
        emit barsChanged(m_bars);
}

void Choreography::setTags(const QString &title, const QString &artist)
{
    m_title = title;
    m_artist = artist;
    emit tagsChanged();
}

void Choreography::setGrid(const BeatGrid &grid, const BeatBars &bars)
{
    // The timeline hands over the grid a new song brought once more when it
    // is built on it: that is no change.
    const bool gridDiffers = grid != m_grid;
    takeGrid(grid, true);
    // Whoever hears of the grid finds its bars already in place.
    const bool barsDiffer = takeBars(bars);
    if (gridDiffers)
        emit gridChanged(m_grid);
    if (barsDiffer)
        emit barsChanged(m_bars);
}

void Choreography::setBars(const BeatBars &bars)
{
    if (takeBars(bars))
        emit barsChanged(m_bars);
}

void Choreography::takeGrid(const BeatGrid &grid, bool keepTracks)
{
    m_grid = grid;
    m_boundaries = m_grid.boundaries();
    for (TrackModel *track : {&m_motor, &m_led}) {
        if (!keepTracks || track->boundaryCount() != boundaryCount())
            track->reset(boundaryCount());
    }
}

bool Choreography::takeBars(const BeatBars &bars)
{
    if (bars == m_bars)
        return false;
    m_bars = bars;
    return true;
}
