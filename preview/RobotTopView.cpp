/*
 * Paints one control frame as a robot seen from above, scaled to the shorter side of the widget.
 * setFrame() stores the frame and requests a repaint, and paintEvent() derives the whole picture
 * from that stored frame. The body is drawn first, then the LEDs over it, then the wheels with
 * their arrows and numbers.
 */
#include "RobotTopView.h"

#include "Constants.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int MinimumSide = 110;
constexpr int PreferredSide = 160;
constexpr qreal BodyShare = 0.36;       // body radius relative to the shorter side
constexpr qreal WheelLengthShare = 0.5; // of the body radius, both ways from the axle
constexpr qreal WheelWidth = 10.0;
constexpr qreal ArrowShare = 0.9; // arrow length at velocity 100, of the body radius
constexpr qreal ArrowHead = 6.0;
constexpr double FullVelocity = 100.0;
const QColor BodyColor(70, 76, 86);
const QColor LedOn(255, 60, 40);
const QColor LedOff(40, 40, 40);
const QColor ForwardColor(40, 150, 60);
const QColor BackwardColor(200, 60, 40);

// Draws up for a positive length and down for a negative one, since widget y grows downwards. The
// head takes the colour of the current pen, so set the pen first.
void drawArrow(QPainter &p, QPointF from, qreal length)
{
    const QPointF to(from.x(), from.y() - length);
    p.drawLine(from, to);
    // Puts the base of the head behind its tip. From y 100 with length 30 the tip is at 70 and the
    // base at 76; with length -30 they are at 130 and 124.
    const qreal dir = length >= 0 ? 1.0 : -1.0;
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to + QPointF(-ArrowHead, dir * ArrowHead));
    head.lineTo(to + QPointF(ArrowHead, dir * ArrowHead));
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}
} // namespace

RobotTopView::RobotTopView(QWidget *parent) : QWidget(parent)
{
    // Both wheels stand still until the first setFrame(); the bytes hold an encoded velocity, so
    // zero goes through velocityByte().
    m_frame.leftByte = m_frame.rightByte = ControlSignal::velocityByte(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString RobotTopView::ledCaption(int bit)
{
    return QString::number(bit + Zumbo::FirstLedNumber);
}

QSize RobotTopView::sizeHint() const
{
    return QSize(PreferredSide, PreferredSide);
}

QSize RobotTopView::minimumSizeHint() const
{
    return QSize(MinimumSide, MinimumSide);
}

void RobotTopView::setFrame(const ControlFrame &frame)
{
    // Skips the repaint when the picture would not change; frame() then still returns the frame
    // stored earlier.
    if (frame.sameContent(m_frame))
        return;
    m_frame = frame;
    update();
}

void RobotTopView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    const qreal side = qMin(width(), height());
    const qreal r = side * BodyShare;
    const QPointF c(width() / 2.0, height() / 2.0 + r * 0.1);

    p.setPen(Qt::NoPen);
    p.setBrush(BodyColor);
    p.drawEllipse(c, r, r);

    // LEDs in a row across the front, LED 0 at the robot's left.
    const qreal spacing = 1.6 * r / Zumbo::LedCount;
    // The row spans 0.8 r to each side of the centre, divided into equal slots. At a side of 160,
    // r is 57.6, and eight LEDs get slots of 11.52 pixels.
    const qreal ledRadius = spacing * 0.38;
    const qreal ledY = c.y() - r * 0.45;
    QFont small = font();
    // The lower bound keeps captions legible and the size positive, which setPointSizeF()
    // requires.
    small.setPointSizeF(qMax(6.0, spacing * 0.45));
    p.setFont(small);
    for (int bit = 0; bit < Zumbo::LedCount; ++bit) {
        // Adding 0.5 centres the LED in its slot; the lowest bit of the LED mask is the leftmost.
        const QPointF at(c.x() - 0.8 * r + spacing * (bit + 0.5), ledY);
        const bool lit = (m_frame.leds >> bit) & 1;
        p.setPen(QPen(lit ? LedOn.lighter(140) : QColor(110, 110, 110), 1));
        p.setBrush(lit ? LedOn : LedOff);
        p.drawEllipse(at, ledRadius, ledRadius);
        p.setPen(Qt::white);
        p.drawText(QRectF(at.x() - spacing / 2, ledY + ledRadius, spacing, spacing),
                   Qt::AlignHCenter | Qt::AlignTop, ledCaption(bit));
    }

    // Wheels on the axle through the centre, each with its velocity.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const qint16 velocities[] = {m_frame.left(), m_frame.right()};
    for (int w = 0; w < 2; ++w) {
        const qreal sign = w == 0 ? -1.0 : 1.0;
        // Half a wheel width beyond the radius, so the wheel's inner edge lies one body radius
        // from the centre line.
        const QPointF axle(c.x() + sign * (r + WheelWidth / 2), c.y() + r * 0.2);
        const qreal half = r * WheelLengthShare / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(axle.x() - WheelWidth / 2, axle.y() - half, WheelWidth, 2 * half),
                          3, 3);
        const qint16 v = velocities[w];
        // At zero length drawArrow() would still paint a head, so a standing wheel gets none.
        if (v != 0) {
            p.setPen(QPen(v > 0 ? ForwardColor : BackwardColor, 3));
            // FullVelocity is a double, so the division keeps fractions: velocity 50 with r 57.6
            // gives 25.92 pixels, and -50 the same downwards.
            drawArrow(p, axle, v / FullVelocity * r * ArrowShare);
        }
        // Set again for the number, as the pen is now either none or the arrow's colour.
        p.setPen(palette().windowText().color());
        const QRectF label(axle.x() - 30, axle.y() + half + 2, 60, 16);
        p.drawText(label, Qt::AlignCenter, QString::number(v));
    }
}
