/*
 * Judges a sample rate by the short pulse ControlSignal derives from it, and builds the user's
 * warning from the same test, so that the rate it recommends is one isReliable() accepts.
 */
#include "SignalRateCheck.h"

#include "ControlSignal.h"

bool SignalRateCheck::isReliable(int sampleRate)
{
    const ControlSignal signal(sampleRate);
    return signal.isUsable() && signal.shortPulse() >= ReliableShortPulse;
}

int SignalRateCheck::lowestReliableRate()
{
    // The short pulse grows with the rate; the first rate that rounds it up to
    // two samples.
    int rate = 1;
    // Counts up in steps of 1 Hz from 1 at each call, so the result follows ReliableShortPulse and
    // ControlSignal's rounding without a separate constant to maintain.
    while (!isReliable(rate))
        ++rate;
    return rate;
}

QString SignalRateCheck::warningTitle()
{
    return tr("Unreliable Control Signal");
}

QString SignalRateCheck::warning(int sampleRate)
{
    return tr("The song's sample rate of %1 Hz is too low for the robot's control signal: its "
              "shortest pulses are a single sample, and MP3 coding flattens some of them, so "
              "the robot may miss a few moves and lights (about 2 in 1000).\n\n"
              "Songs at %2 Hz or more carry the signal reliably; to be safe, convert this song "
              "to a higher rate (for example 22050 Hz) and load it again.\n\n"
              "Write the dance file anyway?")
        .arg(sampleRate)
        .arg(lowestReliableRate());
}
