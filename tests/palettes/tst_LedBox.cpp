/*
 * Drives the LED palette through its controls, then compares the preview primitive, the enabled
 * states and the data a drag would carry. Most checks decode that data by building a primitive
 * from the stream, while dragFromPreview pins the exact bytes. Each test builds its own palette,
 * so no choice carries over from one to the next. Tests that start drags first flush waiting
 * deletions, send a press and then a move, look at the QDrag children of the palette, and flush
 * again.
 */
#include "Constants.h"
#include "DragPayload.h"
#include "LedBox.h"
#include "LedPrimitive.h"
#include "PaletteTestKit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Exposes the mouse handlers so a test can hand them events a disabled
// widget would never receive from the toolkit.
class LedBoxProbe : public LedBox
{
public:
    LedBoxProbe() : LedBox(nullptr) {}
    using LedBox::mouseMoveEvent;
    using LedBox::mousePressEvent;
};

// Holds the decoded drag data. The defaults of -1 for kind and mask lie outside what the tests
// expect, so a payload that could not be read fails the comparisons instead of passing as kind 0.
struct LedPayload
{
    QPoint hotSpot;
    int width = 0;
    int kind = -1;
    double frequency = 0.0;
    int mask = -1;
};

// Decodes in the order the data is laid out: head first, then the primitive from the rest of the
// same stream. Every early return hands back what was filled in so far, so a valid hot spot next
// to kind -1 means the head was good and the primitive part was not.
LedPayload readPayload(const QMimeData *mime)
{
    LedPayload result;
    // The LED format must be the one and only format offered; an additional one is rejected too.
    if (!mime || mime->formats() != QStringList{QString(Zumbo::LedMimeType)})
        return result;
    DragPayload payload(mime->data(Zumbo::LedMimeType));
    if (!payload.readHead())
        return result;
    result.hotSpot = payload.hotSpot();
    result.width = payload.width();
    // The constructor consumes the stream, so the status and end checks below are meaningful only
    // after it has run.
    LedPrimitive dropped(nullptr, payload.width(), 30, payload.stream());
    // The status catches data that is too short, atEnd catches data with bytes left over.
    if (payload.stream().status() != QDataStream::Ok || !payload.stream().atEnd())
        return result;
    result.kind = dropped.type();
    result.frequency = dropped.frequency();
    result.mask = dropped.ledMask();
    return result;
}

// Collects the buttons in the order of the captions. A caption without a button leaves a null
// entry, since nothing is checked here.
QList<QAbstractButton *> frequencyButtons(LedBox *box)
{
    QList<QAbstractButton *> buttons;
    for (const char *caption : {"4", "3", "2", "3/2", "1", "2/3", "1/2", "1/3", "1/4"})
        buttons << PaletteTestKit::button(box, caption);
    return buttons;
}

