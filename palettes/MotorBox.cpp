#include "MotorBox.h"

#include "Constants.h"
#include "DragPayload.h"
#include "MotorPrimitive.h"
#include "PaletteLook.h"

#include <QButtonGroup>
#include <QDataStream>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// How each move uses the controls, in the order primitiveChanged() tests them.
struct MoveRule
{
    int kind;
    bool frequencyEnabled;
    bool velRightEnabled;
    const char *velCaption;
};
const MoveRule MoveRules[] = {
    {MotorPrimitive::Twist, true, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity")},
    {MotorPrimitive::BackAndForth, true, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity")},
    {MotorPrimitive::DriveCustom, false, true, QT_TRANSLATE_NOOP("MotorBox", "Velocity Left:")},
    {MotorPrimitive::DriveStraight, false, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity:")},
    {MotorPrimitive::Spin, false, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity:")},
};

// Top-to-bottom order of the move buttons.
const int MoveLayoutOrder[] = {MotorPrimitive::Twist, MotorPrimitive::BackAndForth,
                               MotorPrimitive::DriveStraight, MotorPrimitive::Spin,
                               MotorPrimitive::DriveCustom};

struct FrequencyChoice
{
    const char *caption;
    double value;
    int row;
    int column;
};
// In the order frequencyChanged() tests them; row and column place each in its grid.
const FrequencyChoice Frequencies[MotorBox::FrequencyCount] = {
    {QT_TRANSLATE_NOOP("MotorBox", "1"), 1.0, 1, 1},
    {QT_TRANSLATE_NOOP("MotorBox", "2/3"), 2.0 / 3.0, 0, 1},
    {QT_TRANSLATE_NOOP("MotorBox", "1/2"), 0.5, 2, 0},
    {QT_TRANSLATE_NOOP("MotorBox", "1/3"), 1.0 / 3.0, 1, 0},
    {QT_TRANSLATE_NOOP("MotorBox", "1/4"), 0.25, 0, 0},
};
constexpr int InitialFrequency = 0; // "1"

constexpr int VelocityMinimum = -100;
constexpr int VelocityMaximum = 100;
constexpr int VelocityTickInterval = 10;
constexpr int SliderMaximumWidth = 200;
constexpr int InitialVel = 50;
constexpr int InitialVelRight = -10;
// The widest value a label shows; its width is fixed to this text's.
constexpr char WidestValue[] = "-100";

} // namespace

MotorBox::MotorBox(QWidget *parent) : QWidget(parent)
{
    PaletteLook::keepDisabledTextReadable(this);
    m_preview = new MotorPrimitive(this, PaletteLook::PreviewWidth, PaletteLook::PreviewHeight);
    const QFont captionFont = PaletteLook::captionFont();
    const QFont buttonFont = PaletteLook::captionFont();

    auto *moveCaption = new QLabel(tr("Moves"), this);
    moveCaption->setFont(captionFont);

    auto *moveGroup = new QButtonGroup(this);
    auto *moveLayout = new QVBoxLayout;
    for (int kind = 0; kind < MotorPrimitive::KindCount; ++kind) {
        m_moveButtons[kind] = new QRadioButton(tr(MotorPrimitive::kindName(kind)), this);
        m_moveButtons[kind]->setFont(buttonFont);
    }
    m_moveButtons[MotorPrimitive::Twist]->setChecked(true);
    for (int kind : MoveLayoutOrder) {
        moveGroup->addButton(m_moveButtons[kind]);
        moveLayout->addWidget(m_moveButtons[kind]);
        connect(m_moveButtons[kind], &QRadioButton::clicked, this, &MotorBox::primitiveChanged);
        connect(m_moveButtons[kind], &QRadioButton::clicked, this, &MotorBox::announce);
    }

    auto *frequencyCaption = new QLabel(tr("Set Frequency\n [1/beats]:"), this);
    frequencyCaption->setFont(captionFont);
    frequencyCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *frequencyGroup = new QButtonGroup(this);
    auto *frequencyGrid = new QGridLayout;
    for (int i = 0; i < FrequencyCount; ++i) {
        m_frequencyButtons[i] = new QRadioButton(tr(Frequencies[i].caption), this);
        m_frequencyButtons[i]->setFont(buttonFont);
    }
    m_frequencyButtons[InitialFrequency]->setChecked(true);
    frequencyChanged();
    for (int i = 0; i < FrequencyCount; ++i) {
        frequencyGroup->addButton(m_frequencyButtons[i]);
        frequencyGrid->addWidget(m_frequencyButtons[i], Frequencies[i].row, Frequencies[i].column);
        connect(m_frequencyButtons[i], &QRadioButton::clicked, this, &MotorBox::frequencyChanged);
        connect(m_frequencyButtons[i], &QRadioButton::clicked, this, &MotorBox::announce);
    }

    m_velLabel = new QLabel(tr("Velocity:"), this);
    m_velLabel->setObjectName(QStringLiteral("velLabel"));
    m_velLabel->setFont(captionFont);
    auto *velRightCaption = new QLabel(tr("Velocity Right:"), this);
    velRightCaption->setFont(captionFont);

    m_velRightValueLabel = createValueLabel(buttonFont);
    m_velRightValueLabel->setObjectName(QStringLiteral("velRightValueLabel"));
    m_velValueLabel = createValueLabel(buttonFont);
    m_velValueLabel->setObjectName(QStringLiteral("velValueLabel"));

    m_velSlider = createVelocitySlider(InitialVel);
    m_velSlider->setObjectName(QStringLiteral("velSlider"));
    velChanged(InitialVel);
    connect(m_velSlider, &QSlider::valueChanged, this, &MotorBox::velChanged);
    connect(m_velSlider, &QSlider::valueChanged, this, &MotorBox::announce);

    m_velRightSlider = createVelocitySlider(InitialVelRight);
    m_velRightSlider->setObjectName(QStringLiteral("velRightSlider"));
    velRightChanged(InitialVelRight);
    connect(m_velRightSlider, &QSlider::valueChanged, this, &MotorBox::velRightChanged);
    connect(m_velRightSlider, &QSlider::valueChanged, this, &MotorBox::announce);
    m_velRightSlider->setEnabled(false);

    auto *velRow = new QHBoxLayout;
    velRow->addWidget(m_velSlider);
    velRow->addWidget(m_velValueLabel);
    auto *velRightRow = new QHBoxLayout;
    velRightRow->addWidget(m_velRightSlider);
    velRightRow->addWidget(m_velRightValueLabel);

    primitiveChanged();

    auto *dragCaption = new QLabel(tr("Drag Me:"), this);
    dragCaption->setFont(captionFont);

    auto *grid = new QGridLayout(this);
    grid->addWidget(moveCaption, 0, 0, Qt::AlignLeft);
    grid->addLayout(moveLayout, 0, 1);
    grid->addWidget(frequencyCaption, 1, 0);
    grid->addLayout(frequencyGrid, 1, 1);
    grid->addWidget(m_velLabel, 2, 0);
    grid->addLayout(velRow, 2, 1);
    grid->addWidget(velRightCaption, 3, 0);
    grid->addLayout(velRightRow, 3, 1);
    grid->addWidget(dragCaption, 4, 0);
    grid->addWidget(m_preview, 4, 1);

    m_backgroundColor = QColor(QString::fromLatin1(Zumbo::MotorTrackColor));
}

QSlider *MotorBox::createVelocitySlider(int value)
{
    auto *slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(VelocityMinimum, VelocityMaximum);
    slider->setTickInterval(VelocityTickInterval);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setMaximumWidth(SliderMaximumWidth);
    slider->setValue(value);
    return slider;
}

QLabel *MotorBox::createValueLabel(const QFont &font)
{
    auto *label = new QLabel(QString::fromLatin1(WidestValue), this);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed to the widest value, measured as the label will draw it, so the
    // row does not shift as the value changes.
    label->setFixedWidth(
        label->fontMetrics().size(Qt::TextSingleLine, QString::fromLatin1(WidestValue)).width());
    return label;
}

void MotorBox::primitiveChanged()
{
    for (const MoveRule &rule : MoveRules) {
        if (m_moveButtons[rule.kind]->isChecked()) {
            m_preview->setType(rule.kind);
            setFrequencyButtonsDisabled(!rule.frequencyEnabled);
            m_velSlider->setEnabled(true);
            m_velRightSlider->setEnabled(rule.velRightEnabled);
            m_velLabel->setText(tr(rule.velCaption));
            return;
        }
    }
}

void MotorBox::frequencyChanged()
{
    for (int i = 0; i < FrequencyCount; ++i) {
        if (m_frequencyButtons[i]->isChecked()) {
            m_preview->setFrequency(Frequencies[i].value);
            return;
        }
    }
}

void MotorBox::velChanged(int vel)
{
    m_preview->setVel(qint16(vel));
    m_velValueLabel->setText(QString::number(vel));
}

void MotorBox::velRightChanged(int vel)
{
    m_preview->setVelRight(qint16(vel));
    m_velRightValueLabel->setText(QString::number(vel));
}

void MotorBox::setFrequencyButtonsDisabled(bool disabled)
{
    for (QRadioButton *button : m_frequencyButtons)
        button->setDisabled(disabled);
}

QByteArray MotorBox::record() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    m_preview->writeDragRecord(out);
    return bytes;
}

void MotorBox::showRecord(const QByteArray &record)
{
    QDataStream in(record);
    Zumbo::setStreamFormat(in);
    qint32 kind = -1;
    double frequency = 0.0;
    qint16 vel = 0;
    qint16 velRight = 0;
    in >> kind >> frequency >> vel >> velRight;
    if (in.status() != QDataStream::Ok || !MotorPrimitive::kindName(kind))
        return;
    m_showing = true;
    m_moveButtons[size_t(kind)]->setChecked(true);
    primitiveChanged();
    // A frequency no button offers stays on the preview alone.
    for (int i = 0; i < FrequencyCount; ++i) {
        if (qFuzzyCompare(Frequencies[i].value, frequency))
            m_frequencyButtons[size_t(i)]->setChecked(true);
    }
    m_preview->setFrequency(frequency);
    m_velSlider->setValue(vel);
    m_velRightSlider->setValue(velRight);
    // Values beyond the sliders' range stay on the preview.
    velChanged(vel);
    velRightChanged(velRight);
    m_showing = false;
}

void MotorBox::announce()
{
    if (!m_showing)
        emit recordEdited(record(),
                          m_velSlider->isSliderDown() || m_velRightSlider->isSliderDown());
}

QMimeData *MotorBox::createDragData(const QPoint &pointer)
{
    return DragPayload::create(Zumbo::MotorMimeType, pointer - m_preview->pos(), *m_preview);
}

void MotorBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_preview->geometry().contains(event->pos()))
        m_dragStart = event->pos();
}

void MotorBox::mouseMoveEvent(QMouseEvent *event)
{
    if (PaletteLook::startsDrag(this, m_preview, m_dragStart, event))
        startDrag(event->pos());
}

void MotorBox::startDrag(const QPoint &pointer)
{
    // Qt deletes the drag once it has run.
    auto *drag = new QDrag(this);
    drag->setHotSpot(pointer - m_preview->pos());
    drag->setMimeData(createDragData(pointer));
    drag->setPixmap(*m_preview->dragPixmap());
    drag->exec(Qt::CopyAction);
}

void MotorBox::paintEvent(QPaintEvent *)
{
    PaletteLook::paintBackground(this, m_backgroundColor);
}
