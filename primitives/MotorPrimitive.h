#ifndef ZUMBO_MOTORPRIMITIVE_H
#define ZUMBO_MOTORPRIMITIVE_H

#include "MotorRecord.h"

#include <QColor>
#include <QDataStream>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QPaintEvent;
class QPainter;
class QRectF;

// The small widget that shows one move of the robot's wheels; it holds the
// move's record (kind, frequency, velocities, place on the track), which
// evaluates the wheel states.
class MotorPrimitive : public QWidget
{
    Q_OBJECT

public:
    // The record this widget shows; a track of these holds such records.
    using Record = MotorRecord;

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
    int type() const { return m_record.kind(); }
    void setFrequency(double frequency) { m_record.setFrequency(frequency); }
    double frequency() const { return m_record.frequency(); }
    void setVel(qint16 vel) { m_record.setVel(vel); }
    qint16 vel() const { return m_record.vel(); }
    void setVelRight(qint16 vel) { m_record.setVelRight(vel); }
    qint16 velRight() const { return m_record.velRight(); }
    QColor color() const { return m_color; }
    QString label() const { return m_label; }

    void select();
    void deselect();
    bool isSelected() const { return m_selected; }
    void setSpan(int span) { m_record.setSpan(span); }
    int span() const { return m_record.span(); }
    void setStartBeat(int startBeat) { m_record.setStartBeat(startBeat); }
    int startBeat() const { return m_record.startBeat(); }

    // The record this widget shows; the encoder and the preview evaluate it.
    MotorRecord &record() { return m_record; }
    const MotorRecord &record() const { return m_record; }
    // Wheel velocities at beat offset x (beats since the first covered beat).
    void motorState(double x, qint16 &left, qint16 &right) const
    {
        m_record.motorState(x, left, right);
    }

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

    MotorRecord m_record;
    QString m_label;
    QColor m_color;
    std::unique_ptr<QPixmap> m_dragPixmap;
    bool m_selected = false;
    int m_recordWidth = -1;
};

#endif
