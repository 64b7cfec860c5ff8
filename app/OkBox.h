#ifndef ZUMBO_OKBOX_H
#define ZUMBO_OKBOX_H

#include <QMessageBox>
#include <QString>

// The modal box without parent and with a single OK button that the file
// commands show.
class OkBox
{
public:
    static void show(const QString &title, const QString &text,
                     const QString &informativeText = QString(),
                     QMessageBox::Icon icon = QMessageBox::NoIcon);
};

#endif
