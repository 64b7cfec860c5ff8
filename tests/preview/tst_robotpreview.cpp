#include "DanceFixture.h"

#include "ControlDecoder.h"
#include "DanceAudio.h"
#include "DancePicture.h"
#include "FloorView.h"
#include "LedBox.h"
#include "PreviewFrames.h"
#include "PrimitiveToWav.h"
#include "RobotPreview.h"
#include "RobotTopView.h"
#include "TimelineIntervals.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSet>
#include <QtTest>

#include <algorithm>

namespace {

// The fixture's song with a beat every half second from 0.3 s and every
// motor and LED kind placed on it.
bool placeEveryKind(DanceFixture &f)
{
    if (!f.loaded())
        return false;
    f.setRegularBeats(0.3, 0.5);
    return f.placeEveryKind();
}

} // namespace

class TestRobotPreview : public QObject
{
    Q_OBJECT

private slots:
    void framesAreTheDecodersFrames_data();
    void framesAreTheDecodersFrames();
    void editsRecomputeOnlyWhatChanged();
    void followsPositionAndSelection();
    void followsTheChoreography();
    void ledNumberingAgrees();
    void offFloorPathShownInRed();
};

void TestRobotPreview::framesAreTheDecodersFrames_data()
{
    QTest::addColumn<int>("rate");
    for (int rate : {22050, 32000, 44100, 48000})
        QTest::addRow("%d Hz", rate) << rate;
}

// Every motor and LED kind (Random included): the preview's frames are, bit
// for bit and sample for sample, the frames decoded from the written control
// channel, and after lame and mpg123 the same frames within two samples.
void TestRobotPreview::framesAreTheDecodersFrames()
{
    QFETCH(int, rate);
    DanceFixture f(rate, 12.0);
    QVERIFY(placeEveryKind(f));
    RobotPreview preview;
    preview.setTimeline(f.bars());
    const std::vector<ControlFrame> shown = preview.frames().frames();
    QVERIFY(shown.size() > 1000);

    f.wave()->fillControl();
    PrimitiveToWav encoder(f.window());
    const QString mp3 = f.path("dance.mp3");
    QVERIFY(encoder.generate(mp3, f.wave(), *f.bars()->choreography()));
    const QVector<qint16> channel = f.control();
    const ControlDecoder::Result written =
        ControlDecoder(rate).decode(channel.constData(), quint32(channel.size()));
    QCOMPARE(written.undecodable.size(), 0);
    QCOMPARE(size_t(written.frames.size()), shown.size());
    int lit = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        QCOMPARE(written.frames[int(k)].start, shown[k].start);
        QVERIFY(written.frames[int(k)].sameContent(shown[k]));
        lit += shown[k].leds != 0;
    }
    QVERIFY(lit > 100);

    DanceAudio audio;
    QVERIFY2(audio.load(mp3), qPrintable(audio.errorString()));
    const ControlDecoder::Result read =
        ControlDecoder(rate).decode(audio.control().constData(), audio.frameCount());
    QCOMPARE(size_t(read.frames.size()), shown.size());
    for (size_t k = 0; k < shown.size(); ++k) {
        const DecodedFrame &r = read.frames[int(k)];
        QVERIFY2(
            r.start + 2 >= shown[k].start && r.start <= shown[k].start + 2,
            qPrintable(
                QString("frame %1 at %2, shown at %3").arg(k).arg(r.start).arg(shown[k].start)));
        QVERIFY(r.sameContent(shown[k]));
    }
}

