#ifndef ZUMBO_CHOREOGRAPHY_H
#define ZUMBO_CHOREOGRAPHY_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "TrackModel.h"

#include <QObject>
#include <QString>

#include <vector>

// The whole choreography, without any widget: the song's facts (title,
// artist, and through its grid the sample rate and the length in samples),
// the beat grid the tracks are built on with its bars, and the motor and LED
// tracks in beat units. It is the only owner of these facts; the labels, the
// timeline and everything that computes the dance read them here.
class Choreography : public QObject, private TrackModel::Listener
{
    Q_OBJECT

public:
    explicit Choreography(QObject *parent = nullptr);
    ~Choreography() override;

    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    // Both 0 before the first song.
    int sampleRate() const { return m_grid.sampleRate(); }
    qint32 length() const { return m_grid.length(); }

    const BeatGrid &grid() const { return m_grid; }
    // The track boundaries on the grid (see BeatGrid::boundaries); empty
    // without beats.
    const std::vector<qint32> &boundaries() const { return m_boundaries; }
    unsigned boundaryCount() const { return unsigned(m_boundaries.size()); }
    // How the grid's beats group into bars.
    const BeatBars &bars() const { return m_bars; }

    TrackModel &motor() { return m_motor; }
    const TrackModel &motor() const { return m_motor; }
    TrackModel &led() { return m_led; }
    const TrackModel &led() const { return m_led; }

    // Another title and artist for the same song; the tracks stay.
    void setTags(const QString &title, const QString &artist);
    // A new song: its title, artist, grid and bars; both tracks are emptied
    // for the grid's boundaries.
    void reset(const QString &title, const QString &artist, const BeatGrid &grid,
               const BeatBars &bars = BeatBars());
    // A grid change that keeps the primitives: the grid with its bars, and
    // each track's placements (in order) moved to the given places with
    // their own records (span 0: dropped; see TrackModel::relay). The tracks
    // announce the move, then tracksChanged, gridChanged and barsChanged
    // follow.
    void moveGrid(const BeatGrid &grid, const BeatBars &bars,
                  const std::vector<Placement> &motorPlaces,
                  const std::vector<Placement> &ledPlaces);
    // The grid with its bars and exactly these placements on it (records
    // included): an undo that brings dropped primitives back, or a file
    // loaded with its own grid. A track left empty is announced by
    // gridChanged alone, as a new song's.
    void restoreGrid(const BeatGrid &grid, const BeatBars &bars,
                     const std::vector<TrackPlacement> &motor,
                     const std::vector<TrackPlacement> &led);
    // Counts the grids taken: a view that draws the boundaries knows by it
    // whether what it drew is still the choreography's grid.
    quint64 gridRevision() const { return m_gridRevision; }
    // Other bars on the same beats; announced only when they differ.
    void setBars(const BeatBars &bars);

signals:
    // A new song's facts are in place (its grid too).
    void songChanged();
    // The title or the artist changed (a new song's too).
    void tagsChanged();
    // The grid changed (once per change: the same grid again is none); it
    // carries the new grid.
    void gridChanged(const BeatGrid &grid);
    // The bars changed (after gridChanged when both did); it carries them.
    void barsChanged(const BeatBars &bars);
    // A change was applied to the placements of one of the tracks. (A new
    // song or grid that empties them is announced by songChanged or
    // gridChanged alone.)
    void tracksChanged();

private:
    void placementsChanged(const TrackChange &) override { emit tracksChanged(); }
    void selectionRequested(const std::vector<int> &) override {}

    // What taking a grid with its bars changed, to be announced once the
    // tracks are on it.
    struct Taken
    {
        bool gridDiffers;
        bool barsDiffer;
    };
    Taken take(const BeatGrid &grid, const BeatBars &bars);
    void announce(const Taken &taken);
    void takeGrid(const BeatGrid &grid);
    // Takes the bars; true when they differ from those held.
    bool takeBars(const BeatBars &bars);

    QString m_title;
    QString m_artist;
    BeatGrid m_grid;
    std::vector<qint32> m_boundaries;
    BeatBars m_bars;
    quint64 m_gridRevision = 0;
    TrackModel m_motor;
    TrackModel m_led;
};

#endif
