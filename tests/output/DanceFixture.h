#ifndef ZUMBO_DANCEFIXTURE_H
#define ZUMBO_DANCEFIXTURE_H

// A song with a choreography on it, for the encoder's tests and benchmarks:
// a synthesized stereo WAV loaded into a real WaveData, beats placed every half
// second, and the bars filled through the choreography file reader.

#include "BarsContainer.h"
#include "BeatList.h"
#include "Choreography.h"
#include "Constants.h"
#include "IndependentDance.h"
#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "TimerBar.h"
#include "WaveData.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>
#include <memory>

class DanceFixture
{
public:
    static constexpr int BeatCapacity = 2000;

    // Writes `seconds` of a two-tone song at `rate` and loads it.
    DanceFixture(int rate, double seconds)
        : m_window(new QWidget), m_wave(new WaveData(m_window.get())),
          m_bars(new BarsContainer(m_window.get()))
    {
        const QString wav = m_dir.filePath(QStringLiteral("song.wav"));
        writeSong(wav, rate, quint32(seconds * rate));
        BeatList tracked(BeatCapacity);
        m_loaded = m_dir.isValid() && m_wave->load(wav, &tracked);
    }

    bool loaded() const { return m_loaded; }
    QWidget *window() const { return m_window.get(); }
    WaveData *wave() const { return m_wave; }
    BarsContainer *bars() const { return m_bars; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    int rate() const { return m_wave->frequency(); }

    // Beats at the given sample positions; the bars are rebuilt on them.
    void setBeats(const QVector<qint32> &positions)
    {
        m_positions = positions;
        m_beats.reset(new BeatList(BeatCapacity));
        m_beats->setSampleRate(m_wave->frequency());
        m_beats->setLength(int(m_wave->sampleCount()));
        for (qint32 p : positions)
            m_beats->addBeat(p);
        m_bars->setBeats(m_beats.get());
    }
    // A beat every `spacing` seconds from `first` on.
    void setRegularBeats(double first, double spacing)
    {
        QVector<qint32> positions;
        for (double t = first; t * rate() < m_wave->sampleCount(); t += spacing)
            positions.append(qint32(std::lround(t * rate())));
        setBeats(positions);
    }

    // The benches' dance: a beat every half second and a primitive on every
    // beat interval of both tracks. The number of intervals, or -1.
    int fillEveryInterval()
    {
        setRegularBeats(0.3, 0.5);
        const int intervals = int(m_bars->slotCount()) - 2;
        return place(1, intervals, 1, 1) ? intervals : -1;
    }

    // Every motor kind and every LED kind, four beats each, the LED track
    // shifted by one beat; needs 22 beat intervals.
    bool placeEveryKind() { return place(4, 5, 1, 2); }

    // `count` primitives of `span` beats on each track, back to back from the
    // given start boundaries, cycling through the kinds.
    bool place(int span, int count, int motorStart, int ledStart)
    {
        static const struct
        {
            int kind;
            double frequency;
            qint16 vel, velRight;
        } moves[] = {
            {0, 1, 50, 0}, {1, 1, -70, 0}, {2, 1, 100, 0}, {3, 0.5, 60, 0}, {4, 1, 30, -90}};
        static const struct
        {
            int kind;
            double frequency;
            qint16 mask;
        } patterns[] = {{0, 2, 0}, {1, 4, 0}, {2, 1, 0x0F}, {3, 2, 0xA5}, {4, 1, 0x3C}};
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        Zumbo::setStreamFormat(out);
        m_moves.clear();
        m_patterns.clear();
        for (int i = 0; i < count; ++i) {
            const auto &m = moves[i % 5];
            m_moves.push_back(
                {motorStart + span * i, span, m.kind, m.frequency, m.vel, m.velRight});
            const auto &l = patterns[i % 5];
            m_patterns.push_back({ledStart + span * i, span, l.kind, l.frequency, l.mask, {}});
        }
        out << QString(QLatin1String(Zumbo::MotorMimeType)) << qint32(count);
        for (int i = 0; i < count; ++i) {
            MotorPrimitive p(nullptr, 40, 30);
            p.setType(moves[i % 5].kind);
            p.setFrequency(moves[i % 5].frequency);
            p.setVel(moves[i % 5].vel);
            p.setVelRight(moves[i % 5].velRight);
            p.setStartBeat(motorStart + span * i);
            p.setSpan(span);
            p.writeFileRecord(out);
        }
        out << QString(QLatin1String(Zumbo::LedMimeType)) << qint32(count);
        for (int i = 0; i < count; ++i) {
            LedPrimitive p(nullptr, 40, 30);
            p.setType(patterns[i % 5].kind);
            p.setFrequency(patterns[i % 5].frequency);
            p.setLedMask(patterns[i % 5].mask);
            p.setStartBeat(ledStart + span * i);
            p.setSpan(span);
            p.writeFileRecord(out);
        }
        QDataStream in(bytes);
        Zumbo::setStreamFormat(in);
        return m_bars->load(in) && !m_bars->isEmpty();
    }

    // The track boundaries of the beats last set, found apart from the bars.
    std::vector<qint64> boundaries() const
    {
        return Independent::boundaries(m_positions, qint64(m_wave->sampleCount()));
    }
    // What place() put down, for an evaluation apart from the editor's.
    const std::vector<Independent::Move> &moves() const { return m_moves; }
    std::vector<Independent::Pattern> &patterns() { return m_patterns; }

    QVector<qint16> control() const
    {
        const qint16 *c = m_wave->control();
        return QVector<qint16>(c, c + m_wave->sampleCount());
    }

private:
    static void writeSong(const QString &path, int rate, quint32 frames)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QDataStream s(&f);
        s.setByteOrder(QDataStream::LittleEndian);
        s.writeRawData("RIFF", 4);
        s << quint32(36 + 4 * frames);
        s.writeRawData("WAVEfmt ", 8);
        s << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4)
          << quint16(4) << quint16(16);
        s.writeRawData("data", 4);
        s << quint32(4 * frames);
        for (quint32 i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            // A click on every half second over two tones.
            const double click = std::fmod(t, 0.5) < 0.01 ? 9000 : 0;
            const qint16 a = qint16(5000 * std::sin(2 * M_PI * 220 * t) + click);
            const qint16 b = qint16(5000 * std::sin(2 * M_PI * 330 * t) + click);
            s << a << b;
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BeatList> m_beats; // outlives the bars that point to it
    std::unique_ptr<QWidget> m_window;
    WaveData *m_wave;
    BarsContainer *m_bars;
    bool m_loaded = false;
    QVector<qint32> m_positions;
    std::vector<Independent::Move> m_moves;
    std::vector<Independent::Pattern> m_patterns;
};

#endif
