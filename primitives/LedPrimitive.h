#ifndef ZUMBO_LEDPRIMITIVE_H
#define ZUMBO_LEDPRIMITIVE_H

#include "LedRecord.h"

#include <QColor>
#include <QDataStream>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QPaintEvent;
class QPainter;
class QRectF;

// The small widget that shows one LED pattern of a choreography; it holds the
// pattern's record (kind, frequency, LED mask, place on the track), which
// evaluates the LED states.
class LedPrimitive : public QWidget
{
    Q_OBJECT

public:
    // The record this widget shows; a track of these holds such records.
    using Record = LedRecord;

    LedPrimitive(QWidget *parent, int width, int height);
    // Reads a drag record (kind, frequency, mask). A short record leaves the
    // stream's status at ReadPastEnd.
    LedPrimitive(QWidget *parent, int width, int height, QDataStream &in);
    // Reads a file record (drag record, width, height, span, start beat).
    LedPrimitive(QWidget *parent, QDataStream &in);
    ~LedPrimitive() override;

    // Palette name of a kind, untranslated (the palette passes it through tr());
    // nullptr outside 0 to 4.
    static const char *kindName(int code);

    void setType(int code);
    int type() const { return m_record.kind(); }
    void setFrequency(double frequency) { m_record.setFrequency(frequency); }
    double frequency() const { return m_record.frequency(); }
    void setLedMask(qint16 mask) { m_record.setMask(mask); }
    qint16 ledMask() const { return m_record.mask(); }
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
    LedRecord &record() { return m_record; }
    const LedRecord &record() const { return m_record; }
    // LED state at beat offset x (beats since the first covered beat).
    quint16 ledState(double x) { return m_record.ledState(x); }
    // Number of states in the Random table; 0 until it is built.
    int randomCount() const { return m_record.randomCount(); }
    // Tells this primitive from every other one made in this run, even one
    // made later at the same address: each draws its own Random table.
    quint64 serial() const { return m_record.serial(); }

    QString toolTipText() const;
    // The small drawing of a kind's pattern shown on a placed primitive.
    static void drawPattern(QPainter &painter, const QRectF &area, const QColor &ink, int type,
                            quint8 mask);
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
    void readDragFields(QDataStream &in);

    LedRecord m_record;
    QString m_label;
    QColor m_color;
    std::unique_ptr<QPixmap> m_dragPixmap;
    bool m_selected = false;
    int m_recordWidth = -1;
};

#endif
