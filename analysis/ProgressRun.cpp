/*
 * Forwards a run's events to its reporter; the pointer is also the mark that the run is still
 * open.
 */
#include "ProgressRun.h"

#include "ProgressReporter.h"

ProgressRun::ProgressRun(ProgressReporter *reporter, const QString &title, const QString &label,
                         int maximum, Showing showing)
    : m_reporter(reporter)
{
    if (m_reporter)
        m_reporter->started(title, label, maximum, showing == ShownAtOnce);
}

ProgressRun::~ProgressRun()
{
    finish();
}

void ProgressRun::advance(int value)
{
    if (m_reporter)
        m_reporter->advanced(value);
}

void ProgressRun::relabel(const QString &label)
{
    if (m_reporter)
        m_reporter->relabelled(label);
}

bool ProgressRun::stopRequested() const
{
    return m_reporter && m_reporter->stopRequested();
}

void ProgressRun::finish()
{
    if (m_reporter)
        m_reporter->finished();
    // Cleared so that the destructor does not report the end again after an explicit call, and
    // later calls do nothing.
    m_reporter = nullptr;
}
