#ifndef ZUMBO_BARSCONTAINER_H
#define ZUMBO_BARSCONTAINER_H

#include "BeatBars.h"
#include "BeatGrid.h"
#include "TimeScale.h"
#include "TimerBar.h"

#include <QScrollArea>

class BeatList;
class Choreography;
class QDataStream;
class TimeRuler;
class WaveformLane;
class QLabel;
class QResizeEvent;
class QWheelEvent;
class TrackEditor;

// The scrolling timeline: the motor track above the LED track, both built on
// the same beats and driven together.
class BarsContainer : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int BarHeight = 40;
    static constexpr unsigned PixelsPerSecond = unsigned(TimeScale::DefaultPixelsPerSecond);
    static constexpr double BarOpacity = 0.3;
    // Room below the tracks for the horizontal scroll bar.
    static constexpr int ScrollBarRoom = 20;

    // The tracks show the choreography's (not owned; without one the
    // container keeps its own).
    explicit BarsContainer(QWidget *parent, Choreography *choreography = nullptr);

    Choreography *choreography() const { return m_choreography; }

    TimerBar<MotorPrimitive> *motorBar() const { return m_motorBar; }
    TimerBar<LedPrimitive> *ledBar() const { return m_ledBar; }

    // The choreography takes these beats with `bars` on them, both tracks
    // emptied (as a new song's). The timeline follows every grid the
    // choreography takes, however it came.
    void setBeats(BeatList *beats, const BeatBars &bars = BeatBars());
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
    // Zoom: both tracks drawn at another number of pixels per second; what
    // is placed on which beat does not change.
    // Low enough that Zoom to Fit shows a song of over half an hour whole.
    static constexpr double MinimumPixelsPerSecond = 0.5;
    static constexpr double MaximumPixelsPerSecond = 640.0;
    static constexpr double ZoomStep = 1.25;
    void setTimeScale(const TimeScale &scale);
    TimeScale timeScale() const;
    // Zooms by `factor`, keeping the instant under viewport column `anchorX`
    // where it is.
    void zoomAround(double factor, int anchorX);
    // Around the play cursor when it is in view, else around the view's centre.
    void zoomIn();
    void zoomOut();
    void resetZoom();
    // The whole song in the view, within the zoom's bounds.
    void zoomToFit();
    // Content column of an instant, and the instant at a viewport column.
    int contentX(double seconds) const;
    double secondsAtViewportX(int x) const;

    // While set, the view pages on so that the play cursor stays visible.
    void setFollowCursor(bool follow) { m_followCursor = follow; }
    bool followsCursor() const { return m_followCursor; }

    // Text shown over the empty tracks until a song is loaded.
    void setEmptyHint(const QString &text);
    QString emptyHint() const;
    bool emptyHintShown() const;

    static constexpr int TrackLabelWidth = 56;
    QLabel *motorLabel() const { return m_motorLabel; }
    QLabel *ledLabel() const { return m_ledLabel; }
    // "Drag patterns here", over each track of a loaded song that holds no
    // primitive.
    QLabel *motorDropHint() const { return m_motorDropHint; }
    QLabel *ledDropHint() const { return m_ledDropHint; }

signals:
    // The play cursor moved (playback, a seek or a scrub on the ruler).
    void positionChanged(double seconds);
    // The zoom or the song changed; every view of the timeline follows it.
    void timeScaleChanged(const TimeScale &scale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitContent();
    void fitContentHeight();
    void placeEmptyHint();
    void placeTrackLabels();
    void keepCursorVisible(double seconds);
    void zoomAroundCursor(double factor);
    // Scrolls, or with Ctrl zooms around viewport column `viewportX`.
    void handleWheel(QWheelEvent *event, int viewportX);
    void scrollSideways(QWheelEvent *event);

    QLabel *m_motorLabel = nullptr;
    QLabel *m_ledLabel = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_motorDropHint = nullptr;
    QLabel *m_ledDropHint = nullptr;
    bool m_followCursor = false;

private:
    double pixelsPerSecond() const;
    void updateLanes();
    void updateDropHints();
    // The choreography took another grid: the lanes and the width follow.
    void followGrid();

    Choreography *m_choreography;

    TimeRuler *m_ruler;
    WaveformLane *m_waveform;
    TimerBar<MotorPrimitive> *m_motorBar;
    TimerBar<LedPrimitive> *m_ledBar;
    QWidget *m_content;
};

#endif
