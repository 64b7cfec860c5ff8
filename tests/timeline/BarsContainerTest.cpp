/*
 * Checks the timeline's scroll container, its motor and LED tracks and the bytes they save and
 * load. The songs are built in the test, at first drawn at 20 pixels per second, so expected
 * columns, widths and file bytes can be worked out by hand. The order is to set the beats first
 * and then drop or load primitives, because places are counted in boundaries of the current beat
 * table. The file tests compare saved bytes with ones put together field by field, then feed
 * whole, mistagged and damaged sections back in. Damaged sections go straight to a single LED
 * track, with its debug output captured.
 */
#include "BarsContainer.h"
#include "Choreography.h"
#include "TimeRuler.h"
#include "TimelineFixture.h"
#include "WaveformLane.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QtTest>

using namespace Fixture;

namespace {

// Shared by the message handler, which can carry no state of its own, and the test that installs
// it. It outlives a single data row, so it has to be cleared before the next capture.
QStringList capturedLines;

void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Messages of other types are dropped while this handler is installed, so it should stay in
    // place only around the call under test.
    if (type == QtDebugMsg)
        capturedLines << message;
}

// Compared as a whole string when the captured lines are counted, so the spelling has to match the
// track's message letter for letter.
const QString Fishy =
    QStringLiteral("sometin' fishy when loading, beat pos of loaded prim > m_nbeats");

// A track-section tag as its bytes: length in bytes, then UTF-16 big-endian.
QByteArray tagBytes(const char *text)
{
    const QByteArray latin(text);
    QByteArray bytes;
    // Two bytes per character: the 28 characters of the motor tag give a length of 56 and 60 bytes
    // in all, the 26 of the LED tag 52 and 56.
    const quint32 size = quint32(latin.size()) * 2;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((size >> shift) & 0xFF));
    for (char c : latin) {
        // A Latin-1 character has a zero high byte in UTF-16, and big-endian order puts that byte
        // first.
        bytes.append('\0');
        bytes.append(c);
    }
    return bytes;
}

QByteArray int32Bytes(qint32 value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Writer and reader have to go through the same stream settings; a stream left at its defaults
    // could lay the same values out differently.
    Zumbo::setStreamFormat(out);
    out << value;
    return bytes;
}

// The fields of an LED file record, in file order.
struct LedFields
{
    // The declared types fix the record's size, since the stream writes as many bytes as the type
    // has. Widening a field shifts whatever follows it.
    qint32 kind;
    double frequency;
    qint16 mask;
    qint32 width, height, span, start;
};

// One record is 30 bytes: 4 for the kind, 8 for the frequency, 2 for the mask and 4 for each of
// width, height, span and start.
QByteArray ledRecordBytes(const LedFields &r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    out << r.kind << r.frequency << r.mask << r.width << r.height << r.span << r.start;
    return bytes;
}

// One record is 29 bytes: 8 + 2 + 2 + 4 + 4 + 1 + 4 + 4. Unlike in the LED record, the kind is a
// single byte and comes after the sizes, so the two layouts can't share a writer.
QByteArray motorRecordBytes(double frequency, qint16 vel, qint16 velRight, qint32 width,
                            qint32 height, qint8 kind, qint32 span, qint32 start)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    out << frequency << vel << velRight << width << height << kind << span << start;
    return bytes;
}

// Places one Spin on the motor track (intervals 3-6) and two LED primitives,
// the later-starting one dropped first.
void fill(BarsContainer &bars)
{
    // At 10 pixels a beat, the 40 pixel drops span four beats and the 15 pixel one is rounded up
    // to two. A failed check returns from this helper only; the calling test is marked as failed
    // but runs on.
    QVERIFY(dropMotor(bars.motorBar(), intervalColumn(3), 40, MotorRecord::Spin).dropped);
    QVERIFY(dropLed(bars.ledBar(), intervalColumn(10), 15, LedRecord::Constant, 1.0, 0x81).dropped);
    QVERIFY(dropLed(bars.ledBar(), intervalColumn(2), 40, LedRecord::Blink, 0.5, 0x05).dropped);
}

QByteArray saved(BarsContainer &bars, bool *ok = nullptr)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    const bool result = bars.save(out);
    // The save's result is optional, so that callers who only want the bytes can leave it out.
    if (ok)
        *ok = result;
    return bytes;
}

