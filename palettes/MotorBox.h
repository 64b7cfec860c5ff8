#ifndef ZUMBO_MOTORBOX_H
#define ZUMBO_MOTORBOX_H

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <array>

class MotorPrimitive;
class QLabel;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QRadioButton;
class QSlider;

// The panel in which the user composes a wheel move and drags it onto the
// motor track. The preview primitive follows every control at once.
class MotorBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr int FrequencyCount = 5;

    explicit MotorBox(QWidget *parent);

    MotorPrimitive *preview() const { return m_preview; }
    // Payload of a drag whose pointer is at pointer (palette coordinates).
    // The caller owns the result.
    QMimeData *createDragData(const QPoint &pointer);
    // The preview's drag record.
    QByteArray record() const;
    // Sets every control (and the preview) from a drag record, as when a
    // placed primitive is selected; announces nothing.
    void showRecord(const QByteArray &record);

signals:
    // The user changed a control; continuing is true while a slider is
    // still being dragged, so that the steps of one gesture can merge.
    void recordEdited(const QByteArray &record, bool continuing);

public slots:
    void primitiveChanged();
    void frequencyChanged();
    void velChanged(int vel);
    void velRightChanged(int vel);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setFrequencyButtonsDisabled(bool disabled);
    void startDrag(const QPoint &pointer);
    void announce();
    QSlider *createVelocitySlider(int value);
    QLabel *createValueLabel(const QFont &font);

    std::array<QRadioButton *, 5> m_moveButtons{}; // indexed by kind code
    QLabel *m_velLabel = nullptr;
    MotorPrimitive *m_preview = nullptr;
    QPoint m_dragStart;
    QColor m_backgroundColor;
    QLabel *m_velRightValueLabel = nullptr;
    QLabel *m_velValueLabel = nullptr;
    QSlider *m_velSlider = nullptr;
    QSlider *m_velRightSlider = nullptr;
    std::array<QRadioButton *, FrequencyCount> m_frequencyButtons{};
    // True while showRecord sets the controls.
    bool m_showing = false;
};

#endif
