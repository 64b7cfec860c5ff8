#include "BarsContainer.h"

#include "BeatList.h"
#include "Choreography.h"
#include "ChoreographyFile.h"
#include "Constants.h"
#include "TimeRuler.h"
#include "WaveformLane.h"

#include <QApplication>
#include <QColor>
#include <QDataStream>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {
// The cursor stays this share of the view away from its edges after a page.
constexpr double PageLead = 0.1;
constexpr int HintInset = 10;
// Angle delta of one notch of a mouse wheel, in eighths of a degree.
constexpr int WheelNotch = 120;

QLabel *trackLabel(const QString &text, const char *colorName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    // Solid track colour with white bold text: readable over any song.
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; }")
            .arg(QLatin1String(colorName)));
    return label;
}
} // namespace

#include <algorithm>

BarsContainer::BarsContainer(QWidget *parent, Choreography *choreography)
    : QScrollArea(parent), m_choreography(choreography ? choreography : new Choreography(this)),
      m_motorBar(nullptr), m_ledBar(nullptr), m_content(new QWidget)
{
    m_ruler = new TimeRuler(m_content);
    m_waveform = new WaveformLane(m_content);
    m_motorBar =
        new TimerBar<MotorPrimitive>(m_content, BarHeight, PixelsPerSecond, m_choreography);
    m_ledBar = new TimerBar<LedPrimitive>(m_content, BarHeight, PixelsPerSecond, m_choreography);
    m_motorBar->setBackgroundColor(QColor(QString::fromLatin1(Zumbo::MotorTrackColor)));
    m_motorBar->setOpacity(BarOpacity);
    m_ledBar->setBackgroundColor(QColor(QString::fromLatin1(Zumbo::LedTrackColor)));
    m_ledBar->setOpacity(BarOpacity);
    m_ruler->setBars(m_choreography->bars());
    connect(m_choreography, &Choreography::barsChanged, m_ruler, &TimeRuler::setBars);
    // The tracks follow the grid themselves; the lanes and the size here.
    connect(m_choreography, &Choreography::gridChanged, this, &BarsContainer::followGrid);

    auto *layout = new QVBoxLayout;
    layout->addWidget(m_ruler);
    layout->addWidget(m_waveform);
    layout->addWidget(m_motorBar);
    layout->addWidget(m_ledBar);
    m_content->setLayout(layout);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(m_content);

    // The timeline takes the window's spare height (the waveform grows into
    // it); the view never scrolls up and down.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumHeight(m_content->height() + ScrollBarRoom);

    // The track names sit in a margin left of the view, so they stay in view
    // while the tracks scroll.
    m_motorLabel = trackLabel(tr("Wheels"), Zumbo::MotorTrackColor, this);
    m_ledLabel = trackLabel(tr("LEDs"), Zumbo::LedTrackColor, this);
    setViewportMargins(TrackLabelWidth, 0, 0, 0);
    m_hint = new QLabel(m_content);
    m_hint->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 230); color: black; padding: 4px; }"));
    m_hint->hide();
    for (QObject *watched : {static_cast<QObject *>(m_motorBar), static_cast<QObject *>(m_ledBar),
                             static_cast<QObject *>(m_content), static_cast<QObject *>(m_ruler),
                             static_cast<QObject *>(m_waveform)})
        watched->installEventFilter(this);
    for (QLabel **hint : {&m_motorDropHint, &m_ledDropHint}) {
        *hint = new QLabel(tr("Drag patterns here"), this);
        (*hint)->setStyleSheet(QStringLiteral("QLabel { color: black; font-style: italic; }"));
        // Drags and clicks go through to the track below.
        (*hint)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*hint)->adjustSize();
        (*hint)->hide();
    }
    placeTrackLabels();
}

void BarsContainer::updateDropHints()
{
    const bool loaded = slotCount() > 0;
    m_motorDropHint->setVisible(loaded && !m_motorBar->hasPrimitives());
    m_ledDropHint->setVisible(loaded && !m_ledBar->hasPrimitives());
}

void BarsContainer::setBeats(BeatList *beats, const BeatBars &bars)
{
    m_choreography->restoreGrid(beats ? BeatGrid::fromBeatList(*beats) : BeatGrid(), bars, {}, {});
}

void BarsContainer::followGrid()
{
    updateLanes();
    fitContent();
    m_hint->setVisible(slotCount() == 0 && !m_hint->text().isEmpty());
    updateDropHints();
    emit timeScaleChanged(timeScale());
}

