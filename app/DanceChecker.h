#ifndef ZUMBO_DANCECHECKER_H
#define ZUMBO_DANCECHECKER_H

#include "DanceCheck.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class BarsContainer;
class QAction;
class QDialog;
class QListWidget;
class QWidget;

// "Check Dance": lists what the dance on the tracks asks of the robot that
// it cannot do well (DanceCheck), in a window beside the editor; clicking an
// entry selects the primitive where it happens.
class DanceChecker : public QObject
{
    Q_OBJECT

public:
    DanceChecker(BarsContainer *bars, QWidget *window);

    void setGeometry(std::function<RobotGeometry()> geometry) { m_geometry = std::move(geometry); }
    QAction *action() const { return m_action; }
    // The list of the last check while its window is open, else null.
    QListWidget *list() const;
    const std::vector<DanceCheck::Problem> &problems() const { return m_problems; }

public slots:
    void check();
    void updateAction();
    // Selects the primitive of the problem in `row` on its track.
    void select(int row);

private:
    BarsContainer *m_bars;
    QWidget *m_window;
    QAction *m_action = nullptr;
    std::function<RobotGeometry()> m_geometry;
    QPointer<QDialog> m_dialog;
    QListWidget *m_list = nullptr;
    std::vector<DanceCheck::Problem> m_problems;
};

#endif
