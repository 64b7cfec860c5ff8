#ifndef ZUMBO_MOTORPRIMITIVE_H
#define ZUMBO_MOTORPRIMITIVE_H

#include <QColor>
#include <QDataStream>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QPaintEvent;
class QPainter;
class QRectF;

// One move of the robot's wheels: the record (kind, frequency, velocities,
// place on the track) and the small widget that shows it.
class MotorPrimitive : public QWidget
{
    Q_OBJECT

public:
    enum Kind
    {
        DriveStraight = 0,
        Spin = 1,
        Twist = 2,
        BackAndForth = 3,
        DriveCustom = 4
    };
    static constexpr int KindCount = 5;

    MotorPrimitive(QWidget *parent, int width, int height);
    // Reads a drag record (kind, frequency, velocity, right velocity). A short
    // record leaves the stream's status at ReadPastEnd.
    MotorPrimitive(QWidget *parent, int width, int height, QDataStream &in);
    // Reads a file record (frequency, velocities, width, height, kind byte,
    // span, start beat).
    MotorPrimitive(QWidget *parent, QDataStream &in);
    ~MotorPrimitive() override;

    // Palette name of a kind, untranslated (the palette passes it through tr());
    // nullptr outside 0 to 4.
    static const char *kindName(int code);

    void setType(int code);
    int type() const { return m_type; }
    void setFrequency(double frequency) { m_frequency = frequency; }
    double frequency() const { return m_frequency; }
    void setVel(qint16 vel) { m_vel = vel; }
    qint16 vel() const { return m_vel; }
    void setVelRight(qint16 vel) { m_velRight = vel; }
    qint16 velRight() const { return m_velRight; }
    QColor color() const { return m_color; }
    QString label() const { return m_label; }

    void select();
    void deselect();
    bool isSelected() const { return m_selected; }
    void setSpan(int span) { m_span = span; }
    int span() const { return m_span; }
    void setStartBeat(int startBeat) { m_startBeat = startBeat; }
    int startBeat() const { return m_startBeat; }

    // Wheel velocities at beat offset x (beats since the first covered beat).
    void motorState(double x, qint16 &left, qint16 &right) const;

    QString toolTipText() const;
    // The small drawing of a move shown on a placed primitive: each wheel's
    // direction as an arrow.
    static void drawPattern(QPainter &painter, const QRectF &area, const QColor &ink, int type,
                            qint16 vel, qint16 velRight);
    // Makes the drag image; the primitive keeps it until the next call.
    QPixmap *dragPixmap();
    void writeDragRecord(QDataStream &out) const;
    void writeFileRecord(QDataStream &out) const;
    // The width a file record carries: the width at the default zoom, which
    // the track pins before it draws the primitive at another zoom, so that
    // the choreography file does not depend on the zoom. Until pinned, the
    // widget's own width.
    void setRecordWidth(int width) { m_recordWidth = width; }
    int recordWidth() const { return m_recordWidth >= 0 ? m_recordWidth : width(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init(int width, int height);

    double m_frequency = 1.0;
    qint16 m_vel = 50;
    qint16 m_velRight = -10;
    QString m_label;
    QColor m_color;
    int m_type = Twist;
    std::unique_ptr<QPixmap> m_dragPixmap;
    bool m_selected = false;
    int m_span = 0;
    int m_startBeat = 0;
    int m_recordWidth = -1;
};

#endif
