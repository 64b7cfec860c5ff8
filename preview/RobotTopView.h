#ifndef ZUMBO_ROBOTTOPVIEW_H
#define ZUMBO_ROBOTTOPVIEW_H

#include "ControlFrame.h"

#include <QWidget>

// The robot seen from above, front up: its eight LEDs in a row across the
// front, numbered as the editor numbers them and lit as the frame says, and
// both wheels with their signed velocity as an arrow and a number.
class RobotTopView : public QWidget
{
    Q_OBJECT

public:
    explicit RobotTopView(QWidget *parent = nullptr);

    void setFrame(const ControlFrame &frame);
    const ControlFrame &frame() const { return m_frame; }
    // Caption of LED bit `bit`, as drawn under it.
    static QString ledCaption(int bit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ControlFrame m_frame;
};

#endif
