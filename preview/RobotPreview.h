#ifndef ZUMBO_ROBOTPREVIEW_H
#define ZUMBO_ROBOTPREVIEW_H

#include "FloorPath.h"
#include "PreviewFrames.h"
#include "RobotGeometry.h"

#include <QDockWidget>
#include <QPointer>
#include <QTimer>

#include <functional>

class BarsContainer;
class FloorView;
class QAction;
class QBoxLayout;
class QLabel;
class QToolButton;
class RobotTopView;

// The "Robot Preview" panel: the robot from above and its path on the floor,
// at the frame the dance file carries for the shown position. During playback
// it follows the play clock at 40 frames a second; otherwise it follows the
// timeline's cursor (scrubbing) and the selected primitive's first frame, and
// picks up edits by comparing the timeline with what it computed last.
class RobotPreview : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int PlayingRefreshMs = 25;
    static constexpr int IdleRefreshMs = 100;

    explicit RobotPreview(QWidget *parent = nullptr);

    // The timeline the frames come from (not owned).
    void setTimeline(BarsContainer *bars);
    // Seconds of play, asked on every repaint during playback.
    void setPlayClock(std::function<double()> clock) { m_clock = std::move(clock); }
    void setPlaying(bool playing);
    bool isPlaying() const { return m_playing; }
    void setRobotGeometry(const RobotGeometry &geometry);
    const RobotGeometry &robotGeometry() const { return m_path.geometry(); }
    // "Robot Preview Settings...": the panel's button and context menu
    // trigger it, and the window may put it in a menu too.
    QAction *settingsAction() const { return m_settingsAction; }
    // The settings dialog; OK stores the figures and redraws with them.
    void editRobotSettings();

    // Recomputes what changed in the timeline since the last call.
    void refresh();
    void showPosition(double seconds);
    void showSample(quint32 sample);

    const PreviewFrames &frames() const { return m_frames; }
    const FloorPath &path() const { return m_path; }
    // Index of the shown frame, -1 before the first.
    int shownFrame() const { return m_shown; }
    quint32 shownSample() const { return m_sample; }
    // What the panel says under the views: the shown time and the beat it
    // has reached, "mm:ss:z, beat n of m".
    QString positionText() const;
    RobotTopView *topView() const { return m_top; }
    FloorView *floorView() const { return m_floor; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTimer();
    void refreshSoon();
    void followSelection();
    void followClock();

    QPointer<BarsContainer> m_bars;
    PreviewFrames m_frames;
    FloorPath m_path;
    RobotTopView *m_top;
    FloorView *m_floor;
    QLabel *m_status;
    QAction *m_settingsAction;
    QToolButton *m_settingsButton = nullptr;
    QBoxLayout *m_views = nullptr;
    QTimer m_timer;
    // Coalesces the changes of one edit (both tracks, a grid change) into one
    // recomputation once the edit is over.
    QTimer m_refreshTimer;
    std::function<double()> m_clock;
    bool m_playing = false;
    double m_lastClock = 0.0;
    int m_shown = -1;
    quint32 m_sample = 0;
    int m_selectedMotor = 0;
    int m_selectedLed = 0;
};

#endif
