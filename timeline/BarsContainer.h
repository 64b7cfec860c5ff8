#ifndef ZUMBO_BARSCONTAINER_H
#define ZUMBO_BARSCONTAINER_H

#include "BeatGrid.h"
#include "TimerBar.h"

#include <QScrollArea>

class BeatList;
class QDataStream;
class TimeRuler;
class WaveformLane;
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

    // The time ruler and the waveform above the motor track.
    TimeRuler *timeRuler() const { return m_ruler; }
    WaveformLane *waveformLane() const { return m_waveform; }
    // The grid both tracks are built on; empty before the first song.
    BeatGrid grid() const;
    // Rebuilds both tracks on the changed beats of the same song, keeping each
    // track's primitives at the given places (see TimerBar::setBeatsKeeping).
    void setBeatsKeeping(BeatList *beats, const std::vector<Placement> &motorPlaces,
                         const std::vector<Placement> &ledPlaces);

private:
    void updateLanes();

    TimeRuler *m_ruler;
    WaveformLane *m_waveform;
    TimerBar<MotorPrimitive> *m_motorBar;
    TimerBar<LedPrimitive> *m_ledBar;
    QWidget *m_content;
};

#endif
