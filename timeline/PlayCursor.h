#ifndef ZUMBO_PLAYCURSOR_H
#define ZUMBO_PLAYCURSOR_H

#include "TimeScale.h"

#include <QRect>

class QPainter;
class QWidget;

// The play cursor as the time ruler and the waveform lane draw it: a red
// line at the play position, none at the song's start. A move repaints only
// the strips of its old and its new place.
class PlayCursor
{
public:
    // Columns the cursor's antialiased pen may touch at `seconds`.
    static QRect strip(const TimeScale &scale, double seconds, int height);
    // Repaints `lane` where the cursor was and where it is now.
    static void moved(QWidget *lane, const TimeScale &scale, double fromSeconds, double toSeconds);
    static void paint(QPainter &painter, const TimeScale &scale, double seconds, int height);
};

#endif
