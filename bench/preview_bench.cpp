// The robot preview on a 4-minute 44.1 kHz song with a primitive on every beat
// of both tracks: computing every frame and the floor path from scratch (target
// under 50 ms), a pass that finds nothing changed (run by the panel ten times a
// second while stopped), one edit (recomputes only the edited intervals) and
// the repaint of the panel at one position.

#include "DanceFixture.h"
#include "FloorPath.h"
#include "PreviewFrames.h"
#include "RobotPreview.h"
#include "TimelineIntervals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

double milliseconds(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "Setting up a 240 s song at 44100 Hz (includes beat tracking)..." << Qt::endl;
    DanceFixture f(44100, 240.0);
    if (!f.loaded())
        return 1;
    const int intervals = f.fillEveryInterval();
    if (intervals < 0)
        return 1;
    out << "beat intervals: " << intervals << ", a primitive on each of both tracks" << Qt::endl;

    double full = 1e9;
    size_t frameCount = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        PreviewFrames frames;
        frames.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
        FloorPath path;
        path.recompute(frames.frames(), f.rate());
        full = qMin(full, milliseconds(timer));
        frameCount = frames.frames().size();
    }
    out << QString::asprintf("frames and floor path from scratch: %.2f ms for %zu frames "
                             "(best of 5)\n",
                             full, frameCount);

    PreviewFrames frames;
    FloorPath path;
    frames.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
    path.recompute(frames.frames(), f.rate());
    QElapsedTimer timer;
    timer.start();
    const size_t unchanged =
        frames.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
    out << QString::asprintf("pass with nothing changed: %.3f ms (%d intervals recomputed, "
                             "first changed frame %zu of %zu)\n",
                             milliseconds(timer), frames.recomputedIntervals(), unchanged,
                             frames.frames().size());

    // An edit in the middle of the song: one move changes its velocity.
    TrackModel &motor = f.bars()->choreography()->motor();
    const TrackPlacement move = *motor.covering(intervals / 2);
    MotorRecord reversed = *move.record.get<MotorRecord>();
    reversed.setVel(qint16(-reversed.vel()));
    motor.apply(TrackChange{{move}, {{move.start, move.span, TrackRecord(reversed)}}});
    timer.restart();
    const size_t first =
        frames.update(f.rate(), TimelineIntervals::collect(*f.bars()->choreography()));
    path.recompute(frames.frames(), f.rate(), first);
    out << QString::asprintf("one edit in the middle: %.3f ms (%d intervals recomputed, path "
                             "from frame %zu)\n",
                             milliseconds(timer), frames.recomputedIntervals(), first);

    RobotPreview preview;
    preview.resize(420, 220);
    preview.setTimeline(f.bars());
    preview.show();
    QImage image(preview.size(), QImage::Format_ARGB32_Premultiplied);
    double paint = 1e9;
    for (int run = 0; run < 20; ++run) {
        timer.restart();
        preview.showPosition(120.0 + run * 0.033);
        preview.render(&image);
        paint = qMin(paint, milliseconds(timer));
    }
    out << QString::asprintf("panel repaint at 2 minutes: %.3f ms (best of 20; 30 per second "
                             "need under 33 ms)\n",
                             paint);
    return 0;
}
