/*
 * Keeps no state: callers pass in the widget, press position and mouse event, and the one lasting
 * change made is to a widget's QPalette.
 */
#include "PaletteLook.h"

#include "Constants.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {
constexpr qreal BackgroundOpacity = 0.3;
constexpr qreal BackgroundRadius = 25.0;
} // namespace

QFont PaletteLook::captionFont()
{
    return QFont(QString::fromLatin1(Zumbo::CaptionFontFamily), Zumbo::CaptionFontPointSize);
}

void PaletteLook::paintBackground(QWidget *palette, const QColor &color)
{
    // Qt allows painting on a widget only during its paint event, so call this from there.
    QPainter painter(palette);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fades the outline too, since the default pen stays set.
    painter.setOpacity(BackgroundOpacity);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(QBrush(color, Qt::SolidPattern));
    painter.drawRoundedRect(QRect(0, 0, palette->width(), palette->height()), BackgroundRadius,
                            BackgroundRadius, Qt::AbsoluteSize);
}

QColor PaletteLook::disabledTextColor()
{
    return QColor(64, 64, 64);
}

void PaletteLook::keepDisabledTextReadable(QWidget *palette)
{
    QPalette colors = palette->palette();
    // Only the disabled group changes, so enabled text keeps its colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colors.setColor(QPalette::Disabled, role, disabledTextColor());
    palette->setPalette(colors);
}

QColor PaletteLook::disabledBackgroundColor()
{
    return QColor(Qt::gray);
}

bool PaletteLook::startsDrag(const QWidget *palette, bool pressedOnPreview, const QPoint &dragStart,
                             const QMouseEvent *event)
{
    // A move event carries no button(), so the held ones come from buttons().
    if (!(event->buttons() & Qt::LeftButton) || !palette->isEnabled() || !pressedOnPreview)
        return false;
    // Horizontal plus vertical travel: with a start distance of 10, moving 6 across and 4 down is
    // enough.
    return (event->pos() - dragStart).manhattanLength() >= QApplication::startDragDistance();
}