// The container needs its beats before this call, because loaded records are placed on the current
// beat table.
bool loaded(BarsContainer &bars, const QByteArray &bytes)
{
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    return bars.load(in);
}

// Lists the start boundaries in ascending order, whatever the order of placing. A primitive
// answers at all the boundaries it covers, so only the one equal to its own start is listed: a
// Spin on 3 to 6 gives just 3.
template <class T> QList<int> starts(const TimerBar<T> *bar)
{
    QList<int> list;
    for (unsigned s = 1; s < bar->boundaryCount(); ++s) {
        if (T *p = bar->primitiveAt(s)) {
            if (p->startBeat() == int(s))
                list << int(s);
        }
    }
    return list;
}

// Grabs the bar as drawn and samples its middle row. The bounds on the three channels leave room
// for a cursor blended with what lies under it.
bool redAt(QWidget *bar, int x)
{
    const QColor c = bar->grab().toImage().pixelColor(x, bar->height() / 2);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which Qt Test then runs
// once per row. The tests build their own containers, so no timeline state passes from one to the
// next.
class BarsContainerTest : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void setBeats_data();
    void setBeats();
    void isEmpty_data();
    void isEmpty();
    void setPosition();
    void choreographyChanged();
    void scrollsToTheEndOfTheSong();
    void zoomToFit_data();
    void zoomToFit();
    void growsIntoItsHeight_data();
    void growsIntoItsHeight();
    void sectionBytes_data();
    void sectionBytes();
    void saveThenLoadGivesBackEveryPrimitive();
    void saveLoadSaveAfterKeepingGridChange_data();
    void saveLoadSaveAfterKeepingGridChange();
    void wrongMotorTag_data();
    void wrongMotorTag();
    void damagedSection_data();
    void damagedSection();
};

