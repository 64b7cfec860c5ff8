/*
 * Gives the palette tests lookup of buttons by caption or name, synthetic mouse events and a view
 * of the QDrag objects hanging directly under a palette.
 */
#include "PaletteTestKit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDrag>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

QAbstractButton *PaletteTestKit::button(QWidget *palette, const QString &captionOrName)
{
    const auto buttons = palette->findChildren<QAbstractButton *>();
    for (QAbstractButton *candidate : buttons) {
        // The match is exact, and the first hit in child order wins.
        if (candidate->text() == captionOrName || candidate->objectName() == captionOrName)
            return candidate;
    }
    return nullptr;
}

void PaletteTestKit::sendMouse(QWidget *target, int type, const QPoint &pos, Qt::MouseButton button,
                               Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::Type(type), pos, target->mapToGlobal(pos), button, buttons,
                      Qt::NoModifier);
    // sendEvent delivers before it returns and takes no ownership, so an event on the stack is
    // enough.
    QCoreApplication::sendEvent(target, &event);
}

QDrag *PaletteTestKit::pendingDrag(QWidget *palette)
{
    const auto drags = palette->findChildren<QDrag *>(QString(), Qt::FindDirectChildrenOnly);
    // Two or more pending drags also give nullptr, so a test expecting a single drag fails on a
    // double start.
    return drags.size() == 1 ? drags.first() : nullptr;
}

int PaletteTestKit::pendingDragCount(QWidget *palette)
{
    return palette->findChildren<QDrag *>(QString(), Qt::FindDirectChildrenOnly).size();
}

void PaletteTestKit::flushDrags()
{
    // Naming the event type runs waiting deletions even though the test is not inside an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
