#include "BarsContainer.h"

#include "BeatList.h"
#include "Constants.h"

#include <QColor>
#include <QDataStream>
#include <QVBoxLayout>

BarsContainer::BarsContainer(QWidget *parent)
    : QScrollArea(parent), m_motorBar(nullptr), m_ledBar(nullptr), m_content(new QWidget)
{
    m_motorBar = new TimerBar<MotorPrimitive>(m_content, BarHeight, PixelsPerSecond);
    m_ledBar = new TimerBar<LedPrimitive>(m_content, BarHeight, PixelsPerSecond);
    m_motorBar->setBackgroundColor(QColor(QString::fromLatin1(Zumbo::MotorTrackColor)));
    m_motorBar->setOpacity(BarOpacity);
    m_ledBar->setBackgroundColor(QColor(QString::fromLatin1(Zumbo::LedTrackColor)));
    m_ledBar->setOpacity(BarOpacity);

    auto *layout = new QVBoxLayout;
    layout->addWidget(m_motorBar);
    layout->addWidget(m_ledBar);
    m_content->setLayout(layout);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(m_content);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(m_content->height() + ScrollBarRoom);
    setMaximumHeight(m_content->height() + ScrollBarRoom);
}

void BarsContainer::setBeats(BeatList *beats)
{
    m_motorBar->setBeats(beats);
    m_ledBar->setBeats(beats);
    // The layout's side margins come on top of the track, so that its end
    // stays in view.
    const QMargins margins = m_content->layout()->contentsMargins();
    m_content->setFixedWidth(m_motorBar->width() + margins.left() + margins.right());
}

void BarsContainer::setPosition(double seconds)
{
    m_motorBar->setPosition(seconds);
    m_ledBar->setPosition(seconds);
}

unsigned BarsContainer::slotCount() const
{
    return m_motorBar->boundaryCount();
}

bool BarsContainer::isEmpty() const
{
    return !m_motorBar->hasPrimitives() && !m_ledBar->hasPrimitives();
}

int BarsContainer::songLength() const
{
    const BeatList *beats = m_motorBar->beatList();
    return beats ? beats->length() : 0;
}

bool BarsContainer::save(QDataStream &out)
{
    const bool motorSaved = m_motorBar->save(out);
    const bool ledSaved = m_ledBar->save(out);
    return motorSaved && ledSaved;
}

bool BarsContainer::load(QDataStream &in)
{
    // The LED section is read even when the motor section was refused.
    const bool motorLoaded = m_motorBar->load(in);
    const bool ledLoaded = m_ledBar->load(in);
    return motorLoaded && ledLoaded;
}

void BarsContainer::setEditor(TrackEditor *editor)
{
    m_motorBar->setEditor(editor);
    m_ledBar->setEditor(editor);
}
