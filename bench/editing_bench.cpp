// 10,000 edits (drops, lengthen, shorten, duplicate, delete) on a song of
// 2000 beats through the real editor and an undo stack limited to 500 steps;
// then every kept step undone and redone. Prints the times and the peak
// resident memory, which the stack limit keeps bounded.

#include "BarsContainer.h"
#include "ChoreographyEditor.h"
#include "TimelineFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QUndoStack>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int Beats = 2000;
constexpr int Edits = 10000;
constexpr int UndoLimit = 500;

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux a high-water mark in KiB, so the two readings printed at the end differ by what the
    // edits, undos and redos added to the peak.
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The tracks' debug lines would measure the terminal, not the editing.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    // Handed to the container as a raw pointer. Being declared first, it is destroyed after the
    // container and the editor.
    auto beats = Fixture::evenBeats(Beats);
    BarsContainer bars(nullptr);
    bars.setBeats(beats.get());
    QUndoStack stack;
    stack.setUndoLimit(UndoLimit);
    ChoreographyEditor editor(&bars, &stack, nullptr);
    TimerBar<LedPrimitive> *led = bars.ledBar();
    const long before = peakKiB();

    QElapsedTimer clock;
    clock.start();
    int pushed = 0;
    for (int k = 0; k < Edits; ++k) {
        // The step on top before this edit, or null on an empty stack; compared again after the
        // edit.
        const QUndoCommand *last = stack.count() ? stack.command(stack.count() - 1) : nullptr;
        // Spreads the drops over intervals 1 to 1990, clear of the song's end: k = 5 gives 186,
        // and k = 55 wraps round to 46.
        const int interval = 1 + (k * 37) % (Beats - 10);
        switch (k % 5) {
        case 0:
            Fixture::dropLed(led, Fixture::intervalColumn(interval), 40);
            break;
        case 1:
            // Selects the last primitive by its start boundary. An empty track has no back(), so 0
            // is used instead. The shorten, duplicate and delete cases set no selection and work
            // on whatever the earlier edits left.
            led->setSelection({led->placements().empty() ? 0 : led->placements().back().start});
            editor.lengthenAction()->trigger();
            break;
        case 2:
            editor.shortenAction()->trigger();
            break;
        case 3:
            editor.duplicateAction()->trigger();
            break;
        default:
            editor.deleteAction()->trigger();
            break;
        }
        // Compares the top step rather than the count, which stays at 500 once the limit makes
        // each push discard the oldest step. An edit that pushes nothing is not counted.
        pushed += (stack.count() ? stack.command(stack.count() - 1) : nullptr) != last ? 1 : 0;
    }
    const qint64 editMs = clock.elapsed();
    const int kept = stack.count();
    clock.restart();
    // Goes back over the kept steps only; the effect of the discarded older ones stays on the
    // track.
    while (stack.canUndo())
        stack.undo();
    const qint64 undoMs = clock.elapsed();
    clock.restart();
    // Brings the track back to its state after the last edit, so the number of primitives printed
    // below is the result of the edits.
    while (stack.canRedo())
        stack.redo();
    const qint64 redoMs = clock.elapsed();

    std::printf("edits tried %d, steps pushed %d, steps kept %d (limit %d)\n", Edits, pushed, kept,
                UndoLimit);
    std::printf("primitives on the LED track: %zu\n", led->placements().size());
    std::printf("edit time %lld ms (%.3f ms per edit)\n", static_cast<long long>(editMs),
                double(editMs) / Edits);
    std::printf("undo all kept steps %lld ms, redo all %lld ms\n", static_cast<long long>(undoMs),
                static_cast<long long>(redoMs));
    std::printf("peak resident memory %ld KiB (%ld KiB before the edits)\n", peakKiB(), before);
    return 0;
}
