/*
 * Drives the motor palette through its buttons and its two velocity sliders, then compares the
 * preview primitive, labels, enabled states and drag data. The drag data is mostly decoded by
 * building a primitive from the stream, while dragFromPreview pins the exact bytes. Sliders and
 * labels are found by object name, buttons by caption. Each test works on its own palette, and the
 * drag tests flush waiting deletions first so that the QDrag children they count are their own.
 * The showRecord test covers the opposite direction, from a record into the controls and back.
 */
#include "Constants.h"
#include "DragPayload.h"
#include "MotorBox.h"
#include "MotorPrimitive.h"
#include "PaletteTestKit.h"

#include <QAbstractButton>
#include <QDrag>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <memory>

namespace {

// Exposes the mouse handlers so a test can hand them events a disabled
// widget would never receive from the toolkit.
class MotorBoxProbe : public MotorBox
{
public:
    MotorBoxProbe() : MotorBox(nullptr) {}
    using MotorBox::mouseMoveEvent;
    using MotorBox::mousePressEvent;
};

// Holds the decoded drag data. Kind starts at -1 so that a payload that could not be read differs
// from every kind the tests expect.
struct MotorPayload
{
    QPoint hotSpot;
    int width = 0;
    int kind = -1;
    double frequency = 0.0;
    int vel = 0;
    int velRight = 0;
};

// Checks format and size, then reads the head and lets a primitive read the rest from the same
// stream. After a failure the fields not yet reached keep their defaults, so the caller's
// comparisons fail without a separate error value.
MotorPayload readPayload(const QMimeData *mime)
{
    MotorPayload result;
    if (!mime || mime->formats() != QStringList{QString(Zumbo::MotorMimeType)})
        return result;
    const QByteArray bytes = mime->data(Zumbo::MotorMimeType);
    // Two 4-byte coordinates, a 4-byte width, a 4-byte kind, an 8-byte double and two 2-byte
    // velocities make 28. The exact size rules out trailing bytes, so no end-of-stream check
    // follows.
    if (bytes.size() != 28)
        return result;
    DragPayload payload(bytes);
    if (!payload.readHead())
        return result;
    result.hotSpot = payload.hotSpot();
    result.width = payload.width();
    // Reading happens inside the constructor, so the stream status has to be checked after it and
    // before the values are used.
    MotorPrimitive dropped(nullptr, payload.width(), 30, payload.stream());
    if (payload.stream().status() != QDataStream::Ok)
        return result;
    result.kind = dropped.type();
    result.frequency = dropped.frequency();
    result.vel = dropped.vel();
    result.velRight = dropped.velRight();
    return result;
}

// Collects the five buttons in caption order. Missing ones become null entries, as nothing is
// checked here.
QList<QAbstractButton *> frequencyButtons(MotorBox *box)
{
    QList<QAbstractButton *> buttons;
    for (const char *caption : {"1", "2/3", "1/2", "1/3", "1/4"})
        buttons << PaletteTestKit::button(box, caption);
    return buttons;
}

// Finds a child by type and object name. The result is null if the name is missing or belongs to a
// widget of another type.
template <class T> T *named(MotorBox *box, const char *name)
{
    return box->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

// Slots with the suffix _data fill the table for the test of the same name, which then runs once
// per row with a new palette.
class TestMotorBox : public QObject
{
    Q_OBJECT

private slots:
    void showRecord_data();
    void showRecord();
    void freshPalette();
    void choices_data();
    void choices();
    void valueLabelKeepsItsWidth();
    void dragFromPreview();
    void noDrag_data();
    void noDrag();
    void disabledPaletteIgnoresTheMouse();
    void translucentBackground();
};

// Pins the start state: Twist at frequency 1, velocity 50, and the right velocity at -10 but
// locked. The rows of choices_data repeat 50 and -10 wherever they leave a slider alone.
void TestMotorBox::freshPalette()
{
    MotorBox box(nullptr);
    QVERIFY(PaletteTestKit::button(&box, "Twist")->isChecked());
    QVERIFY(PaletteTestKit::button(&box, "1")->isChecked());
    for (QAbstractButton *button : frequencyButtons(&box))
        QVERIFY(button->isEnabled());
    for (const char *caption :
         {"Moves", "Set Frequency\n [1/beats]:", "Velocity Right:", "Drag Me:"}) {
        // The text must match a label exactly, including the line break. The caption doubles as
        // the failure message.
        bool found = false;
        for (QLabel *label : box.findChildren<QLabel *>())
            found = found || label->text() == caption;
        QVERIFY2(found, caption);
    }
    QCOMPARE(named<QLabel>(&box, "velLabel")->text(), QString("Velocity"));

    for (const char *name : {"velSlider", "velRightSlider"}) {
        QSlider *slider = named<QSlider>(&box, name);
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), -100);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->tickInterval(), 10);
        QCOMPARE(slider->maximumWidth(), 200);
    }
    QSlider *vel = named<QSlider>(&box, "velSlider");
    QSlider *velRight = named<QSlider>(&box, "velRightSlider");
    QCOMPARE(vel->value(), 50);
    QVERIFY(vel->isEnabled());
    QCOMPARE(named<QLabel>(&box, "velValueLabel")->text(), QString("50"));
    QCOMPARE(velRight->value(), -10);
    QVERIFY(!velRight->isEnabled());
    QCOMPARE(named<QLabel>(&box, "velRightValueLabel")->text(), QString("-10"));

    MotorPrimitive *preview = box.preview();
    QCOMPARE(preview->parent(), &box);
    QCOMPARE(preview->size(), QSize(40, 30));
    QCOMPARE(preview->color(), QColor("gold"));

    // The test owns the returned mime data. The argument is a point in the palette, and the offset
    // (3, 2) from the preview's corner must come back as the hot spot.
    std::unique_ptr<QMimeData> mime(box.createDragData(preview->pos() + QPoint(3, 2)));
    const MotorPayload payload = readPayload(mime.get());
    QCOMPARE(payload.hotSpot, QPoint(3, 2));
    QCOMPARE(payload.width, 40);
    QCOMPARE(payload.kind, 2);
    QCOMPARE(payload.frequency, 1.0);
    QCOMPARE(payload.vel, 50);
    // The right velocity travels in the payload even though its slider is disabled for Twist.
    QCOMPARE(payload.velRight, -10);
}

