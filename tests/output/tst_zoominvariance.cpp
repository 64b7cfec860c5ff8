// Many random choreographies: the control frames, the encoded control
// channel, the preview's frames and the saved bytes are the same at every
// zoom the editor offers, after scrolling and resizing, and equal to an
// evaluation of the placements written apart from the editor's.
#include "BarsContainer.h"
#include "BeatList.h"
#include "Choreography.h"
#include "Constants.h"
#include "FrameEvaluator.h"
#include "IndependentDance.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "PreviewFrames.h"
#include "PrimitiveToWav.h"
#include "TimelineIntervals.h"

#include <QRandomGenerator>
#include <QScrollBar>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Used for the beat list, the time scale, the encoder and both evaluations. They have to agree,
// since frame starts are compared as sample positions.
constexpr int Rate = 44100;
constexpr unsigned RandomSeed = 22;
constexpr int Choreographies = 12;

// Beats and length are sample positions, while the start and span of moves and patterns count beat
// intervals.
struct Dance
{
    QVector<qint32> beats;
    qint32 length = 0;
    std::vector<Independent::Move> moves;
    std::vector<Independent::Pattern> patterns;
};

// Beats with intervals from 5 ms to 3 s, spread evenly on a log scale.
Dance randomDance(QRandomGenerator &random)
{
    Dance d;
    const int beatCount = 20 + int(random.bounded(60));
    qint64 at = qint64(random.bounded(Rate));
    for (int k = 0; k < beatCount; ++k) {
        d.beats.append(qint32(at));
        // The exponent is uniform in [0, 1), so 0.5 gives 0.005 * sqrt(600), about 0.122 s or 5401
        // samples. Short and long intervals thus come up equally often by ratio.
        const double seconds = 0.005 * std::pow(600.0, random.generateDouble());
        // Beats must strictly increase. At 44100 Hz the smallest step is already about 220
        // samples, so the floor of 1 would matter only at a far lower rate.
        at += std::max<qint64>(1, std::llround(seconds * Rate));
    }
    // The end lies one more random step after the last beat, so the last beat also has an interval
    // behind it.
    d.length = qint32(at);
    const int intervals = int(Independent::boundaries(d.beats, d.length).size()) - 2;
    const double frequencies[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    for (int track = 0; track < 2; ++track) {
        int start = 1 + int(random.bounded(3));
        while (true) {
            const int span = 1 + int(random.bounded(4));
            // The last interval covered is start + span - 1, which may equal intervals but not
            // pass it. With 20 intervals, start 18 and span 3 still fits. The first span that does
            // not fit ends the track.
            if (start + span > intervals + 1)
                break;
            const int kind = int(random.bounded(5));
            const double frequency = frequencies[random.bounded(5)];
            if (track == 0) {
                const qint16 vel = qint16(int(random.bounded(201)) - 100);
                const qint16 velRight = qint16(int(random.bounded(201)) - 100);
                d.moves.push_back({start, span, kind, frequency, vel, velRight});
            } else {
                // The mask covers all 256 LED combinations. The last field stays empty until the
                // test hands the Random patterns to drawTables.
                d.patterns.push_back(
                    {start, span, kind, frequency, qint16(random.bounded(256)), {}});
            }
            // A gap of 0 to 2 intervals keeps the entries of a track in order and free of overlap,
            // while letting them touch.
            start += span + int(random.bounded(3));
        }
    }
    return d;
}

// The dance as the choreography file carries it, read by the bars.
QByteArray fileSections(const Dance &d)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    // Each section is a type name, a count and that many records, motors before LEDs. The cast
    // fixes the count at four bytes whatever the width of size_t.
    out << QString(QLatin1String(Zumbo::MotorMimeType)) << qint32(d.moves.size());
    for (const Independent::Move &m : d.moves) {
        MotorPrimitive p(nullptr, 40, 30);
        p.setType(m.kind);
        p.setFrequency(m.frequency);
        p.setVel(m.vel);
        p.setVelRight(m.velRight);
        p.setStartBeat(m.start);
        p.setSpan(m.span);
        p.writeFileRecord(out);
    }
    out << QString(QLatin1String(Zumbo::LedMimeType)) << qint32(d.patterns.size());
    for (const Independent::Pattern &l : d.patterns) {
        LedPrimitive p(nullptr, 40, 30);
        p.setType(l.kind);
        p.setFrequency(l.frequency);
        p.setLedMask(l.mask);
        p.setStartBeat(l.start);
        p.setSpan(l.span);
        p.writeFileRecord(out);
    }
    return bytes;
}

