/*
 * Draws one LED pattern as a fixed-size widget and moves its record to and from streams. Each
 * constructor runs init first, so a kind with its colour and label is in place before stream data
 * arrives. After a read, setType brings the cached colour and label in line with the record.
 * Painting and the drag image use that cache, while the tooltip and the writers work from the
 * record.
 */
#include "LedPrimitive.h"

#include "PrimitivePainter.h"
#include "TrackSection.h"

#include <QCoreApplication>
#include <QPainter>
#include <QtGlobal>

namespace {

struct LedKind
{
    const char *name;
    const char *label;
    const char *color;
};

// Indexed by kind code. The names are the palette's captions; its tr() context
// is "LedBox".
const LedKind Kinds[LedRecord::KindCount] = {
    {QT_TRANSLATE_NOOP("LedBox", "Knight Rider"), "K", "azure"},
    {QT_TRANSLATE_NOOP("LedBox", "Random"), "R", "lightgreen"},
    {QT_TRANSLATE_NOOP("LedBox", "Alternate"), "A", "gold"},
    {QT_TRANSLATE_NOOP("LedBox", "Blink"), "B", "orange"},
    {QT_TRANSLATE_NOOP("LedBox", "Constant"), "C", "lightblue"},
};

constexpr int LedCount = 8;

bool isKind(int code)
{
    return LedRecord::isKind(code);
}

} // namespace

LedPrimitive::LedPrimitive(QWidget *parent, int width, int height) : QWidget(parent)
{
    init(width, height);
}

LedPrimitive::LedPrimitive(QWidget *parent, int width, int height, QDataStream &in)
    : QWidget(parent)
{
    init(width, height);
    readDragFields(in);
}

LedPrimitive::LedPrimitive(QWidget *parent, QDataStream &in) : QWidget(parent)
{
    // This has to come before the read: init sets the kind to KnightRider and would overwrite the
    // one just read. The size of 0 by 0 holds only until the layout is known.
    init(0, 0);
    // A kind code outside the table leaves the kind this instance already has.
    const TrackSection::Layout layout = TrackSection::readRecord(in, m_record);
    setType(m_record.kind());
    setFixedSize(qMax(0, int(layout.width)), qMax(0, int(layout.height)));
}

LedPrimitive::~LedPrimitive() = default;

const char *LedPrimitive::kindName(int code)
{
    return isKind(code) ? Kinds[code].name : nullptr;
}

void LedPrimitive::init(int width, int height)
{
    // Closing the widget also deletes it, so an instance must live on the heap, and pointers to it
    // go stale after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(qMax(0, width), qMax(0, height));
    setType(LedRecord::KnightRider);
}

void LedPrimitive::readDragFields(QDataStream &in)
{
    // A code outside the table leaves the kind this instance already has.
    m_record.readDragRecord(in);
    setType(m_record.kind());
}

// An unknown code changes neither the record nor the cached colour and label, so the three stay in
// step. Calling it with the record's own kind, as the reading code does, refreshes the cache.
void LedPrimitive::setType(int code)
{
    if (isKind(code)) {
        m_record.setKind(code);
        m_color = QColor(QLatin1String(Kinds[code].color));
        m_label = QLatin1String(Kinds[code].label);
    }
    update();
}

void LedPrimitive::select()
{
    m_selected = true;
    update();
}

void LedPrimitive::deselect()
{
    m_selected = false;
    update();
}

QString LedPrimitive::toolTipText() const
{
    // LED 0 comes first, the reverse of the usual binary notation: a mask of 0x03 reads 11000000.
    QString leds;
    for (int k = 0; k < LedCount; ++k)
        leds += QLatin1Char((m_record.mask() >> k) & 1 ? '1' : '0');
    switch (m_record.kind()) {
    case LedRecord::KnightRider:
    case LedRecord::Random:
        return QStringLiteral("Frequency: %1").arg(m_record.frequency(), 0, 'f', 2);
    case LedRecord::Alternate:
    case LedRecord::Blink:
        return QStringLiteral("Frequency: %1\nLED: %2")
            .arg(m_record.frequency(), 0, 'f', 2)
            .arg(leds);
    case LedRecord::Constant:
        return QStringLiteral("LED: %1").arg(leds);
    default:
        return QStringLiteral("unkonwn primitive");
    }
}

