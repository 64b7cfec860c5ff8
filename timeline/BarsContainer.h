#ifndef ZUMBO_BARSCONTAINER_H
#define ZUMBO_BARSCONTAINER_H

#include "TimerBar.h"

#include <QScrollArea>

class BeatList;
class QDataStream;
class TrackEditor;

// The scrolling timeline: the motor track above the LED track, both built on
// the same beats and driven together.
class BarsContainer : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int BarHeight = 40;
    static constexpr unsigned PixelsPerSecond = 20;
    static constexpr double BarOpacity = 0.3;
    // Room below the tracks for the horizontal scroll bar.
    static constexpr int ScrollBarRoom = 20;

    explicit BarsContainer(QWidget *parent);

    TimerBar<MotorPrimitive> *motorBar() const { return m_motorBar; }
    TimerBar<LedPrimitive> *ledBar() const { return m_ledBar; }

    // The list is not owned; it must outlive its use by the bars.
    void setBeats(BeatList *beats);
    void setPosition(double seconds);
    unsigned slotCount() const;
    bool isEmpty() const;
    // Song length in frames; 0 before the first song.
    int songLength() const;
    bool save(QDataStream &out);
    bool load(QDataStream &in);
    // Both tracks hand their gestures to this editor (none: applied at once).
    void setEditor(TrackEditor *editor);

private:
    TimerBar<MotorPrimitive> *m_motorBar;
    TimerBar<LedPrimitive> *m_ledBar;
    QWidget *m_content;
};

#endif
