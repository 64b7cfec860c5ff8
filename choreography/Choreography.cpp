#include "Choreography.h"

Choreography::Choreography(QObject *parent) : QObject(parent) {}

void Choreography::reset(const QString &title, const QString &artist, const BeatGrid &grid)
{
    m_title = title;
    m_artist = artist;
    takeGrid(grid, false);
    emit tagsChanged();
    emit songChanged();
    emit gridChanged(m_grid);
}

void Choreography::setTags(const QString &title, const QString &artist)
{
    m_title = title;
    m_artist = artist;
    emit tagsChanged();
}

void Choreography::setGrid(const BeatGrid &grid)
{
    takeGrid(grid, true);
    emit gridChanged(m_grid);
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
