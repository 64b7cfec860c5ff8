#ifndef ZUMBO_POSITIONDISPLAY_H
#define ZUMBO_POSITIONDISPLAY_H

#include "BeatBars.h"
#include "BeatGrid.h"

#include <QWidget>

class QLCDNumber;
class QLabel;

// The play position beside the transport: the time as "mm:ss:z" with every
// digit of the minutes, in filled segments that read well on the grey
// display, and the bar and beat the position has reached.
class PositionDisplay : public QWidget
{
    Q_OBJECT

public:
    // The display never shows fewer digits than "00:00:0" has characters.
    static constexpr int MinimumDigits = 7;

    explicit PositionDisplay(QWidget *parent = nullptr);

    // "bar.beat" of a position, "0.0" before the first beat; bars of four
    // from the first beat unless `bars` are given.
    static QString barBeatText(const BeatGrid &grid, qint64 ms);
    static QString barBeatText(const BeatGrid &grid, const BeatBars &bars, qint64 ms);

    // The beats the bar and beat count on; an empty grid shows none.
    void setBeatGrid(const BeatGrid &grid);
    // The bars the count follows (four a bar from the first beat until set).
    void setBars(const BeatBars &bars);
    void showTime(qint64 ms);

    QLCDNumber *timeNumber() const { return m_time; }
    QLabel *barBeatLabel() const { return m_barBeat; }

private:
    QLCDNumber *m_time;
    QLabel *m_barBeat;
    BeatGrid m_grid;
    BeatBars m_bars;
    qint64 m_ms = 0;
};

#endif
