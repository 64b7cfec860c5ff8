#ifndef ZUMBO_PRIMITIVETOOLTIP_H
#define ZUMBO_PRIMITIVETOOLTIP_H

#include <QString>

// The tool tip of a placed primitive: its kind's name, its parameters, where
// it starts and how long it lasts in beats and in seconds.
class PrimitiveToolTip
{
public:
    static QString text(const QString &name, const QString &parameters, double startSeconds,
                        int spanBeats, double lengthSeconds);
    // m:ss.cc, as a song position reads.
    static QString clock(double seconds);
};

#endif
