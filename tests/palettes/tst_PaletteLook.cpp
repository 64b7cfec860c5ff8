/*
 * Builds each palette disabled, takes the background colour from a rendered image of it, and
 * checks the text colours its child widgets hold in their palettes against that pixel.
 */
#include "LedBox.h"
#include "MotorBox.h"
#include "PaletteLook.h"
#include "PrimitivePainter.h"

#include <QLabel>
#include <QRadioButton>
#include <QtTest>

#include <memory>

class TestPaletteLook : public QObject
{
    Q_OBJECT

private slots:
    void disabledTextStaysReadable_data();
    void disabledTextStaysReadable();
};

void TestPaletteLook::disabledTextStaysReadable_data()
{
    QTest::addColumn<bool>("led");
    QTest::newRow("LED palette") << true;
    QTest::newRow("motor palette") << false;
}

// A disabled palette's captions, buttons and values are drawn in a colour of
// at least 4.5:1 contrast on its tinted background, and still differ from
// the enabled text.
void TestPaletteLook::disabledTextStaysReadable()
{
    QFETCH(bool, led);
    std::unique_ptr<QWidget> box;
    if (led)
        box = std::make_unique<LedBox>(nullptr);
    else
        box = std::make_unique<MotorBox>(nullptr);
    // Disabling the parent disables its children too, which the isEnabled() check below relies on.
    box->setDisabled(true);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QImage image = box->grab().toImage();
    // One pixel stands for the whole background, so nothing else may be drawn at the middle, 4
    // pixels above the bottom edge.
    const QColor background = image.pixelColor(box->width() / 2, box->height() - 4);
    QList<QWidget *> texts;
    // mid() quietly returns fewer if there are not three labels; the count of 4 below then fails.
    for (QLabel *label : box->findChildren<QLabel *>().mid(0, 3))
        texts << label;
    texts << box->findChild<QRadioButton *>();
    QCOMPARE(texts.size(), 4);
    for (QWidget *w : texts) {
        QVERIFY(!w->isEnabled());
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
            const QColor text = w->palette().color(QPalette::Disabled, role);
            QCOMPARE(text, PaletteLook::disabledTextColor());
            QVERIFY2(PrimitivePainter::contrast(text, background) >= 4.5,
                     qPrintable(QString::number(PrimitivePainter::contrast(text, background))));
            // The Active group can be read while the widget is disabled, so no second, enabled
            // palette is needed.
            QVERIFY(text != w->palette().color(QPalette::Active, role));
        }
    }
}

QTEST_MAIN(TestPaletteLook)
#include "tst_PaletteLook.moc"