void BarsContainerTest::construction()
{
    BarsContainer bars(nullptr);
    TimerBar<MotorPrimitive> *motor = bars.motorBar();
    TimerBar<LedPrimitive> *led = bars.ledBar();
    QCOMPARE(motor->size(), QSize(1000, 40));
    QCOMPARE(led->size(), QSize(1000, 40));
    QVERIFY(motor->y() < led->y());
    QCOMPARE(motor->parentWidget(), bars.widget());
    QCOMPARE(led->parentWidget(), bars.widget());
    QCOMPARE(motor->backgroundColor(), QColor(QString::fromLatin1(Zumbo::MotorTrackColor)));
    QCOMPARE(led->backgroundColor(), QColor(QString::fromLatin1(Zumbo::LedTrackColor)));
    QCOMPARE(motor->opacity(), 0.3);
    QCOMPARE(led->opacity(), 0.3);
    // With this off, the scroll area leaves the content's size alone, so a long song can be wider
    // than the view and scroll.
    QVERIFY(!bars.widgetResizable());
    // The extra 20 pixels keep room for the horizontal scroll bar; without them it would cover
    // part of the content and bring up a vertical one.
    QCOMPARE(bars.minimumHeight(), bars.widget()->height() + 20);
    // Taller than that, the timeline grows (see growsIntoItsHeight).
    QCOMPARE(bars.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // Two tracks of 40 pixels are the least the content has to hold.
    QVERIFY(bars.widget()->height() >= 80);
    QCOMPARE(bars.slotCount(), 0u);
    QCOMPARE(bars.songLength(), 0);
    QVERIFY(bars.isEmpty());
}

void BarsContainerTest::setBeats_data()
{
    QTest::addColumn<QList<int>>("beats");
    QTest::addColumn<unsigned>("boundaries");

    // The three rows describe the same table: the positions 0, 22050, 44100, 66150 and 88200,
    // whether listed or added at the ends. The boundary count is one more than these five, hence
    // 6.
    QTest::newRow("boundaries added at both ends") << QList<int>{22050, 44100, 66150} << 6u;
    QTest::newRow("beats at both ends") << QList<int>{0, 22050, 44100, 66150, 88200} << 6u;
    QTest::newRow("beat at the start only") << QList<int>{0, 22050, 44100, 66150} << 6u;
}

void BarsContainerTest::setBeats()
{
    QFETCH(QList<int>, beats);
    QFETCH(unsigned, boundaries);

    // The qualifier is needed because the fetched variable beats hides the fixture's function of
    // that name.
    auto list = Fixture::beats(44100, 88200, beats);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    QCOMPARE(bars.slotCount(), boundaries);
    QCOMPARE(bars.slotCount(), bars.motorBar()->boundaryCount());
    QCOMPARE(bars.ledBar()->boundaryCount(), boundaries);
    QCOMPARE(bars.songLength(), 88200);
    QVERIFY(bars.isEmpty());
    // 88200 samples at 44100 Hz are 2 s, which makes 40 pixels at 20 pixels per second. The 1000
    // pixels of an empty timeline are given up once a song is set.
    QCOMPARE(bars.motorBar()->width(), 40);
    QCOMPARE(bars.ledBar()->width(), 40);
    // The whole track lies inside the scrolled content.
    QVERIFY(bars.motorBar()->geometry().right() < bars.widget()->width());
    QVERIFY(bars.ledBar()->geometry().right() < bars.widget()->width());
}

void BarsContainerTest::isEmpty_data()
{
    QTest::addColumn<bool>("onMotor");
    QTest::newRow("motor track only") << true;
    QTest::newRow("LED track only") << false;
}

void BarsContainerTest::isEmpty()
{
    QFETCH(bool, onMotor);
    auto list = evenBeats(20);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    const DragOutcome outcome =
        onMotor ? dropMotor(bars.motorBar(), 0, 40) : dropLed(bars.ledBar(), 0, 40);
    QVERIFY(outcome.dropped);
    QVERIFY(!bars.isEmpty());
    // A new song empties both tracks.
    bars.setBeats(list.get());
    QVERIFY(bars.isEmpty());
}

void BarsContainerTest::setPosition()
{
    auto list = evenBeats(20);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    // 3 s at 20 pixels per second puts the cursor on column 60 of both tracks.
    bars.setPosition(3.0);
    QVERIFY(redAt(bars.motorBar(), 60));
    QVERIFY(redAt(bars.ledBar(), 60));
    // Moving the cursor away has to repaint the column it leaves, not only the one it reaches.
    bars.setPosition(0.0);
    QVERIFY(!redAt(bars.motorBar(), 60));
    QVERIFY(!redAt(bars.ledBar(), 60));
}

// The preview recomputes on the choreography's signals instead of polling:
// every change of what the tracks hold or the beats they lie on announces
// itself, a zoom or a cursor move does not.
void BarsContainerTest::choreographyChanged()
{
    auto list = evenBeats(20);
    BarsContainer bars(nullptr);
    const Choreography *choreography = bars.choreography();
    QSignalSpy gridChanged(choreography, &Choreography::gridChanged);
    QSignalSpy tracksChanged(choreography, &Choreography::tracksChanged);
    // One counter serves all four signals, so a value of 1 after an edit also rules out a second
    // announcement through another signal.
    int changes = 0;
    const auto count = [&changes] { ++changes; };
    connect(choreography, &Choreography::songChanged, count);
    connect(choreography, &Choreography::gridChanged, count);
    connect(choreography, &Choreography::barsChanged, count);
    connect(choreography, &Choreography::tracksChanged, count);
    bars.setBeats(list.get());
    QCOMPARE(gridChanged.count(), 1);

    changes = 0;
    QVERIFY(dropMotor(bars.motorBar(), intervalColumn(3), 40, MotorRecord::Spin).dropped);
    QCOMPARE(changes, 1);
    changes = 0;
    QVERIFY(dropLed(bars.ledBar(), intervalColumn(8), 40, LedRecord::Blink).dropped);
    QCOMPARE(changes, 1);

    changes = 0;
    // The copy keeps the placement as it was before the edit, start 8 and span 4. A change names
    // the placements to take out and the ones to put in, here the same start with a span of 5.
    const TrackPlacement placed = bars.ledBar()->placements().front();
    TrackPlacement longer = placed;
    longer.span += 1;
    QVERIFY(bars.ledBar()->applyChange(TrackChange{{placed}, {longer}}));
    QCOMPARE(changes, 1);
    // A change the track refuses changes nothing.
    changes = 0;
    // The track now holds the placement with span 5, so taking out the old one with span 4 finds
    // no match and is refused.
    QVERIFY(!bars.ledBar()->applyChange(TrackChange{{placed}, {}}));
    QCOMPARE(changes, 0);

    bars.setTimeScale(
        TimeScale(bars.timeScale().pixelsPerSecond() * 2, unsigned(list->sampleRate())));
    bars.setPosition(2.0);
    QCOMPARE(changes, 0);

    // The placed primitives move to other beats.
    std::vector<Placement> motorPlaces;
    // The places are gathered in track order before the call, one for each placement, so that they
    // match up with the primitives they move.
    for (const TrackPlacement &p : bars.motorBar()->placements())
        motorPlaces.push_back(Placement{p.start + 1, p.span});
    std::vector<Placement> ledPlaces;
    for (const TrackPlacement &p : bars.ledBar()->placements())
        ledPlaces.push_back(Placement{p.start, p.span});
    bars.choreography()->moveGrid(BeatGrid::fromBeatList(*list), BeatBars(), motorPlaces,
                                  ledPlaces);
    // The spy still holds only the signal from setBeats: moving primitives over an unchanged set
    // of beats does not announce a new grid.
    QCOMPARE(gridChanged.count(), 1);
    QVERIFY(tracksChanged.count() >= 1);
    // The Spin dropped on boundary 3 has moved to 4, and the model and the track widget have to
    // agree on it.
    QCOMPARE(choreography->motor().placements().front().start, 4);
    QCOMPARE(bars.motorBar()->placements().front().start, 4);
}

void BarsContainerTest::scrollsToTheEndOfTheSong()
{
    auto list = evenBeats(80); // 40 s, 800 pixels
    BarsContainer bars(nullptr);
    // 300 pixels for 800 pixels of song force a horizontal scroll bar, while the least height
    // already has room for it, so there is nothing to scroll vertically.
    bars.resize(300, bars.minimumHeight());
    bars.setBeats(list.get());
    bars.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bars));
    QScrollBar *scroll = bars.horizontalScrollBar();
    QVERIFY(scroll->isVisible());
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(bars.verticalScrollBar()->maximum(), 0);

    // The scroll bar's range is only meaningful once the window is exposed and laid out, which is
    // why this comes after the wait.
    scroll->setValue(scroll->maximum());
    QApplication::processEvents();
    // The last boundary column of both tracks can be brought into view.
    for (QWidget *bar :
         {static_cast<QWidget *>(bars.motorBar()), static_cast<QWidget *>(bars.ledBar())}) {
        // The last column is at width - 1; mapping it into the viewport tells whether scrolling to
        // the maximum really brings it into view.
        const QPoint end = bar->mapTo(bars.viewport(), QPoint(bar->width() - 1, 0));
        QVERIFY(bars.viewport()->rect().contains(end));
    }
}

