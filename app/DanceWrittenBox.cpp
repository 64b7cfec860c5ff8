/*
 * Builds the message box shown after a dance file is written, and the one-line text that says the
 * same. Both split the length in milliseconds into minutes and seconds by the same integer
 * arithmetic, and the box's extra button goes through the static folder opener.
 */
#include "DanceWrittenBox.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

namespace {
constexpr qint64 MsPerSecond = 1000;
constexpr qint64 SecondsPerMinute = 60;
} // namespace

DanceWrittenBox::DanceWrittenBox(QWidget *parent, const QString &fileName, qint64 lengthMs)
    : QMessageBox(parent)
{
    setWindowTitle(tr("Dance File Written"));
    setIcon(QMessageBox::Information);
    setText(tr("The dance file is written."));
    // Integer division drops the part of a second: 125999 ms gives 125 s, which is shown as 2:05.
    const qint64 seconds = lengthMs / MsPerSecond;
    setInformativeText(tr("File: %1\nFolder: %2\nLength: %3:%4 min")
                           .arg(QFileInfo(fileName).fileName(),
                                QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()))
                           .arg(seconds / SecondsPerMinute)
                           .arg(seconds % SecondsPerMinute, 2, 10, QLatin1Char('0')));
    m_openFolder = addButton(tr("Open Folder"), QMessageBox::ActionRole);
    m_openFolder->setToolTip(tr("Show the folder that holds the dance file"));
    // OK is the default, so Enter just closes the box and opens no folder.
    setDefaultButton(addButton(QMessageBox::Ok));
    // The button opens the folder and closes the box, like every button here.
    connect(m_openFolder, &QAbstractButton::clicked, this, [fileName] { openFolder(fileName); });
}

QString DanceWrittenBox::summary(const QString &fileName, qint64 lengthMs)
{
    const qint64 seconds = lengthMs / MsPerSecond;
    return tr("Dance file written: %1 (%2:%3 min)")
        .arg(QDir::toNativeSeparators(fileName))
        .arg(seconds / SecondsPerMinute)
        .arg(seconds % SecondsPerMinute, 2, 10, QLatin1Char('0'));
}

// Opens the parent folder, not the file itself; false when the desktop could not open it.
bool DanceWrittenBox::openFolder(const QString &fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absolutePath()));
}
