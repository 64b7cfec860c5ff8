/*
 * Starts the editor: takes the working folder's lock, builds the main window, then runs the event
 * loop until the window closes. Recovery and the files from the command line wait for that loop.
 */
#include "AppInfo.h"
#include "FileArguments.h"
#include "WorkingFolderLock.h"
#include "testDrop.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QLatin1String(AppInfo::OrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(AppInfo::ApplicationName));
    // Declared before the window, so the lock outlives it when main returns.
    WorkingFolderLock folderLock;
    if (!folderLock.lock()) {
        std::fprintf(stderr, "%s\n", qPrintable(folderLock.refusal()));
        QMessageBox::critical(nullptr, QLatin1String(AppInfo::WindowTitle), folderLock.refusal());
        return 1;
    }
    // zumbo [SONG.mp3 [CHOREOGRAPHY]]: the toolkit has taken its own options.
    const FileArguments files = FileArguments::fromPaths(QCoreApplication::arguments().mid(1));
    testDrop window;
    window.show();
    // Recovery goes first; a parse error alone also reaches openFiles.
    QTimer::singleShot(0, &window, [&window, files] {
        window.offerRecovery();
        if (!files.isEmpty() || !files.error.isEmpty())
            window.openFiles(files);
    });
    return app.exec();
}
