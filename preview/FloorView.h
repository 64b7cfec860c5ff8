#ifndef ZUMBO_FLOORVIEW_H
#define ZUMBO_FLOORVIEW_H

#include "FloorPath.h"

#include <QPolygonF>
#include <QWidget>

#include <vector>

// The floor from above: the square of the floor, the robot's path so far and
// the robot itself; a robot off the floor turns the floor's edge red.
class FloorView : public QWidget
{
    Q_OBJECT

public:
    explicit FloorView(QWidget *parent = nullptr);

    // The poses of every frame; the view keeps a copy of what it draws.
    void setPath(const std::vector<FloorPath::Pose> &poses, double floorSize);
    // Shows the path up to pose `count` (exclusive) and the robot at `pose`.
    void setProgress(size_t count, const FloorPath::Pose &pose);
    bool robotOffFloor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointF toWidget(double x, double y) const;
    void rebuildPolygon();

    std::vector<FloorPath::Pose> m_poses;
    double m_floorSize = RobotGeometry::DefaultFloorSize;
    // The side of the square shown: the floor, or more for a path that leaves it.
    double m_shownSize = RobotGeometry::DefaultFloorSize;
    size_t m_count = 0;
    FloorPath::Pose m_pose;
    // The path in widget coordinates, thinned to points a pixel apart, with the
    // pose index each point came from.
    QPolygonF m_polygon;
    std::vector<size_t> m_polygonIndex;
};

#endif
