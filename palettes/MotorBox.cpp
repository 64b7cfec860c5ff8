/*
 * Builds the motor palette, in which each control writes straight to the preview primitive, so the
 * preview alone is the source of records and drag payloads. Sliders reach it through velChanged()
 * and velRightChanged(), buttons through primitiveChanged() and setPreviewFrequency(); announce()
 * then reports the edit. showRecord() sets controls and preview from a record while announcements
 * are held back.
 */
#include "MotorBox.h"

#include "Constants.h"
#include "DragPayload.h"
#include "MotorPrimitive.h"
#include "PaletteLook.h"

#include <QDataStream>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// How each move uses the controls, in the order primitiveChanged() tests them.
struct MoveRule
{
    // Code of the move, also the index of its button in kindButton().
    int kind;
    bool frequencyEnabled;
    // Set for DriveCustom alone, the one move with separate wheel velocities.
    bool velRightEnabled;
    // Untranslated text marked for the translation tools; primitiveChanged() translates it when
    // the move is chosen.
    const char *velCaption;
};
// A move without a row here would leave the preview and the controls as they were when its button
// is clicked.
const MoveRule MoveRules[] = {
    {MotorRecord::Twist, true, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity")},
    {MotorRecord::BackAndForth, true, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity")},
    {MotorRecord::DriveCustom, false, true, QT_TRANSLATE_NOOP("MotorBox", "Velocity Left:")},
    {MotorRecord::DriveStraight, false, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity:")},
    {MotorRecord::Spin, false, false, QT_TRANSLATE_NOOP("MotorBox", "Velocity:")},
};

// Top-to-bottom order of the move buttons.
const int MoveLayoutOrder[] = {MotorRecord::Twist, MotorRecord::BackAndForth,
                               MotorRecord::DriveStraight, MotorRecord::Spin,
                               MotorRecord::DriveCustom};

// In the order frequencyChanged() tests them; row and column place each in its grid.
const PaletteBox::FrequencyChoice Frequencies[MotorBox::FrequencyCount] = {
    {QT_TRANSLATE_NOOP("MotorBox", "1"), 1.0, 1, 1},
    {QT_TRANSLATE_NOOP("MotorBox", "2/3"), 2.0 / 3.0, 0, 1},
    {QT_TRANSLATE_NOOP("MotorBox", "1/2"), 0.5, 2, 0},
    {QT_TRANSLATE_NOOP("MotorBox", "1/3"), 1.0 / 3.0, 1, 0},
    {QT_TRANSLATE_NOOP("MotorBox", "1/4"), 0.25, 0, 0},
};
// An index into Frequencies, not a frequency: entry 0 is the one with value 1.0.
constexpr int InitialFrequency = 0; // "1"

// What each move does, for its button's tool tip; indexed by kind code.
const char *const MoveHints[MotorRecord::KindCount] = {
    QT_TRANSLATE_NOOP("MotorBox", "Both wheels at the velocity: the robot drives straight"),
    QT_TRANSLATE_NOOP("MotorBox", "The wheels turn in opposite directions: the robot spins"),
    QT_TRANSLATE_NOOP("MotorBox", "The robot twists left and right, one twist per period"),
    QT_TRANSLATE_NOOP("MotorBox", "The robot rolls forward and back, once per period"),
    QT_TRANSLATE_NOOP("MotorBox", "Each wheel at a velocity of its own"),
};

// The range binds the sliders only; a record may carry velocities beyond it, which showRecord()
// keeps on the preview.
constexpr int VelocityMinimum = -100;
constexpr int VelocityMaximum = 100;
constexpr int VelocityTickInterval = 10;
constexpr int SliderMaximumWidth = 200;
constexpr int InitialVel = 50;
constexpr int InitialVelRight = -10;
// The widest value a label shows; its width is fixed to this text's.
constexpr char WidestValue[] = "-100";

} // namespace

MotorBox::MotorBox(QWidget *parent) : PaletteBox(parent, Zumbo::MotorTrackColor)
{
    // Created before the controls because createFrequencyButtons(), velChanged() and
    // velRightChanged() all write to it during construction.
    m_preview = new MotorPrimitive(this, PaletteLook::PreviewWidth, PaletteLook::PreviewHeight);
    setPreviewWidget(m_preview);
    const QFont buttonFont = PaletteLook::captionFont();

    QLabel *moveCaption = createCaption(tr("Moves"));
    QVBoxLayout *moveLayout = createKindButtons(MotorRecord::KindCount, MotorPrimitive::kindName,
                                                MoveLayoutOrder, MotorRecord::Twist);
    QLabel *frequencyCaption = createFrequencyCaption();
    QGridLayout *frequencyGrid =
        createFrequencyButtons(Frequencies, FrequencyCount, InitialFrequency);

    m_velLabel = createCaption(tr("Velocity:"));
    m_velLabel->setObjectName(QStringLiteral("velLabel"));
    QLabel *velRightCaption = createCaption(tr("Velocity Right:"));

    // The value labels must exist before velChanged() and velRightChanged() are first called
    // below, as those write the number into them.
    m_velRightValueLabel = createValueLabel(buttonFont);
    m_velRightValueLabel->setObjectName(QStringLiteral("velRightValueLabel"));
    m_velValueLabel = createValueLabel(buttonFont);
    m_velValueLabel->setObjectName(QStringLiteral("velValueLabel"));

    m_velSlider = createVelocitySlider(InitialVel);
    m_velSlider->setObjectName(QStringLiteral("velSlider"));
    // The slider got its value before anything was connected, so the preview and the label are
    // given it by hand.
    velChanged(InitialVel);
    connect(m_velSlider, &QSlider::valueChanged, this, &MotorBox::velChanged);
    // Connected after velChanged() because Qt calls slots in the order of connection: the preview
    // must hold the new velocity before announce() reads the record from it.
    connect(m_velSlider, &QSlider::valueChanged, this, &MotorBox::announce);

    m_velRightSlider = createVelocitySlider(InitialVelRight);
    m_velRightSlider->setObjectName(QStringLiteral("velRightSlider"));
    velRightChanged(InitialVelRight);
    connect(m_velRightSlider, &QSlider::valueChanged, this, &MotorBox::velRightChanged);
    // The same order matters here: velRightChanged() first, then the announcement.
    connect(m_velRightSlider, &QSlider::valueChanged, this, &MotorBox::announce);
    m_velRightSlider->setEnabled(false);

    auto *velRow = new QHBoxLayout;
    velRow->addWidget(m_velSlider);
    velRow->addWidget(m_velValueLabel);
    auto *velRightRow = new QHBoxLayout;
    velRightRow->addWidget(m_velRightSlider);
    velRightRow->addWidget(m_velRightValueLabel);

    // Applies the initial Twist to the preview and replaces the velocity caption, so the label and
    // both sliders must have been created by now.
    primitiveChanged();

    QLabel *dragCaption = createCaption(tr("Drag Me:"));
    // Hints are indexed by kind code and not by position on screen, as are the buttons
    // kindButton() returns.
    for (int kind = 0; kind < MotorRecord::KindCount; ++kind)
        kindButton(kind)->setToolTip(tr(MoveHints[kind]));
    m_velSlider->setToolTip(tr("Wheel velocity, -100 (backwards) to 100 (forwards); the left "
                               "wheel's for Drive Custom"));
    m_velRightSlider->setToolTip(tr("Right wheel velocity, for Drive Custom only"));
    m_preview->setToolTip(tr("Drag this move onto the motor track"));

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
}

QSlider *MotorBox::createVelocitySlider(int value)
{
    auto *slider = new QSlider(Qt::Horizontal, this);
    // The range comes before the value: a new slider spans 0 to 99 and would turn the initial -10
    // into 0.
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
    // Set before the width is measured below, since the metrics depend on the font.
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed to the widest value, measured as the label will draw it, so the
    // row does not shift as the value changes.
    label->setFixedWidth(
        label->fontMetrics().size(Qt::TextSingleLine, QString::fromLatin1(WidestValue)).width());
    return label;
}

// The buttons exclude one another, so one rule at most applies. For DriveCustom the frequency
// buttons are disabled, the right slider is enabled and the caption names the left wheel; for
// Twist the frequency is open and the right slider locked. Locked controls keep their values.
void MotorBox::primitiveChanged()
{
    for (const MoveRule &rule : MoveRules) {
        if (kindButton(rule.kind)->isChecked()) {
            m_preview->setType(rule.kind);
            setFrequencyButtonsDisabled(!rule.frequencyEnabled);
            m_velSlider->setEnabled(true);
            m_velRightSlider->setEnabled(rule.velRightEnabled);
            m_velLabel->setText(tr(rule.velCaption));
            return;
        }
    }
}

void MotorBox::setPreviewFrequency(double frequency)
{
    m_preview->setFrequency(frequency);
}

// Called by the slider and also directly from the constructor and showRecord(), so it takes the
// velocity from its argument and not from the slider.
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

// Can be const, unlike its LED counterpart, because the preview already holds every setting and
// nothing has to be collected first.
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
    // Types and order of the reads must match what writeDragRecord() writes, under the same stream
    // format.
    QDataStream in(record);
    Zumbo::setStreamFormat(in);
    qint32 kind = -1;
    double frequency = 0.0;
    qint16 vel = 0;
    qint16 velRight = 0;
    in >> kind >> frequency >> vel >> velRight;
    // Tested before any control is touched: a short record or an unknown kind leaves the whole
    // panel unchanged.
    if (in.status() != QDataStream::Ok || !MotorPrimitive::kindName(kind))
        return;
    // setValue() below raises valueChanged, which is connected to announce(); without this flag,
    // showing a record would be reported as an edit by the user.
    setShowing(true);
    kindButton(kind)->setChecked(true);
    // Checking a button from code raises no clicked signal, so the rule of the new move has to be
    // applied by hand.
    primitiveChanged();
    showFrequency(frequency);
    // A velocity of 150 stops the slider at 100, and its signal may put 100 on the preview; the
    // direct calls below then restore 150 on the preview and in the label, so they must come last.
    m_velSlider->setValue(vel);
    m_velRightSlider->setValue(velRight);
    // Values beyond the sliders' range stay on the preview.
    velChanged(vel);
    velRightChanged(velRight);
    setShowing(false);
}

// Passed along with each announced record, so a receiver can tell the intermediate values of one
// slider drag from a finished edit. Keyboard steps and button clicks report false.
bool MotorBox::gestureContinues() const
{
    return m_velSlider->isSliderDown() || m_velRightSlider->isSliderDown();
}

QMimeData *MotorBox::createDragData(const QPoint &pointer)
{
    // The preview's position is subtracted to turn palette coordinates into a point within the
    // preview.
    return DragPayload::create(Zumbo::MotorMimeType, pointer - m_preview->pos(), *m_preview);
}

QPixmap *MotorBox::dragPixmap()
{
    return m_preview->dragPixmap();
}
