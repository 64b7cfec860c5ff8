#ifndef ZUMBO_LEDPRIMITIVE_H
#define ZUMBO_LEDPRIMITIVE_H

#include <QColor>
#include <QDataStream>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QPaintEvent;
class QPainter;
class QRectF;

// One LED pattern of a choreography: the record (kind, frequency, LED mask,
// place on the track) and the small widget that shows it.
class LedPrimitive : public QWidget
{
    Q_OBJECT

public:
    enum Kind
    {
        KnightRider = 0,
        Random = 1,
        Alternate = 2,
        Blink = 3,
        Constant = 4
    };
    static constexpr int KindCount = 5;
    // The Random table never grows beyond this many states.
    static constexpr int MaxRandomStates = 10000;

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
    int type() const { return m_type; }
    void setFrequency(double frequency);
    double frequency() const { return m_frequency; }
    void setLedMask(qint16 mask) { m_ledMask = mask; }
    qint16 ledMask() const { return m_ledMask; }
    QColor color() const { return m_color; }
    QString label() const { return m_label; }

    void select();
    void deselect();
    bool isSelected() const { return m_selected; }
    void setSpan(int span);
    int span() const { return m_span; }
    void setStartBeat(int startBeat) { m_startBeat = startBeat; }
    int startBeat() const { return m_startBeat; }

    // LED state at beat offset x (beats since the first covered beat).
    quint16 ledState(double x);
    // Number of states in the Random table; 0 until it is built.
    int randomCount() const { return m_randomCount; }
    // Tells this primitive from every other one made in this run, even one
    // made later at the same address: each draws its own Random table.
    quint64 serial() const { return m_serial; }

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
    void buildRandomTable();
    void growRandomTable();

    double m_frequency = 1.0;
    qint16 m_ledMask = 0x00FF;
    QString m_label;
    QColor m_color;
    int m_type = KnightRider;
    std::unique_ptr<QPixmap> m_dragPixmap;
    bool m_selected = false;
    int m_span = 0;
    int m_startBeat = 0;
    int m_recordWidth = -1;
    quint64 m_serial = 0;
    std::vector<quint16> m_randomTable;
    quint16 m_randomCount = 0;
    bool m_randomBuilt = false;
};

#endif
