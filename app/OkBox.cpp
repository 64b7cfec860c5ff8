/*
 * Builds a message box on the stack and blocks in its exec until the user closes it, returning
 * nothing.
 */
#include "OkBox.h"

void OkBox::show(const QString &title, const QString &text, const QString &informativeText,
                 QMessageBox::Icon icon)
{
    QMessageBox box;
    box.setIcon(icon);
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowTitle(title);
    box.exec();
}
