#ifndef ZUMBO_PROGRESSDIALOGREPORTER_H
#define ZUMBO_PROGRESSDIALOGREPORTER_H

#include "ProgressReporter.h"

#include <memory>

class QProgressDialog;
class QWidget;

// Shows the runs of the song analysis and the dance output as window-modal
// progress dialogs with an "Abort" button, and their failures as warning
// boxes, both over the window.
class ProgressDialogReporter : public ProgressReporter
{
public:
    explicit ProgressDialogReporter(QWidget *window);
    ~ProgressDialogReporter() override;

    void started(const QString &title, const QString &label, int maximum, bool showAtOnce) override;
    void relabelled(const QString &label) override;
    void advanced(int value) override;
    bool stopRequested() const override;
    void finished() override;
    void failed(const QString &title, const QString &reason) override;

private:
    QWidget *m_window;
    std::unique_ptr<QProgressDialog> m_dialog;
    bool m_pumpsEvents = false;
};

#endif