void BarsContainerTest::zoomToFit_data()
{
    QTest::addColumn<int>("beats");
    QTest::addColumn<int>("viewWidth");
    // evenBeats: half a second a beat. 40 s in 600 pixels: 15 per second.
    QTest::newRow("40 s, wide view") << 80 << 600;
    QTest::newRow("40 s, narrow view") << 80 << 300;
    QTest::newRow("5 s, wide view: zoomed in") << 10 << 900;
}

// Zoom to Fit shows the whole song, start to end, without a scroll bar
// range and with little room to spare.
void BarsContainerTest::zoomToFit()
{
    QFETCH(int, beats);
    QFETCH(int, viewWidth);
    auto list = evenBeats(beats);
    BarsContainer bars(nullptr);
    bars.resize(viewWidth, bars.minimumHeight());
    bars.setBeats(list.get());
    bars.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bars));
    // Starts from the far right, so that the value of 0 checked below shows that zoomToFit also
    // scrolls back to the start.
    bars.horizontalScrollBar()->setValue(bars.horizontalScrollBar()->maximum());
    bars.zoomToFit();
    QApplication::processEvents();
    QCOMPARE(bars.horizontalScrollBar()->value(), 0);
    QCOMPARE(bars.horizontalScrollBar()->maximum(), 0);
    const QPoint end =
        bars.motorBar()->mapTo(bars.viewport(), QPoint(bars.motorBar()->width() - 1, 0));
    QVERIFY(bars.viewport()->rect().contains(end));
    // Little to spare: the song's end lies in the view's last twentieth.
    QVERIFY2(end.x() > bars.viewport()->width() * 19 / 20, qPrintable(QString::number(end.x())));
}

