#include "AppInfo.h"
#include "FileArguments.h"
#include "testDrop.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QLatin1String(AppInfo::OrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(AppInfo::ApplicationName));
    // zumbo [SONG.mp3 [CHOREOGRAPHY]]: the toolkit has taken its own options.
    const FileArguments files = FileArguments::fromPaths(QCoreApplication::arguments().mid(1));
    testDrop window;
    window.show();
    QTimer::singleShot(0, &window, [&window, files] {
        window.offerRecovery();
        if (!files.isEmpty() || !files.error.isEmpty())
            window.openFiles(files);
    });
    return app.exec();
}