QPixmap *LedPrimitive::dragPixmap()
{
    // The image takes the widget's current size and the normal colour, even while the primitive is
    // selected. The caller only borrows the pointer and must not delete it.
    m_dragPixmap =
        std::make_unique<QPixmap>(PrimitivePainter::dragImage(size(), m_color, m_label, font()));
    return m_dragPixmap.get();
}

void LedPrimitive::writeDragRecord(QDataStream &out) const
{
    m_record.writeDragRecord(out);
}

void LedPrimitive::writeFileRecord(QDataStream &out) const
{
    TrackSection::writeRecord(
        out, m_record,
        {qint32(recordWidth()), qint32(height()), qint32(m_record.span()), m_record.startBeat()});
}

void LedPrimitive::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const char *name = kindName(m_record.kind());
    const int type = m_record.kind();
    // Only the low eight bits have an LED in the drawing; the cast drops the rest, so 0x1FF draws
    // like 0xFF.
    const quint8 mask = quint8(m_record.mask());
    PrimitivePainter::paintWidget(painter, size(), m_color, m_label, m_selected,
                                  name ? QCoreApplication::translate("LedBox", name) : QString(),
                                  [type, mask](QPainter &p, const QRectF &area, const QColor &ink) {
                                      drawPattern(p, area, ink, type, mask);
                                  });
}

void LedPrimitive::drawPattern(QPainter &painter, const QRectF &area, const QColor &ink, int type,
                               quint8 mask)
{
    // Two rows when there is room: the pattern's two states.
    const bool twoRows = area.height() >= 10;
    // An area 20 high gives two rows of 10. Below a height of 10, top takes the whole area and
    // bottom lies under it, so each use of bottom depends on twoRows.
    const QRectF top(area.left(), area.top(), area.width(),
                     twoRows ? area.height() / 2 : area.height());
    const QRectF bottom = top.translated(0, top.height());
    switch (type) {
    case LedRecord::KnightRider:
        // The lit pair in the middle and the way it sweeps.
        PrimitivePainter::drawLedRow(painter, top, ink, 0x18);
        if (twoRows) {
            painter.save();
            painter.setPen(QPen(ink, 1));
            const qreal y = bottom.center().y();
            painter.drawLine(QPointF(bottom.left() + 1, y), QPointF(bottom.right() - 1, y));
            // One arrowhead per pass: sign 1 puts the tip 1 pixel inside the right edge with
            // strokes running back 3 pixels to the left, and sign -1 mirrors this at the left
            // edge.
            for (qreal sign : {1.0, -1.0}) {
                const qreal tip = sign > 0 ? bottom.right() - 1 : bottom.left() + 1;
                painter.drawLine(QPointF(tip, y), QPointF(tip - sign * 3, y - 2.5));
                painter.drawLine(QPointF(tip, y), QPointF(tip - sign * 3, y + 2.5));
            }
            painter.restore();
        }
        break;
    case LedRecord::Random:
        // A fixed sample, independent of the mask: 0x96 lights LEDs 1, 2, 4 and 7, and 0x4B in the
        // lower row lights 0, 1, 3 and 6.
        PrimitivePainter::drawLedRow(painter, top, ink, 0x96);
        if (twoRows)
            PrimitivePainter::drawLedRow(painter, bottom, ink, 0x4B);
        break;
    case LedRecord::Alternate:
        PrimitivePainter::drawLedRow(painter, top, ink, mask);
        // The operator ~ works on an int, so the result is cut back to eight bits: a mask of 0x0F
        // gives 0xF0 in the lower row.
        if (twoRows)
            PrimitivePainter::drawLedRow(painter, bottom, ink, quint8(~mask));
        break;
    case LedRecord::Blink:
        PrimitivePainter::drawLedRow(painter, top, ink, mask);
        if (twoRows)
            PrimitivePainter::drawLedRow(painter, bottom, ink, 0);
        break;
    case LedRecord::Constant:
        // This kind has a single state, so the lower half stays empty.
        PrimitivePainter::drawLedRow(painter, top, ink, mask);
        break;
    default:
        break;
    }
}
