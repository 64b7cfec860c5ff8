#ifndef ZUMBO_SIGNALRATECHECK_H
#define ZUMBO_SIGNALRATECHECK_H

#include <QCoreApplication>
#include <QString>

// Whether the robot's control signal survives MP3 coding at a sample rate.
// Below about 8.3 kHz a short pulse is a single sample, a run at the highest
// frequency the rate can carry, and lame's low-pass at such rates flattens
// some of them beyond recognition (at 8000 Hz about 2 frames in 1000).
class SignalRateCheck
{
    Q_DECLARE_TR_FUNCTIONS(SignalRateCheck)

public:
    // A short pulse needs two samples to come through.
    static constexpr int ReliableShortPulse = 2;

    static bool isReliable(int sampleRate);
    // The lowest sample rate at which the signal is reliable.
    static int lowestReliableRate();
    static QString warningTitle();
    // What the user is told before a dance is written at an unreliable rate.
    static QString warning(int sampleRate);
};

#endif
