#ifndef ZUMBO_CONSTANTS_H
#define ZUMBO_CONSTANTS_H

#include <QDataStream>

// Texts and values that several subsystems must agree on. Each is defined
// here once; nothing else spells them out.
namespace Zumbo {

// Drag payload types, also the tags of the choreography file's track sections.
constexpr char LedMimeType[] = "application/x-ledPrimitive";
constexpr char MotorMimeType[] = "application/x-motorPrimitive";

// Colour names shared by each palette and its track.
constexpr char LedTrackColor[] = "darkgreen";
constexpr char MotorTrackColor[] = "darkblue";

// Captions of the window and the palettes.
constexpr char CaptionFontFamily[] = "SansSerif";
constexpr int CaptionFontPointSize = 10;

// The robot's eight LEDs are numbered from this value in every text a user
// reads (palette captions, preview, inspector); LED n is bit n - FirstLedNumber
// of a mask.
constexpr int FirstLedNumber = 0;
constexpr int LedCount = 8;

// Every stream of a choreography file or drag payload keeps the byte layout of
// stream version 12 (Qt 4.6), big-endian, doubles at double precision.
inline void setStreamFormat(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

} // namespace Zumbo

#endif
