#ifndef ZUMBO_PRIMITIVEPAINTER_H
#define ZUMBO_PRIMITIVEPAINTER_H

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;

// The look both primitive kinds share: a rounded body in the kind's colour
// with its one-letter label, on the widget and as the drag image.
class PrimitivePainter
{
public:
    // Amount by which a selected primitive is drawn lighter.
    static constexpr int SelectedLighter = 150;

    // Draws the widget: borderless body, lighter while selected, then the label.
    static void paintWidget(QPainter &painter, const QSize &size, const QColor &color,
                            const QString &label, bool selected);
    // The drag image: transparent around an outlined body in the normal colour.
    static QPixmap dragImage(const QSize &size, const QColor &color, const QString &label,
                             const QFont &font);

private:
    static void drawBody(QPainter &painter, const QSize &size);
    static void drawLabel(QPainter &painter, const QSize &size, const QString &label);
};

#endif