void BarsContainerTest::growsIntoItsHeight_data()
{
    QTest::addColumn<int>("extra");
    QTest::newRow("least height") << 0;
    QTest::newRow("100 pixels more") << 100;
    QTest::newRow("400 pixels more") << 400;
}

// Room beyond the least height goes to the waveform: the ruler and the
// tracks keep their heights, nothing scrolls up and down and no band below
// the tracks stays empty.
void BarsContainerTest::growsIntoItsHeight()
{
    QFETCH(int, extra);
    auto list = evenBeats(80);
    BarsContainer bars(nullptr);
    // Measured before the resize, as the base from which the growth is worked out.
    const int leastContent = bars.widget()->height();
    bars.resize(300, bars.minimumHeight() + extra);
    bars.setBeats(list.get());
    bars.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bars));
    // The content follows the viewport through layout events, so the check retries instead of
    // comparing once.
    QTRY_COMPARE(bars.widget()->height(), bars.viewport()->height());
    // The scroll bar may need less than the room kept for it.
    const int grown = bars.widget()->height() - leastContent;
    QVERIFY2(grown >= extra, qPrintable(QString::number(grown)));
    QCOMPARE(bars.verticalScrollBar()->maximum(), 0);
    QCOMPARE(bars.motorBar()->height(), int(BarsContainer::BarHeight));
    QCOMPARE(bars.ledBar()->height(), int(BarsContainer::BarHeight));
    QCOMPARE(bars.timeRuler()->height(), int(TimeRuler::RulerHeight));
    // The whole growth has to turn up in the lane; together with the fixed heights above, this
    // leaves no pixel unaccounted for.
    QCOMPARE(bars.waveformLane()->height(), WaveformLane::LaneHeight + grown);
    // The LED track ends a layout margin above the view's bottom, its label beside it.
    const QMargins margins = bars.widget()->layout()->contentsMargins();
    // QRect's bottom() is the last row inside the rectangle, so the 1 turns it into the edge from
    // which the margin is counted.
    QCOMPARE(bars.ledBar()->geometry().bottom() + 1 + margins.bottom(), bars.viewport()->height());
    QCOMPARE(bars.ledLabel()->y(), bars.ledBar()->mapTo(&bars, QPoint(0, 0)).y());
    QCOMPARE(bars.motorLabel()->y(), bars.motorBar()->mapTo(&bars, QPoint(0, 0)).y());
}

void BarsContainerTest::sectionBytes_data()
{
    QTest::addColumn<bool>("filled");
    QTest::newRow("empty timeline") << false;
    QTest::newRow("one motor and two LED primitives") << true;
}

void BarsContainerTest::sectionBytes()
{
    QFETCH(bool, filled);
    auto list = evenBeats(20);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    if (filled)
        fill(bars);

    // The tags are spelled out here instead of taken from the Zumbo constants, so a change to the
    // text written in files fails this test.
    QByteArray expected = tagBytes("application/x-motorPrimitive");
    if (filled) {
        expected += int32Bytes(1);
        expected += motorRecordBytes(1.0, 40, -20, 39, 30, MotorRecord::Spin, 4, 3);
        expected += tagBytes("application/x-ledPrimitive");
        expected += int32Bytes(2);
        // Records come in order of their start, not of dropping: the Blink on 2 precedes the
        // Constant on 10, though fill drops it last. The widths are 4 * 10 - 1 = 39 and 2 * 10 - 1
        // = 19.
        expected += ledRecordBytes({LedRecord::Blink, 0.5, 0x05, 39, 30, 4, 2});
        expected += ledRecordBytes({LedRecord::Constant, 1.0, 0x81, 19, 30, 2, 10});
    } else {
        expected += int32Bytes(0);
        expected += tagBytes("application/x-ledPrimitive");
        expected += int32Bytes(0);
    }

    bool ok = false;
    const QByteArray bytes = saved(bars, &ok);
    QVERIFY(ok);
    QCOMPARE(bytes.toHex(), expected.toHex());
    // The sum follows the layout: motor tag, count and records, then LED tag, count and records.
    // That makes 213 bytes filled and 124 empty.
    QCOMPARE(bytes.size(), filled ? 60 + 4 + 29 + 56 + 4 + 60 : 60 + 4 + 56 + 4);
}

