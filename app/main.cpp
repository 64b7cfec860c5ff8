#include "AppInfo.h"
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
    WorkingFolderLock folderLock;
    if (!folderLock.lock()) {
        std::fprintf(stderr, "%s\n", qPrintable(folderLock.refusal()));
        QMessageBox::critical(nullptr, QLatin1String(AppInfo::WindowTitle), folderLock.refusal());
        return 1;
    }
    testDrop window;
    window.show();
    QTimer::singleShot(0, &window, &testDrop::offerRecovery);
    return app.exec();
}