// Looks the check boxes up by object name, led1 upwards, so list index k - 1 belongs to LED k. A
// missing box gives a null entry, which freshPalette checks before using it.
QList<QCheckBox *> ledBoxes(LedBox *box)
{
    QList<QCheckBox *> boxes;
    for (int k = 1; k <= LedBox::LedCount; ++k)
        boxes << box->findChild<QCheckBox *>(QStringLiteral("led%1").arg(k));
    return boxes;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot with the suffix _data first to fill the
// table for its namesake, which then runs once per row.
class TestLedBox : public QObject
{
    Q_OBJECT

private slots:
    void showRecord_data();
    void showRecord();
    void freshPalette();
    void choices_data();
    void choices();
    void dragFromPreview();
    void noDrag_data();
    void noDrag();
    void disabledPaletteIgnoresTheMouse();
    void translucentBackground();
};

// Pins the start state: Knight Rider at frequency 1 with all LEDs checked but locked. The rows of
// choices_data that leave a control alone rely on these defaults.
void TestLedBox::freshPalette()
{
    LedBox box(nullptr);
    QVERIFY(PaletteTestKit::button(&box, "Knight Rider")->isChecked());
    QVERIFY(PaletteTestKit::button(&box, "1")->isChecked());
    for (const char *caption : {"Alternate", "Blink", "Constant", "Random"})
        QVERIFY(!PaletteTestKit::button(&box, caption)->isChecked());
    const QList<QCheckBox *> leds = ledBoxes(&box);
    for (QCheckBox *led : leds) {
        QVERIFY(led);
        QVERIFY(led->isChecked());
        QVERIFY(!led->isEnabled());
    }
    for (QAbstractButton *button : frequencyButtons(&box))
        QVERIFY(button->isEnabled());
    for (const char *caption :
         {"Blinkies", "Set Frequency\n [1/beats]:", "Select Lights:", "Drag Me:", "0", "7"}) {
        // One label with exactly this text is enough, line break and leading space included. The
        // caption is the failure message, so the log names the missing one.
        bool found = false;
        for (QLabel *label : box.findChildren<QLabel *>())
            found = found || label->text() == caption;
        QVERIFY2(found, caption);
    }

    LedPrimitive *preview = box.preview();
    QCOMPARE(preview->parent(), &box);
    QCOMPARE(preview->size(), QSize(40, 30));
    QCOMPARE(preview->color(), QColor("azure"));

    // The test owns the returned mime data. The point is given in palette coordinates, and the hot
    // spot must come back relative to the preview: its position plus (5, 6) gives (5, 6).
    std::unique_ptr<QMimeData> mime(box.createDragData(preview->pos() + QPoint(5, 6)));
    const LedPayload payload = readPayload(mime.get());
    QCOMPARE(payload.hotSpot, QPoint(5, 6));
    QCOMPARE(payload.width, 40);
    QCOMPARE(payload.kind, 0);
    QCOMPARE(payload.frequency, 1.0);
    // Bits 0 to 7 are set, which means LEDs 1 to 8 are on.
    QCOMPARE(payload.mask, 0x00FF);
}

// Each row lists clicks made in order on a fresh palette and the state expected afterwards. LED n
// is bit n - 1 of the mask, so switching off LEDs 1 and 8 clears bits 0 and 7 and turns 0xFF into
// 0x7E.
void TestLedBox::choices_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("frequencyEnabled");
    QTest::addColumn<bool>("ledsEnabled");
    QTest::newRow("constant") << QStringList{"Constant"} << 4 << 1.0 << 0x00FF << false << true;
    QTest::newRow("blink") << QStringList{"Blink"} << 3 << 1.0 << 0x00FF << true << true;
    QTest::newRow("alternate, LEDs 1 and 8 off")
        << QStringList{"Alternate", "led1", "led8"} << 2 << 1.0 << 0x007E << true << true;
    // Blink comes first because the LED boxes start out disabled. Clearing bit 2 gives 0xFB, and
    // Random must keep that mask although it locks the boxes again.
    QTest::newRow("random after unchecking LED 3")
        << QStringList{"Blink", "led3", "Random"} << 1 << 1.0 << 0x00FB << true << false;
    QTest::newRow("3/2") << QStringList{"3/2"} << 0 << 1.5 << 0x00FF << true << false;
    QTest::newRow("4") << QStringList{"4"} << 0 << 4.0 << 0x00FF << true << false;
    QTest::newRow("2/3") << QStringList{"2/3"} << 0 << 2.0 / 3.0 << 0x00FF << true << false;
    QTest::newRow("1/4") << QStringList{"1/4"} << 0 << 0.25 << 0x00FF << true << false;
    QTest::newRow("frequency kept by constant")
        << QStringList{"1/3", "Constant"} << 4 << 1.0 / 3.0 << 0x00FF << false << true;
    // Constant disables the frequency buttons, so the click on 2 has no effect and the frequency
    // stays 1.0.
    QTest::newRow("disabled frequency cannot be chosen")
        << QStringList{"Constant", "2"} << 4 << 1.0 << 0x00FF << false << true;
    QTest::newRow("disabled LED cannot be toggled")
        << QStringList{"led2"} << 0 << 1.0 << 0x00FF << true << false;
    // LED 5 is bit 4, so the mask becomes 0xEF and survives the return to a kind that locks the
    // boxes.
    QTest::newRow("back to knight rider")
        << QStringList{"Constant", "led5", "Knight Rider"} << 0 << 1.0 << 0x00EF << true << false;
}

