#ifndef ZUMBO_PRIMITIVEPAINTER_H
#define ZUMBO_PRIMITIVEPAINTER_H

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// The look both primitive kinds share: a rounded body in the kind's colour
// with an edge, the kind's name (its one-letter label when the name does not
// fit) and a small drawing of its pattern in an ink that contrasts with the
// body; a selected primitive gets a black and white outline that shows on any
// colour. The same body serves as the drag image.
class PrimitivePainter
{
public:
    // Amount by which a selected primitive is drawn lighter.
    static constexpr int SelectedLighter = 150;
    // Least contrast ratio between the ink and any body colour (4.5:1 is the
    // usual rule for small text).
    static constexpr double MinimumContrast = 4.5;
    // Narrower bodies show no pattern drawing.
    static constexpr int MinimumPatternWidth = 14;

    // Draws `pattern` into the given rectangle with the given ink.
    using PatternDrawer = std::function<void(QPainter &, const QRectF &, const QColor &)>;

    // Draws the widget: body, lighter and outlined while selected, the name or
    // label, and the pattern drawing below it when there is room.
    static void paintWidget(QPainter &painter, const QSize &size, const QColor &color,
                            const QString &label, bool selected, const QString &name = QString(),
                            const PatternDrawer &pattern = PatternDrawer());
    // The drag image: transparent around an outlined body in the normal colour.
    static QPixmap dragImage(const QSize &size, const QColor &color, const QString &label,
                             const QFont &font);

    // Black or white, whichever contrasts more with `background`.
    static QColor inkFor(const QColor &background);
    // Contrast ratio of two colours from their relative luminance (1 to 21).
    static double contrast(const QColor &a, const QColor &b);
    // The name when it fits `width` in the widget's font, else the label.
    static QString caption(const QFontMetrics &metrics, int width, const QString &name,
                           const QString &label);

    // A row of eight LEDs, LED 0 at the left: lit ones filled with the ink,
    // the others as rings.
    static void drawLedRow(QPainter &painter, const QRectF &rect, const QColor &ink, quint8 lit);
    // A wheel's arrow: up for forward (direction > 0), down for backward, a
    // dot for standing; both heads when the wheel swings back and forth.
    static void drawWheelArrow(QPainter &painter, const QRectF &rect, const QColor &ink,
                               int direction, bool swings);

private:
    static void drawBody(QPainter &painter, const QSize &size);
    static void drawLabel(QPainter &painter, const QSize &size, const QString &label);
};

#endif
