/*
 * Shows the robot's figures in three spin boxes and hands them back as a RobotGeometry. edit()
 * drives the whole exchange: it loads the stored figures, runs the dialog modally, and on OK reads
 * the boxes, saves the result and passes it to the caller. Until then changes live in the boxes
 * alone, including those made by restoreDefaults().
 */
#include "PreviewSettingsDialog.h"

#include "PreviewSettings.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Millimetres are the finest a user measures a robot in.
constexpr int RobotDecimals = 3;
constexpr int FloorDecimals = 2;
constexpr double WheelBaseStep = 0.005;
constexpr double SpeedStep = 0.01;
constexpr double FloorStep = 0.5;

// Makes a spin box without a parent; the dialog takes ownership once the layouts holding it are
// installed. The tooltip prints the limits with the same number of decimals as the box.
QDoubleSpinBox *figureBox(const char *name, double minimum, double maximum, int decimals,
                          double step, const QString &unit)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    // Set before the range, because setRange() rounds its bounds to the decimals in force.
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(QLatin1Char(' ') + unit);
    box->setAccelerated(true);
    box->setToolTip(PreviewSettingsDialog::tr("From %1 to %2 %3")
                        .arg(minimum, 0, 'f', decimals)
                        .arg(maximum, 0, 'f', decimals)
                        .arg(unit));
    return box;
}

} // namespace

PreviewSettingsDialog::PreviewSettingsDialog(const RobotGeometry &geometry, QWidget *parent)
    : QDialog(parent),
      m_wheelBase(figureBox("wheelBase", RobotGeometry::MinWheelBase, RobotGeometry::MaxWheelBase,
                            RobotDecimals, WheelBaseStep, tr("m"))),
      m_speedAt100(figureBox("speedAt100", RobotGeometry::MinSpeedAt100,
                             RobotGeometry::MaxSpeedAt100, RobotDecimals, SpeedStep, tr("m/s"))),
      m_floorSize(figureBox("floorSize", RobotGeometry::MinFloorSize, RobotGeometry::MaxFloorSize,
                            FloorDecimals, FloorStep, tr("m")))
{
    setWindowTitle(tr("Robot Preview Settings"));
    auto *intro = new QLabel(tr("The preview simulates the robot with these figures; "
                                "measure your robot to see its real path."));
    intro->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(tr("&Wheel base (between the wheels):"), m_wheelBase);
    form->addRow(tr("Wheel &speed at velocity 100:"), m_speedAt100);
    form->addRow(tr("&Floor size (side of the square):"), m_floorSize);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::RestoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This button has the reset role, so it triggers neither accepted nor rejected and the dialog
    // stays open.
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &PreviewSettingsDialog::restoreDefaults);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setRobotGeometry(geometry);
}

// The boxes round to their decimals, so a wheel base loaded as 0.1234 comes back as 0.123.
RobotGeometry PreviewSettingsDialog::robotGeometry() const
{
    RobotGeometry g;
    g.wheelBase = m_wheelBase->value();
    g.speedAt100 = m_speedAt100->value();
    g.floorSize = m_floorSize->value();
    return g;
}

void PreviewSettingsDialog::setRobotGeometry(const RobotGeometry &geometry)
{
    // The spin boxes clamp to their ranges, which are the figures' own.
    m_wheelBase->setValue(geometry.wheelBase);
    m_speedAt100->setValue(geometry.speedAt100);
    m_floorSize->setValue(geometry.floorSize);
}

// A default-constructed RobotGeometry carries the default figures. The settings are not touched,
// so Cancel still discards a restore.
void PreviewSettingsDialog::restoreDefaults()
{
    setRobotGeometry(RobotGeometry());
}

bool PreviewSettingsDialog::edit(QWidget *parent, QSettings &settings, RobotGeometry *chosen)
{
    PreviewSettingsDialog dialog(PreviewSettings::load(settings), parent);
    // Closing the window counts as a rejection too, so it leaves both the settings and the
    // caller's figures as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const RobotGeometry geometry = dialog.robotGeometry();
    PreviewSettings::save(settings, geometry);
    // The output is optional: a caller may pass null and rely on the saved settings. The result is
    // true after OK even if no figure was changed.
    if (chosen)
        *chosen = geometry;
    return true;
}