void TestLedBox::choices()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, kind);
    QFETCH(double, frequency);
    QFETCH(int, mask);
    QFETCH(bool, frequencyEnabled);
    QFETCH(bool, ledsEnabled);
    LedBox box(nullptr);
    for (const QString &click : clicks) {
        QAbstractButton *button = PaletteTestKit::button(&box, click);
        // A failed check leaves the test function, so a wrong caption in a row is reported by name
        // before the pointer is used.
        QVERIFY2(button, qPrintable(click));
        // click() does nothing on a disabled button, which the rows about disabled controls depend
        // on.
        button->click();
    }
    // Kind and frequency reach the preview at once.
    QCOMPARE(box.preview()->type(), kind);
    // The expected colour comes from a separate primitive set to the same kind, so the table needs
    // no colour column.
    QCOMPARE(box.preview()->color(), [&] {
        LedPrimitive reference(nullptr, 40, 30);
        reference.setType(kind);
        return reference.color();
    }());
    // QCOMPARE compares doubles with a relative tolerance, so values such as 2.0 / 3.0 need not
    // match bit for bit.
    QCOMPARE(box.preview()->frequency(), frequency);
    for (QAbstractButton *button : frequencyButtons(&box))
        QCOMPARE(button->isEnabled(), frequencyEnabled);
    for (QCheckBox *led : ledBoxes(&box))
        QCOMPARE(led->isEnabled(), ledsEnabled);

    // The payload is checked as well as the preview because the LED mask is compared only there.
    std::unique_ptr<QMimeData> mime(box.createDragData(box.preview()->pos()));
    const LedPayload payload = readPayload(mime.get());
    QCOMPARE(payload.kind, kind);
    QCOMPARE(payload.frequency, frequency);
    QCOMPARE(payload.mask, mask);
}