void BarsContainerTest::saveThenLoadGivesBackEveryPrimitive()
{
    auto list = evenBeats(20);
    BarsContainer source(nullptr);
    source.setBeats(list.get());
    fill(source);
    QVERIFY(dropMotor(source.motorBar(), intervalColumn(12), 15, MotorRecord::DriveCustom).dropped);
    const QByteArray bytes = saved(source);

    BarsContainer target(nullptr);
    target.setBeats(list.get());
    QVERIFY(dropLed(target.ledBar(), intervalColumn(15), 40).dropped); // replaced by the load
    QVERIFY(loaded(target, bytes));

    QCOMPARE(starts(target.motorBar()), QList<int>({3, 12}));
    QCOMPARE(starts(target.ledBar()), QList<int>({2, 10}));
    for (int s : {3, 12}) {
        MotorPrimitive *a = source.motorBar()->primitiveAt(unsigned(s));
        MotorPrimitive *b = target.motorBar()->primitiveAt(unsigned(s));
        QCOMPARE(b->type(), a->type());
        QCOMPARE(b->frequency(), a->frequency());
        QCOMPARE(b->vel(), a->vel());
        QCOMPARE(b->velRight(), a->velRight());
        QCOMPARE(b->span(), a->span());
        QCOMPARE(b->geometry(), a->geometry());
        // The target is not shown, so isVisible() would be false; isVisibleTo() asks whether the
        // primitive would appear once its track does.
        QVERIFY(b->isVisibleTo(target.motorBar()));
    }
    for (int s : {2, 10}) {
        LedPrimitive *a = source.ledBar()->primitiveAt(unsigned(s));
        LedPrimitive *b = target.ledBar()->primitiveAt(unsigned(s));
        QCOMPARE(b->type(), a->type());
        QCOMPARE(b->frequency(), a->frequency());
        QCOMPARE(b->ledMask(), a->ledMask());
        QCOMPARE(b->span(), a->span());
        QCOMPARE(b->geometry(), a->geometry());
    }
    // Counts the widgets that exist, which shows that the primitive dropped on 15 is gone and not
    // merely off the track's table.
    QCOMPARE(livePrimitives<LedPrimitive>(target.ledBar()), 2);
    // Saving what was loaded gives the same bytes.
    QCOMPARE(saved(target).toHex(), bytes.toHex());
}

void BarsContainerTest::saveLoadSaveAfterKeepingGridChange_data()
{
    QTest::addColumn<int>("spacing"); // samples between the new beats
    QTest::addColumn<int>("offset");  // samples before the first new beat
    QTest::addColumn<int>("shift");   // beats the primitives move on
    // The Spin's four beats at 20 pixels per second, less one column.
    QTest::addColumn<qint32>("spinWidth");

    // The expected width is four times the new beat in pixels, less one: 4 * 10 - 1 = 39, 4 * 5 -
    // 1 = 19 for the halved spacing and 4 * 15 - 1 = 59 for the spacing of 0.75 s.
    QTest::newRow("same beats, moved one beat on") << HalfSecond << 0 << 1 << qint32(39);
    QTest::newRow("beats a tenth of a second later") << HalfSecond << Rate / 10 << 0 << qint32(39);
    QTest::newRow("beats twice as dense") << HalfSecond / 2 << 0 << 0 << qint32(19);
    QTest::newRow("beats a third further apart") << 3 * HalfSecond / 2 << 0 << 0 << qint32(59);
}

