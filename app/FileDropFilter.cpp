/*
 * Filters the window's drag and drop events and announces usable files. The same test, filesOf(),
 * decides while the drag moves and at the drop, so the cursor promises only what the drop will
 * take.
 */
#include "FileDropFilter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// A song and its choreography.
constexpr int MostFiles = 2;

} // namespace

FileDropFilter::FileDropFilter(QWidget *window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

FileArguments FileDropFilter::filesOf(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return FileArguments();
    const QList<QUrl> urls = data->urls();
    // Refused by count first, before the paths are looked at.
    if (urls.isEmpty() || urls.size() > MostFiles)
        return FileArguments();
    QStringList paths;
    for (const QUrl &url : urls) {
        // One remote address refuses the whole drag rather than leaving a part of it.
        if (!url.isLocalFile())
            return FileArguments();
        paths << url.toLocalFile();
    }
    // Two songs or two choreographies count as nothing to take, so no error text leaves here.
    const FileArguments files = FileArguments::fromPaths(paths);
    return files.error.isEmpty() ? files : FileArguments();
}

bool FileDropFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves both.
        auto *drag = static_cast<QDropEvent *>(event);
        // False passes the event on to the window's own handling.
        if (filesOf(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const FileArguments files = filesOf(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->acceptProposedAction();
        // Questions and loading come after the drop has ended, so the program
        // the files came from is not kept waiting.
        QMetaObject::invokeMethod(
            this, [this, files] { emit filesDropped(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
