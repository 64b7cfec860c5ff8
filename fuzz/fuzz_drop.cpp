// A drag payload of arbitrary bytes entering, moving over and dropped on a
// track: the first byte picks the track and the drop column, the rest is the
// payload.
#include "BarsContainer.h"
#include "FuzzSupport.h"
#include "TimelineFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

template <class T> void dropOn(TimerBar<T> *bar, const QByteArray &payload, int column)
{
    QMimeData mimeData;
    mimeData.setData(QString::fromLatin1(TimerBar<T>::mimeType()), payload);
    const QPoint point(column, 20);
    QDragEnterEvent enter(point, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QDropEvent drop(point, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    bar->toolTip();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    FuzzSupport::ensureApplication();
    static BarsContainer *bars = [] {
        auto *container = new BarsContainer(nullptr);
        container->setBeats(fuzzBeats());
        return container;
    }();
    // Every input starts from empty tracks and drops its payload twice, the
    // second time close enough to meet the first.
    bars->setBeats(fuzzBeats());
    const QByteArray payload = FuzzSupport::bytes(data + 2, size - 2);
    // Columns a little outside the bar too, as a pointer can be.
    const int column = (data[1] * 3) - 40;
    for (int offset : {0, int(data[0] >> 2)}) {
        if (data[0] & 1) {
            dropOn(bars->ledBar(), payload, column + offset);
        } else {
            dropOn(bars->motorBar(), payload, column + offset);
        }
    }
    FuzzSupport::flushDeletes();
    return 0;
}