// After an edit the preview recomputes the intervals of the changed primitive
// only, and its frames equal those of a fresh computation.
void TestRobotPreview::editsRecomputeOnlyWhatChanged()
{
    DanceFixture f(22050, 12.0);
    QVERIFY(placeEveryKind(f));
    PreviewFrames frames;
    const auto intervals = TimelineIntervals::collect(*f.bars()->choreography());
    QCOMPARE(frames.update(f.rate(), intervals), size_t(0));
    QCOMPARE(frames.recomputedIntervals(), int(intervals.size()));
    QCOMPARE(frames.update(f.rate(), intervals), frames.frames().size());
    QCOMPARE(frames.recomputedIntervals(), 0);

    // The third move, beats 9..12, turned the other way as an edit does it.
    TrackModel &motor = f.bars()->choreography()->motor();
    QVERIFY(motor.at(9));
    const TrackPlacement move = *motor.at(9);
    MotorRecord reversed = *move.record.get<MotorRecord>();
    reversed.setVel(qint16(-reversed.vel()));
    QVERIFY(motor.apply(TrackChange{{move}, {{move.start, move.span, TrackRecord(reversed)}}}));
    const size_t first =
        frames.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
    QCOMPARE(frames.recomputedIntervals(), move.span);
    QCOMPARE(frames.frames()[first].start, quint32(f.bars()->motorBar()->boundarySample(9)));

    PreviewFrames fresh;
    fresh.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
    QCOMPARE(fresh.frames().size(), frames.frames().size());
    QVERIFY(std::equal(fresh.frames().begin(), fresh.frames().end(), frames.frames().begin()));

    // The same choreography read again, after the old primitives are gone,
    // makes new primitives (the allocator may give them the old addresses);
    // the new Random pattern draws a new table, and the preview shows that
    // one, not the old.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    QVERIFY(f.bars()->save(out));
    QByteArray empty;
    QDataStream none(&empty, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(none);
    none << QString::fromLatin1(Zumbo::MotorMimeType) << qint32(0)
         << QString::fromLatin1(Zumbo::LedMimeType) << qint32(0);
    QDataStream clear(empty);
    Zumbo::setStreamFormat(clear);
    QVERIFY(f.bars()->load(clear));
    QVERIFY(f.bars()->isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    QVERIFY(f.bars()->load(in));
    frames.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
    PreviewFrames again;
    again.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
    QVERIFY(std::equal(again.frames().begin(), again.frames().end(), frames.frames().begin()));
}

// Stopped, the preview shows the frame at the timeline's cursor and a newly
// selected primitive's first frame; the floor view shows the path so far.
void TestRobotPreview::followsPositionAndSelection()
{
    DanceFixture f(22050, 12.0);
    QVERIFY(placeEveryKind(f));
    RobotPreview preview;
    preview.setTimeline(f.bars());
    const auto &frames = preview.frames().frames();

    f.bars()->setPosition(3.0);
    const quint32 at = quint32(3.0 * f.rate());
    QVERIFY(preview.shownFrame() >= 0);
    const ControlFrame &shown = frames[size_t(preview.shownFrame())];
    QVERIFY(shown.start <= at && at < frames[size_t(preview.shownFrame()) + 1].start);
    QVERIFY(preview.topView()->frame().sameContent(shown));
    // Beats every half second from 0.3 s to 11.8 s: 24; at 3.0 s the six up
    // to 2.8 s have been reached.
    QCOMPARE(preview.positionText(), QStringLiteral("00:03:0, beat 6 of 24"));
    QCOMPARE(preview.findChild<QLabel *>()->text(), preview.positionText());
    preview.showSample(quint32(std::lround(0.3 * f.rate())) - 1);
    QCOMPARE(preview.positionText(), QStringLiteral("00:00:2, beat 0 of 24"));
    preview.showSample(quint32(std::lround(0.3 * f.rate())));
    QCOMPARE(preview.positionText(), QStringLiteral("00:00:3, beat 1 of 24"));
    preview.showSample(at);

    // A click on the LED primitive of beats 6..9 selects it.
    auto *ledBar = f.bars()->ledBar();
    LedPrimitive *pattern = ledBar->primitiveAt(6);
    QVERIFY(pattern);
    QTest::mouseClick(ledBar, Qt::LeftButton, Qt::NoModifier, pattern->geometry().center());
    QCOMPARE(ledBar->selectedIndex(), 6);
    QTRY_COMPARE(preview.shownSample(), quint32(ledBar->boundarySample(6)));
    QCOMPARE(frames[size_t(preview.shownFrame())].start, quint32(ledBar->boundarySample(6)));

    // Paused, a seek (slider or ruler) moves the play clock without a tick.
    preview.setPlayClock([] { return 6.0; });
    QTRY_COMPARE(preview.shownSample(), quint32(6.0 * f.rate()));
    QCOMPARE(preview.positionText(), QStringLiteral("00:06:0, beat 12 of 24"));

    // Playing, the play clock drives the preview on its own timer (40 times a
    // second). The check leaves room for a loaded sanitizer run; a preview
    // that waited for the player's 20 ticks a second would fail it.
    QElapsedTimer clock;
    clock.start();
    QSet<quint32> shownSamples;
    preview.setPlayClock([&] { return 4.0 + clock.elapsed() / 1000.0; });
    preview.setPlaying(true);
    while (clock.elapsed() < 1000) {
        QTest::qWait(5);
        shownSamples.insert(preview.shownSample());
    }
    // An edit during playback shows at once. It reaches the track as every
    // edit does, as a change of its placements.
    auto *motorBar = f.bars()->motorBar();
    MotorPrimitive *move = motorBar->primitiveAt(1);
    QVERIFY(move);
    const quint32 moveStart = quint32(motorBar->boundarySample(1));
    const int moveFrame = preview.frames().frameIndexAt(moveStart);
    const quint8 before = preview.frames().frames()[size_t(moveFrame)].leftByte;
    const TrackPlacement *placed = motorBar->model()->covering(1);
    QVERIFY(placed && placed->record.get<MotorRecord>());
    MotorRecord flipped = *placed->record.get<MotorRecord>();
    flipped.setVel(qint16(-flipped.vel()));
    const TrackPlacement edited{placed->start, placed->span, TrackRecord(flipped)};
    QVERIFY(motorBar->applyChange(TrackChange{{*placed}, {edited}}));
    QTRY_VERIFY(preview.frames().frames()[size_t(moveFrame)].leftByte != before);
    preview.setPlaying(false);
    QVERIFY2(shownSamples.size() >= 25, qPrintable(QString::number(shownSamples.size())));
    QVERIFY(preview.shownSample() >= quint32(4.9 * f.rate()));
}

// LED n means the same LED in the palette, the preview and the inspector.
// The preview is told of every change of the choreography, whoever makes it:
// a record changed in the model alone and a new grid both show without any
// widget of the timeline being asked.
void TestRobotPreview::followsTheChoreography()
{
    DanceFixture f(22050, 12.0);
    QVERIFY(placeEveryKind(f));
    RobotPreview preview;
    preview.setTimeline(f.bars());
    const auto &frames = preview.frames().frames();

    // Inside the third move, beats 9..12 (4.3 s to 6.3 s).
    TrackModel &motor = f.bars()->choreography()->motor();
    QVERIFY(motor.at(9));
    const TrackPlacement move = *motor.at(9);
    const quint32 inside = quint32(std::lround(5.0 * f.rate()));
    preview.showSample(inside);
    QVERIFY(preview.shownFrame() >= 0);
    const ControlFrame before = frames[size_t(preview.shownFrame())];
    MotorRecord reversed = *move.record.get<MotorRecord>();
    QVERIFY(reversed.vel() != 0);
    reversed.setVel(qint16(-reversed.vel()));
    QVERIFY(motor.apply(TrackChange{{move}, {{move.start, move.span, TrackRecord(reversed)}}}));
    QTRY_VERIFY(!preview.topView()->frame().sameContent(before));
    const ControlFrame after = frames[size_t(preview.shownFrame())];
    QCOMPARE(after.start, before.start);
    QVERIFY(after.leftByte != before.leftByte || after.rightByte != before.rightByte);

    // Other beats: a frame starts on the new first beat, where none did.
    const quint32 firstBeat = quint32(std::lround(0.2 * f.rate()));
    const auto startsAtFirstBeat = [&frames, firstBeat] {
        return std::any_of(frames.begin(), frames.end(), [firstBeat](const ControlFrame &frame) {
            return frame.start == firstBeat;
        });
    };
    QVERIFY(!startsAtFirstBeat());
    f.setRegularBeats(0.2, 0.4);
    QTRY_VERIFY(startsAtFirstBeat());
}

void TestRobotPreview::ledNumberingAgrees()
{
    LedBox box(nullptr);
    box.show();
    QList<QLabel *> numbers;
    for (QLabel *label : box.findChildren<QLabel *>()) {
        bool digit = false;
        label->text().toInt(&digit);
        if (digit)
            numbers << label;
    }
    std::sort(numbers.begin(), numbers.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
    QCOMPARE(numbers.size(), Zumbo::LedCount);
    for (int bit = 0; bit < Zumbo::LedCount; ++bit) {
        QCOMPARE(RobotTopView::ledCaption(bit), numbers[bit]->text());
        QCOMPARE(DancePicture::ledLaneLabel(bit), QStringLiteral("LED ") + numbers[bit]->text());
    }
    QCOMPARE(numbers.first()->text(), QStringLiteral("0"));
}

// A path that drives off the floor is shown whole, the stretch off the floor
// in red and the stretch on it in the path's own colour.
void TestRobotPreview::offFloorPathShownInRed()
{
    // Straight along +x from the centre of a 2 m floor to 2 m: off it after 1 m.
    std::vector<FloorPath::Pose> poses(201);
    for (size_t k = 0; k < poses.size(); ++k)
        poses[k].x = 0.01 * double(k);
    FloorView view;
    view.resize(160, 160);
    view.setPath(poses, 2.0);
    view.setProgress(poses.size(), poses.back());
    const QImage image = view.grab().toImage();
    const int row = image.height() / 2;
    const auto isRed = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100; };
    // The floor's right edge: the last pixel of the floor's own colour on a
    // row just clear of the path (and of the grid lines).
    int edge = -1;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, row - 10) == QColor(235, 232, 220).rgb())
            edge = x;
    QVERIFY(edge > image.width() / 2);
    int redOff = 0;
    for (int x = edge + 4; x < image.width(); ++x)
        redOff += isRed(image.pixel(x, row)) ? 1 : 0;
    // Beyond the edge's own red line up to the robot, the path is red.
    QVERIFY2(redOff >= 10, qPrintable(QString::number(redOff)));
    for (int x = image.width() / 2 + 2; x < edge - 4; ++x)
        QVERIFY2(!isRed(image.pixel(x, row)), qPrintable(QString::number(x)));
}

QTEST_MAIN(TestRobotPreview)
#include "tst_robotpreview.moc"