// Besides the payload values, the rows pin how each kind sets up the controls. Frequency is open
// only for Twist and Back and Forth, the right slider only for Drive Custom, and the caption of
// the first slider changes with the kind.
void TestMotorBox::choices_data()
{
    // Steps: a caption clicks that button; "vel=N" and "right=N" move a slider.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("vel");
    QTest::addColumn<int>("velRight");
    QTest::addColumn<bool>("frequencyEnabled");
    QTest::addColumn<bool>("rightEnabled");
    QTest::addColumn<QString>("velCaption");
    QTest::newRow("back and forth")
        << QStringList{"Back and Forth"} << 3 << 1.0 << 50 << -10 << true << false << "Velocity";
    QTest::newRow("drive straight")
        << QStringList{"Drive Straight"} << 0 << 1.0 << 50 << -10 << false << false << "Velocity:";
    // Both sliders are moved to values of opposite sign, so swapped or unsigned velocities would
    // show.
    QTest::newRow("drive custom") << QStringList{"Drive Custom", "right=35", "vel=-20"} << 4 << 1.0
                                  << -20 << 35 << false << true << "Velocity Left:";
    // The right velocity set under Drive Custom must remain 35 after Spin has locked its slider.
    QTest::newRow("drive custom, then spin") << QStringList{"Drive Custom", "right=35", "Spin"} << 1
                                             << 1.0 << 50 << 35 << false << false << "Velocity:";
    // Spin disables the frequency buttons but must keep the 1/3 chosen before.
    QTest::newRow("frequency of a twist stays for a spin")
        << QStringList{"1/3", "Spin"} << 1 << 1.0 / 3.0 << 50 << -10 << false << false
        << "Velocity:";
    QTest::newRow("2/3") << QStringList{"2/3"} << 2 << 2.0 / 3.0 << 50 << -10 << true << false
                         << "Velocity";
    QTest::newRow("1/4 and slow") << QStringList{"1/4", "vel=5"} << 2 << 0.25 << 5 << -10 << true
                                  << false << "Velocity";
    // The click on 1/2 lands on a disabled button and must leave the frequency at 1.0.
    QTest::newRow("disabled frequency cannot be chosen")
        << QStringList{"Spin", "1/2"} << 1 << 1.0 << 50 << -10 << false << false << "Velocity:";
}