std::vector<ControlFrame> walkedFrames(const BarsContainer &bars)
{
    const ControlSignal signal(Rate);
    std::vector<ControlFrame> frames;
    // The frames of all intervals gather in one vector, so the result can be compared with the
    // evaluation of the whole dance.
    TimelineIntervals::walk(*bars.choreography(), [&](const FrameEvaluator::Interval &interval) {
        FrameEvaluator::intervalFrames(signal, interval, frames);
        return true;
    });
    return frames;
}

// The control channel the dance file would carry, written as generate does.
QVector<qint16> controlChannel(const BarsContainer &bars, qint32 length)
{
    PrimitiveToWav encoder(nullptr);
    encoder.setSampleRate(Rate);
    std::vector<qint16> buffer(encoder.maxFrameLength());
    // Samples that no write reaches keep the high idle level, as in the gaps after an interval's
    // last frame.
    QVector<qint16> channel(length, ControlSignal::HighLevel);
    TimelineIntervals::walk(*bars.choreography(), [&](const FrameEvaluator::Interval &interval) {
        const quint32 start = interval.start;
        encoder.encodeInterval(interval.index, interval.length, interval.motor, interval.led,
                               buffer.data(),
                               [&channel, start](const qint16 *v, quint32 offset, quint32 n) {
                                   // Offsets are relative to the interval, so its start is added:
                                   // offset 264 in an interval starting at 44100 lands on sample
                                   // 44364.
                                   std::copy(v, v + n, channel.begin() + start + offset);
                                   return true;
                               });
        return true;
    });
    return channel;
}

QByteArray saved(BarsContainer &bars)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    // A failed save gives an empty array. The test rejects an empty first result, so a later
    // failure cannot compare equal to it.
    return bars.save(out) ? bytes : QByteArray();
}

// Every zoom from the narrowest to the widest, in the editor's steps.
std::vector<double> zooms()
{
    std::vector<double> all;
    // Steps of 1.25 from 2 stop at about 529, so the upper end of 640 is added by itself below.
    // The downward loop likewise stops at about 0.524, before 0.5. That makes 35 zooms with the
    // default.
    for (double z = 2.0; z <= 640.0; z *= 1.25)
        all.push_back(z);
    // Below 2 px/s, where Zoom to Fit puts a long song.
    for (double z = 2.0 / 1.25; z > 0.5; z /= 1.25)
        all.push_back(z);
    all.push_back(0.5);
    all.push_back(640.0);
    all.push_back(TimeScale::DefaultPixelsPerSecond);
    return all;
}

// Returns a bool and logs the first difference, because QVERIFY leaves its function without a
// value and so cannot be used in one that returns something. Sizes are compared first, which keeps
// the index valid for both vectors.
bool sameFrames(const std::vector<ControlFrame> &a, const std::vector<ControlFrame> &b)
{
    if (a.size() != b.size()) {
        qWarning() << "frame counts differ:" << a.size() << b.size();
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            qWarning() << "frame" << i << "differs: start" << a[i].start << b[i].start;
            return false;
        }
    }
    return true;
}

} // namespace

class TestZoomInvariance : public QObject
{
    Q_OBJECT

private slots:
    void danceIgnoresTheView();
};

