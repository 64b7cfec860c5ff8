#ifndef ZUMBO_ELIDEDLABEL_H
#define ZUMBO_ELIDEDLABEL_H

#include <QLabel>

// A one-line label that keeps its whole text (text() is what callers store
// and write) but draws it elided in the middle to the width it is given, so a
// long text never widens its box; the tool tip shows the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // What the label draws now.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

#endif
