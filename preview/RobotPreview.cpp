#include "RobotPreview.h"

#include "BarsContainer.h"
#include "BeatPosition.h"
#include "Choreography.h"
#include "FloorView.h"
#include "PlayTimeText.h"
#include "PreviewSettings.h"
#include "PreviewSettingsDialog.h"
#include "RobotTopView.h"
#include "TimelineIntervals.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 MsPerSecond = 1000;
} // namespace

RobotPreview::RobotPreview(QWidget *parent)
    : QDockWidget(tr("Robot Preview"), parent), m_top(new RobotTopView), m_floor(new FloorView),
      m_status(new QLabel), m_settingsAction(new QAction(tr("Robot Preview &Settings..."), this))
{
    setObjectName(QStringLiteral("robotPreview"));
    // It sits in the window's top row beside the palettes, not in a dock area
    // (a dock area would take the timeline's full width), so it neither floats
    // (it could not come back) nor closes (nothing would bring it back).
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *content = new QWidget;
    auto *views = new QBoxLayout(QBoxLayout::LeftToRight);
    m_views = views;
    views->setContentsMargins(0, 0, 0, 0);
    views->addWidget(m_top);
    views->addWidget(m_floor);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(views, 1);
    layout->addWidget(m_status);
    setWidget(content);
    // The button sits in the title bar's free right end (the panel has no
    // close or float buttons there): at 1024x580 the panel has neither the
    // height nor the width for it elsewhere.
    m_settingsButton = new QToolButton(this);
    m_settingsButton->setDefaultAction(m_settingsAction);
    m_settingsButton->setAutoRaise(true);

    m_settingsAction->setIconText(tr("Settings"));
    m_settingsAction->setStatusTip(tr("Set the robot's wheel base, speed and floor size"));
    connect(m_settingsAction, &QAction::triggered, this, &RobotPreview::editRobotSettings);
    addAction(m_settingsAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    m_path.setGeometry(PreviewSettings::load(QSettings()));
    connect(&m_timer, &QTimer::timeout, this, &RobotPreview::onTimer);
    m_timer.start(IdleRefreshMs);
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &RobotPreview::refresh);
}

void RobotPreview::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    // The two views side by side in a wide panel, one above the other in a
    // tall one.
    m_views->setDirection(width() >= height() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const QSize button = m_settingsButton->sizeHint();
    const int titleHeight = std::max(widget() ? widget()->y() : 0, fontMetrics().height());
    m_settingsButton->setGeometry(width() - button.width(), 0, button.width(),
                                  std::min(button.height(), titleHeight));
    m_settingsButton->raise();
}

void RobotPreview::setTimeline(BarsContainer *bars)
{
    if (m_bars) {
        disconnect(m_bars, nullptr, this, nullptr);
        disconnect(m_bars->choreography(), nullptr, this, nullptr);
    }
    m_bars = bars;
    m_selectedMotor = m_selectedLed = 0;
    if (m_bars) {
        connect(m_bars, &BarsContainer::positionChanged, this, [this](double seconds) {
            if (!m_playing)
                showPosition(seconds);
        });
        // The dance is recomputed when the choreography says it changed; a
        // zoom, a scroll or a cursor move changes nothing of it.
        const Choreography *choreography = m_bars->choreography();
        connect(choreography, &Choreography::songChanged, this, &RobotPreview::refreshSoon);
        connect(choreography, &Choreography::gridChanged, this, &RobotPreview::refreshSoon);
        connect(choreography, &Choreography::tracksChanged, this, &RobotPreview::refreshSoon);
    }
    refresh();
    showSample(0);
}

void RobotPreview::setPlaying(bool playing)
{
    m_playing = playing;
    m_timer.start(playing ? PlayingRefreshMs : IdleRefreshMs);
}

void RobotPreview::setRobotGeometry(const RobotGeometry &geometry)
{
    m_path.setGeometry(geometry);
    m_path.recompute(m_frames.frames(), m_frames.sampleRate());
    m_floor->setPath(m_path.poses(), geometry.floorSize);
    showSample(m_sample);
}

void RobotPreview::editRobotSettings()
{
    QSettings settings;
    RobotGeometry chosen;
    if (PreviewSettingsDialog::edit(this, settings, &chosen))
        setRobotGeometry(chosen);
}

void RobotPreview::refresh()
{
    if (!m_bars || m_bars->choreography()->boundaryCount() == 0)
        return;
    const Choreography &choreography = *m_bars->choreography();
    const int rate = choreography.sampleRate();
    const size_t before = m_frames.frames().size();
    const size_t first = m_frames.update(rate, TimelineIntervals::collect(choreography));
    if (first == m_frames.frames().size() && before == first)
        return;
    m_path.recompute(m_frames.frames(), rate, first);
    m_floor->setPath(m_path.poses(), m_path.geometry().floorSize);
    showSample(m_sample);
}

void RobotPreview::showPosition(double seconds)
{
    const int rate = m_frames.sampleRate();
    if (rate <= 0 || !(seconds >= 0.0))
        return;
    showSample(quint32(std::min(seconds * rate, 4294967295.0)));
}

void RobotPreview::showSample(quint32 sample)
{
    m_sample = sample;
    m_shown = m_frames.frameIndexAt(sample);
    const auto &frames = m_frames.frames();
    ControlFrame frame;
    frame.leftByte = frame.rightByte = ControlSignal::velocityByte(0);
    if (m_shown >= 0)
        frame = frames[size_t(m_shown)];
    m_top->setFrame(frame);
    m_floor->setProgress(size_t(m_shown + 1), m_path.poseAt(frames, sample));
    m_status->setText(positionText());
}

QString RobotPreview::positionText() const
{
    // Time and beat as the user counts them, not the dance file's frames.
    const int rate = m_frames.sampleRate();
    if (rate <= 0 || !m_bars)
        return QString();
    const BeatGrid &grid = m_bars->choreography()->grid();
    if (grid.isEmpty())
        return QString();
    const qint64 ms = qint64(m_sample) * MsPerSecond / rate;
    return tr("%1, beat %2 of %3")
        .arg(PlayTimeText::format(ms))
        .arg(BeatPosition::beatsReached(grid, m_sample))
        .arg(grid.count());
}

void RobotPreview::refreshSoon()
{
    m_refreshTimer.start();
}

// The dance itself is recomputed on the timeline's change signal; the timer
// only follows the play clock and the selection.
void RobotPreview::onTimer()
{
    if (m_playing) {
        if (m_clock)
            showPosition(m_clock());
        return;
    }
    followClock();
    followSelection();
}

void RobotPreview::followClock()
{
    // A seek while paused (the position slider, the timeline's ruler) moves
    // the play clock without a tick; the preview follows it all the same.
    if (!m_clock)
        return;
    const double seconds = m_clock();
    if (seconds == m_lastClock)
        return;
    m_lastClock = seconds;
    showPosition(seconds);
}

void RobotPreview::followSelection()
{
    if (!m_bars)
        return;
    const int motor = m_bars->motorBar()->selectedIndex();
    const int led = m_bars->ledBar()->selectedIndex();
    if (motor == m_selectedMotor && led == m_selectedLed)
        return;
    const int chosen = motor != m_selectedMotor ? motor : led;
    m_selectedMotor = motor;
    m_selectedLed = led;
    if (chosen > 0)
        showSample(quint32(m_bars->choreography()->boundaries()[size_t(chosen)]));
}
