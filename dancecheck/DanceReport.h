#ifndef ZUMBO_DANCEREPORT_H
#define ZUMBO_DANCEREPORT_H

#include "ControlDecoder.h"

#include <QString>
#include <QVector>

class QIODevice;

// What a decoded control channel says, in words and as a table.
class DanceReport
{
public:
    struct Span
    {
        double from;
        double to;
    };

    DanceReport(const ControlDecoder::Result &result, int sampleRate, quint32 sampleCount);

    // Stretches of time in which a wheel turns / an LED is lit.
    QVector<Span> wheelSpans() const;
    QVector<Span> ledSpans() const;
    // Frames that open a beat interval: the beat grid as the signal shows it.
    int intervalCount() const;
    double frameSeconds(const DecodedFrame &frame) const;

    QString text(const QString &fileName) const;
    // One line per decoded frame: time in seconds, left, right, LEDs 0..7 as digits.
    bool writeCsv(QIODevice &out) const;

    static QString formatTime(double seconds);

private:
    template <class Active> QVector<Span> spans(Active active) const;
    double frameEndSeconds(const DecodedFrame &frame) const;

    const ControlDecoder::Result &m_result;
    ControlSignal m_signal;
    quint32 m_sampleCount;
};

#endif
