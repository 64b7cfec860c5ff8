#ifndef ZUMBO_TRACKEDITOR_H
#define ZUMBO_TRACKEDITOR_H

#include "TrackChange.h"

#include <QPoint>
#include <QString>

class TrackModel;

// The seam through which a track hands its gestures on: a drop, a move, a
// key or an edge drag ends in a change that the editor applies (through its
// undo stack). Without an editor the track applies the change itself.
class TrackEditor
{
public:
    virtual ~TrackEditor() = default;
    virtual void submit(TrackModel *track, const QString &text, const TrackChange &change) = 0;
    // A right click on a placed primitive, already selected.
    virtual void contextMenuRequested(TrackModel *track, const QPoint &globalPos) = 0;
    // The set of selected primitives of the track changed.
    virtual void selectionChanged(TrackModel *track) = 0;
    // The user clicked into the track: the other tracks let go of their
    // selection, as they do when the focus passes straight between tracks.
    virtual void trackClicked(TrackModel *track) { Q_UNUSED(track) }
};

#endif
