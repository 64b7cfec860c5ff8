// What both palettes do through their common base: the kind buttons stacked
// in their order, the frequency grid setting the preview and announcing the
// record, and the drag payload of the preview, each case for both palettes.
#include "LedBox.h"
#include "LedPrimitive.h"
#include "MotorBox.h"
#include "MotorPrimitive.h"
#include "PaletteBox.h"
#include "PaletteTestKit.h"

#include "Constants.h"
#include "DragPayload.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <memory>

namespace {

enum Palette
{
    Led,
    Motor
};

std::unique_ptr<PaletteBox> makePalette(int palette)
{
    if (palette == Led)
        return std::make_unique<LedBox>(nullptr);
    return std::make_unique<MotorBox>(nullptr);
}

// The frequency a drag record carries, after its kind.
double recordFrequency(const QByteArray &record)
{
    QDataStream in(record);
    Zumbo::setStreamFormat(in);
    qint32 kind = -1;
    double frequency = 0.0;
    in >> kind >> frequency;
    return frequency;
}

} // namespace

class TestPaletteBox : public QObject
{
    Q_OBJECT

private slots:
    void kindButtonsInLayoutOrder_data();
    void kindButtonsInLayoutOrder();
    void frequencyButtons_data();
    void frequencyButtons();
    void dragPayload_data();
    void dragPayload();
    void dragFollowsThePress_data();
    void dragFollowsThePress();
    void everyControlHasAToolTip_data();
    void everyControlHasAToolTip();
    void disabledPaletteLooksDisabled_data();
    void disabledPaletteLooksDisabled();
};

void TestPaletteBox::kindButtonsInLayoutOrder_data()
{
    QTest::addColumn<int>("palette");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("LED") << int(Led)
                         << QList<int>{LedRecord::KnightRider, LedRecord::Alternate,
                                       LedRecord::Blink, LedRecord::Constant, LedRecord::Random};
    QTest::newRow("motor") << int(Motor)
                           << QList<int>{MotorRecord::Twist, MotorRecord::BackAndForth,
                                         MotorRecord::DriveStraight, MotorRecord::Spin,
                                         MotorRecord::DriveCustom};
}

void TestPaletteBox::kindButtonsInLayoutOrder()
{
    QFETCH(int, palette);
    QFETCH(QList<int>, order);
    const auto box = makePalette(palette);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    int previousY = -1;
    for (int kind : order) {
        const char *name =
            palette == Led ? LedPrimitive::kindName(kind) : MotorPrimitive::kindName(kind);
        QAbstractButton *button = PaletteTestKit::button(box.get(), QString::fromLatin1(name));
        QVERIFY2(button, name);
        QVERIFY2(button->y() > previousY, name);
        previousY = button->y();
    }
    // The first kind in the column is the one a fresh palette offers.
    const char *first = palette == Led ? LedPrimitive::kindName(order.first())
                                       : MotorPrimitive::kindName(order.first());
    QVERIFY(PaletteTestKit::button(box.get(), QString::fromLatin1(first))->isChecked());
}

void TestPaletteBox::frequencyButtons_data()
{
    QTest::addColumn<int>("palette");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("frequency");
    QTest::newRow("LED 4") << int(Led) << "4" << 4.0;
    QTest::newRow("LED 3/2") << int(Led) << "3/2" << 1.5;
    QTest::newRow("LED 1/3") << int(Led) << "1/3" << 1.0 / 3.0;
    QTest::newRow("motor 2/3") << int(Motor) << "2/3" << 2.0 / 3.0;
    QTest::newRow("motor 1/4") << int(Motor) << "1/4" << 0.25;
}

void TestPaletteBox::frequencyButtons()
{
    QFETCH(int, palette);
    QFETCH(QString, caption);
    QFETCH(double, frequency);
    const auto box = makePalette(palette);
    QSignalSpy edited(box.get(), &PaletteBox::recordEdited);
    QAbstractButton *button = PaletteTestKit::button(box.get(), caption);
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QVERIFY(!button->isChecked());
    button->click();
    QVERIFY(button->isChecked());
    QCOMPARE(edited.count(), 1);
    QCOMPARE(recordFrequency(edited.at(0).at(0).toByteArray()), frequency);
    QCOMPARE(edited.at(0).at(1).toBool(), false);
    // Clicking the checked button again announces the same record.
    button->click();
    QCOMPARE(edited.count(), 2);
    QCOMPARE(edited.at(1).at(0), edited.at(0).at(0));
}

void TestPaletteBox::dragPayload_data()
{
    QTest::addColumn<int>("palette");
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("LED") << int(Led) << QString::fromLatin1(Zumbo::LedMimeType);
    QTest::newRow("motor") << int(Motor) << QString::fromLatin1(Zumbo::MotorMimeType);
}

void TestPaletteBox::dragPayload()
{
    QFETCH(int, palette);
    QFETCH(QString, mimeType);
    const auto box = makePalette(palette);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QSignalSpy edited(box.get(), &PaletteBox::recordEdited);
    // Reached through the base: the palette's own payload, hot spot relative
    // to the preview.
    const QWidget *preview = box->previewWidget();
    QVERIFY(preview);
    const QPoint pointer = preview->pos() + QPoint(7, 9);
    const std::unique_ptr<QMimeData> data(box->createDragData(pointer));
    QVERIFY(data);
    QCOMPARE(data->formats(), QStringList{mimeType});
    DragPayload payload(data->data(mimeType));
    QVERIFY(payload.readHead());
    QCOMPARE(payload.hotSpot(), QPoint(7, 9));
    QCOMPARE(payload.width(), preview->width());
    QCOMPARE(edited.count(), 0);
}

