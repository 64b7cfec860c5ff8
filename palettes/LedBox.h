#ifndef ZUMBO_LEDBOX_H
#define ZUMBO_LEDBOX_H

#include "PaletteBox.h"

#include <array>

class LedPrimitive;
class QCheckBox;

// The panel in which the user composes an LED pattern and drags it onto the
// LED track. The preview primitive shows the pattern and is what is dragged.
class LedBox : public PaletteBox
{
    Q_OBJECT

public:
    static constexpr int LedCount = 8;
    static constexpr int FrequencyCount = 9;

    explicit LedBox(QWidget *parent);

    LedPrimitive *preview() const { return m_preview; }
    // Payload of a drag whose pointer is at pointer (palette coordinates):
    // takes the LED mask from the check boxes first. The caller owns the result.
    QMimeData *createDragData(const QPoint &pointer) override;
    // The preview's drag record, the LED mask taken from the check boxes.
    QByteArray record();
    // Sets every control (and the preview) from a drag record, as when a
    // placed primitive is selected; announces nothing.
    void showRecord(const QByteArray &record);

public slots:
    void primitiveChanged() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void setPreviewFrequency(double frequency) override;
    QByteArray editedRecord() override { return record(); }
    QPixmap *dragPixmap() override;

private:
    void setLedCheckBoxesEnabled(bool enabled);
    qint16 checkedMask() const;

    LedPrimitive *m_preview = nullptr;
    std::array<QCheckBox *, LedCount> m_ledCheckBoxes{};
};

#endif
