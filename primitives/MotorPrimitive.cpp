#include "MotorPrimitive.h"

#include "PrimitivePainter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QtGlobal>

#include <cmath>

namespace {

struct MotorKind
{
    const char *name;
    const char *label;
    const char *color;
};

// Indexed by kind code. The names are the palette's captions; its tr() context
// is "MotorBox".
const MotorKind Kinds[MotorPrimitive::KindCount] = {
    {QT_TRANSLATE_NOOP("MotorBox", "Drive Straight"), "D", "azure"},
    {QT_TRANSLATE_NOOP("MotorBox", "Spin"), "S", "darkorchid"},
    {QT_TRANSLATE_NOOP("MotorBox", "Twist"), "T", "gold"},
    {QT_TRANSLATE_NOOP("MotorBox", "Back and Forth"), "B", "lightblue"},
    {QT_TRANSLATE_NOOP("MotorBox", "Drive Custom"), "C", "lightgreen"},
};

constexpr double Pi = 3.141592653589793;

bool isKind(int code)
{
    return code >= 0 && code < MotorPrimitive::KindCount;
}

// trunc(s * v) as a 16-bit velocity; |s| <= 1 keeps the product inside int.
qint16 scaled(double s, int v)
{
    return qint16(int(std::trunc(s * v)));
}

} // namespace

MotorPrimitive::MotorPrimitive(QWidget *parent, int width, int height) : QWidget(parent)
{
    init(width, height);
    setType(Twist);
}

MotorPrimitive::MotorPrimitive(QWidget *parent, int width, int height, QDataStream &in)
    : QWidget(parent)
{
    init(width, height);
    qint32 code = 0;
    in >> code >> m_frequency >> m_vel >> m_velRight;
    setType(code);
}

MotorPrimitive::MotorPrimitive(QWidget *parent, QDataStream &in) : QWidget(parent)
{
    qint32 width = 0;
    qint32 height = 0;
    qint8 code = 0;
    qint32 span = 0;
    qint32 startBeat = 0;
    in >> m_frequency >> m_vel >> m_velRight >> width >> height >> code >> span >> startBeat;
    init(width, height);
    setType(quint8(code));
    m_span = span;
    m_startBeat = startBeat;
}

MotorPrimitive::~MotorPrimitive() = default;

const char *MotorPrimitive::kindName(int code)
{
    return isKind(code) ? Kinds[code].name : nullptr;
}

void MotorPrimitive::init(int width, int height)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(qMax(0, width), qMax(0, height));
}

void MotorPrimitive::setType(int code)
{
    m_type = code;
    if (isKind(code)) {
        m_color = QColor(QLatin1String(Kinds[code].color));
        m_label = QLatin1String(Kinds[code].label);
    }
    update();
}

void MotorPrimitive::select()
{
    m_selected = true;
    update();
}

void MotorPrimitive::deselect()
{
    m_selected = false;
    update();
}

void MotorPrimitive::motorState(double x, qint16 &left, qint16 &right) const
{
    const int v = m_vel;
    double s = std::sin(2.0 * Pi * m_frequency * x);
    // Only a non-finite frequency from a damaged file gives no sine: stand still.
    if (std::isnan(s))
        s = 0.0;
    switch (m_type) {
    case DriveStraight:
        left = right = m_vel;
        break;
    case Spin:
        left = m_vel;
        right = qint16(-v);
        break;
    case Twist:
        left = scaled(s, v);
        right = scaled(s, -v);
        break;
    case BackAndForth:
        left = right = scaled(s, v);
        break;
    case DriveCustom:
        left = m_vel;
        right = m_velRight;
        break;
    default:
        left = right = 0;
        break;
    }
}

QString MotorPrimitive::toolTipText() const
{
    switch (m_type) {
    case DriveStraight:
    case Spin:
        return QStringLiteral("Velocity: %1").arg(m_vel);
    case Twist:
    case BackAndForth:
        return QStringLiteral("Frequency: %1\nVelocity: %2").arg(m_frequency, 0, 'f', 2).arg(m_vel);
    case DriveCustom:
        return QStringLiteral("Velocity Left: %1\nVelocity Right: %2").arg(m_vel).arg(m_velRight);
    default:
        return QStringLiteral("unkonwn primitive");
    }
}

QPixmap *MotorPrimitive::dragPixmap()
{
    m_dragPixmap =
        std::make_unique<QPixmap>(PrimitivePainter::dragImage(size(), m_color, m_label, font()));
    return m_dragPixmap.get();
}

void MotorPrimitive::writeDragRecord(QDataStream &out) const
{
    out << qint32(m_type) << m_frequency << m_vel << m_velRight;
}

void MotorPrimitive::writeFileRecord(QDataStream &out) const
{
    out << m_frequency << m_vel << m_velRight << qint32(recordWidth()) << qint32(height())
        << qint8(m_type) << qint32(m_span) << qint32(m_startBeat);
}

void MotorPrimitive::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const char *name = kindName(m_type);
    const int type = m_type;
    const qint16 vel = m_vel;
    const qint16 velRight = m_velRight;
    PrimitivePainter::paintWidget(
        painter, size(), m_color, m_label, m_selected,
        name ? QCoreApplication::translate("MotorBox", name) : QString(),
        [type, vel, velRight](QPainter &p, const QRectF &area, const QColor &ink) {
            drawPattern(p, area, ink, type, vel, velRight);
        });
}

void MotorPrimitive::drawPattern(QPainter &painter, const QRectF &area, const QColor &ink, int type,
                                 qint16 vel, qint16 velRight)
{
    if (type < 0 || type >= KindCount)
        return;
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    int left = sign(vel);
    int right = sign(vel);
    bool swings = false;
    switch (type) {
    case Spin:
        right = -left;
        break;
    case Twist:
    case BackAndForth:
        swings = vel != 0;
        break;
    case DriveCustom:
        right = sign(velRight);
        break;
    default:
        break;
    }
    // The left wheel's arrow, then the right wheel's, a wheel base apart.
    const qreal gap = qMin<qreal>(10.0, area.width() / 2);
    const QRectF wheel(area.left(), area.top(), gap, area.height());
    PrimitivePainter::drawWheelArrow(painter, wheel, ink, left, swings);
    PrimitivePainter::drawWheelArrow(painter, wheel.translated(gap, 0), ink, right, swings);
}