// Carries out the steps in order, then checks the preview, the controls and the drag data against
// the same row, so the three cannot drift apart unnoticed.
void TestMotorBox::choices()
{
    QFETCH(QStringList, steps);
    QFETCH(int, kind);
    QFETCH(double, frequency);
    QFETCH(int, vel);
    QFETCH(int, velRight);
    QFETCH(bool, frequencyEnabled);
    QFETCH(bool, rightEnabled);
    QFETCH(QString, velCaption);
    MotorBox box(nullptr);
    for (const QString &step : steps) {
        if (step.startsWith("vel=")) {
            // mid(4) drops the prefix "vel=", so "vel=-20" sets -20. setValue also works on a
            // disabled slider, unlike a click on a disabled button.
            named<QSlider>(&box, "velSlider")->setValue(step.mid(4).toInt());
        } else if (step.startsWith("right=")) {
            // The prefix "right=" has six characters, so "right=35" sets 35.
            named<QSlider>(&box, "velRightSlider")->setValue(step.mid(6).toInt());
        } else {
            QAbstractButton *button = PaletteTestKit::button(&box, step);
            // Stops the test with the name of the step before a null button is used.
            QVERIFY2(button, qPrintable(step));
            button->click();
        }
    }
    // Every control reaches the preview at once.
    MotorPrimitive *preview = box.preview();
    QCOMPARE(preview->type(), kind);
    // A second primitive of the same kind supplies the expected label and colour, which keeps both
    // out of the table.
    MotorPrimitive reference(nullptr, 40, 30);
    reference.setType(kind);
    QCOMPARE(preview->label(), reference.label());
    QCOMPARE(preview->color(), reference.color());
    QCOMPARE(preview->frequency(), frequency);
    // QCOMPARE wants both sides to have the same type, hence the conversion to the int of the
    // table column.
    QCOMPARE(int(preview->vel()), vel);
    QCOMPARE(int(preview->velRight()), velRight);
    for (QAbstractButton *button : frequencyButtons(&box))
        QCOMPARE(button->isEnabled(), frequencyEnabled);
    QVERIFY(named<QSlider>(&box, "velSlider")->isEnabled());
    QCOMPARE(named<QSlider>(&box, "velRightSlider")->isEnabled(), rightEnabled);
    QCOMPARE(named<QLabel>(&box, "velLabel")->text(), velCaption);
    QCOMPARE(named<QLabel>(&box, "velValueLabel")->text(), QString::number(vel));
    QCOMPARE(named<QLabel>(&box, "velRightValueLabel")->text(), QString::number(velRight));

    std::unique_ptr<QMimeData> mime(box.createDragData(preview->pos()));
    const MotorPayload payload = readPayload(mime.get());
    QCOMPARE(payload.kind, kind);
    QCOMPARE(payload.frequency, frequency);
    QCOMPARE(payload.vel, vel);
    QCOMPARE(payload.velRight, velRight);
}

// Guards against the layout jumping while a slider is dragged: the value labels must be as wide as
// the longest text from the start, and the slider must keep its place whatever the number.
void TestMotorBox::valueLabelKeepsItsWidth()
{
    MotorBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel *label = named<QLabel>(&box, "velValueLabel");
    QLabel *rightLabel = named<QLabel>(&box, "velRightValueLabel");
    // The range is -100 to 100, so "-100" has the most characters. The label shows "50" at this
    // point and must already have the full width.
    const int expected =
        label->fontMetrics().size(Qt::TextSingleLine, QStringLiteral("-100")).width();
    QCOMPARE(label->width(), expected);
    QCOMPARE(rightLabel->width(), expected);
    QVERIFY(label->alignment() & Qt::AlignRight);
    const QRect sliderBefore = named<QSlider>(&box, "velSlider")->geometry();

    named<QSlider>(&box, "velSlider")->setValue(-100);
    QCOMPARE(label->text(), QString("-100"));
    // Layout changes are handled through posted events, so they must run before the geometry is
    // compared; otherwise a shift would go unseen.
    QCoreApplication::processEvents();
    QCOMPARE(label->width(), expected);
    QCOMPARE(named<QSlider>(&box, "velSlider")->geometry(), sliderBefore);
    // Goes from the longest text to a single digit, so shrinking is tested as well as growing.
    named<QSlider>(&box, "velSlider")->setValue(7);
    QCoreApplication::processEvents();
    QCOMPARE(label->width(), expected);
    QCOMPARE(named<QSlider>(&box, "velSlider")->geometry(), sliderBefore);
}

