/*
 * Turns a choreography into the bytes of a file and back. Writing puts artist, title, boundary
 * count and song length in front, followed by the motor and the LED section; reading takes them in
 * the same order, since the header fields carry no names. A header that does not fit the current
 * song ends the reading before any track. Otherwise the sections leave their placements and
 * reports in the object, from which isWhole() and problems() draw their answers, so both describe
 * the latest read.
 */
#include "ChoreographyFile.h"

#include "Choreography.h"
#include "Constants.h"
#include "TrackSection.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace {

// The length QDataStream writes for a null QString; an empty one has length 0.
constexpr quint32 NullText = 0xFFFFFFFFu;

// A QString as the stream writes it (byte length, UTF-16 big-endian), kept
// up to MaxTextBytes: a damaged or foreign file cannot make the reader
// allocate or lay out megabytes of text.
void readBoundedText(QDataStream &in, QString &text)
{
    text.clear();
    quint32 bytes = 0;
    in >> bytes;
    if (in.status() != QDataStream::Ok || bytes == NullText)
        return;
    // UTF-16 takes two bytes per unit, so an odd length cannot be genuine. The status carries the
    // failure to read(), which tests it after the header.
    if (bytes % 2 != 0) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    const quint32 kept = std::min(bytes, ChoreographyFile::MaxTextBytes);
    QByteArray raw(int(kept), '\0');
    if (in.readRawData(raw.data(), int(kept)) != int(kept)) {
        in.setStatus(QDataStream::ReadPastEnd);
        return;
    }
    // The part beyond the limit is skipped, not left, so that the next field starts at its own
    // byte. With a limit of 1000, a text of 1500 bytes is cut to 1000 and 500 are passed over.
    if (bytes > kept && in.skipRawData(int(bytes - kept)) != int(bytes - kept)) {
        in.setStatus(QDataStream::ReadPastEnd);
        return;
    }
    text.resize(int(kept / 2));
    const auto *units = reinterpret_cast<const uchar *>(raw.constData());
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromBigEndian<quint16>(units + 2 * i));
}

// One line of text per kind of problem in a track's section, or an empty string when there is
// none.
QString sectionProblems(const char *track, const SectionReport &report)
{
    QStringList lines;
    const QString name = QString::fromLatin1(track);
    if (!report.tagMatched)
        lines << QObject::tr("The %1 section is damaged; the %1 track was left empty.").arg(name);
    if (report.outside > 0)
        lines << QObject::tr("%1 %2 record(s) lay outside the song's beats.")
                     .arg(report.outside)
                     .arg(name);
    if (report.overlapped > 0)
        lines << QObject::tr("%1 %2 record(s) were covered by a later record.")
                     .arg(report.overlapped)
                     .arg(name);
    if (report.impossibleCount < 0)
        lines << QObject::tr("The %1 section announces %2 records, which no file holds; none "
                             "of its records were read.")
                     .arg(name)
                     .arg(report.impossibleCount);
    // Only for a section cut short without a count of lost records; with a count, the more exact
    // message below takes its place.
    if (report.truncated && report.missing == 0)
        lines << QObject::tr("The %1 section ends early.").arg(name);
    if (report.missing > 0)
        lines << QObject::tr("%1 %2 record(s) were missing: the file ends early.")
                     .arg(report.missing)
                     .arg(name);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QByteArray ChoreographyFile::write(const Choreography &choreography)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    out << choreography.artist() << choreography.title() << qint32(choreography.boundaryCount())
        << qint32(choreography.length());
    writeTracks(out, choreography);
    // Optional sections are appended after the LED section by their owners.
    return bytes;
}

// Both results are stored before they are combined, so the LED section is written even when the
// motor section fails.
bool ChoreographyFile::writeTracks(QDataStream &out, const Choreography &choreography)
{
    const bool motorWritten = TrackSection::write<MotorRecord>(
        out, choreography.motor(), choreography.boundaries(), choreography.sampleRate());
    const bool ledWritten = TrackSection::write<LedRecord>(
        out, choreography.led(), choreography.boundaries(), choreography.sampleRate());
    return motorWritten && ledWritten;
}

bool ChoreographyFile::save(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // Unbuffered, one write: a short write (full disk) shows in its count.
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If any step
    // fails, the rest is not tried and the previous file stays as it was.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

QString ChoreographyFile::shown(const QString &text)
{
    if (text.size() <= MaxShownCharacters)
        return text;
    // One character is given up for the ellipsis, so the result is exactly as long as the limit:
    // with 10, a text of 15 keeps 9 and gains the ellipsis.
    return text.left(MaxShownCharacters - 1) + QChar(0x2026);
}

ChoreographyFile::Result ChoreographyFile::read(const QString &fileName, unsigned slotCount,
                                                qint32 songLength)
{
    *this = ChoreographyFile();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Result::NotOpened;
    m_fileSize = file.size();
    if (m_fileSize > MaxFileBytes)
        return Result::TooLarge;
    // The bound limits the memory used even if the file grows after its size was taken.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    QDataStream in(bytes);
    Zumbo::setStreamFormat(in);
    readBoundedText(in, m_header.artist);
    readBoundedText(in, m_header.title);
    in >> m_header.slotCount >> m_header.songLength;
    // A QDataStream keeps its first error, so one test covers all four header fields. The flag
    // tells a cut header from a sound one of another song, as both return OtherSong.
    m_headerCut = in.status() != QDataStream::Ok;
    if (m_headerCut || m_header.slotCount != qint32(slotCount) || m_header.songLength != songLength)
        return Result::OtherSong;
    // A refused motor section still lets the LED section read on from the
    // byte after the motor tag and count.
    TrackSection::read<MotorRecord>(in, slotCount, m_motor, m_motorReport);
    TrackSection::read<LedRecord>(in, slotCount, m_led, m_ledReport);
    // Whatever follows the LED section is kept as raw bytes. After an error the position would not
    // mark the section's end, so nothing is kept then.
    if (in.status() == QDataStream::Ok)
        m_trailing = bytes.mid(int(in.device()->pos()));
    return Result::Loaded;
}

// True only if both sections were recognised, complete and free of skipped records. Bytes after
// the LED section do not count against it.
bool ChoreographyFile::isWhole() const
{
    return m_motorReport.tagMatched && m_ledReport.tagMatched && !m_motorReport.truncated &&
           !m_ledReport.truncated && m_motorReport.impossibleCount == 0 &&
           m_ledReport.impossibleCount == 0 && skipped() == 0;
}

QString ChoreographyFile::problems() const
{
    QStringList lines;
    for (const QString &text :
         {sectionProblems("motor", m_motorReport), sectionProblems("LED", m_ledReport)}) {
        if (!text.isEmpty())
            lines << text;
    }
    return lines.join(QLatin1Char('\n'));
}
