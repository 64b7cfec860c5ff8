/*
 * Provides what the palettes share: exclusive kind and frequency buttons, the report of edits, and
 * dragging the preview. A derived constructor sets its preview widget, then creates the buttons;
 * clicks update the preview through virtual methods and afterwards emit recordEdited with the
 * record the derived class supplies. Mouse presses and moves lead to startDrag(), which asks the
 * derived class for payload and pixmap.
 */
#include "PaletteBox.h"

#include "PaletteLook.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDrag>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

PaletteBox::PaletteBox(QWidget *parent, const char *trackColor)
    : QWidget(parent), m_backgroundColor(QString::fromLatin1(trackColor))
{
    PaletteLook::keepDisabledTextReadable(this);
}

// The class name is that of the actual object, so a LedBox looks up the context "LedBox" its
// tables are marked with. Called from this class's own constructor it would still give
// "PaletteBox".
QString PaletteBox::translated(const char *text) const
{
    // The palettes' texts belong to the palette class that shows them.
    return QCoreApplication::translate(metaObject()->className(), text);
}

QLabel *PaletteBox::createCaption(const QString &text)
{
    auto *caption = new QLabel(text, this);
    caption->setFont(PaletteLook::captionFont());
    return caption;
}

// Buttons are stored by kind code but laid out by layoutOrder, which must name each kind from 0 to
// kindCount - 1 once; a kind left out would get no group, layout or connections.
QVBoxLayout *PaletteBox::createKindButtons(int kindCount, const char *(*kindName)(int),
                                           const int *layoutOrder, int initialKind)
{
    // All radio buttons share this widget as parent, so separate groups keep a choice of kind from
    // clearing the chosen frequency.
    auto *group = new QButtonGroup(this);
    auto *layout = new QVBoxLayout;
    m_kindButtons.resize(size_t(kindCount));
    for (int kind = 0; kind < kindCount; ++kind) {
        m_kindButtons[size_t(kind)] = new QRadioButton(translated(kindName(kind)), this);
        m_kindButtons[size_t(kind)]->setFont(PaletteLook::captionFont());
    }
    m_kindButtons[size_t(initialKind)]->setChecked(true);
    for (int i = 0; i < kindCount; ++i) {
        QRadioButton *button = m_kindButtons[size_t(layoutOrder[i])];
        group->addButton(button);
        layout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &PaletteBox::primitiveChanged);
        // Connected second, so that the preview has taken the new kind when the record is read.
        connect(button, &QRadioButton::clicked, this, &PaletteBox::announce);
    }
    return layout;
}

QLabel *PaletteBox::createFrequencyCaption()
{
    QLabel *caption = createCaption(translated("Set Frequency\n [1/beats]:"));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return caption;
}

QGridLayout *PaletteBox::createFrequencyButtons(const FrequencyChoice *choices, int count,
                                                int initial)
{
    // Only the pointer is kept, so the table must outlive this widget. It is set before
    // frequencyChanged() runs below.
    m_frequencies = choices;
    auto *group = new QButtonGroup(this);
    auto *grid = new QGridLayout;
    m_frequencyButtons.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        m_frequencyButtons[size_t(i)] = new QRadioButton(translated(choices[i].caption), this);
        m_frequencyButtons[size_t(i)]->setFont(PaletteLook::captionFont());
        m_frequencyButtons[size_t(i)]->setToolTip(
            QCoreApplication::translate("PaletteBox", "%1 periods of the pattern per beat")
                .arg(translated(choices[i].caption)));
    }
    m_frequencyButtons[size_t(initial)]->setChecked(true);
    // Hands the initial frequency to the preview, which must therefore exist already.
    frequencyChanged();
    for (int i = 0; i < count; ++i) {
        QRadioButton *button = m_frequencyButtons[size_t(i)];
        group->addButton(button);
        grid->addWidget(button, choices[i].row, choices[i].column);
        connect(button, &QRadioButton::clicked, this, &PaletteBox::frequencyChanged);
        connect(button, &QRadioButton::clicked, this, &PaletteBox::announce);
    }
    return grid;
}

void PaletteBox::frequencyChanged()
{
    for (size_t i = 0; i < m_frequencyButtons.size(); ++i) {
        if (m_frequencyButtons[i]->isChecked()) {
            setPreviewFrequency(m_frequencies[i].value);
            return;
        }
    }
}

void PaletteBox::setFrequencyButtonsDisabled(bool disabled)
{
    for (QRadioButton *button : m_frequencyButtons)
        button->setDisabled(disabled);
}

// The comparison tolerates rounding in values such as 2/3. A frequency with no button, such as
// 0.75, leaves the earlier choice checked, yet the preview still takes the exact value.
void PaletteBox::showFrequency(double frequency)
{
    for (size_t i = 0; i < m_frequencyButtons.size(); ++i) {
        if (qFuzzyCompare(m_frequencies[i].value, frequency))
            m_frequencyButtons[i]->setChecked(true);
    }
    setPreviewFrequency(frequency);
}

void PaletteBox::announce()
{
    if (!m_showing)
        emit recordEdited(editedRecord(), gestureContinues());
}

void PaletteBox::mousePressEvent(QMouseEvent *event)
{
    // Set anew at each press, so a press elsewhere or with another button cancels an earlier one
    // on the preview.
    m_pressedOnPreview =
        event->button() == Qt::LeftButton && m_previewWidget->geometry().contains(event->pos());
    if (m_pressedOnPreview)
        m_dragStart = event->pos();
}

void PaletteBox::mouseMoveEvent(QMouseEvent *event)
{
    if (PaletteLook::startsDrag(this, m_pressedOnPreview, m_dragStart, event))
        startDrag(event->pos());
}

void PaletteBox::startDrag(const QPoint &pointer)
{
    // Qt deletes the drag once it has run.
    auto *drag = new QDrag(this);
    // The pointer's place within the preview: at (120, 310) with the preview at (100, 300) it is
    // (20, 10), so the pixmap stays under the pointer where it was gripped.
    drag->setHotSpot(pointer - m_previewWidget->pos());
    // The drag takes over the payload that createDragData() hands to its caller.
    drag->setMimeData(createDragData(pointer));
    drag->setPixmap(*dragPixmap());
    // Returns only when the drag has ended, by a drop or by cancelling.
    drag->exec(Qt::CopyAction);
}

void PaletteBox::paintEvent(QPaintEvent *)
{
    PaletteLook::paintBackground(this, isEnabled() ? m_backgroundColor
                                                   : PaletteLook::disabledBackgroundColor());
}
