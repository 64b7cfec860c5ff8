/*
 * Turns the choreography into pulse-length-coded control samples and has the song buffer save the
 * result as an MP3. generate() takes the song's rate, derives the pulse lengths through
 * setSampleRate(), and walks the timeline; encodeInterval() gets the frames of one interval from
 * FrameEvaluator, encodes each into a shared scratch buffer and passes it to a writer that places
 * it in the song. setSampleRate() must come before sizing that buffer or encoding with the member
 * signal, since both depend on the lengths it stores.
 */
#include "PrimitiveToWav.h"

#include "Choreography.h"
#include "FrameEvaluator.h"
#include "ProgressReporter.h"
#include "ProgressRun.h"
#include "TimelineIntervals.h"
#include "WaveData.h"

#include <QDebug>

#include <algorithm>
#include <vector>

PrimitiveToWav::PrimitiveToWav(QObject *parent)
    : QObject(parent), m_bitsPerFrame(ControlSignal::BitsPerFrame)
{
}

int PrimitiveToWav::roundHalfUp(double y)
{
    return ControlSignal::roundHalfUp(y);
}

// Converts the two velocities to their byte form and leaves the pulses to the ControlFrame
// overload, so both entry points produce the same signal.
int PrimitiveToWav::encodeFrame(const ControlSignal &signal, qint16 left, qint16 right, quint8 leds,
                                qint16 *buffer, qint16 previousLevel)
{
    ControlFrame frame;
    frame.leftByte = ControlSignal::velocityByte(left);
    frame.rightByte = ControlSignal::velocityByte(right);
    frame.leds = leds;
    return encodeFrame(signal, frame, buffer, previousLevel);
}

int PrimitiveToWav::encodeFrame(const ControlSignal &signal, const ControlFrame &frame,
                                qint16 *buffer, qint16 previousLevel)
{
    // The sync and 24 data runs alternate in level. After 24 flips the last run is back at the
    // sync's level, so a next frame that starts from it opens with an edge.
    qint16 level = qint16(-previousLevel);
    int written = signal.syncPulse();
    std::fill_n(buffer, written, level);
    for (quint8 byte : {frame.leftByte, frame.rightByte, frame.leds}) {
        // Bits go out lowest first, and only the length of a run carries the value: 0x05 gives
        // long, short, long, then five shorts.
        for (int mask = 1; mask <= 0x80; mask <<= 1) {
            level = qint16(-level);
            const int length = (byte & mask) ? signal.longPulse() : signal.shortPulse();
            std::fill_n(buffer + written, length, level);
            written += length;
        }
    }
    return written;
}

int PrimitiveToWav::encodeFrame(qint16 left, qint16 right, quint8 leds, qint16 *buffer,
                                qint16 previousLevel) const
{
    return encodeFrame(m_signal, left, right, leds, buffer, previousLevel);
}

bool PrimitiveToWav::setSampleRate(int sampleRate)
{
    m_signal = ControlSignal(sampleRate);
    m_shortPulse = m_signal.shortPulse();
    m_longPulse = m_signal.longPulse();
    m_syncPulse = m_signal.syncPulse();
    // The length with every bit sent as a long pulse, which is the room a caller's buffer needs
    // for one frame.
    m_maxFrameLength = quint32(m_bitsPerFrame) * m_longPulse + m_syncPulse;
    return m_signal.isUsable();
}

void PrimitiveToWav::encodeInterval(quint32 interval, quint32 length, const MotorRecord *motor,
                                    const LedRecord *led, qint16 *buffer,
                                    const ControlWriter &write) const
{
    if (!m_signal.isUsable())
        return; // no pulse lengths for this rate: a frame would not advance
    FrameEvaluator::Interval span;
    span.index = interval;
    span.length = length;
    span.motor = motor;
    span.led = led;
    // The list is a mutable member shared by all calls on this object, so two intervals must not
    // be encoded at the same time, even though the method is const.
    m_frames.clear();
    const quint32 stop = FrameEvaluator::intervalFrames(m_signal, span, m_frames);
    // Every interval restarts the polarity: its first sync is low.
    qint16 previousLevel = ControlSignal::HighLevel;
    for (const ControlFrame &frame : m_frames) {
        const quint32 written = quint32(encodeFrame(m_signal, frame, buffer, previousLevel));
        // The level is read back from the last sample of the frame, so the next sync starts with a
        // flip whatever the data was.
        previousLevel = buffer[written - 1];
        write(buffer, frame.start, written);
    }
    // The frame that did not fit gives way to one short low run when that fits.
    if (quint64(stop) + m_shortPulse < length) {
        // The strict comparison leaves at least one sample of the interval after the run. With
        // length 100 and a short pulse of 9, a stop at 90 writes samples 90 to 98, while a stop at
        // 91 writes nothing. The 64-bit sum cannot wrap.
        std::fill_n(buffer, m_shortPulse, ControlSignal::LowLevel);
        write(buffer, stop, m_shortPulse);
    }
}

bool PrimitiveToWav::generate(const QString &fileName, WaveData *song,
                              const Choreography &choreography)
{
    // Tracks without boundaries: no beats (or no rate to place them).
    const unsigned slotCount = choreography.motor().boundaryCount();
    if (slotCount == 0)
        return false;
    const int rate = song->frequency();
    if (rate <= 0) {
        qDebug() << "negative or zero sampling freq";
        return false;
    }
    // Below about 2.8 kHz a 0 bit would have no sample and the walk through an
    // interval would not advance at all.
    if (!setSampleRate(rate)) {
        qDebug() << "sampling freq too low for the control signal:" << rate;
        return false;
    }
    // Sized only now, because the frame length is known once the rate has been accepted.
    std::vector<qint16> buffer(m_maxFrameLength);

    ProgressRun progress(m_progress, QString(), QStringLiteral("Generating Wave File..."),
                         int(slotCount), ProgressRun::ShownWhenWorthIt);

    const auto showProgress = [&progress](unsigned interval) {
        progress.advance(int(interval));
        return !progress.stopRequested();
    };
    const auto end = TimelineIntervals::walk(
        choreography,
        [&](const FrameEvaluator::Interval &interval) {
            // Offsets from encodeInterval() count from the interval's own start; adding this start
            // makes them positions in the song.
            const quint32 start = interval.start;
            encodeInterval(interval.index, interval.length, interval.motor, interval.led,
                           buffer.data(),
                           [song, start](const qint16 *values, quint32 offset, quint32 count) {
                               return song->writeControl(values, start + offset, count);
                           });
            return showProgress(interval.index);
        },
        [&showProgress](unsigned interval) {
            // Boundaries out of order: this interval has no length to fill.
            qDebug() << "error in generate Wav, beat interval" << interval
                     << "ends before it starts";
            return showProgress(interval);
        });
    // A stop leaves before the MP3 is written, though intervals already encoded remain in the song
    // buffer. A boundary outside the song is only logged, and the file is still written with what
    // was encoded.
    if (end == TimelineIntervals::End::Stopped)
        return false;
    if (end == TimelineIntervals::End::OutsideSong)
        qDebug() << "error in generate Wav, invalid tick beat position received";
    progress.advance(int(slotCount));
    progress.finish();
    // Assigning an empty vector gives the scratch memory back before the MP3 is written; clear()
    // would keep it.
    buffer = std::vector<qint16>();
    return song->writeMp3(fileName, choreography.artist(), choreography.title());
}
