#ifndef ZUMBO_TESTS_MODALDRIVER_H
#define ZUMBO_TESTS_MODALDRIVER_H

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the modal dialogs a command opens, one handler per dialog in the
// order they appear, and records what each dialog showed.
class ModalDriver : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    ModalDriver()
    {
        // Only the newest live driver answers, so a finished step's driver
        // never takes the dialogs of the next one.
        drivers().append(this);
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start();
    }

    ~ModalDriver() override { drivers().removeAll(this); }

    void then(Handler handler) { m_handlers.append(std::move(handler)); }

    // Handlers for the common answers.
    void thenButton(QMessageBox::StandardButton button)
    {
        then([button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box)
                box->button(button)->click();
            else
                w->close();
        });
    }
    void thenFile(const QString &fileName)
    {
        then([fileName](QWidget *w) { acceptFile(w, fileName); });
    }
    // Types the name into a file dialog, as a user does, and accepts it.
    static void acceptFile(QWidget *w, const QString &fileName)
    {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        // selectFile leaves the name field alone while it has the focus.
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(fileName);
        else
            dialog->selectFile(fileName);
        static_cast<QDialog *>(dialog)->accept();
    }
    void thenCancel()
    {
        then([](QWidget *w) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
        });
    }

    int pending() const { return m_handlers.size(); }
    // One entry per dialog seen: window title, then text and informative text
    // for message boxes, or the filter list for file dialogs.
    QStringList titles;
    QStringList texts;
    QStringList informativeTexts;
    QStringList filters;
    QList<QWidget *> parents;

private:
    static QList<ModalDriver *> &drivers()
    {
        static QList<ModalDriver *> live;
        return live;
    }

    void poll()
    {
        if (drivers().last() != this)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->property(HandledMark).toBool())
            return;
        // Only dialogs: a progress dialog is left to run.
        if (!qobject_cast<QMessageBox *>(modal) && !qobject_cast<QFileDialog *>(modal))
            return;
        modal->setProperty(HandledMark, true);
        titles << modal->windowTitle();
        parents << modal->parentWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            texts << box->text();
            informativeTexts << box->informativeText();
            filters << QString();
        } else {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            texts << QString();
            informativeTexts << QString();
            filters << dialog->nameFilters().join(QLatin1Char(';'));
        }
        if (m_handlers.isEmpty()) {
            // Unexpected dialog: close it so the test fails on its checks
            // instead of hanging.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        // Answered from a queued call, not from this timer's slot: a dialog
        // that the answer opens (a nested one) must find the timer free.
        Handler handler = m_handlers.takeFirst();
        QPointer<QWidget> target(modal);
        QMetaObject::invokeMethod(
            this,
            [handler, target] {
                if (target)
                    handler(target);
            },
            Qt::QueuedConnection);
    }

    static constexpr const char *HandledMark = "modalDriverHandled";
    QTimer m_timer;
    QList<Handler> m_handlers;
};

#endif
