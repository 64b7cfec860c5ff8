#ifndef ZUMBO_PALETTETESTKIT_H
#define ZUMBO_PALETTETESTKIT_H

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

class QAbstractButton;
class QDrag;
class QWidget;

// Small helpers the palette tests share: finding controls as a user sees
// them, sending mouse events and catching the drag a palette started.
class PaletteTestKit
{
public:
    // The button or check box with the given caption or object name.
    static QAbstractButton *button(QWidget *palette, const QString &captionOrName);
    // Sends a mouse event the way the window system would deliver it.
    static void sendMouse(QWidget *target, int type, const QPoint &pos, Qt::MouseButton button,
                          Qt::MouseButtons buttons);
    // The drag the palette started and Qt has not yet deleted, or nullptr.
    // On the offscreen platform QDrag::exec returns at once and the drag
    // lingers as the palette's child until deferred deletions run.
    static QDrag *pendingDrag(QWidget *palette);
    // Number of drags started since the last processing of deferred deletions.
    static int pendingDragCount(QWidget *palette);
    // Drops the drags counted so far.
    static void flushDrags();
};

#endif
