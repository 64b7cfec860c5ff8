#include "PositionDisplay.h"

#include "BeatPosition.h"
#include "PlayTimeText.h"

#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>

#include <algorithm>

namespace {
constexpr qint64 MsPerSecond = 1000;
// Wide enough for "999.4", so the row does not shift as the bars go by.
constexpr char WidestBarBeat[] = "999.4";
// The display draws a segment a fifth of its length thick: below about 40
// pixels of height the strokes are one or two pixels and the digits read as
// outlines, so the display keeps the size at which they are solid.
constexpr int DigitsHeight = 40;
constexpr int DigitWidth = 21;
} // namespace

PositionDisplay::PositionDisplay(QWidget *parent)
    : QWidget(parent), m_time(new QLCDNumber(this)), m_barBeat(new QLabel(this))
{
    m_time->setObjectName(QStringLiteral("timeDisplay"));
    m_time->setDigitCount(MinimumDigits);
    // Flat segments in the text colour: the raised outline styles draw
    // light edges that read as hollow grey on grey at this size.
    m_time->setSegmentStyle(QLCDNumber::Flat);
    QPalette colors;
    colors.setBrush(QPalette::Light, QBrush(Qt::darkGray));
    m_time->setPalette(colors);
    m_time->setToolTip(tr("Play position: minutes, seconds and tenths"));

    m_barBeat->setObjectName(QStringLiteral("barBeat"));
    QFont font = m_barBeat->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    m_barBeat->setFont(font);
    m_barBeat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_barBeat->setMinimumWidth(m_barBeat->fontMetrics()
                                   .size(Qt::TextSingleLine, QString::fromLatin1(WidestBarBeat))
                                   .width());
    m_barBeat->setToolTip(tr("Bar and beat of the play position in the song's bars"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_time);
    layout->addWidget(m_barBeat);
    showTime(0);
}

QString PositionDisplay::barBeatText(const BeatGrid &grid, qint64 ms)
{
    return barBeatText(grid, BeatBars(), ms);
}

QString PositionDisplay::barBeatText(const BeatGrid &grid, const BeatBars &bars, qint64 ms)
{
    const qint64 sample = ms * grid.sampleRate() / MsPerSecond;
    const BeatPosition::BarBeat at = bars.barBeatAt(grid, sample);
    return QStringLiteral("%1.%2").arg(at.bar).arg(at.beat);
}

void PositionDisplay::setBars(const BeatBars &bars)
{
    m_bars = bars;
    showTime(m_ms);
}

void PositionDisplay::setBeatGrid(const BeatGrid &grid)
{
    m_grid = grid;
    showTime(m_ms);
}

void PositionDisplay::showTime(qint64 ms)
{
    m_ms = ms;
    const QString text = PlayTimeText::format(ms);
    const int digits = std::max(MinimumDigits, int(text.size()));
    m_time->setDigitCount(digits);
    m_time->setMinimumSize(digits * DigitWidth, DigitsHeight);
    m_time->display(text);
    m_barBeat->setText(m_grid.isEmpty() ? QString() : barBeatText(m_grid, m_bars, ms));
}
