#include "testDrop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    testDrop window;
    window.show();
    return app.exec();
}
