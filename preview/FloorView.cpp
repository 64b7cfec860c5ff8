/*
 * Draws the floor as a centred square with the path driven so far and the robot on it. setPath()
 * sets the poses and the scale, while setProgress() only changes how much of the path is shown and
 * where the robot is, so it repaints without rebuilding the points. These are stored in widget
 * pixels, which is why a resize has to rebuild them too.
 */
#include "FloorView.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int MinimumSide = 110;
constexpr int PreferredSide = 160;
constexpr qreal Margin = 6.0;
constexpr qreal ThinDistance = 1.0; // pixels between kept path points
constexpr qreal RobotRadius = 5.0;
constexpr double GridStep = 0.5; // metres
const QColor FloorColor(235, 232, 220);
const QColor GridColor(210, 205, 190);
const QColor PathColor(30, 90, 200);
const QColor EdgeColor(90, 90, 90);
const QColor OffFloorColor(220, 30, 30);
} // namespace

FloorView::FloorView(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FloorView::sizeHint() const
{
    return QSize(PreferredSide, PreferredSide);
}

QSize FloorView::minimumSizeHint() const
{
    return QSize(MinimumSide, MinimumSide);
}

void FloorView::setPath(const std::vector<FloorPath::Pose> &poses, double floorSize)
{
    m_poses = poses;
    m_floorSize = floorSize;
    // A path that leaves the floor is shown whole, the floor smaller within it.
    m_shownSize = floorSize;
    // Doubled because the shown square reaches equally far to both sides of the centre: a pose at
    // x = 3 on a 4 m floor needs 6 m.
    for (const FloorPath::Pose &pose : m_poses)
        m_shownSize = std::max({m_shownSize, 2 * std::abs(pose.x), 2 * std::abs(pose.y)});
    // A new path may be shorter than the progress made on the old one.
    m_count = std::min(m_count, m_poses.size());
    rebuildPolygon();
    update();
}

void FloorView::setProgress(size_t count, const FloorPath::Pose &pose)
{
    m_count = std::min(count, m_poses.size());
    m_pose = pose;
    update();
}

bool FloorView::robotOffFloor() const
{
    const double half = m_floorSize / 2.0;
    // Goes by the robot's centre; exactly on the edge still counts as on the floor.
    return std::abs(m_pose.x) > half || std::abs(m_pose.y) > half;
}

void FloorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuildPolygon();
}

QPointF FloorView::toWidget(double x, double y) const
{
    const qreal side = qMin(width(), height()) - 2 * Margin;
    const qreal scale = side / m_shownSize;
    // Widget y grows downwards, so y is subtracted. In a 160 by 160 widget showing 4 m, a metre is
    // 37 pixels and (1, 1) lands at (117, 43).
    return QPointF(width() / 2.0 + x * scale, height() / 2.0 - y * scale);
}

void FloorView::rebuildPolygon()
{
    m_polygon.clear();
    m_polygonIndex.clear();
    for (size_t k = 0; k < m_poses.size(); ++k) {
        const QPointF at = toWidget(m_poses[k].x, m_poses[k].y);
        // Measured from the last point kept, not from the last pose, so that many tiny moves add
        // up to a new point in the end.
        if (!m_polygon.isEmpty() && (at - m_polygon.back()).manhattanLength() < ThinDistance)
            continue;
        m_polygon.append(at);
        // Remembers which pose each point came from; the indices ascend, which the binary search
        // in paintEvent() relies on.
        m_polygonIndex.push_back(k);
    }
}

void FloorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    // The top left corner has the largest y, as toWidget() flips the axis; this gives the
    // rectangle a positive height.
    const QRectF floor(toWidget(-m_floorSize / 2, m_floorSize / 2),
                       toWidget(m_floorSize / 2, -m_floorSize / 2));
    p.fillRect(floor, FloorColor);
    p.setPen(QPen(GridColor, 1));
    // Starts one step inside the edge, as the border is drawn separately: a 2 m floor gets lines
    // at -0.5, 0 and 0.5.
    for (double g = -m_floorSize / 2 + GridStep; g < m_floorSize / 2; g += GridStep) {
        p.drawLine(toWidget(g, -m_floorSize / 2), toWidget(g, m_floorSize / 2));
        p.drawLine(toWidget(-m_floorSize / 2, g), toWidget(m_floorSize / 2, g));
    }
    const bool off = robotOffFloor();
    p.setPen(QPen(off ? OffFloorColor : EdgeColor, off ? 3 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(floor);

    // The path up to the current frame, then on to the robot.
    const auto end = std::lower_bound(m_polygonIndex.begin(), m_polygonIndex.end(), m_count);
    // Counts the points whose pose index is below m_count: with kept poses 0, 4 and 9 and a count
    // of 5, two points are drawn.
    const int points = int(end - m_polygonIndex.begin());
    p.setPen(QPen(PathColor, 1.5));
    if (points > 1)
        p.drawPolyline(m_polygon.constData(), points);
    // The robot's exact place closes the gap left by poses that were thinned out after the last
    // point.
    const QPointF robot = toWidget(m_pose.x, m_pose.y);
    if (points > 0)
        p.drawLine(m_polygon[points - 1], robot);
    // The stretches off the floor are drawn over in red.
    p.setPen(QPen(OffFloorColor, 2));
    // A stretch turns red as a whole when either of its ends is outside, even if it crosses the
    // edge midway.
    for (int k = 1; k < points; ++k) {
        if (!floor.contains(m_polygon[k - 1]) || !floor.contains(m_polygon[k]))
            p.drawLine(m_polygon[k - 1], m_polygon[k]);
    }
    if (points > 0 && off)
        p.drawLine(m_polygon[points - 1], robot);

    // The floor's size, and a warning while the robot is off it.
    p.setPen(off ? OffFloorColor : EdgeColor);
    const QString caption = off ? tr("off the floor") : tr("%1 m floor").arg(m_floorSize);
    p.drawText(floor.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignBottom, caption);

    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(off ? OffFloorColor : QColor(70, 76, 86));
    p.drawEllipse(robot, RobotRadius, RobotRadius);
    // The sine is subtracted for the same flip as in toWidget(). The line is two radii long from
    // the centre, so half of it shows beyond the circle.
    const QPointF nose(robot.x() + 2 * RobotRadius * std::cos(m_pose.heading),
                       robot.y() - 2 * RobotRadius * std::sin(m_pose.heading));
    p.drawLine(robot, nose);
}
