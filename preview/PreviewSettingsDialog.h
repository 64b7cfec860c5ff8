#ifndef ZUMBO_PREVIEWSETTINGSDIALOG_H
#define ZUMBO_PREVIEWSETTINGSDIALOG_H

#include "RobotGeometry.h"

#include <QDialog>

class QDoubleSpinBox;
class QSettings;

// The robot's figures for the preview: wheel base, wheel speed at velocity
// 100 and floor size, each in metres within RobotGeometry's ranges, with
// "Restore Defaults", OK and Cancel. The dialog only edits; edit() stores.
class PreviewSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreviewSettingsDialog(const RobotGeometry &geometry, QWidget *parent = nullptr);

    RobotGeometry robotGeometry() const;
    // Values out of range are clamped to it.
    void setRobotGeometry(const RobotGeometry &geometry);
    void restoreDefaults();

    // Opens the dialog on the figures stored in `settings`; OK stores the
    // chosen ones there and returns them in `chosen`. Cancel changes nothing.
    static bool edit(QWidget *parent, QSettings &settings, RobotGeometry *chosen);

private:
    QDoubleSpinBox *m_wheelBase;
    QDoubleSpinBox *m_speedAt100;
    QDoubleSpinBox *m_floorSize;
};

#endif
