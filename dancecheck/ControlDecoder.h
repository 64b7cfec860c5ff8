#ifndef ZUMBO_CONTROLDECODER_H
#define ZUMBO_CONTROLDECODER_H

#include "ControlSignal.h"
#include "DecodedFrame.h"

#include <QVector>

// Reads the robot's frames back from a control channel: finds the two levels,
// the runs between level changes (crossings placed between samples), the sync
// runs and the 24 bit runs, with run-length limits derived from the sample rate
// as the encoder derives its pulse lengths.
class ControlDecoder
{
public:
    struct Result
    {
        bool levelsFound = false;
        qint16 highLevel = 0;
        qint16 lowLevel = 0;
        QVector<DecodedFrame> frames;
        QVector<quint32> undecodable; // start samples of syncs whose bits did not read
    };

    explicit ControlDecoder(int sampleRate);

    const ControlSignal &signal() const { return m_signal; }
    // Run-length limits in samples (exclusive upper ends).
    double minimumBit() const { return m_minimumBit; }
    double zeroOneLimit() const { return m_zeroOneLimit; }
    double bitSyncLimit() const { return m_bitSyncLimit; }
    double syncMaximum() const { return m_syncMaximum; }
    double lastZeroOneLimit() const { return m_lastZeroOneLimit; }
    double lastBitLimit() const { return m_lastBitLimit; }

    Result decode(const qint16 *samples, quint32 count) const;

private:
    ControlSignal m_signal;
    double m_minimumBit = 0;
    double m_zeroOneLimit = 0;
    double m_bitSyncLimit = 0;
    double m_syncMaximum = 0;
    double m_lastZeroOneLimit = 0;
    double m_lastBitLimit = 0;
};

#endif
