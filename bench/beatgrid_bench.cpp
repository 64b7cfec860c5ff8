// Prints how long grid commands take on a 10-minute song with 2000 beats and
// 1000 placed primitives (500 per track), each including the remapping of the
// primitives, the undo record and the repaint of the visible timeline; and
// how long the waveform summary of a 4-minute song takes to make and draw.
// Runs on the offscreen platform unless told otherwise.

#include "BarsContainer.h"
#include "BeatGridActions.h"
#include "ClickTrack.h"
#include "TimelineFixture.h"
#include "Transport.h"
#include "WaveformLane.h"
#include "WaveformSummary.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QUndoStack>
#include <phonon/MediaObject>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int Rate = 44100;
constexpr int Minutes = 10;
constexpr int BeatCount = 2000;
constexpr int PlacedPerTrack = 500;
constexpr int SummaryMinutes = 4;
constexpr int Rounds = 20;

double millis(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Processor time of this thread: on a shared machine the wall clock also
// counts the time other programs had the processor.
double cpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PHONON_GST_AUDIOSINK"))
        qputenv("PHONON_GST_AUDIOSINK", "fake");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    // The waveform summary of a 4-minute song of noise-like content.
    const quint32 frames = quint32(SummaryMinutes * 60 * Rate);
    std::vector<qint16> song(frames);
    quint32 seed = 1;
    for (qint16 &s : song) {
        seed = seed * 1664525u + 1013904223u;
        s = qint16(seed >> 16);
    }
    QElapsedTimer timer;
    double best = 1e9;
    std::shared_ptr<const WaveformSummary> summary;
    for (int r = 0; r < 5; ++r) {
        timer.restart();
        summary = std::make_shared<const WaveformSummary>(song.data(), frames);
        best = std::min(best, millis(timer));
    }
    std::printf("waveform summary, %d min song:          %8.3f ms (best of 5)\n", SummaryMinutes,
                best);

    // The metronome's click track for the same song, 480 beats.
    std::vector<qint32> clicks;
    for (int k = 0; k < SummaryMinutes * 120; ++k)
        clicks.push_back(k * Rate / 2);
    const QString clickFile = QDir::temp().filePath(QStringLiteral("beatgrid_bench_clicks.wav"));
    timer.restart();
    QString error;
    const bool written = ClickTrack::write(clickFile, song.data(), frames, Rate, clicks, &error);
    std::printf("metronome click track, %d min song:     %8.3f ms (%s)\n", SummaryMinutes,
                millis(timer), written ? "ok" : qPrintable(error));
    QFile::remove(clickFile);

    QMainWindow window;
    auto *bars = new BarsContainer(&window);
    window.setCentralWidget(bars);
    window.resize(1200, bars->minimumHeight() + 40);
    auto *media = new Phonon::MediaObject(&window);
    auto *stack = new QUndoStack(&window);
    auto *transport = new Transport(&window, media);
    BeatGridActions actions(&window, bars, transport, stack);
    actions.addMenu(window.menuBar());
    window.show();

    const int length = Minutes * 60 * Rate;
    const int step = length / (BeatCount + 1);
    QList<int> positions;
    for (int k = 1; k <= BeatCount; ++k)
        positions << k * step;
    auto beats = Fixture::beats(Rate, length, positions);
    bars->setBeats(beats.get());
    actions.setSong(nullptr, QString());
    bars->waveformLane()->setSummary(summary);
    auto *motor = bars->motorBar();
    auto *led = bars->ledBar();
    const int gap = int(bars->slotCount() - 2) / PlacedPerTrack;
    for (int n = 0; n < PlacedPerTrack; ++n) {
        const int s = 1 + n * gap;
        Fixture::dropLed(led, int(led->boundaryPixel(unsigned(s))), 1);
        Fixture::dropMotor(motor, int(motor->boundaryPixel(unsigned(s))), 1);
    }
    bars->horizontalScrollBar()->setValue(bars->horizontalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    std::printf("song: %d min, %d beats, %zu + %zu primitives, timeline %d px wide\n", Minutes,
                BeatCount, motor->placements().size(), led->placements().size(), motor->width());

    // The visible part of the timeline drawn as the screen would get it.
    QImage screen(bars->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto repaint = [&] { bars->viewport()->render(&screen); };
    QElapsedTimer paint;
    paint.start();
    repaint();
    std::printf("repaint of the visible timeline alone:   %8.3f ms\n", millis(paint));

    // Each command: the push (grid, remap, undo record) and the repaint.
    const auto measure = [&](const char *label, const std::function<void()> &command) {
        double worst = 0;
        double sum = 0;
        double cpu = 0;
        for (int r = 0; r < Rounds; ++r) {
            QElapsedTimer t;
            t.start();
            const double cpuStart = cpuMillis();
            command();
            repaint();
            cpu += cpuMillis() - cpuStart;
            const double ms = millis(t);
            worst = std::max(worst, ms);
            sum += ms;
            stack->undo();
            QApplication::processEvents();
        }
        std::printf("%-40s %8.3f ms mean, %8.3f ms worst, %8.3f ms processor\n", label,
                    sum / Rounds, worst, cpu / Rounds);
    };
    const auto trigger = [&](const char *name) {
        return [&window, name] { window.findChild<QAction *>(QLatin1String(name))->trigger(); };
    };
    measure("shift half a beat later:", trigger("shiftHalfLater"));
    measure("shift a third of a beat earlier:", trigger("shiftThirdEarlier"));
    measure("nudge +10 ms:", trigger("nudgeLater"));
    measure("halve tempo (keep odd):", trigger("halveKeepOdd"));
    measure("double tempo (refused, 3999 beats):", trigger("doubleTempo"));

    // Undo and redo restore the recorded state rather than remapping again.
    window.findChild<QAction *>(QStringLiteral("halveKeepOdd"))->trigger();
    double undoSum = 0;
    double redoSum = 0;
    for (int r = 0; r < Rounds; ++r) {
        QElapsedTimer t;
        t.start();
        stack->undo();
        repaint();
        undoSum += millis(t);
        t.restart();
        stack->redo();
        repaint();
        redoSum += millis(t);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("undo of halve tempo:                      %8.3f ms mean\n", undoSum / Rounds);
    std::printf("redo of halve tempo:                      %8.3f ms mean\n", redoSum / Rounds);
    stack->undo();

    // Waveform lane: the visible part drawn from a fresh cache.
    WaveformLane *lane = bars->waveformLane();
    double lanePaint = 0;
    for (int r = 0; r < Rounds; ++r) {
        lane->setSummary(summary);
        QElapsedTimer t;
        t.start();
        lane->render(&screen, QPoint(),
                     QRegion(bars->horizontalScrollBar()->value(), 0, bars->viewport()->width(),
                             lane->height()));
        lanePaint += millis(t);
    }
    std::printf("waveform lane repaint, cache rebuilt:     %8.3f ms mean\n", lanePaint / Rounds);
    return 0;
}
