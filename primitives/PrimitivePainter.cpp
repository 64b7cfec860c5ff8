/*
 * Paints the rounded body that the primitives share and the small symbols inside it, keeping no
 * state between calls. paintWidget works from back to front: body, selection outlines, caption,
 * then the caller's pattern callback in the space left over. The ink is chosen by luminance
 * contrast against the fill actually painted, so it follows the lighter colour of a selected body.
 * dragImage reuses the body but draws only the label on it.
 */
#include "PrimitivePainter.h"

#include <QBrush>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <cmath>

namespace {
// Corner roundness of the body, relative to its size.
constexpr qreal Roundness = 35.0;
// The label sits this many pixels from the left and bottom edges.
constexpr qreal LabelInset = 6.0;
// Name and pattern keep this distance from the body's edges.
constexpr int Inset = 3;
// A percentage for QColor::darker: 170 divides the colour's brightness by 1.7.
constexpr int EdgeDarker = 170;
constexpr int LedCount = 8;
// Height of an arrowhead and half the width of its base, in pixels.
constexpr qreal ArrowHead = 3.0;
// Small enough for a name and a drawing in a 30-pixel body.
constexpr qreal CaptionPointSize = 7.5;

// Turns one sRGB channel from 0 to 1 into linear light, with a straight line near black and a
// power curve above it. Half intensity, 0.5, gives about 0.214.
double channelLuminance(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1; green weighs most because the eye
// is most sensitive to it.
double luminance(const QColor &c)
{
    return 0.2126 * channelLuminance(c.redF()) + 0.7152 * channelLuminance(c.greenF()) +
           0.0722 * channelLuminance(c.blueF());
}
} // namespace

void PrimitivePainter::paintWidget(QPainter &painter, const QSize &size, const QColor &color,
                                   const QString &label, bool selected, const QString &name,
                                   const PatternDrawer &pattern)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor fill = selected ? color.lighter(SelectedLighter) : color;
    // The edge keeps a pale body apart from the track behind it.
    painter.setPen(QPen(color.darker(EdgeDarker), 1));
    painter.setBrush(QBrush(fill, Qt::SolidPattern));
    drawBody(painter, size);
    if (selected) {
        // A 2-pixel pen reaches 1 pixel to each side of its path, so moving the path in by 1 keeps
        // the black line inside the widget. The white line, 1.5 further in, lies directly against
        // it.
        const QRectF outer = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRoundedRect(outer, Roundness, Roundness, Qt::RelativeSize);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), Roundness, Roundness,
                                Qt::RelativeSize);
    }

    const QColor ink = inkFor(fill);
    painter.setPen(ink);
    QFont font = painter.font();
    font.setPointSizeF(CaptionPointSize);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const QString text = caption(metrics, size.width() - 2 * Inset, name, label);
    const QRect textRect(Inset + 1, Inset, size.width() - 2 * Inset, metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    if (pattern && size.width() >= MinimumPatternWidth) {
        // The drawing starts below the caption, but no lower than half the height, so a low body
        // may let the two overlap. With a height of 30 and a text line of 10, top is 13 and 14
        // pixels remain.
        const qreal top = qMin<qreal>(Inset + metrics.height(), size.height() / 2.0);
        const QRectF area(Inset + 1, top, size.width() - 2 * Inset - 2,
                          size.height() - top - Inset);
        if (area.height() >= 4)
            pattern(painter, area, ink);
    }
}

QPixmap PrimitivePainter::dragImage(const QSize &size, const QColor &color, const QString &label,
                                    const QFont &font)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Zero is fully transparent in this format. A new QImage has undefined pixels, which would
    // otherwise show around the rounded corners.
    image.fill(0);
    // An empty size gives a null image that cannot be painted on; the result is then a null
    // pixmap.
    if (!image.isNull()) {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QBrush(color, Qt::SolidPattern));
        drawBody(painter, size);
        drawLabel(painter, size, label);
    }
    return QPixmap::fromImage(image);
}

QColor PrimitivePainter::inkFor(const QColor &background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(background, black) >= contrast(background, white) ? black : white;
}

double PrimitivePainter::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The brighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QString PrimitivePainter::caption(const QFontMetrics &metrics, int width, const QString &name,
                                  const QString &label)
{
    // An empty name has no width and would pass the width test, leaving the body without a
    // caption, so it is ruled out first.
    if (!name.isEmpty() && metrics.horizontalAdvance(name) <= width)
        return name;
    return label;
}

void PrimitivePainter::drawLedRow(QPainter &painter, const QRectF &rect, const QColor &ink,
                                  quint8 lit)
{
    // Taking the smaller value keeps the LEDs close together at the left of a wide, low row. A row
    // of 40 by 10 gives a step of 5 and a radius of 1.75; the minimum radius of 1 keeps LEDs
    // visible in tiny rows.
    const qreal step = qMin(rect.width() / LedCount, rect.height());
    const qreal radius = qMax<qreal>(1.0, step * 0.35);
    const qreal y = rect.center().y();
    painter.save();
    painter.setPen(QPen(ink, 1));
    for (int k = 0; k < LedCount; ++k) {
        painter.setBrush((lit >> k) & 1 ? QBrush(ink) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QPointF(rect.left() + step * (k + 0.5), y), radius, radius);
    }
    painter.restore();
}

void PrimitivePainter::drawWheelArrow(QPainter &painter, const QRectF &rect, const QColor &ink,
                                      int direction, bool swings)
{
    painter.save();
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(ink);
    const qreal x = rect.center().x();
    // Standing takes priority over swings. The early return needs its own restore to balance the
    // save above.
    if (direction == 0) {
        painter.drawEllipse(rect.center(), 1.5, 1.5);
        painter.restore();
        return;
    }
    painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    // The sign leads from the tip back towards the shaft: y grows downwards, so it is 1 for the
    // head at the top and -1 for the one at the bottom.
    const auto head = [&](qreal tipY, qreal sign) {
        QPainterPath path;
        path.moveTo(x, tipY);
        path.lineTo(x - ArrowHead, tipY + sign * ArrowHead);
        path.lineTo(x + ArrowHead, tipY + sign * ArrowHead);
        path.closeSubpath();
        painter.drawPath(path);
    };
    if (swings || direction > 0)
        head(rect.top(), 1.0);
    if (swings || direction < 0)
        head(rect.bottom(), -1.0);
    painter.restore();
}

void PrimitivePainter::drawBody(QPainter &painter, const QSize &size)
{
    painter.drawRoundedRect(QRect(QPoint(0, 0), size), Roundness, Roundness, Qt::RelativeSize);
}

void PrimitivePainter::drawLabel(QPainter &painter, const QSize &size, const QString &label)
{
    // Setting only a pen style also resets the pen to black and width 1, so the drag label is
    // black on every body colour.
    painter.setPen(Qt::SolidLine);
    painter.drawText(QPointF(LabelInset, size.height() - LabelInset), label);
}