// Each dance takes two paths: through its file form into the bars, and straight into the
// independent evaluation. The two must agree before the view is touched. The channel and saved
// bytes from that moment are then the reference for every zoom.
void TestZoomInvariance::danceIgnoresTheView()
{
    // One generator serves the dances and the scrolling, so a run is repeatable, but adding a zoom
    // or another draw changes every later dance.
    QRandomGenerator random(RandomSeed);
    for (int c = 0; c < Choreographies; ++c) {
        Dance dance = randomDance(random);
        BeatList list(2000);
        list.setSampleRate(Rate);
        list.setLength(dance.length);
        for (qint32 beat : dance.beats)
            list.addBeat(beat);
        // Declared after the list, so it is destroyed before the list whose address it is given.
        BarsContainer bars(nullptr);
        bars.resize(900, 300);
        // Qt delivers resize events only to visible widgets, so the bars must be shown for the
        // resizing below to take effect at once.
        bars.show();
        bars.setBeats(&list);
        QByteArray sections = fileSections(dance);
        QDataStream in(sections);
        Zumbo::setStreamFormat(in);
        QVERIFY(bars.load(in));

        // The Random tables are drawn at first evaluation, in interval order.
        const unsigned seed = RandomSeed + unsigned(c);
        // drawTables gets the same seed, so both sides draw the same numbers. Nothing that calls
        // rand may come between this and the first walk. The zoom loop never reseeds, so a table
        // drawn again there would show up as a difference.
        std::srand(seed);
        const std::vector<ControlFrame> first = walkedFrames(bars);
        // Pointers into dance.patterns, so that frames() below sees the drawn tables; the vector
        // must not grow meanwhile. Patterns were added by rising start, which gives the interval
        // order the draws need.
        std::vector<Independent::Pattern *> randoms;
        for (Independent::Pattern &p : dance.patterns) {
            if (p.kind == LedRecord::Random)
                randoms.push_back(&p);
        }
        Independent::drawTables(randoms, seed);
        const std::vector<ControlFrame> expected = Independent::frames(
            Independent::boundaries(dance.beats, dance.length), Rate, dance.moves, dance.patterns);
        QVERIFY2(sameFrames(first, expected), qPrintable(QStringLiteral("dance %1").arg(c)));

        const QVector<qint16> channel = controlChannel(bars, dance.length);
        const QByteArray bytes = saved(bars);
        QVERIFY(!bytes.isEmpty());
        int step = 0;
        for (double pixelsPerSecond : zooms()) {
            bars.setTimeScale(TimeScale(pixelsPerSecond, Rate));
            // Scroll somewhere and resize on every other step.
            QScrollBar *scroll = bars.horizontalScrollBar();
            // bounded() excludes its limit, so the + 1 makes the far end reachable and gives 0
            // when there is nothing to scroll.
            scroll->setValue(int(random.bounded(quint32(scroll->maximum()) + 1)));
            if (++step % 2 == 0)
                bars.resize(600 + int(random.bounded(800)), 300);
            const QString where = QStringLiteral("dance %1 at %2 px/s").arg(c).arg(pixelsPerSecond);
            QVERIFY2(sameFrames(walkedFrames(bars), expected), qPrintable(where));
            // A new object for each zoom, so no frames from an earlier step can be carried over.
            PreviewFrames preview;
            preview.update(Rate, TimelineIntervals::collect(*bars.choreography()));
            QVERIFY2(sameFrames(preview.frames(), expected), qPrintable(where));
            QVERIFY2(saved(bars) == bytes, qPrintable(where));
            // The channel is compared at steps 8, 16, 24 and 32 of the 35; the check after the
            // loop covers the view left by the last step.
            if (step % 8 == 0)
                QVERIFY2(controlChannel(bars, dance.length) == channel, qPrintable(where));
        }
        QVERIFY(controlChannel(bars, dance.length) == channel);
    }
}

// The bars are widgets and need a QApplication, which QTEST_MAIN creates when the test is built
// with Qt Widgets.
QTEST_MAIN(TestZoomInvariance)
#include "tst_zoominvariance.moc"
