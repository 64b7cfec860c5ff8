/*
 * Shows one wheel move as a fixed-size widget and passes its record to and from streams. The
 * constructors fill the record and then call setType, which caches the colour and label for
 * painting and for the drag image. Kind and velocities are read from the record whenever they are
 * needed. The drawing reduces the velocities to their signs and shows them as two wheel arrows.
 */
#include "MotorPrimitive.h"

#include "PrimitivePainter.h"
#include "TrackSection.h"

#include <QCoreApplication>
#include <QPainter>
#include <QtGlobal>

namespace {

struct MotorKind
{
    const char *name;
    const char *label;
    const char *color;
};

// Indexed by kind code. The names are the palette's captions; its tr() context
// is "MotorBox".
const MotorKind Kinds[MotorRecord::KindCount] = {
    {QT_TRANSLATE_NOOP("MotorBox", "Drive Straight"), "D", "azure"},
    {QT_TRANSLATE_NOOP("MotorBox", "Spin"), "S", "darkorchid"},
    {QT_TRANSLATE_NOOP("MotorBox", "Twist"), "T", "gold"},
    {QT_TRANSLATE_NOOP("MotorBox", "Back and Forth"), "B", "lightblue"},
    {QT_TRANSLATE_NOOP("MotorBox", "Drive Custom"), "C", "lightgreen"},
};

bool isKind(int code)
{
    return MotorRecord::isKind(code);
}

} // namespace

MotorPrimitive::MotorPrimitive(QWidget *parent, int width, int height) : QWidget(parent)
{
    init(width, height);
    // init does not choose a kind in this class, so a new move gets its default here.
    setType(MotorRecord::Twist);
}

MotorPrimitive::MotorPrimitive(QWidget *parent, int width, int height, QDataStream &in)
    : QWidget(parent)
{
    init(width, height);
    m_record.readDragRecord(in);
    // Reading fills the record alone; passing its kind back through setType is what sets the
    // matching colour and label.
    setType(m_record.kind());
}

MotorPrimitive::MotorPrimitive(QWidget *parent, QDataStream &in) : QWidget(parent)
{
    // The record can be read before init because init touches only the size and the close
    // behaviour, not the record. It also raises a negative width or height from the stream to 0.
    const TrackSection::Layout layout = TrackSection::readRecord(in, m_record);
    init(layout.width, layout.height);
    setType(m_record.kind());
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
    m_record.setKind(code);
    // The code indexes Kinds, so the test must come first; for a code outside the table the
    // previous colour and label stay.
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

QString MotorPrimitive::toolTipText() const
{
    // Each kind lists only the values that matter to it. In DriveCustom, vel is the left wheel's
    // velocity; the other kinds do not show velRight.
    switch (m_record.kind()) {
    case MotorRecord::DriveStraight:
    case MotorRecord::Spin:
        return QStringLiteral("Velocity: %1").arg(m_record.vel());
    case MotorRecord::Twist:
    case MotorRecord::BackAndForth:
        return QStringLiteral("Frequency: %1\nVelocity: %2")
            .arg(m_record.frequency(), 0, 'f', 2)
            .arg(m_record.vel());
    case MotorRecord::DriveCustom:
        return QStringLiteral("Velocity Left: %1\nVelocity Right: %2")
            .arg(m_record.vel())
            .arg(m_record.velRight());
    default:
        return QStringLiteral("unkonwn primitive");
    }
}

QPixmap *MotorPrimitive::dragPixmap()
{
    // The assignment destroys the previous image, so a pointer from an earlier call is invalid
    // from here on.
    m_dragPixmap =
        std::make_unique<QPixmap>(PrimitivePainter::dragImage(size(), m_color, m_label, font()));
    return m_dragPixmap.get();
}

void MotorPrimitive::writeDragRecord(QDataStream &out) const
{
    m_record.writeDragRecord(out);
}

void MotorPrimitive::writeFileRecord(QDataStream &out) const
{
    TrackSection::writeRecord(
        out, m_record,
        {qint32(recordWidth()), qint32(height()), qint32(m_record.span()), m_record.startBeat()});
}

void MotorPrimitive::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // For a kind outside the table the name is null and an empty string is passed on, which makes
    // the painter fall back to the label.
    const char *name = kindName(m_record.kind());
    const int type = m_record.kind();
    const qint16 vel = m_record.vel();
    const qint16 velRight = m_record.velRight();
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
    // The switch's default branch serves DriveStraight, so an unknown code has to be turned away
    // here or it would be drawn as a straight drive.
    if (type < 0 || type >= MotorRecord::KindCount)
        return;
    // Gives 1, 0 or -1, because the arrows show direction and not speed: -200 becomes -1.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    int left = sign(vel);
    int right = sign(vel);
    bool swings = false;
    switch (type) {
    case MotorRecord::Spin:
        // The wheels turn against each other: a positive vel points the left arrow up and the
        // right one down.
        right = -left;
        break;
    case MotorRecord::Twist:
    case MotorRecord::BackAndForth:
        // Both kinds draw alike: with a nonzero velocity each wheel gets an arrow with two heads,
        // with zero a dot.
        swings = vel != 0;
        break;
    case MotorRecord::DriveCustom:
        right = sign(velRight);
        break;
    default:
        break;
    }
    // The left wheel's arrow, then the right wheel's, a wheel base apart.
    const qreal gap = qMin<qreal>(10.0, area.width() / 2);
    // The gap is also the width of a wheel's box. An area 30 wide gives boxes of 10, one 12 wide
    // gives boxes of 6, so the right box does not pass the area's edge.
    const QRectF wheel(area.left(), area.top(), gap, area.height());
    PrimitivePainter::drawWheelArrow(painter, wheel, ink, left, swings);
    PrimitivePainter::drawWheelArrow(painter, wheel.translated(gap, 0), ink, right, swings);
}
