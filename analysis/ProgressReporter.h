#ifndef ZUMBO_PROGRESSREPORTER_H
#define ZUMBO_PROGRESSREPORTER_H

#include <QString>

// Where a long run of the song analysis or the dance output tells how far it
// got, learns whether the user wants it stopped, and says why it failed. The
// application decides how to show it; a run without a reporter is silent and
// cannot be stopped.
class ProgressReporter
{
public:
    virtual ~ProgressReporter() = default;

    // A run begins; it is done at `maximum`. `title` may be empty. A run
    // shown at once lets pending events through at every step, so that a stop
    // asked for is seen; otherwise only once showing it has become worth it.
    virtual void started(const QString &title, const QString &label, int maximum,
                         bool showAtOnce) = 0;
    // The run goes on with another task.
    virtual void relabelled(const QString &label) = 0;
    virtual void advanced(int value) = 0;
    // True once the user asked the run to stop.
    virtual bool stopRequested() const = 0;
    virtual void finished() = 0;
    // The run failed for a reason the user should read.
    virtual void failed(const QString &title, const QString &reason) = 0;
};

#endif
