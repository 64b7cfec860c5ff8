#ifndef ZUMBO_PALETTEBOX_H
#define ZUMBO_PALETTEBOX_H

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QPixmap;
class QRadioButton;
class QVBoxLayout;

// What the LED and the motor palette share: a column of kind buttons, a grid
// of frequency buttons, the preview primitive that is dragged onto a track,
// and the announcement of every edit the user makes as a drag record. The
// palette itself builds its controls with these pieces and lays them out.
class PaletteBox : public QWidget
{
    Q_OBJECT

public:
    // One button of the frequency grid: its caption (translated in the
    // palette's own context), the frequency it sets and its cell.
    struct FrequencyChoice
    {
        const char *caption;
        double value;
        int row;
        int column;
    };

    // Payload of a drag whose pointer is at pointer (palette coordinates).
    // The caller owns the result.
    virtual QMimeData *createDragData(const QPoint &pointer) = 0;
    // The preview primitive, which is what is dragged.
    QWidget *previewWidget() const { return m_previewWidget; }

signals:
    // The user changed a control; continuing is true while a control is
    // still being dragged, so that the steps of one gesture can merge.
    void recordEdited(const QByteArray &record, bool continuing);

public slots:
    // Sets the preview and the controls for the checked kind button.
    virtual void primitiveChanged() = 0;
    // Sets the preview's frequency from the checked frequency button.
    void frequencyChanged();

protected:
    // `trackColor` names the color of the track the palette's primitives go on.
    PaletteBox(QWidget *parent, const char *trackColor);

    // The dragged preview, a child of the palette.
    void setPreviewWidget(QWidget *preview) { m_previewWidget = preview; }

    // A caption label in the palettes' font.
    QLabel *createCaption(const QString &text);
    // One button per kind, named by `kindName` and stacked in `layoutOrder`
    // (every kind once); `initialKind` is checked.
    QVBoxLayout *createKindButtons(int kindCount, const char *(*kindName)(int),
                                   const int *layoutOrder, int initialKind);
    QRadioButton *kindButton(int kind) const { return m_kindButtons[size_t(kind)]; }
    // The frequency caption and the grid of `count` choices; `initial` is checked.
    QLabel *createFrequencyCaption();
    QGridLayout *createFrequencyButtons(const FrequencyChoice *choices, int count, int initial);
    void setFrequencyButtonsDisabled(bool disabled);
    // Checks the button offering `frequency`, if one does, and sets the
    // preview to it: a frequency no button offers stays on the preview alone.
    void showFrequency(double frequency);

    // While showing a record the palette announces nothing.
    void setShowing(bool showing) { m_showing = showing; }
    // Emits recordEdited for a change the user made.
    void announce();

    virtual void setPreviewFrequency(double frequency) = 0;
    // The drag record the controls make now.
    virtual QByteArray editedRecord() = 0;
    // True while the user still drags a control.
    virtual bool gestureContinues() const { return false; }
    virtual QPixmap *dragPixmap() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startDrag(const QPoint &pointer);
    QString translated(const char *text) const;

    QWidget *m_previewWidget = nullptr;
    std::vector<QRadioButton *> m_kindButtons; // indexed by kind code
    const FrequencyChoice *m_frequencies = nullptr;
    std::vector<QRadioButton *> m_frequencyButtons;
    QPoint m_dragStart;
    // True from a left press on the preview until the next press.
    bool m_pressedOnPreview = false;
    QColor m_backgroundColor;
    // True while the palette shows a record.
    bool m_showing = false;
};

#endif
