// Prints how long the timeline takes for a 10-minute song with 2000 beats:
// building both tracks, painting them, a drop, and saving and loading 500
// primitives per track. Runs on the offscreen platform unless told otherwise.

#include "BarsContainer.h"
#include "TimelineFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <functional>

namespace {

constexpr int Rate = 44100;
constexpr int Minutes = 10;
// Over 600 seconds this is a beat every 0.3 s, or 200 a minute.
constexpr int BeatCount = 2000;
constexpr int Placed = 500;
constexpr int Rounds = 200;

double millis(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Average over `rounds` runs, in milliseconds.
double average(int rounds, const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        work();
    return millis(timer) / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-debug}%{endif}"));
    // Debug messages are dropped so that printing them does not count in the timings.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    // 600 * 44100 = 26,460,000 samples, well within an int. Divided by 2000 beats, the step is
    // exactly 13,230 samples.
    const int length = Minutes * 60 * Rate;
    const int step = length / BeatCount;
    QList<int> positions;
    // Starts at 1, so no beat lies on sample 0 and the last one falls exactly on the song's
    // length.
    for (int k = 1; k <= BeatCount; ++k)
        positions << k * step;
    // Declared before bars and so destroyed after it: the raw pointer passed to setBeats() stays
    // valid as long as the widget lives.
    auto beats = Fixture::beats(Rate, length, positions);

    BarsContainer bars(nullptr);
    bars.resize(1000, bars.minimumHeight());
    bars.show();
    // Works off the events from showing the widget, so they are not charged to setBeats().
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    bars.setBeats(beats.get());
    const double setBeatsMs = millis(timer);

    auto *motor = bars.motorBar();
    auto *led = bars.ledBar();
    std::printf("song: %d min, %u boundaries, tracks %d px wide\n", Minutes, bars.slotCount(),
                motor->width());
    std::printf("setBeats (both tracks):                 %8.3f ms\n", setBeatsMs);

    // Whole length of both tracks painted into an image, as for a print of the timeline.
    QImage image(motor->width(), motor->height(), QImage::Format_ARGB32_Premultiplied);
    timer.restart();
    // Both tracks are drawn into the same image, one over the other; only the time is of interest.
    for (QWidget *bar : {static_cast<QWidget *>(motor), static_cast<QWidget *>(led)})
        bar->render(&image);
    std::printf("paint both whole tracks (12000 px):     %8.3f ms\n", millis(timer));

    // repaint() paints at once, whereas 200 calls of update() would be merged into a few paints or
    // a single one.
    const double visibleEmpty = average(Rounds, [&] { led->repaint(); });
    std::printf("repaint of a visible bar, empty:        %8.3f ms\n", visibleEmpty);

    // Drops of one-beat primitives spread over the LED track.
    const int gap = int(bars.slotCount() - 2) / Placed;
    timer.restart();
    for (int n = 0; n < Placed; ++n) {
        // Starts at boundary 1 and moves on by gap. With a slotCount of 2002, gap is 4 and the
        // drops fall on 1, 5, 9 and so on up to 1997, still inside the track.
        const int s = 1 + n * gap;
        Fixture::dropLed(led, int(led->boundaryPixel(unsigned(s))), 1);
        Fixture::dropMotor(motor, int(motor->boundaryPixel(unsigned(s))), 1);
    }
    // Each turn makes one drop on either track, 1000 in all.
    const double dropMs = millis(timer) / (2 * Placed);
    std::printf("one drop (enter, move, drop):           %8.3f ms\n", dropMs);

    // Scrolls to the middle of the song; the events are handled before timing, so the scrolling
    // itself is not measured.
    bars.horizontalScrollBar()->setValue(bars.horizontalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    const double visibleFull = average(Rounds, [&] { led->repaint(); });
    std::printf("repaint of a visible bar, %d placed:   %8.3f ms\n", Placed, visibleFull);
    // Each round moves the cursor 0.05 s on and back again, hence the division by 2. Events are
    // handled after either move so that the two repaints are not merged.
    const double cursor = average(Rounds,
                                  [&] {
                                      bars.setPosition(300.0 + 0.05);
                                      QApplication::processEvents();
                                      bars.setPosition(300.0);
                                      QApplication::processEvents();
                                  }) /
                          2;
    std::printf("cursor step on both bars (50 ms play):  %8.3f ms\n", cursor);

    QByteArray bytes;
    timer.restart();
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Saving and loading must set the same format before the first byte, or the reader would
        // misread the fields.
        Zumbo::setStreamFormat(out);
        bars.save(out);
    }
    std::printf("save %d + %d primitives (%d bytes):  %8.3f ms\n", Placed, Placed,
                int(bytes.size()), millis(timer));

    timer.restart();
    bool loaded = false;
    {
        QDataStream in(bytes);
        Zumbo::setStreamFormat(in);
        loaded = bars.load(in);
    }
    const double loadMs = millis(timer);
    timer.restart();
    // Objects given to deleteLater() are freed only when this event is delivered. No event loop
    // runs here, so it is sent by hand and timed apart from the load.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf(
        "load %d + %d primitives:                %8.3f ms (%s), old ones freed in %.3f ms\n",
        Placed, Placed, loadMs, loaded ? "ok" : "FAILED", millis(timer));
    return loaded ? 0 : 1;
}
