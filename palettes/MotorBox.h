#ifndef ZUMBO_MOTORBOX_H
#define ZUMBO_MOTORBOX_H

#include "PaletteBox.h"

class MotorPrimitive;
class QLabel;
class QSlider;

// The panel in which the user composes a wheel move and drags it onto the
// motor track. The preview primitive follows every control at once.
class MotorBox : public PaletteBox
{
    Q_OBJECT

public:
    static constexpr int FrequencyCount = 5;

    explicit MotorBox(QWidget *parent);

    MotorPrimitive *preview() const { return m_preview; }
    // Payload of a drag whose pointer is at pointer (palette coordinates).
    // The caller owns the result.
    QMimeData *createDragData(const QPoint &pointer) override;
    // The preview's drag record.
    QByteArray record() const;
    // Sets every control (and the preview) from a drag record, as when a
    // placed primitive is selected; announces nothing.
    void showRecord(const QByteArray &record);

public slots:
    void primitiveChanged() override;
    void velChanged(int vel);
    void velRightChanged(int vel);

protected:
    void setPreviewFrequency(double frequency) override;
    QByteArray editedRecord() override { return record(); }
    // A slider still being dragged.
    bool gestureContinues() const override;
    QPixmap *dragPixmap() override;

private:
    QSlider *createVelocitySlider(int value);
    QLabel *createValueLabel(const QFont &font);

    QLabel *m_velLabel = nullptr;
    MotorPrimitive *m_preview = nullptr;
    QLabel *m_velRightValueLabel = nullptr;
    QLabel *m_velValueLabel = nullptr;
    QSlider *m_velSlider = nullptr;
    QSlider *m_velRightSlider = nullptr;
};

#endif
