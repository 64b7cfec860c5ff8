/*
 * Turns the reports of a long run into one dialog that lives from started to finished. Between
 * them advanced moves the bar and stopRequested reads whether it was cancelled; without a dialog
 * these calls do nothing or answer false. A failure gets its own box and leaves the dialog alone.
 */
#include "ProgressDialogReporter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>

ProgressDialogReporter::ProgressDialogReporter(QWidget *window) : m_window(window) {}

ProgressDialogReporter::~ProgressDialogReporter() = default;

void ProgressDialogReporter::started(const QString &title, const QString &label, int maximum,
                                     bool showAtOnce)
{
    m_dialog = std::make_unique<QProgressDialog>(
        label, QCoreApplication::translate("ProgressDialogReporter", "Abort"), 0, maximum,
        m_window);
    m_dialog->setWindowModality(Qt::WindowModal);
    if (!title.isEmpty())
        m_dialog->setWindowTitle(title);
    m_pumpsEvents = showAtOnce;
    if (showAtOnce)
        m_dialog->show();
}

void ProgressDialogReporter::relabelled(const QString &label)
{
    if (!m_dialog)
        return;
    m_dialog->setLabelText(label);
    // The new label is drawn at once, without waiting for the event loop.
    m_dialog->repaint();
    m_dialog->show();
}

void ProgressDialogReporter::advanced(int value)
{
    if (!m_dialog)
        return;
    m_dialog->setValue(value);
    // A dialog shown at once never decides to show itself, and only that
    // makes setValue let events through; a click on "Abort" is seen here.
    if (m_pumpsEvents)
        QCoreApplication::processEvents();
}

bool ProgressDialogReporter::stopRequested() const
{
    return m_dialog && m_dialog->wasCanceled();
}

void ProgressDialogReporter::finished()
{
    if (m_dialog)
        m_dialog->close();
    // Closing a QProgressDialog counts as cancelling it; with the dialog gone, stopRequested
    // answers false again.
    m_dialog.reset();
}

void ProgressDialogReporter::failed(const QString &title, const QString &reason)
{
    QMessageBox::warning(m_window, title, reason);
}
