#include "FrameEvaluator.h"

#include "LedRecord.h"
#include "MotorRecord.h"

ControlFrame FrameEvaluator::stateAt(const MotorRecord *motor, const LedRecord *led,
                                     quint32 interval, double fraction)
{
    qint16 left = 0;
    qint16 right = 0;
    quint8 leds = 0;
    // Beats since the record's first interval, counted in unsigned
    // arithmetic as the encoder has always done.
    if (motor)
        motor->motorState(double(quint32(interval - quint32(motor->startBeat()))) + fraction, left,
                          right);
    if (led)
        leds = quint8(
            led->ledState(double(quint32(interval - quint32(led->startBeat()))) + fraction) & 0xFF);
    ControlFrame frame;
    frame.leftByte = ControlSignal::velocityByte(left);
    frame.rightByte = ControlSignal::velocityByte(right);
    frame.leds = leds;
    return frame;
}

quint32 FrameEvaluator::intervalFrames(const ControlSignal &signal, const Interval &interval,
                                       std::vector<ControlFrame> &frames)
{
    if (!signal.isUsable())
        return 0; // no pulse lengths for this rate: a frame would not advance
    quint32 offset = 0;
    while (offset < interval.length) {
        // A frame carries the state at its first sample; time runs linearly
        // through the interval, so moves follow tempo changes.
        const double fraction = double(offset) / double(interval.length);
        ControlFrame frame = stateAt(interval.motor, interval.led, interval.index, fraction);
        const quint32 length = frame.length(signal);
        if (quint64(offset) + length >= interval.length)
            return offset;
        frame.start = interval.start + offset;
        frames.push_back(frame);
        offset += length;
    }
    return offset;
}
