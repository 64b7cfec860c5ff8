#ifndef ZUMBO_PALETTELOOK_H
#define ZUMBO_PALETTELOOK_H

#include <QColor>
#include <QFont>
#include <QPoint>

class QWidget;
class QMouseEvent;

// What the two palettes share: their fonts, their translucent rounded
// background and the rule that decides when a drag starts.
class PaletteLook
{
public:
    // Size of the preview primitive each palette shows and drags.
    static constexpr int PreviewWidth = 40;
    static constexpr int PreviewHeight = 30;

    // Font of captions, buttons and value labels.
    static QFont captionFont();
    // Draws the rounded, translucent background over the whole palette.
    static void paintBackground(QWidget *palette, const QColor &color);
    // Text colour of a disabled palette: dim enough to read as disabled, dark
    // enough to stay readable on the palette's tinted background.
    static QColor disabledTextColor();
    // Gives the palette and its children that disabled text colour.
    static void keepDisabledTextReadable(QWidget *palette);
    // True when a move should start dragging the preview: left button down,
    // palette enabled, the press on the preview and the pointer far enough
    // from it. Where the pointer is after moving does not matter: it leaves
    // the small preview easily within the drag distance.
    static bool startsDrag(const QWidget *palette, bool pressedOnPreview, const QPoint &dragStart,
                           const QMouseEvent *event);
    // Tint of a disabled palette's background: grey, so a palette that cannot
    // be used yet does not look like one that can.
    static QColor disabledBackgroundColor();
};

#endif
