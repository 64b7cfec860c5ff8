#ifndef ZUMBO_PLAYTIMETEXT_H
#define ZUMBO_PLAYTIMETEXT_H

#include <QString>

// The play time as the editor writes it everywhere: "mm:ss:z", minutes,
// seconds and tenths, with every digit of the minutes (an hour and more goes
// on counting them).
class PlayTimeText
{
public:
    static QString format(qint64 ms);
};

#endif
