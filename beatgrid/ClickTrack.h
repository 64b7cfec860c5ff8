#ifndef ZUMBO_CLICKTRACK_H
#define ZUMBO_CLICKTRACK_H

#include <QString>
#include <QtGlobal>

#include <vector>

// The metronome: the mono song with a short click mixed in at every beat,
// written as a 16-bit mono WAV file for the player. Only the listener hears
// it; the dance file is made from the song buffer, which this never touches.
namespace ClickTrack {

constexpr double ClickMs = 25.0;
constexpr double ClickHz = 2000.0;
constexpr double ClickLevel = 0.6;

// The click itself at `sampleRate`: a decaying sine.
std::vector<qint16> click(int sampleRate);
// Song and clicks summed with saturation; false with `error` set on failure.
bool write(const QString &fileName, const qint16 *mono, quint32 frames, int sampleRate,
           const std::vector<qint32> &beats, QString *error);

} // namespace ClickTrack

#endif
