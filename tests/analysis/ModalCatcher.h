#ifndef MODALCATCHER_H
#define MODALCATCHER_H

// Closes every message box that opens while it lives and remembers its text
// and parent, so tests can check what the user would have been told.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

class ModalCatcher : public QObject
{
public:
    ModalCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                parents << box->parentWidget();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }

    QStringList texts;
    QList<QWidget *> parents;

private:
    QTimer m_timer;
};

#endif
