/*
 * Sends each call to the converter for the kind of file chosen at construction, and brings the
 * different results into one Export or Import shape. Labels and CSV pass through as UTF-8 text,
 * the tempo map as raw bytes. A new kind needs a case in every switch here and an entry in all().
 */
#include "BeatGridFormat.h"

#include "BeatCsv.h"
#include "BeatLabels.h"
#include "BeatTempoMap.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BeatGridFormat", text);
}

} // namespace

const std::vector<BeatGridFormat> &BeatGridFormat::all()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<BeatGridFormat> formats{
        BeatGridFormat(Kind::Labels), BeatGridFormat(Kind::TempoMap), BeatGridFormat(Kind::Csv)};
    return formats;
}

BeatGridFormat BeatGridFormat::of(Kind kind)
{
    return BeatGridFormat(kind);
}

QString BeatGridFormat::name() const
{
    // Without a default case, compilers can warn when a kind is left out; the return below covers
    // a value outside the enum.
    switch (m_kind) {
    case Kind::Labels:
        return tr("Beat Labels");
    case Kind::TempoMap:
        return tr("MIDI Tempo Map");
    case Kind::Csv:
        return tr("Beat CSV");
    }
    return QString();
}

QString BeatGridFormat::filter() const
{
    switch (m_kind) {
    case Kind::Labels:
        // Two semicolons separate the filters in a Qt file dialog, so translations must keep them.
        return tr("Label Files (*.txt);;All Files (*)");
    case Kind::TempoMap:
        return tr("MIDI Files (*.mid *.midi *.MID);;All Files (*)");
    case Kind::Csv:
        return tr("CSV Files (*.csv *.CSV);;All Files (*)");
    }
    return QString();
}

QString BeatGridFormat::suffix() const
{
    switch (m_kind) {
    case Kind::Labels:
        // The suffixes carry no leading dot.
        return QStringLiteral("txt");
    case Kind::TempoMap:
        return QStringLiteral("mid");
    case Kind::Csv:
        return QStringLiteral("csv");
    }
    return QString();
}

BeatGridFormat::Export BeatGridFormat::write(const BeatGrid &grid, const BeatBars &bars) const
{
    switch (m_kind) {
    case Kind::Labels:
        // Label files get the beats alone; the bars are not passed on.
        return {BeatLabels::write(grid).toUtf8(), QString()};
    case Kind::TempoMap: {
        const BeatTempoMap::WriteResult midi = BeatTempoMap::write(grid, bars);
        // The converter's error is handed on, so callers check it before using the bytes.
        return {midi.bytes, midi.error};
    }
    case Kind::Csv:
        return {BeatCsv::write(grid, bars).toUtf8(), QString()};
    }
    return {};
}

BeatGridFormat::Import BeatGridFormat::read(const QByteArray &bytes, qint32 length,
                                            int sampleRate) const
{
    switch (m_kind) {
    case Kind::Labels: {
        // fromUtf8 replaces invalid bytes instead of failing, so bad input is left for the reader
        // to judge.
        const BeatLabels::ReadResult labels =
            BeatLabels::read(QString::fromUtf8(bytes), length, sampleRate);
        return {labels.beats, labels.error, labels.outside};
    }
    case Kind::TempoMap: {
        const BeatTempoMap::ReadResult midi = BeatTempoMap::read(bytes, length, sampleRate);
        // Leaving out the third value keeps `outside` at 0.
        return {midi.beats, midi.error};
    }
    case Kind::Csv: {
        const BeatCsv::ReadResult csv = BeatCsv::read(QString::fromUtf8(bytes), length, sampleRate);
        // A CSV beat outside the song is an error, not a beat to count and leave out.
        return {csv.beats, csv.error};
    }
    }
    // An empty error would mean success, so a kind that matches no case needs a message.
    return {{}, tr("Unknown file kind.")};
}