void BarsContainerTest::saveLoadSaveAfterKeepingGridChange()
{
    QFETCH(int, spacing);
    QFETCH(int, offset);
    QFETCH(int, shift);
    QFETCH(qint32, spinWidth);

    auto list = evenBeats(20);
    BarsContainer source(nullptr);
    source.setBeats(list.get());
    fill(source);

    QList<int> positions;
    // Starts one spacing in, as the table adds the song's start itself. The widest spacing still
    // gives 13 beats in 10 s, enough for the LED primitive on 10 with its span of 2.
    for (int p = offset + spacing; p < list->length(); p += spacing)
        positions.append(p);
    auto changed = beats(Rate, list->length(), positions);
    std::vector<Placement> motorPlaces;
    for (const TrackPlacement &p : source.motorBar()->placements())
        motorPlaces.push_back(Placement{p.start + shift, p.span});
    std::vector<Placement> ledPlaces;
    for (const TrackPlacement &p : source.ledBar()->placements())
        ledPlaces.push_back(Placement{p.start + shift, p.span});
    source.choreography()->moveGrid(BeatGrid::fromBeatList(*changed), BeatBars(), motorPlaces,
                                    ledPlaces);
    // No primitive may get lost in the move to the other beats.
    QCOMPARE(source.motorBar()->placements().size(), size_t(1));
    QCOMPARE(source.ledBar()->placements().size(), size_t(2));

    const QByteArray bytes = saved(source);
    // The Spin's file width is that of its four beats on the new grid.
    const QByteArray spinRecord =
        motorRecordBytes(1.0, 40, -20, spinWidth, 30, MotorRecord::Spin, 4, 3 + shift);
    QVERIFY2(bytes.contains(spinRecord), bytes.toHex().constData());

    BarsContainer target(nullptr);
    // The second container gets the changed beats, not the original ones: the same boundaries on
    // another grid would give other widths and so other bytes.
    target.setBeats(changed.get());
    QVERIFY(loaded(target, bytes));
    QCOMPARE(saved(target).toHex(), bytes.toHex());
}

void BarsContainerTest::wrongMotorTag_data()
{
    QTest::addColumn<int>("motorRecords");
    QTest::addColumn<bool>("ledFilled");

    // With a count of 0 the motor track stops right where the LED section begins, so the LED track
    // still loads although the load as a whole reports failure.
    QTest::newRow("no records: the LED bar reads the next section") << 0 << true;
    // The motor track leaves the record unread, so the LED track starts inside it. The frequency
    // 1.0 begins with the bytes 3F F0 00 00, which as a tag length would be 1072693248.
    QTest::newRow("one record: the LED bar reads a record as its tag") << 1 << false;
}

void BarsContainerTest::wrongMotorTag()
{
    QFETCH(int, motorRecords);
    QFETCH(bool, ledFilled);

    QByteArray bytes = tagBytes(Zumbo::LedMimeType) + int32Bytes(motorRecords);
    for (int r = 0; r < motorRecords; ++r)
        bytes += motorRecordBytes(1.0, 40, -20, 39, 30, MotorRecord::Spin, 4, 3);
    bytes += tagBytes(Zumbo::LedMimeType) + int32Bytes(1);
    bytes += ledRecordBytes({LedRecord::Blink, 0.5, 0x05, 39, 30, 4, 2});

    auto list = evenBeats(20);
    BarsContainer bars(nullptr);
    bars.setBeats(list.get());
    // Both tracks are filled first, to show that a failed load still removes what was there
    // before.
    fill(bars);
    QVERIFY(!loaded(bars, bytes));
    QVERIFY(!bars.motorBar()->hasPrimitives());
    QCOMPARE(livePrimitives<MotorPrimitive>(bars.motorBar()), 0);
    QCOMPARE(starts(bars.ledBar()), ledFilled ? QList<int>{2} : QList<int>{});
}

