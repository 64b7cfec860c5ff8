#include "PrimitivePainter.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace {
// Corner roundness of the body, relative to its size.
constexpr qreal Roundness = 35.0;
// The label sits this many pixels from the left and bottom edges.
constexpr qreal LabelInset = 6.0;
} // namespace

void PrimitivePainter::paintWidget(QPainter &painter, const QSize &size, const QColor &color,
                                   const QString &label, bool selected)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(selected ? color.lighter(SelectedLighter) : color, Qt::SolidPattern));
    drawBody(painter, size);
    drawLabel(painter, size, label);
}

QPixmap PrimitivePainter::dragImage(const QSize &size, const QColor &color, const QString &label,
                                    const QFont &font)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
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

void PrimitivePainter::drawBody(QPainter &painter, const QSize &size)
{
    painter.drawRoundedRect(QRect(QPoint(0, 0), size), Roundness, Roundness, Qt::RelativeSize);
}

void PrimitivePainter::drawLabel(QPainter &painter, const QSize &size, const QString &label)
{
    painter.setPen(Qt::SolidLine);
    painter.drawText(QPointF(LabelInset, size.height() - LabelInset), label);
}
