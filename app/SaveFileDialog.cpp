#include "SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

QString SaveFileDialog::withSuffix(const QString &fileName, const QString &suffix)
{
    if (fileName.isEmpty() || suffix.isEmpty())
        return fileName;
    const QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty() || name.lastIndexOf(QLatin1Char('.')) > 0)
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

QString SaveFileDialog::ask(QWidget *parent, const QString &caption, const QString &filter,
                            const QString &suffix, const QString &startName)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds it itself and asks before replacing the file it names.
    dialog.setDefaultSuffix(suffix);
    if (!startName.isEmpty()) {
        dialog.setDirectory(QFileInfo(startName).absolutePath());
        dialog.selectFile(QFileInfo(startName).fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().first();
    const QString fileName = withSuffix(chosen, suffix);
    // The dialog skips its own suffix when a folder of the path has a dot;
    // then the question it would have asked is asked here.
    if (fileName != chosen && QFileInfo::exists(fileName) &&
        QMessageBox::warning(parent, caption,
                             QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(fileName)),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return QString();
    return fileName;
}
