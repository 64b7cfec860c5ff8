#ifndef ZUMBO_LEDBOX_H
#define ZUMBO_LEDBOX_H

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <array>

class LedPrimitive;
class QCheckBox;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QRadioButton;

// The panel in which the user composes an LED pattern and drags it onto the
// LED track. The preview primitive shows the pattern and is what is dragged.
class LedBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr int LedCount = 8;
    static constexpr int FrequencyCount = 9;

    explicit LedBox(QWidget *parent);

    LedPrimitive *preview() const { return m_preview; }
    // Payload of a drag whose pointer is at pointer (palette coordinates):
    // takes the LED mask from the check boxes first. The caller owns the result.
    QMimeData *createDragData(const QPoint &pointer);
    // The preview's drag record, the LED mask taken from the check boxes.
    QByteArray record();
    // Sets every control (and the preview) from a drag record, as when a
    // placed primitive is selected; announces nothing.
    void showRecord(const QByteArray &record);

signals:
    // The user changed a control; continuing is true while a control is
    // still being dragged, so that the steps of one gesture can merge.
    void recordEdited(const QByteArray &record, bool continuing);

public slots:
    void primitiveChanged();
    void frequencyChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setLedCheckBoxesEnabled(bool enabled);
    void setFrequencyButtonsDisabled(bool disabled);
    void startDrag(const QPoint &pointer);
    void announce();
    qint16 checkedMask() const;

    std::array<QRadioButton *, 5> m_patternButtons{}; // indexed by kind code
    LedPrimitive *m_preview = nullptr;
    QPoint m_dragStart;
    QColor m_backgroundColor;
    std::array<QCheckBox *, LedCount> m_ledCheckBoxes{};
    std::array<QRadioButton *, FrequencyCount> m_frequencyButtons{};
    // True while showRecord sets the controls.
    bool m_showing = false;
};

#endif
