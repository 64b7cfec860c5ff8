#ifndef ZUMBO_PRIMITIVETOWAV_H
#define ZUMBO_PRIMITIVETOWAV_H

#include "ControlFrame.h"
#include "ControlSignal.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class Choreography;
class LedRecord;
class MotorRecord;
class ProgressReporter;
class WaveData;

// Writes the choreography as the robot's control signal into the control
// channel of the song buffer, beat interval by beat interval, then has the song
// buffer write the dance MP3. One encoder serves one generation.
class PrimitiveToWav : public QObject
{
    Q_OBJECT

public:
    // Receives the samples of one frame (or of the closing low run) for the
    // offset `offset` inside the beat interval being encoded.
    using ControlWriter = std::function<bool(const qint16 *values, quint32 offset, quint32 count)>;

    explicit PrimitiveToWav(QObject *parent);

    // Hears how far generate() got and may stop it; not owned. Without one
    // the encoder runs silently to the end.
    void setProgressReporter(ProgressReporter *reporter) { m_progress = reporter; }

    // Encodes the whole choreography and writes the dance MP3, tagged with
    // its artist and title, through the song buffer. False when nothing
    // could be encoded, a stop was asked for, or the dance file was not
    // written.
    bool generate(const QString &fileName, WaveData *song, const Choreography &choreography);

    static int roundHalfUp(double y);
    // Writes one frame into `buffer` (room for the longest frame) from index 0
    // and returns its number of samples. The sync takes the level opposite to
    // `previousLevel`; every later run flips the level again.
    static int encodeFrame(const ControlSignal &signal, qint16 left, qint16 right, quint8 leds,
                           qint16 *buffer, qint16 previousLevel);
    static int encodeFrame(const ControlSignal &signal, const ControlFrame &frame, qint16 *buffer,
                           qint16 previousLevel);
    int encodeFrame(qint16 left, qint16 right, quint8 leds, qint16 *buffer,
                    qint16 previousLevel) const;

    // Sets the pulse lengths for a sample rate; false when the rate is too low
    // for every run to have at least one sample.
    bool setSampleRate(int sampleRate);
    quint16 shortPulse() const { return m_shortPulse; }
    quint16 longPulse() const { return m_longPulse; }
    quint16 syncPulse() const { return m_syncPulse; }
    quint32 maxFrameLength() const { return m_maxFrameLength; }

    // Encodes beat interval `interval` of `length` samples: frames back to back
    // from its first sample, each written only when a sample of the interval
    // remains after it; a frame that does not fit is replaced by one short run at
    // the low level when that fits. `buffer` holds `maxFrameLength()` samples.
    void encodeInterval(quint32 interval, quint32 length, const MotorRecord *motor,
                        const LedRecord *led, qint16 *buffer, const ControlWriter &write) const;

private:
    int m_bitsPerFrame;
    quint32 m_maxFrameLength = 0;
    quint16 m_shortPulse = 0;
    quint16 m_longPulse = 0;
    quint16 m_syncPulse = 0;
    ControlSignal m_signal;
    ProgressReporter *m_progress = nullptr;
    // Frames of the interval being encoded, kept to spare an allocation each.
    mutable std::vector<ControlFrame> m_frames;
};

#endif
