/*
 * Reduces a play time to one pixel column and derives both the repaint strips and the drawn line
 * from it, so the area refreshed covers the line painted.
 */
#include "PlayCursor.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace {

const QColor CursorColor(255, 0, 0);
constexpr int PenWidth = 2;
// Columns on either side of the cursor's column that its pen may touch.
constexpr int StripReach = 2;

int column(const TimeScale &scale, double seconds)
{
    // Cuts to a whole column, for strip() and paint() alike.
    return int(scale.xForSeconds(seconds));
}

} // namespace

QRect PlayCursor::strip(const TimeScale &scale, double seconds, int height)
{
    // Column 100 gives columns 98 to 102.
    return QRect(column(scale, seconds) - StripReach, 0, 2 * StripReach + 1, height);
}

void PlayCursor::moved(QWidget *lane, const TimeScale &scale, double fromSeconds, double toSeconds)
{
    lane->update(strip(scale, fromSeconds, lane->height()));
    lane->update(strip(scale, toSeconds, lane->height()));
}

void PlayCursor::paint(QPainter &painter, const TimeScale &scale, double seconds, int height)
{
    // A cursor sent back to the start is wiped by moved() and not drawn again.
    if (seconds <= 0)
        return;
    painter.setPen(QPen(CursorColor, PenWidth));
    const int x = column(scale, seconds);
    painter.drawLine(x, 0, x, height);
}
