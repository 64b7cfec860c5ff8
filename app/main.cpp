#include "testDrop.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    testDrop window;
    window.show();
    QTimer::singleShot(0, &window, &testDrop::offerRecovery);
    return app.exec();
}
