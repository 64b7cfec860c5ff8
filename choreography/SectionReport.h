#ifndef ZUMBO_SECTIONREPORT_H
#define ZUMBO_SECTIONREPORT_H

#include <QtGlobal>

// What reading one track section of a choreography file left out, so that
// the user can be told in one message.
struct SectionReport
{
    // False when the section's tag was not the track's: nothing was read.
    bool tagMatched = true;
    // Records outside the timeline or of no length, skipped with a debug line.
    int outside = 0;
    // Records taken over by a later record on the same beats.
    int overlapped = 0;
    // Records the count announced that the file does not hold.
    qint64 missing = 0;
    // True when the section itself (tag or count) was cut short.
    bool truncated = false;
    // A record count below zero, which no file holds: nothing after it is read.
    qint32 impossibleCount = 0;

    qint64 skipped() const { return qint64(outside) + overlapped + missing; }
};

#endif
