#include "AppInfo.h"
#include "testDrop.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QLatin1String(AppInfo::OrganizationName));
    QCoreApplication::setApplicationName(QLatin1String(AppInfo::ApplicationName));
    testDrop window;
    window.show();
    QTimer::singleShot(0, &window, &testDrop::offerRecovery);
    return app.exec();
}
