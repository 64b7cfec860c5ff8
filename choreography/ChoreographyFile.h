#ifndef ZUMBO_CHOREOGRAPHYFILE_H
#define ZUMBO_CHOREOGRAPHYFILE_H

#include "SectionReport.h"
#include "TrackChange.h"

#include <QByteArray>
#include <QString>

#include <vector>

class Choreography;
class QDataStream;

// The choreography file: a header (artist, title, slot count, song length),
// the motor section, the LED section, and room for optional sections after
// it that older readers never read. Reading never touches the timeline: it
// yields placements that the editor puts down as one undoable step.
class ChoreographyFile
{
public:
    // Far beyond any choreography (two sections of at most a few thousand
    // 30-byte records), so a file chosen by mistake is refused unread.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    // Header texts are kept up to this many bytes (UTF-16), the rest skipped.
    static constexpr quint32 MaxTextBytes = 8 * 1024;
    // Messages show at most this many characters of a text from a file.
    static constexpr int MaxShownCharacters = 80;

    enum class Result
    {
        Loaded,
        NotOpened,
        TooLarge,
        OtherSong
    };

    struct Header
    {
        QString artist;
        QString title;
        qint32 slotCount = 0;
        qint32 songLength = 0;
    };

    // Header and both track sections of the choreography, as saved.
    static QByteArray write(const Choreography &choreography);
    // Both track sections alone.
    static bool writeTracks(QDataStream &out, const Choreography &choreography);
    // Writes beside the old file and swaps it in only when complete; false
    // with the system's reason otherwise.
    static bool save(const QString &fileName, const QByteArray &bytes, QString *error);
    // A text from a file cut to a length a message box shows at once.
    static QString shown(const QString &text);

    // Reads a file for a timeline of slotCount boundaries and songLength
    // frames. Loaded means the header matched; the sections may still have
    // lost records (skipped(), problems()).
    Result read(const QString &fileName, unsigned slotCount, qint32 songLength);

    const Header &header() const { return m_header; }
    qint64 fileSize() const { return m_fileSize; }
    // The file ended inside its header: its artist and title say nothing.
    bool headerCut() const { return m_headerCut; }
    const std::vector<TrackPlacement> &motor() const { return m_motor; }
    const std::vector<TrackPlacement> &led() const { return m_led; }
    const SectionReport &motorReport() const { return m_motorReport; }
    const SectionReport &ledReport() const { return m_ledReport; }
    // The bytes after the LED section, not read by the sections: where
    // optional sections (such as a beat grid) are found.
    const QByteArray &trailing() const { return m_trailing; }

    bool isWhole() const;
    qint64 skipped() const { return m_motorReport.skipped() + m_ledReport.skipped(); }
    // One line per kind of loss, for the message after a partial load.
    QString problems() const;

private:
    Header m_header;
    qint64 m_fileSize = 0;
    bool m_headerCut = false;
    std::vector<TrackPlacement> m_motor;
    std::vector<TrackPlacement> m_led;
    SectionReport m_motorReport;
    SectionReport m_ledReport;
    QByteArray m_trailing;
};

#endif