void BarsContainer::fitContent()
{
    // The layout's side margins come on top of the track, so that its end
    // stays in view.
    const QMargins margins = m_content->layout()->contentsMargins();
    m_content->setFixedWidth(m_motorBar->width() + margins.left() + margins.right());
}

void BarsContainer::setPosition(double seconds)
{
    m_motorBar->setPosition(seconds);
    m_ledBar->setPosition(seconds);
    m_ruler->setPosition(seconds);
    m_waveform->setPosition(seconds);
    if (m_followCursor)
        keepCursorVisible(seconds);
    emit positionChanged(seconds);
}

unsigned BarsContainer::slotCount() const
{
    return m_choreography->boundaryCount();
}

bool BarsContainer::isEmpty() const
{
    return !m_motorBar->hasPrimitives() && !m_ledBar->hasPrimitives();
}

int BarsContainer::songLength() const
{
    return m_choreography->length();
}

bool BarsContainer::save(QDataStream &out)
{
    return ChoreographyFile::writeTracks(out, *m_choreography);
}

bool BarsContainer::load(QDataStream &in)
{
    // The LED section is read even when the motor section was refused.
    const bool motorLoaded = m_motorBar->load(in);
    const bool ledLoaded = m_ledBar->load(in);
    return motorLoaded && ledLoaded;
}

BeatGrid BarsContainer::grid() const
{
    return m_choreography->grid();
}

void BarsContainer::updateLanes()
{
    const BeatGrid beats = grid();
    const TimeScale scale(timeScale().pixelsPerSecond(), unsigned(std::max(0, beats.sampleRate())));
    m_ruler->setTimeScale(scale);
    m_ruler->setGrid(beats);
    m_waveform->setTimeScale(scale);
    m_waveform->setGrid(beats);
}

TimeScale BarsContainer::timeScale() const
{
    return m_motorBar->timeScale();
}

double BarsContainer::pixelsPerSecond() const
{
    // Both tracks, the ruler and the waveform are drawn at the tracks' zoom.
    return timeScale().pixelsPerSecond();
}

void BarsContainer::setTimeScale(const TimeScale &scale)
{
    const double pps =
        qBound(MinimumPixelsPerSecond, scale.pixelsPerSecond(), MaximumPixelsPerSecond);
    if (pps == pixelsPerSecond())
        return;
    const TimeScale bounded(pps, scale.sampleRate());
    m_motorBar->setTimeScale(bounded);
    m_ledBar->setTimeScale(bounded);
    updateLanes();
    if (slotCount() > 0)
        fitContent();
    emit timeScaleChanged(timeScale());
}

int BarsContainer::contentX(double seconds) const
{
    return m_motorBar->x() + int(std::floor(seconds * pixelsPerSecond()));
}

double BarsContainer::secondsAtViewportX(int x) const
{
    return double(horizontalScrollBar()->value() + x - m_motorBar->x()) / pixelsPerSecond();
}

void BarsContainer::zoomAround(double factor, int anchorX)
{
    const double seconds = secondsAtViewportX(anchorX);
    setTimeScale(TimeScale(pixelsPerSecond() * factor, timeScale().sampleRate()));
    horizontalScrollBar()->setValue(contentX(seconds) - anchorX);
}

void BarsContainer::zoomAroundCursor(double factor)
{
    const int cursor = contentX(m_motorBar->position()) - horizontalScrollBar()->value();
    const bool inView = m_motorBar->position() > 0 && cursor >= 0 && cursor < viewport()->width();
    zoomAround(factor, inView ? cursor : viewport()->width() / 2);
}

void BarsContainer::zoomIn()
{
    zoomAroundCursor(ZoomStep);
}

void BarsContainer::zoomOut()
{
    zoomAroundCursor(1.0 / ZoomStep);
}

void BarsContainer::resetZoom()
{
    zoomAroundCursor(TimeScale::DefaultPixelsPerSecond / pixelsPerSecond());
}

void BarsContainer::zoomToFit()
{
    const BeatGrid beats = grid();
    if (beats.sampleRate() <= 0 || beats.length() <= 0)
        return;
    const QMargins margins = m_content->layout()->contentsMargins();
    const int room = viewport()->width() - margins.left() - margins.right();
    if (room <= 0)
        return;
    // Rounded down a little so the song's last column stays inside the view.
    const double seconds = double(beats.length()) / beats.sampleRate();
    setTimeScale(TimeScale(std::floor(room / seconds * 1000.0) / 1000.0, timeScale().sampleRate()));
    horizontalScrollBar()->setValue(0);
}