void BarsContainerTest::damagedSection_data()
{
    QTest::addColumn<qint32>("count");
    QTest::addColumn<QList<int>>("records"); // start, span pairs
    QTest::addColumn<int>("cut");            // bytes cut off the end
    QTest::addColumn<QList<int>>("placed");
    QTest::addColumn<int>("fishy");
    QTest::addColumn<bool>("result");

    // Even song of 20 intervals: boundaries 0 to 21, so start + span must stay below 22.
    QTest::newRow("reaching past the table")
        << 4 << QList<int>{2, 4, 19, 3, 10, 2, 19, 2} << 0 << QList<int>{2, 10, 19} << 1 << true;
    // A record with an impossible place is skipped with one message, and reading goes on: the
    // record on 5 is still placed and the load succeeds.
    QTest::newRow("start boundary 0")
        << 2 << QList<int>{0, 2, 5, 1} << 0 << QList<int>{5} << 1 << true;
    QTest::newRow("start beyond the table")
        << 2 << QList<int>{22, 1, 5, 1} << 0 << QList<int>{5} << 1 << true;
    QTest::newRow("span 0") << 2 << QList<int>{4, 0, 5, 1} << 0 << QList<int>{5} << 1 << true;
    QTest::newRow("negative span")
        << 2 << QList<int>{4, -3, 8, 1} << 0 << QList<int>{8} << 1 << true;
    // A later record takes over the beats of an earlier one, as the reader
    // places records in file order.
    QTest::newRow("overlapping a placed primitive")
        << 3 << QList<int>{2, 4, 4, 2, 6, 1} << 0 << QList<int>{4, 6} << 0 << true;
    // The later record covers 4 to 6 and so meets the one on 6 to 7, which is removed whole, not
    // shortened.
    QTest::newRow("starting before a placed primitive and reaching into it")
        << 2 << QList<int>{6, 2, 4, 3} << 0 << QList<int>{4} << 0 << true;
    QTest::newRow("same start boundary")
        << 2 << QList<int>{3, 1, 3, 2} << 0 << QList<int>{3} << 0 << true;
    // The count is not believed beyond the data: both records are placed, then the end of the
    // stream stops the loop and the load fails. Ending between two records gives no message.
    QTest::newRow("huge count stops at the end")
        << std::numeric_limits<qint32>::max() << QList<int>{2, 1, 5, 1} << 0 << QList<int>{2, 5}
        << 0 << false;
    // Cutting 10 of the 60 bytes leaves the second record with 20 of its 30, without span and
    // start. It is reported as unplaceable, and the load fails.
    QTest::newRow("record cut short")
        << 2 << QList<int>{2, 1, 5, 1} << 10 << QList<int>{2} << 1 << false;
    // A count below zero reads no record and is not an error, so the one that follows stays
    // unread.
    QTest::newRow("negative count") << -5 << QList<int>{2, 1} << 0 << QList<int>{} << 0 << true;
}

void BarsContainerTest::damagedSection()
{
    QFETCH(qint32, count);
    QFETCH(QList<int>, records);
    QFETCH(int, cut);
    QFETCH(QList<int>, placed);
    QFETCH(int, fishy);
    QFETCH(bool, result);

    QByteArray bytes = tagBytes(Zumbo::LedMimeType) + int32Bytes(count);
    // The rows list start before span, but the file has span before start, hence the swapped
    // indices.
    for (int r = 0; r + 1 < records.size(); r += 2)
        bytes +=
            ledRecordBytes({LedRecord::Constant, 1.0, 0x0F, 77, 30, records[r + 1], records[r]});
    bytes.chop(cut);

    auto list = evenBeats(20);
    TimerBar<LedPrimitive> bar(nullptr, 40, 20);
    bar.setBeats(list.get());
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    capturedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const bool ok = bar.load(in);
    // Put back before the first check, since a failing one returns at once and would leave the
    // capturing handler installed for later tests.
    qInstallMessageHandler(previous);

    QCOMPARE(ok, result);
    QCOMPARE(starts(&bar), placed);
    QCOMPARE(capturedLines.count(Fishy), fishy);
    // A primitive pushed out by a later record has to be gone as a widget too, not just missing
    // from the table.
    QCOMPARE(livePrimitives<LedPrimitive>(&bar), placed.size());
    for (int s : placed) {
        // Places and widths come from the current table, never from the
        // record's width (77 here).
        const int span = bar.primitiveAt(unsigned(s))->span();
        QCOMPARE(bar.primitiveAt(unsigned(s))->geometry(),
                 QRect(intervalColumn(s), 5, BeatPixels * span - 1, 30));
    }
}

// The tests create widgets, so they need the application object this main function sets up. The
// moc file has to be included below because the class with Q_OBJECT is defined in a source file,
// not in a header.
QTEST_MAIN(BarsContainerTest)
#include "BarsContainerTest.moc"