// Runs a whole drag with extreme settings and compares the result byte by byte. The velocity of
// -100 shows how negative values are stored.
void TestMotorBox::dragFromPreview()
{
    MotorBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    PaletteTestKit::button(&box, "Drive Custom")->click();
    named<QSlider>(&box, "velSlider")->setValue(-100);
    named<QSlider>(&box, "velRightSlider")->setValue(7);
    PaletteTestKit::button(&box, "1/2")->click(); // disabled for Drive Custom
    PaletteTestKit::flushDrags();

    MotorPrimitive *preview = box.preview();
    const QPoint origin = preview->pos();
    // These events go to the palette itself, so the preview's position is added to each point.
    PaletteTestKit::sendMouse(&box, QEvent::MouseButtonPress, origin + QPoint(35, 25),
                              Qt::LeftButton, Qt::LeftButton);
    PaletteTestKit::sendMouse(&box, QEvent::MouseMove, origin + QPoint(12, 7), Qt::NoButton,
                              Qt::LeftButton);

    QDrag *drag = PaletteTestKit::pendingDrag(&box);
    // Null here means that no drag or more than one was started.
    QVERIFY(drag);
    QCOMPARE(drag->source(), &box);
    // The hot spot is the move position relative to the preview, not the press at (35, 25).
    QCOMPARE(drag->hotSpot(), QPoint(12, 7));
    QCOMPARE(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    QCOMPARE(drag->pixmap().size(), QSize(40, 30));
    // Big-endian fields in order: hot spot 12 and 7, width 0x28 = 40, kind 4, the double 1.0, then
    // ff9c, which is -100 in 16-bit two's complement, and 7. The 1.0 also proves that the click on
    // the disabled 1/2 button had no effect.
    QCOMPARE(drag->mimeData()->data(Zumbo::MotorMimeType), QByteArray::fromHex("0000000c00000007"
                                                                               "00000028"
                                                                               "00000004"
                                                                               "3ff0000000000000"
                                                                               "ff9c"
                                                                               "0007"));
    // A drag takes a copy along: the preview must still belong to the palette and sit where it
    // was.
    QCOMPARE(preview->parent(), &box);
    QCOMPARE(preview->pos(), origin);
    PaletteTestKit::flushDrags();
}

// The first row is the working gesture. The later rows change one condition or the path of the
// pointer, so an unexpected count points to that difference.
void TestMotorBox::noDrag_data()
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
    // Moving 3 pixels right and 3 down must stay below the distance that starts a drag.
    QTest::newRow("too short a move")
        << true << QPoint(20, 15) << QPoint(23, 18) << int(Qt::LeftButton) << 0;
    // The press decides: the pointer leaves the small preview easily while
    // it moves the drag distance.
    QTest::newRow("pointer leaves the preview")
        << true << QPoint(20, 15) << QPoint(20, -20) << int(Qt::LeftButton) << 1;
}

