/*
 * Stores a beat grid, and optionally its bars, as a tagged run of a QDataStream, and parses it
 * back with each value checked before it is kept. The beats are all or nothing: the first bad one
 * ends read() with a Damaged result that carries a message and no beats. Faulty bars only fill
 * barsMessage and leave the beats in place. On output, writeBars() must directly follow write() on
 * the same stream, because the reader looks for the bars straight after the last position.
 */
#include "BeatGridSection.h"

#include <QCoreApplication>
#include <QDataStream>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BeatGridSection", text);
}

BeatGridSection::ReadResult damaged(const QString &why)
{
    BeatGridSection::ReadResult result;
    result.status = BeatGridSection::Status::Damaged;
    result.message = tr("The beat grid stored with the choreography is damaged (%1).").arg(why);
    return result;
}

// The bars after the positions, or none: damaged bars never cost the beats.
void readBars(QDataStream &in, BeatGridSection::ReadResult &result)
{
    if (in.atEnd())
        return;
    // A tag that is not ours must go back: the rollback returns the device to the position before
    // the string.
    in.startTransaction();
    QString tag;
    in >> tag;
    if (in.status() != QDataStream::Ok || tag != QLatin1String(BeatGridSection::BarsTag)) {
        in.rollbackTransaction();
        return;
    }
    in.commitTransaction();
    // Filled locally and copied over only after the last index passes, so a failure halfway leaves
    // result.bars empty.
    BeatGridSection::Bars bars;
    qint32 count = 0;
    in >> bars.beatsPerBar >> count;
    const qint32 beats = qint32(result.beats.size());
    if (in.status() != QDataStream::Ok) {
        result.barsMessage = tr("The bars stored with the beat grid are cut short.");
        return;
    }
    if (bars.beatsPerBar < 1 || bars.beatsPerBar > BeatGridSection::LongestBar || count < 0 ||
        count > beats) {
        result.barsMessage = tr("The bars stored with the beat grid are damaged.");
        return;
    }
    for (qint32 i = 0; i < count; ++i) {
        qint32 index = 0;
        in >> index;
        // The status comes first because a failed read tells nothing about the index; i > 0 keeps
        // back() off an empty vector.
        if (in.status() != QDataStream::Ok || index < 0 || index >= beats ||
            (i > 0 && index <= bars.downbeats.back())) {
            result.barsMessage = tr("The bars stored with the beat grid are damaged.");
            return;
        }
        bars.downbeats.push_back(index);
    }
    result.bars = bars;
}

} // namespace

namespace BeatGridSection {

bool write(QDataStream &out, const BeatGrid &grid)
{
    // An empty grid would be stored with count 0, which read() refuses, so write only grids with
    // at least one beat.
    out << QString::fromLatin1(Tag) << qint32(grid.count());
    for (qint32 b : grid.beats())
        out << b;
    return out.status() == QDataStream::Ok;
}

bool writeBars(QDataStream &out, const Bars &bars)
{
    out << QString::fromLatin1(BarsTag) << bars.beatsPerBar << qint32(bars.downbeats.size());
    for (qint32 index : bars.downbeats)
        out << index;
    return out.status() == QDataStream::Ok;
}

ReadResult read(QDataStream &in, qint32 songLength)
{
    if (in.status() != QDataStream::Ok || in.atEnd())
        return ReadResult();
    QString tag;
    qint32 count = 0;
    in >> tag;
    // Bytes that do not start with the tag belong to some other (later)
    // optional section: no grid, and not this reader's to refuse.
    if (in.status() != QDataStream::Ok || tag != QLatin1String(Tag))
        return ReadResult();
    in >> count;
    if (in.status() != QDataStream::Ok)
        return damaged(tr("cut short before the count"));
    // Checked before reserve(), so a corrupt count cannot ask for a huge block of memory.
    if (count < 1 || count > BeatGrid::Capacity)
        return damaged(tr("%1 beats, not between 1 and %2").arg(count).arg(BeatGrid::Capacity));
    ReadResult result;
    result.beats.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        qint32 b = 0;
        in >> b;
        if (in.status() != QDataStream::Ok)
            return damaged(tr("cut short after %1 of %2 beats").arg(i).arg(count));
        // A beat exactly at songLength is still accepted.
        if (b < 0 || b > songLength)
            return damaged(tr("beat %1 lies outside the song").arg(i + 1));
        if (i > 0 && b <= result.beats.back())
            return damaged(tr("beat %1 does not come after beat %2").arg(i + 1).arg(i));
        result.beats.push_back(b);
    }
    result.status = Status::Read;
    readBars(in, result);
    return result;
}

// Compares with the tag as the stream encodes it: a four-byte length and two bytes a character, so
// 27 characters make 58 bytes and a cut has 1 to 57.
bool cutInsideTag(const QByteArray &bytes)
{
    QByteArray tag;
    QDataStream out(&tag, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << QString::fromLatin1(Tag);
    return !bytes.isEmpty() && bytes.size() < tag.size() && tag.startsWith(bytes);
}

} // namespace BeatGridSection
