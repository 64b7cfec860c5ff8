#ifndef ZUMBO_BEATGRIDFORMAT_H
#define ZUMBO_BEATGRIDFORMAT_H

#include "BeatBars.h"
#include "BeatGrid.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One kind of file the grid travels in (label file, MIDI tempo map, CSV),
// seen through the same two calls, so that the Beats menu imports and
// exports every kind the same way.
class BeatGridFormat
{
public:
    enum class Kind
    {
        Labels,
        TempoMap,
        Csv
    };

    static const std::vector<BeatGridFormat> &all();
    static BeatGridFormat of(Kind kind);

    Kind kind() const { return m_kind; }
    // "Beat Labels", "MIDI Tempo Map", "Beat CSV": named in the menu
    // entries, the dialogs and the undo step.
    QString name() const;
    // The file dialogs' filter.
    QString filter() const;
    // The suffix added to an exported file named without one.
    QString suffix() const;

    struct Export
    {
        QByteArray bytes;
        // Empty when the bytes were made.
        QString error;
    };
    // The beats, and what the kind holds of how they group into bars.
    Export write(const BeatGrid &grid, const BeatBars &bars) const;

    struct Import
    {
        std::vector<qint32> beats;
        // Empty when the file gave a usable grid for the song.
        QString error;
        // Beats the file places outside the song, left out (label files).
        int outside = 0;
    };
    Import read(const QByteArray &bytes, qint32 length, int sampleRate) const;

private:
    explicit BeatGridFormat(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};

#endif
