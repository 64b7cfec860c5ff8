#ifndef ZUMBO_PROGRESSRUN_H
#define ZUMBO_PROGRESSRUN_H

#include <QString>

class ProgressReporter;

// One long run as its reporter hears of it, from start to finish on every way
// out; without a reporter it tells nothing and is never asked to stop.
class ProgressRun
{
public:
    enum Showing
    {
        ShownAtOnce,
        ShownWhenWorthIt
    };

    ProgressRun(ProgressReporter *reporter, const QString &title, const QString &label, int maximum,
                Showing showing);
    ~ProgressRun();
    ProgressRun(const ProgressRun &) = delete;
    ProgressRun &operator=(const ProgressRun &) = delete;

    // Null once finished.
    ProgressReporter *reporter() const { return m_reporter; }
    void advance(int value);
    void relabel(const QString &label);
    bool stopRequested() const;
    void finish();

private:
    ProgressReporter *m_reporter;
};

#endif
