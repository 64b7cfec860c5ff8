#ifndef ZUMBO_EDITABLETRACK_H
#define ZUMBO_EDITABLETRACK_H

#include "TrackChange.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A track that applies changes exactly: every removed placement must be on
// it and every added one must fit once they are gone; otherwise nothing
// changes and the answer is false.
class EditableTrack
{
public:
    virtual ~EditableTrack() = default;
    virtual bool applyChange(const TrackChange &change) = 0;
    // Every placed primitive, in ascending order of start boundary.
    virtual std::vector<TrackPlacement> placements() const = 0;
    // Selects the primitives at these start boundaries, and only those.
    virtual void selectStarts(const std::vector<int> &starts) = 0;
    // Name of the kind a drag record carries ("Twist"), for command texts.
    virtual QString kindName(const QByteArray &record) const = 0;
};

#endif