// Hands the events straight to the handlers through the probe, so the disabled row checks the
// palette's own test rather than Qt's filtering of mouse events.
void TestMotorBox::noDrag()
{
    QFETCH(bool, enabled);
    QFETCH(QPoint, press);
    QFETCH(QPoint, move);
    QFETCH(int, buttons);
    QFETCH(int, drags);
    MotorBoxProbe box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setEnabled(enabled);
    // Clears deletions still waiting, so that the count below starts from zero.
    PaletteTestKit::flushDrags();
    // Taken after the window is exposed, when the layout has placed the preview.
    const QPoint origin = box.preview()->pos();

    QMouseEvent pressEvent(QEvent::MouseButtonPress, origin + press, Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
    box.mousePressEvent(&pressEvent);
    // Only the buttons held during the move come from the row; the press is a left press each
    // time.
    QMouseEvent moveEvent(QEvent::MouseMove, origin + move, Qt::NoButton, Qt::MouseButtons(buttons),
                          Qt::NoModifier);
    box.mouseMoveEvent(&moveEvent);
    QCOMPARE(PaletteTestKit::pendingDragCount(&box), drags);
    PaletteTestKit::flushDrags();
}

// Sends the same gesture through Qt's normal delivery, first disabled and then enabled. The second
// pass proves that the first one failed to drag because of the state and not because of the
// coordinates.
void TestMotorBox::disabledPaletteIgnoresTheMouse()
{
    MotorBox box(nullptr);
    box.setEnabled(false);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    PaletteTestKit::flushDrags();
    const QPoint origin = box.preview()->pos();
    for (bool enabled : {false, true}) {
        box.setEnabled(enabled);
        PaletteTestKit::sendMouse(&box, QEvent::MouseButtonPress, origin + QPoint(35, 25),
                                  Qt::LeftButton, Qt::LeftButton);
        PaletteTestKit::sendMouse(&box, QEvent::MouseMove, origin + QPoint(3, 2), Qt::NoButton,
                                  Qt::LeftButton);
        QCOMPARE(PaletteTestKit::pendingDragCount(&box), enabled ? 1 : 0);
        // Without this flush a drag from one pass would be counted again in the next.
        PaletteTestKit::flushDrags();
    }
}

// Samples the corner pixel, which must be the plain window colour, and a pixel 4 rows above the
// bottom edge, which must show the track colour at 30 % over it.
void TestMotorBox::translucentBackground()
{
    MotorBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage image = box.grab().toImage();
    const QColor window = box.palette().color(QPalette::Window);
    QCOMPARE(image.pixelColor(0, 0).rgb(), window.rgb());
    const QColor blend = image.pixelColor(box.width() / 2, box.height() - 4);
    const QColor blue(QString(Zumbo::MotorTrackColor));
    // Each channel may differ by 2 to allow for rounding while painting. A window channel of 200
    // under a track channel of 50 gives 140 + 15 = 155, so 153 to 157 pass.
    QVERIFY(qAbs(blend.red() - qRound(window.red() * 0.7 + blue.red() * 0.3)) <= 2);
    QVERIFY(qAbs(blend.green() - qRound(window.green() * 0.7 + blue.green() * 0.3)) <= 2);
    QVERIFY(qAbs(blend.blue() - qRound(window.blue() * 0.7 + blue.blue() * 0.3)) <= 2);
}

// A selected primitive's drag record shows in the palette and comes back
// unchanged as the palette's record; showing announces nothing, a slider
// drag announces each step as continuing.
void TestMotorBox::showRecord_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("vel");
    QTest::addColumn<int>("velRight");

    QTest::newRow("twist 1/4") << int(MotorRecord::Twist) << 0.25 << -70 << -10;
    QTest::newRow("drive custom") << int(MotorRecord::DriveCustom) << 1.0 << 30 << -40;
    // No button offers 0.9, so the record comes back unchanged only if the palette keeps the value
    // apart from its buttons. The velocity sits at the upper end of the slider.
    QTest::newRow("spin, a frequency no button offers")
        << int(MotorRecord::Spin) << 0.9 << 100 << 5;
}

// Builds the reference record with a primitive, so the palette is compared with the same writer
// that dragged primitives use.
void TestMotorBox::showRecord()
{
    QFETCH(int, kind);
    QFETCH(double, frequency);
    QFETCH(int, vel);
    QFETCH(int, velRight);
    MotorBox box(nullptr);
    MotorPrimitive p(nullptr, 40, 30);
    p.setType(kind);
    p.setFrequency(frequency);
    p.setVel(qint16(vel));
    p.setVelRight(qint16(velRight));
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    // Must come before the write, because the stream settings decide how the numbers are laid out.
    Zumbo::setStreamFormat(out);
    p.writeDragRecord(out);

    // Connected before the record is shown, so the count of 0 below really covers showRecord.
    QSignalSpy edited(&box, &MotorBox::recordEdited);
    box.showRecord(record);
    QCOMPARE(edited.count(), 0);
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(box.record().toHex(), record.toHex());
    auto *slider = box.findChild<QSlider *>(QStringLiteral("velSlider"));
    QCOMPARE(slider->value(), vel);
    // Marks the slider as held, so the value change that follows looks like one step of a user's
    // drag.
    slider->setSliderDown(true);
    // A slider signals only a real change, so the new value must differ from the shown one: 0
    // normally, 1 if the row already has 0.
    slider->setValue(vel == 0 ? 1 : 0);
    slider->setSliderDown(false);
    // Still one after the release: letting go of the slider must not announce the same value
    // again.
    QCOMPARE(edited.count(), 1);
    // The second argument of the signal marks the change as continuing.
    QCOMPARE(edited.first().at(1).toBool(), true);
}

// Supplies main() and the application object; the moc include has to follow the class because its
// Q_OBJECT declaration is in this source file.
QTEST_MAIN(TestMotorBox)
#include "tst_MotorBox.moc"
