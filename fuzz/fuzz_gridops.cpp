// The beat grid's edit commands, as the Beats menu and the ruler's gestures
// run them, in any order on any grid: every result is a sound grid, a refusal
// changes nothing, and the reported range covers every beat that changed.
#include "BeatGrid.h"
#include "BeatGridOps.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>

namespace {

constexpr int MaxSteps = 64;
constexpr int MaxStartBeats = 256;

// Reads the input as little numbers, and then nothing but zeros.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    // Past the end this gives 0 without moving on, so a command cut off by the end of the input
    // still gets all its operands.
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // High byte first: 00 00 01 02 gives 258, and a first byte of 0x80 or more gives a negative
    // number. The bits are gathered unsigned so that the shift cannot overflow a signed value.
    qint32 number()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | byte();
        return qint32(value);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Holds one command's result against the grid it started from. A refusal only needs a message,
// since the caller then keeps its own grid.
void checkChange(const BeatGrid &before, const GridChange &change)
{
    if (!change.ok) {
        check(!change.message.isEmpty());
        return;
    }
    const BeatGrid &after = change.grid;
    check(after.problem().isEmpty());
    check(after.length() == before.length());
    check(after.count() <= BeatGrid::Capacity);
    const std::vector<qint32> &beats = after.beats();
    check(std::is_sorted(beats.begin(), beats.end()));
    // Looks at neighbours only, which finds every duplicate because the order was checked just
    // before.
    check(std::adjacent_find(beats.begin(), beats.end()) == beats.end());
    check(beats.empty() || (beats.front() >= 0 && beats.back() <= after.length()));
    const std::set<qint32> a(before.beats().begin(), before.beats().end());
    const std::set<qint32> b(beats.begin(), beats.end());
    std::vector<qint32> differ;
    // A moved beat counts twice, at its old and its new place: 100 moved to 150 leaves {100, 150},
    // and the reported range must hold both. With no difference the range is not looked at.
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                  std::back_inserter(differ));
    for (qint32 d : differ)
        check(d >= change.changedFrom && d <= change.changedTo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    const int rate = 1 + (in.number() & 0x3ffff);
    // Dropping the sign bit keeps the length from 0 to 2147483647.
    const qint32 length = in.number() & 0x7fffffff;
    std::vector<qint32> beats;
    const int count = in.byte() % MaxStartBeats;
    // The remainder is taken unsigned so that a negative number still lands in 0 to length - 1; a
    // length of 0 would divide by zero, so it gives beats at 0 instead.
    for (int i = 0; i < count; ++i)
        beats.push_back(length > 0 ? qint32(quint32(in.number()) % quint32(length)) : 0);
    std::sort(beats.begin(), beats.end());
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    BeatGrid grid(beats, length, rate);
    // Commands are run only on a grid that is sound to begin with, so a problem found later came
    // from a command.
    if (!grid.problem().isEmpty())
        return 0;
    for (int step = 0; step < MaxSteps && !in.atEnd(); ++step) {
        const uint8_t op = in.byte();
        const qint32 a = in.number();
        const qint32 b = in.number();
        GridChange change;
        switch (op % 9) {
        case 0:
            // The remainder keeps its sign, so the first argument runs from -9 to 3 and the second
            // from 1 to 6. Taking it before abs also avoids abs of the lowest integer, which has
            // no positive counterpart.
            change = BeatGridOps::shift(grid, (a % 7) - 3, 1 + std::abs(b % 6));
            break;
        case 1:
            change = BeatGridOps::doubleTempo(grid);
            break;
        case 2:
            change = BeatGridOps::halveTempo(grid, a & 1);
            break;
        case 3:
            change = BeatGridOps::nudge(grid, a % 100000);
            break;
        case 4:
            // The index goes up to 4095, often past the last beat, and on an empty grid it may be
            // any number, even negative; the target position is not limited either.
            change = BeatGridOps::moveBeat(grid, grid.count() > 0 ? std::abs(a % 4096) : a, b);
            break;
        case 5:
            change = BeatGridOps::addBeat(grid, a);
            break;
        case 6:
            change = BeatGridOps::deleteBeat(grid, std::abs(a % 4096));
            break;
        case 7: {
            // Up to 15 taps go in as read: unsorted, perhaps repeated, negative or past the end.
            std::vector<qint32> taps;
            for (int i = 0, n = std::abs(a % 16); i < n; ++i)
                taps.push_back(in.number());
            change = BeatGridOps::replaceWithTaps(grid, taps);
            break;
        }
        default: {
            std::vector<qint32> all;
            for (int i = 0, n = std::abs(a % 64); i < n; ++i)
                all.push_back(in.number());
            change = BeatGridOps::replaceAll(grid, all);
            break;
        }
        }
        checkChange(grid, change);
        // An accepted result becomes the next command's input, so edits build on each other.
        if (change.ok)
            grid = change.grid;
    }
    return 0;
}
