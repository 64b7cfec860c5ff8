#ifndef ZUMBO_SONGGRIDS_H
#define ZUMBO_SONGGRIDS_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "ChoreographyFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class Choreography;

// The grids a choreography of the loaded song can stand on, without any
// widget: the beat tracker's (a file made on it and its bars carries no grid
// section, byte for byte as files always were) and the choreography's own.
// It decides which grid a file is read on and whether a file written now
// needs its grid section.
class SongGrids
{
    Q_DECLARE_TR_FUNCTIONS(SongGrids)

public:
    explicit SongGrids(const Choreography *choreography);

    // The song's tracker found these; both empty without a song.
    void setTracked(const BeatGrid &grid, const BeatBars &bars);
    const BeatGrid &trackedGrid() const { return m_trackedGrid; }
    const BeatBars &trackedBars() const { return m_trackedBars; }
    bool hasSong() const { return !m_trackedGrid.isEmpty(); }

    // The choreography file's grid section, appended only for a grid the user
    // changed, so that a file of an untouched grid stays as it always was.
    void appendGridSection(QByteArray &bytes) const;
    // How a choreography file is read against the grids.
    struct GridChoice
    {
        // The grid the file is loaded on; empty for the current one.
        BeatGrid grid;
        // Why the file is not loaded at all (a damaged grid section).
        QString error;
        // The saved grid could not be used: which grid was used instead.
        QString notice;
        // The file has no grid section (it was made on the tracker's grid)
        // and the current grid is another: the grid was changed since.
        bool gridChanged = false;
        // The bars the dance is loaded with: the file's own, else the
        // tracker's on its grid, else four beats a bar.
        BeatBars bars;
    };

    // Reads a choreography file for the current song. A file carrying a sound
    // grid for this song (same length, giving the header's slot count) that
    // differs from the current grid is read against that grid. A file that
    // fits only the tracker's grid is read against it. Otherwise as
    // ChoreographyFile::read for the current tracks.
    ChoreographyFile::Result readChoreography(ChoreographyFile &file, const QString &fileName,
                                              GridChoice *choice) const;

private:
    const Choreography *m_choreography;
    BeatGrid m_trackedGrid;
    BeatBars m_trackedBars;
};

#endif