void TestLedBox::dragFromPreview()
{
    LedBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    PaletteTestKit::button(&box, "Blink")->click();
    PaletteTestKit::button(&box, "1/2")->click();
    // Only LEDs 1 and 3 stay on, bits 0 and 2, which is the mask 0x05 at the end of the expected
    // bytes.
    for (const char *led : {"led2", "led4", "led5", "led6", "led7", "led8"})
        PaletteTestKit::button(&box, led)->click();
    PaletteTestKit::flushDrags();

    LedPrimitive *preview = box.preview();
    const QPoint origin = preview->pos();
    // Sent to the preview as the user's pointer would: the preview leaves the
    // mouse to the palette.
    QTest::ignoreMessage(QtDebugMsg, "recorded drag start pos, contains:  true");
    // Positions are relative to the preview here. An ignored mouse event is passed on to the
    // parent widget with its position translated, which is how the palette gets to see it.
    PaletteTestKit::sendMouse(preview, QEvent::MouseButtonPress, QPoint(30, 25), Qt::LeftButton,
                              Qt::LeftButton);
    PaletteTestKit::sendMouse(preview, QEvent::MouseMove, QPoint(12, 7), Qt::NoButton,
                              Qt::LeftButton);

    QDrag *drag = PaletteTestKit::pendingDrag(&box);
    QVERIFY(drag);
    QCOMPARE(drag->source(), &box);
    // The hot spot follows the move position (12, 7), not the press at (30, 25).
    QCOMPARE(drag->hotSpot(), QPoint(12, 7));
    QCOMPARE(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    QCOMPARE(drag->pixmap().size(), QSize(40, 30));
    const QByteArray bytes = drag->mimeData()->data(Zumbo::LedMimeType);
    // Big-endian fields in order: hot spot 12 and 7, width 0x28 = 40, kind 3, the double 0.5 and
    // the 16-bit mask 5. Any change to the stream format or field order shows up here.
    QCOMPARE(bytes, QByteArray::fromHex("0000000c00000007"
                                        "00000028"
                                        "00000003"
                                        "3fe0000000000000"
                                        "0005"));
    // The preview stays in the palette as it was.
    QCOMPARE(preview->parent(), &box);
    QCOMPARE(preview->pos(), origin);
    QCOMPARE(preview->type(), int(LedRecord::Blink));
    PaletteTestKit::flushDrags();
}

// Despite the name, two rows expect a drag. They prove that the same press and move do work, so
// that a count of 0 in the other rows comes from the one condition each of them changes.
void TestLedBox::noDrag_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("drags");
    QTest::newRow("drag starts") << true << QPoint(35, 25) << QPoint(3, 2) << int(Qt::LeftButton)
                                 << 1;
    QTest::newRow("disabled palette")
        << false << QPoint(35, 25) << QPoint(3, 2) << int(Qt::LeftButton) << 0;
    QTest::newRow("no button") << true << QPoint(35, 25) << QPoint(3, 2) << int(Qt::NoButton) << 0;
    QTest::newRow("right button") << true << QPoint(35, 25) << QPoint(3, 2) << int(Qt::RightButton)
                                  << 0;
    // The pointer moves just 3 pixels each way, which must not count as a drag.
    QTest::newRow("too short a move")
        << true << QPoint(20, 15) << QPoint(23, 18) << int(Qt::LeftButton) << 0;
    // The press decides: the pointer leaves the small preview easily while
    // it moves the drag distance.
    QTest::newRow("pointer leaves the preview")
        << true << QPoint(20, 15) << QPoint(60, 15) << int(Qt::LeftButton) << 1;
}

