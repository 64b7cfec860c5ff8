#ifndef ZUMBO_TESTS_LCDPICTURE_H
#define ZUMBO_TESTS_LCDPICTURE_H

#include <QImage>
#include <QLCDNumber>

// What a time display shows, as pixels, so that tests compare it with a
// reference display instead of trusting what it was told to show.
namespace LcdPicture {

// A display like `like` (same size, palette and segments) showing `text`.
inline QImage showing(const QLCDNumber *like, const QString &text)
{
    QLCDNumber reference(like->digitCount());
    reference.setPalette(like->palette());
    reference.setSegmentStyle(like->segmentStyle());
    reference.resize(like->size());
    reference.display(text);
    return reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What `lcd` shows now.
inline QImage of(QLCDNumber *lcd)
{
    return lcd->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace LcdPicture

#endif