void TestPaletteBox::dragFollowsThePress_data()
{
    // Offsets from the preview's top left corner (the preview is 40x30).
    QTest::addColumn<int>("palette");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<int>("drags");
    for (int palette : {int(Led), int(Motor)}) {
        const char *name = palette == Led ? "LED" : "motor";
        QTest::addRow("%s: on the preview, off to the right", name)
            << palette << QPoint(36, 15) << QPoint(50, 15) << 1;
        QTest::addRow("%s: on the preview, off the top", name)
            << palette << QPoint(20, 2) << QPoint(20, -12) << 1;
        QTest::addRow("%s: on the preview, stays on it", name)
            << palette << QPoint(5, 5) << QPoint(30, 25) << 1;
        QTest::addRow("%s: beside the preview, onto it", name)
            << palette << QPoint(-15, 15) << QPoint(10, 15) << 0;
        QTest::addRow("%s: below the preview, onto it", name)
            << palette << QPoint(20, 45) << QPoint(20, 20) << 0;
    }
}

// A drag starts from a press on the preview wherever the pointer has gone
// once it has moved the drag distance, and never from a press beside it.
void TestPaletteBox::dragFollowsThePress()
{
    QFETCH(int, palette);
    QFETCH(QPoint, press);
    QFETCH(QPoint, move);
    QFETCH(int, drags);
    const auto box = makePalette(palette);
    box->setEnabled(true);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    PaletteTestKit::flushDrags();
    const QPoint origin = box->previewWidget()->pos();
    const bool onPreview = box->previewWidget()->geometry().contains(origin + press);
    if (palette == Led && onPreview)
        QTest::ignoreMessage(QtDebugMsg, "recorded drag start pos, contains:  true");
    PaletteTestKit::sendMouse(box.get(), QEvent::MouseButtonPress, origin + press, Qt::LeftButton,
                              Qt::LeftButton);
    PaletteTestKit::sendMouse(box.get(), QEvent::MouseMove, origin + move, Qt::NoButton,
                              Qt::LeftButton);
    QCOMPARE(PaletteTestKit::pendingDragCount(box.get()), drags);
    PaletteTestKit::flushDrags();
    // A later move of the same press starts no second drag from a stale press.
    PaletteTestKit::sendMouse(box.get(), QEvent::MouseButtonPress, origin + QPoint(-15, 15),
                              Qt::LeftButton, Qt::LeftButton);
    PaletteTestKit::sendMouse(box.get(), QEvent::MouseMove, origin + QPoint(20, 15), Qt::NoButton,
                              Qt::LeftButton);
    QCOMPARE(PaletteTestKit::pendingDragCount(box.get()), 0);
}

void TestPaletteBox::everyControlHasAToolTip_data()
{
    QTest::addColumn<int>("palette");
    QTest::addColumn<int>("controls");
    // Five kinds and the frequency grid; eight LED boxes or two sliders.
    QTest::newRow("LED") << int(Led) << 5 + 9 + 8;
    QTest::newRow("motor") << int(Motor) << 5 + 5 + 2;
}

void TestPaletteBox::everyControlHasAToolTip()
{
    QFETCH(int, palette);
    QFETCH(int, controls);
    const auto box = makePalette(palette);
    QList<QWidget *> found;
    for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
        found << button;
    for (QSlider *slider : box->findChildren<QSlider *>())
        found << slider;
    QCOMPARE(found.size(), controls);
    found << box->previewWidget();
    QSet<QString> tips;
    for (QWidget *control : found) {
        QVERIFY2(!control->toolTip().trimmed().isEmpty(), qPrintable(control->objectName()));
        tips << control->toolTip();
    }
    // Each control says what it does, not one text for all.
    QCOMPARE(tips.size(), found.size());
}

void TestPaletteBox::disabledPaletteLooksDisabled_data()
{
    QTest::addColumn<int>("palette");
    QTest::newRow("LED") << int(Led);
    QTest::newRow("motor") << int(Motor);
}

// Disabled, as before a song is loaded, the palette's background loses its
// track colour and turns grey; enabled it shows the track colour again.
void TestPaletteBox::disabledPaletteLooksDisabled()
{
    QFETCH(int, palette);
    const auto box = makePalette(palette);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QPoint spot(box->width() / 2, box->height() - 4);
    box->setEnabled(false);
    const QColor disabled = box->grab().toImage().pixelColor(spot);
    box->setEnabled(true);
    const QColor enabled = box->grab().toImage().pixelColor(spot);
    const auto saturation = [](const QColor &c) {
        return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
    };
    QVERIFY2(saturation(disabled) <= 3, qPrintable(disabled.name()));
    QVERIFY2(saturation(enabled) >= 20, qPrintable(enabled.name()));
}

QTEST_MAIN(TestPaletteBox)
#include "tst_PaletteBox.moc"