void BarsContainer::keepCursorVisible(double seconds)
{
    const int x = contentX(seconds);
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    if (x >= left && x < left + width - int(width * PageLead))
        return;
    // Page so that the cursor starts near the left of the view again.
    horizontalScrollBar()->setValue(x - int(width * PageLead));
}

void BarsContainer::setEmptyHint(const QString &text)
{
    m_hint->setText(text);
    m_hint->adjustSize();
    placeEmptyHint();
    m_hint->setVisible(slotCount() == 0 && !text.isEmpty());
}

void BarsContainer::placeEmptyHint()
{
    m_hint->move(m_content->layout()->contentsMargins().left() + HintInset,
                 (m_content->height() - m_hint->height()) / 2);
}

void BarsContainer::fitContentHeight()
{
    // As tall as the view: the lanes that can grow share what the fixed
    // ones leave.
    const int least = m_content->layout()->minimumSize().height();
    const int height = std::max(least, viewport()->height());
    if (height == m_content->height())
        return;
    m_content->setFixedHeight(height);
    placeEmptyHint();
}

QString BarsContainer::emptyHint() const
{
    return m_hint->text();
}

bool BarsContainer::emptyHintShown() const
{
    return !m_hint->isHidden();
}

void BarsContainer::wheelEvent(QWheelEvent *event)
{
    handleWheel(event, int(event->position().x()));
}

void BarsContainer::handleWheel(QWheelEvent *event, int viewportX)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        scrollSideways(event);
        return;
    }
    if (event->angleDelta().y() == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    zoomAround(event->angleDelta().y() > 0 ? ZoomStep : 1.0 / ZoomStep, viewportX);
    event->accept();
}

void BarsContainer::scrollSideways(QWheelEvent *event)
{
    // The timeline runs sideways only, so every wheel (with Shift or
    // without, up and down or sideways) moves it along the song.
    QScrollBar *bar = horizontalScrollBar();
    int pixels = 0;
    if (!event->pixelDelta().isNull()) {
        const QPoint delta = event->pixelDelta();
        pixels = delta.x() != 0 ? delta.x() : delta.y();
    } else {
        const QPoint delta = event->angleDelta();
        const int eighths = delta.x() != 0 ? delta.x() : delta.y();
        pixels = eighths * bar->singleStep() * QApplication::wheelScrollLines() / WheelNotch;
    }
    if (pixels == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    bar->setValue(bar->value() - pixels);
    event->accept();
}

void BarsContainer::resizeEvent(QResizeEvent *event)
{
    // Also called when the view inside changes size (a scroll bar shows or goes).
    QScrollArea::resizeEvent(event);
    fitContentHeight();
    placeTrackLabels();
}

void BarsContainer::placeTrackLabels()
{
    // Beside each track wherever the content's layout put it; the layout may
    // hold more lanes than the two tracks.
    const QPoint origin(frameWidth(), frameWidth() + m_content->y());
    m_motorLabel->setGeometry(origin.x(), origin.y() + m_motorBar->y(), TrackLabelWidth,
                              m_motorBar->height());
    m_ledLabel->setGeometry(origin.x(), origin.y() + m_ledBar->y(), TrackLabelWidth,
                            m_ledBar->height());
    // At the left of the view, whichever part of the track it shows.
    const int hintX = origin.x() + TrackLabelWidth + HintInset;
    m_motorDropHint->move(hintX, origin.y() + m_motorBar->y() +
                                     (m_motorBar->height() - m_motorDropHint->height()) / 2);
    m_ledDropHint->move(hintX, origin.y() + m_ledBar->y() +
                                   (m_ledBar->height() - m_ledDropHint->height()) / 2);
}

bool BarsContainer::eventFilter(QObject *watched, QEvent *event)
{
    // The lanes take the wheel here: a wheel event a lane ignores reaches
    // the view only when the window system sent it, not when it was sent.
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint at =
            static_cast<QWidget *>(watched)->mapTo(viewport(), wheel->position().toPoint());
        handleWheel(wheel, at.x());
        return wheel->isAccepted();
    }
    if ((watched == m_motorBar || watched == m_ledBar || watched == m_content) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeTrackLabels();
    // Placed primitives are the tracks' children; checked once the change is
    // complete (a child being removed is still half there).
    if ((watched == m_motorBar || watched == m_ledBar) &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved))
        QMetaObject::invokeMethod(
            this, [this] { updateDropHints(); }, Qt::QueuedConnection);
    return QScrollArea::eventFilter(watched, event);
}

void BarsContainer::setEditor(TrackEditor *editor)
{
    m_motorBar->setEditor(editor);
    m_ledBar->setEditor(editor);
}
