#include "LedPrimitive.h"

#include "PrimitivePainter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>

namespace {

struct LedKind
{
    const char *name;
    const char *label;
    const char *color;
};

// Indexed by kind code. The names are the palette's captions; its tr() context
// is "LedBox".
const LedKind Kinds[LedPrimitive::KindCount] = {
    {QT_TRANSLATE_NOOP("LedBox", "Knight Rider"), "K", "azure"},
    {QT_TRANSLATE_NOOP("LedBox", "Random"), "R", "lightgreen"},
    {QT_TRANSLATE_NOOP("LedBox", "Alternate"), "A", "gold"},
    {QT_TRANSLATE_NOOP("LedBox", "Blink"), "B", "orange"},
    {QT_TRANSLATE_NOOP("LedBox", "Constant"), "C", "lightblue"},
};

constexpr double Pi = 3.141592653589793;
constexpr int LedCount = 8;
// Knight Rider maps the sine onto the seven positions of an LED pair.
constexpr double SweepAmplitude = 3.49;
constexpr double SweepCentre = 3.5;
constexpr int SweepPositions = 7;

bool isKind(int code)
{
    return code >= 0 && code < LedPrimitive::KindCount;
}

// Parity of trunc(value) without converting a possibly huge value to int.
bool truncIsEven(double value)
{
    return std::fmod(std::trunc(value), 2.0) == 0.0;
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
    init(0, 0);
    readDragFields(in);
    qint32 width = 0;
    qint32 height = 0;
    qint32 span = 0;
    qint32 startBeat = 0;
    in >> width >> height >> span >> startBeat;
    setFixedSize(qMax(0, int(width)), qMax(0, int(height)));
    m_span = span;
    m_startBeat = startBeat;
}

LedPrimitive::~LedPrimitive() = default;

const char *LedPrimitive::kindName(int code)
{
    return isKind(code) ? Kinds[code].name : nullptr;
}

void LedPrimitive::init(int width, int height)
{
    static quint64 made = 0;
    m_serial = ++made;
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(qMax(0, width), qMax(0, height));
    setType(KnightRider);
}

void LedPrimitive::readDragFields(QDataStream &in)
{
    qint32 code = 0;
    double frequency = 0.0;
    qint16 mask = 0;
    in >> code >> frequency >> mask;
    // A code outside the table leaves the kind this instance already has.
    if (isKind(code))
        setType(code);
    m_frequency = frequency;
    m_ledMask = mask;
}

void LedPrimitive::setType(int code)
{
    if (isKind(code)) {
        m_type = code;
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

quint16 LedPrimitive::ledState(double x)
{
    const double f = m_frequency;
    switch (m_type) {
    case KnightRider: {
        const double k = std::trunc(std::sin(2.0 * Pi * f * x) * SweepAmplitude + SweepCentre);
        // Only a non-finite frequency from a damaged file lands outside.
        if (!(k >= 0.0 && k < SweepPositions))
            return 0;
        return quint16(3u << int(k));
    }
    case Random: {
        if (!m_randomBuilt)
            buildRandomTable();
        // A negative frequency leaves the table empty: all LEDs stay off.
        if (m_randomCount == 0)
            return 0;
        const double i = std::trunc(2.0 * f * x);
        int index = 0;
        if (i >= m_randomCount)
            index = m_randomCount - 1;
        else if (i > 0.0)
            index = int(i);
        return m_randomTable[index];
    }
    case Alternate:
        return truncIsEven(f * x) ? quint16(~quint16(m_ledMask)) : quint16(m_ledMask);
    case Blink:
        return truncIsEven(f * x) ? quint16(m_ledMask) : quint16(0);
    case Constant:
        return quint16(m_ledMask);
    default:
        return 0;
    }
}

void LedPrimitive::setFrequency(double frequency)
{
    m_frequency = frequency;
    if (m_randomBuilt)
        growRandomTable();
}

void LedPrimitive::setSpan(int span)
{
    m_span = span;
    if (m_randomBuilt)
        growRandomTable();
}

void LedPrimitive::buildRandomTable()
{
    m_randomBuilt = true;
    growRandomTable();
}

// The table is drawn when the primitive is first evaluated, which the preview
// does as soon as it is placed. A later, longer span or higher frequency
// appends states instead of freezing on the last one; the states already
// drawn never change, so the preview and every generated dance keep agreeing.
void LedPrimitive::growRandomTable()
{
    const double f = m_frequency;
    // A negative frequency leaves the table empty.
    if (!(f >= 0.0))
        return;
    // Clamped as a double: a count past 16 bits must not wrap to a small table.
    const double count = std::trunc(2.0 * m_span * f) + 1.0;
    const quint16 wanted = quint16(qBound(1.0, count, double(MaxRandomStates)));
    if (wanted <= m_randomCount)
        return;
    m_randomTable.resize(wanted);
    // Never seeded, so every run of the program draws the same tables.
    for (int i = m_randomCount; i < wanted; ++i)
        m_randomTable[size_t(i)] = quint16(std::rand());
    m_randomCount = wanted;
}

QString LedPrimitive::toolTipText() const
{
    QString leds;
    for (int k = 0; k < LedCount; ++k)
        leds += QLatin1Char((m_ledMask >> k) & 1 ? '1' : '0');
    switch (m_type) {
    case KnightRider:
    case Random:
        return QStringLiteral("Frequency: %1").arg(m_frequency, 0, 'f', 2);
    case Alternate:
    case Blink:
        return QStringLiteral("Frequency: %1\nLED: %2").arg(m_frequency, 0, 'f', 2).arg(leds);
    case Constant:
        return QStringLiteral("LED: %1").arg(leds);
    default:
        return QStringLiteral("unkonwn primitive");
    }
}

QPixmap *LedPrimitive::dragPixmap()
{
    m_dragPixmap =
        std::make_unique<QPixmap>(PrimitivePainter::dragImage(size(), m_color, m_label, font()));
    return m_dragPixmap.get();
}

void LedPrimitive::writeDragRecord(QDataStream &out) const
{
    out << qint32(m_type) << m_frequency << m_ledMask;
}

void LedPrimitive::writeFileRecord(QDataStream &out) const
{
    writeDragRecord(out);
    out << qint32(recordWidth()) << qint32(height()) << qint32(m_span) << qint32(m_startBeat);
}

void LedPrimitive::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const char *name = kindName(m_type);
    const int type = m_type;
    const quint8 mask = quint8(m_ledMask);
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
    const QRectF top(area.left(), area.top(), area.width(),
                     twoRows ? area.height() / 2 : area.height());
    const QRectF bottom = top.translated(0, top.height());
    switch (type) {
    case KnightRider:
        // The lit pair in the middle and the way it sweeps.
        PrimitivePainter::drawLedRow(painter, top, ink, 0x18);
        if (twoRows) {
            painter.save();
            painter.setPen(QPen(ink, 1));
            const qreal y = bottom.center().y();
            painter.drawLine(QPointF(bottom.left() + 1, y), QPointF(bottom.right() - 1, y));
            for (qreal sign : {1.0, -1.0}) {
                const qreal tip = sign > 0 ? bottom.right() - 1 : bottom.left() + 1;
                painter.drawLine(QPointF(tip, y), QPointF(tip - sign * 3, y - 2.5));
                painter.drawLine(QPointF(tip, y), QPointF(tip - sign * 3, y + 2.5));
            }
            painter.restore();
        }
        break;
    case Random:
        PrimitivePainter::drawLedRow(painter, top, ink, 0x96);
        if (twoRows)
            PrimitivePainter::drawLedRow(painter, bottom, ink, 0x4B);
        break;
    case Alternate:
        PrimitivePainter::drawLedRow(painter, top, ink, mask);
        if (twoRows)
            PrimitivePainter::drawLedRow(painter, bottom, ink, quint8(~mask));
        break;
    case Blink:
        PrimitivePainter::drawLedRow(painter, top, ink, mask);
        if (twoRows)
            PrimitivePainter::drawLedRow(painter, bottom, ink, 0);
        break;
    case Constant:
        PrimitivePainter::drawLedRow(painter, top, ink, mask);
        break;
    default:
        break;
    }
}
