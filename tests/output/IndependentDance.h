#ifndef ZUMBO_INDEPENDENTDANCE_H
#define ZUMBO_INDEPENDENTDANCE_H

// What the robot does, computed apart from the editor's code: the track
// boundaries from the beats, the placement holding an interval by a plain
// scan, the wheel and LED states from their formulas and the frames of an
// interval from the pulse lengths. Tests compare the editor against this.

#include "ControlFrame.h"
#include "ControlSignal.h"

#include <QVector>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace Independent {

struct Move
{
    int start = 0;
    int span = 0;
    int kind = 0;
    double frequency = 1.0;
    qint16 vel = 0;
    qint16 velRight = 0;
};

struct Pattern
{
    int start = 0;
    int span = 0;
    int kind = 0;
    double frequency = 1.0;
    qint16 mask = 0;
    std::vector<quint16> table; // Random only
};

constexpr double Pi = 3.141592653589793;

// Boundary 0 is a placeholder at sample 0, boundary 1 the song's start, then
// the beats, the last boundary the song's end.
inline std::vector<qint64> boundaries(const QVector<qint32> &beats, qint64 length)
{
    std::vector<qint64> b{0};
    if (beats.isEmpty() || beats.first() != 0)
        b.push_back(0);
    for (qint32 beat : beats)
        b.push_back(beat);
    if (beats.isEmpty() || beats.last() != length)
        b.push_back(length);
    return b;
}

template <class P> const P *holder(const std::vector<P> &placed, int interval)
{
    for (const P &p : placed) {
        if (p.start <= interval && interval < p.start + p.span)
            return &p;
    }
    return nullptr;
}

// The Random tables as an unseeded-then-seeded rand() draws them, one pattern
// after the other in the order the patterns are first evaluated.
inline void drawTables(std::vector<Pattern *> inOrder, unsigned seed)
{
    std::srand(seed);
    for (Pattern *p : inOrder) {
        const double count = std::trunc(2.0 * p->span * p->frequency) + 1.0;
        const int n = int(std::min(std::max(count, 1.0), 10000.0));
        p->table.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            p->table[size_t(i)] = quint16(std::rand());
    }
}

inline void wheels(const Move &m, double x, qint16 &left, qint16 &right)
{
    const double s = std::sin(2.0 * Pi * m.frequency * x);
    switch (m.kind) {
    case 0: // drive straight
        left = right = m.vel;
        break;
    case 1: // spin
        left = m.vel;
        right = qint16(-int(m.vel));
        break;
    case 2: // twist
        left = qint16(int(std::trunc(s * m.vel)));
        right = qint16(int(std::trunc(-s * m.vel)));
        break;
    case 3: // back and forth
        left = right = qint16(int(std::trunc(s * m.vel)));
        break;
    case 4: // drive custom
        left = m.vel;
        right = m.velRight;
        break;
    default:
        left = right = 0;
    }
}

inline quint8 leds(const Pattern &p, double x)
{
    const double fx = p.frequency * x;
    const bool even = qint64(std::trunc(fx)) % 2 == 0;
    switch (p.kind) {
    case 0: { // knight rider
        const int k = int(std::trunc(std::sin(2.0 * Pi * fx) * 3.49 + 3.5));
        return quint8((3u << k) & 0xFF);
    }
    case 1: { // random
        const qint64 i = qint64(std::trunc(2.0 * fx));
        const qint64 last = qint64(p.table.size()) - 1;
        return quint8(p.table[size_t(std::max<qint64>(0, std::min(i, last)))] & 0xFF);
    }
    case 2: // alternate
        return quint8((even ? ~p.mask : p.mask) & 0xFF);
    case 3: // blink
        return quint8((even ? p.mask : 0) & 0xFF);
    case 4: // constant
        return quint8(p.mask & 0xFF);
    default:
        return 0;
    }
}

// The frames of the whole dance, interval by interval: back to back from an
// interval's first sample, a frame kept only when a sample of the interval
// remains after it.
inline std::vector<ControlFrame> frames(const std::vector<qint64> &bounds, int rate,
                                        const std::vector<Move> &moves,
                                        const std::vector<Pattern> &patterns)
{
    const ControlSignal signal(rate);
    std::vector<ControlFrame> all;
    for (size_t i = 1; i + 2 <= bounds.size(); ++i) {
        const qint64 start = bounds[i];
        const qint64 length = bounds[i + 1] - start;
        const Move *move = holder(moves, int(i));
        const Pattern *pattern = holder(patterns, int(i));
        qint64 offset = 0;
        while (offset < length) {
            qint16 left = 0;
            qint16 right = 0;
            quint8 lit = 0;
            const double x = double(offset) / double(length);
            if (move)
                wheels(*move, double(int(i) - move->start) + x, left, right);
            if (pattern)
                lit = leds(*pattern, double(int(i) - pattern->start) + x);
            ControlFrame frame;
            frame.leftByte = ControlSignal::velocityByte(left);
            frame.rightByte = ControlSignal::velocityByte(right);
            frame.leds = lit;
            int ones = 0;
            for (quint8 byte : {frame.leftByte, frame.rightByte, frame.leds})
                ones += __builtin_popcount(byte);
            const qint64 frameLength =
                signal.syncPulse() + ones * signal.longPulse() + (24 - ones) * signal.shortPulse();
            if (offset + frameLength >= length)
                break;
            frame.start = quint32(start + offset);
            all.push_back(frame);
            offset += frameLength;
        }
    }
    return all;
}

} // namespace Independent

#endif
