#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <dlfcn.h>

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
    // The host unloads the tracker library with its last plugin, but libFuzzer
    // keeps reading the library's coverage counters: hold it for the process.
    const QString tracker =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("qm-vamp-plugins.so"));
    dlopen(QFile::encodeName(tracker).constData(), RTLD_NOW | RTLD_NODELETE);
}

void FuzzSupport::flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
