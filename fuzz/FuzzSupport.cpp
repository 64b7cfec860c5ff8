#include "FuzzSupport.h"

#include <QApplication>

#include <cstdlib>

namespace {

// Debug lines from damaged input would swamp the fuzzer's own output.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void FuzzSupport::ensureApplication()
{
    if (QApplication::instance()) {
        return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessages);
    static int argc = 1;
    static char name[] = "zumbo-fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void FuzzSupport::flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