// Calls the handlers directly through the probe, so the disabled row tests the handlers' own
// check; events sent the normal way would be dropped by QWidget first.
void TestLedBox::noDrag()
{
    QFETCH(bool, enabled);
    QFETCH(QPoint, press);
    QFETCH(QPoint, move);
    QFETCH(int, buttons);
    QFETCH(int, drags);
    LedBoxProbe box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setEnabled(enabled);
    PaletteTestKit::flushDrags();
    const QPoint origin = box.preview()->pos();

    // An announced message that never arrives fails the test, so the press must be logged in every
    // row, including the disabled one. The text must match exactly, with both spaces.
    QTest::ignoreMessage(QtDebugMsg, "recorded drag start pos, contains:  true");
    QMouseEvent pressEvent(QEvent::MouseButtonPress, origin + press, Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
    box.mousePressEvent(&pressEvent);
    // The press always uses the left button; the row varies the buttons held during the move.
    QMouseEvent moveEvent(QEvent::MouseMove, origin + move, Qt::NoButton, Qt::MouseButtons(buttons),
                          Qt::NoModifier);
    box.mouseMoveEvent(&moveEvent);
    QCOMPARE(PaletteTestKit::pendingDragCount(&box), drags);
    PaletteTestKit::flushDrags();
}

// Sends the events through Qt's normal delivery, unlike noDrag, and then repeats them on the
// enabled palette to show that the same gesture does start a drag.
void TestLedBox::disabledPaletteIgnoresTheMouse()
{
    // As the window builds it: disabled until a song has been analysed.
    LedBox box(nullptr);
    box.setEnabled(false);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    PaletteTestKit::flushDrags();
    const QPoint origin = box.preview()->pos();
    PaletteTestKit::sendMouse(&box, QEvent::MouseButtonPress, origin + QPoint(35, 25),
                              Qt::LeftButton, Qt::LeftButton);
    PaletteTestKit::sendMouse(&box, QEvent::MouseMove, origin + QPoint(3, 2), Qt::NoButton,
                              Qt::LeftButton);
    QCOMPARE(PaletteTestKit::pendingDragCount(&box), 0);

    box.setEnabled(true);
    // Announced only now, because the press on the disabled palette must not reach the handler
    // that logs it.
    QTest::ignoreMessage(QtDebugMsg, "recorded drag start pos, contains:  true");
    PaletteTestKit::sendMouse(&box, QEvent::MouseButtonPress, origin + QPoint(35, 25),
                              Qt::LeftButton, Qt::LeftButton);
    PaletteTestKit::sendMouse(&box, QEvent::MouseMove, origin + QPoint(3, 2), Qt::NoButton,
                              Qt::LeftButton);
    QCOMPARE(PaletteTestKit::pendingDragCount(&box), 1);
    PaletteTestKit::flushDrags();
}

// Renders the palette and samples two pixels, one outside the rounded shape and one on the tinted
// background.
void TestLedBox::translucentBackground()
{
    LedBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage image = box.grab().toImage();
    const QColor window = box.palette().color(QPalette::Window);
    // Outside the rounded corner the window shows through unchanged.
    QCOMPARE(image.pixelColor(0, 0).rgb(), window.rgb());
    // In the bottom margin, darkgreen at 30 % over the window colour.
    const QColor blend = image.pixelColor(box.width() / 2, box.height() - 4);
    const QColor green(QString(Zumbo::LedTrackColor));
    // The tolerance of 2 absorbs rounding in the painter. For example, a window channel of 240
    // under a track channel of 100 gives 168 + 30 = 198, so 196 to 200 pass.
    QVERIFY(qAbs(blend.red() - qRound(window.red() * 0.7 + green.red() * 0.3)) <= 2);
    QVERIFY(qAbs(blend.green() - qRound(window.green() * 0.7 + green.green() * 0.3)) <= 2);
    QVERIFY(qAbs(blend.blue() - qRound(window.blue() * 0.7 + green.blue() * 0.3)) <= 2);
}

// A selected primitive's drag record shows in the palette and comes back
// unchanged as the palette's record; showing announces nothing, a click does.
void TestLedBox::showRecord_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("mask");

    QTest::newRow("blink 1/2, two LEDs") << int(LedRecord::Blink) << 0.5 << 0x05;
    QTest::newRow("constant, all but one") << int(LedRecord::Constant) << 1.0 << 0xFE;
    QTest::newRow("knight rider 3") << int(LedRecord::KnightRider) << 3.0 << 0xFF;
    // No button stands for 0.7, so the palette must keep the value itself to return the same
    // record. The empty mask covers the case with every LED off.
    QTest::newRow("random, a frequency no button offers") << int(LedRecord::Random) << 0.7 << 0x00;
}

void TestLedBox::showRecord()
{
    QFETCH(int, kind);
    QFETCH(double, frequency);
    QFETCH(int, mask);
    LedBox box(nullptr);
    LedPrimitive p(nullptr, 40, 30);
    p.setType(kind);
    p.setFrequency(frequency);
    p.setLedMask(qint16(mask));
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    // The format has to be set before anything is written, or the bytes would not be comparable
    // with the palette's own record.
    Zumbo::setStreamFormat(out);
    p.writeDragRecord(out);

    // The spy is connected before showRecord, so a signal sent while the record is shown would be
    // counted.
    QSignalSpy edited(&box, &LedBox::recordEdited);
    box.showRecord(record);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(box.record().toHex(), record.toHex());
    QCOMPARE(box.preview()->type(), kind);
    // A click on a control is one announced change.
    for (QRadioButton *button : box.findChildren<QRadioButton *>()) {
        // No row uses Alternate, so this click is always a real change and the announced record
        // must differ from the one shown.
        if (button->text() == QLatin1String("Alternate"))
            button->click();
    }
    QCOMPARE(edited.count(), 1);
    QVERIFY(edited.first().first().toByteArray() != record);
}

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLedBox)
#include "tst_LedBox.moc"
