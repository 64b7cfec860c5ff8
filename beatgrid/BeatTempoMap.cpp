/*
 * Exports a beat grid as a single-track MIDI file whose tempo events carry the beat times, and
 * turns the tempo map of a MIDI file back into beats. write() gives each beat the same number of
 * ticks and stores its length as a tempo, after a lead-in that fills the time before the first
 * beat. read() walks the chunks with Reader, gathers what all tracks hold in one Contents, then
 * sums tempo over ticks to place each beat. The marker written after the lead-in tells read()
 * where the beats begin.
 */
#include "BeatTempoMap.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr qint64 MicrosecondsPerSecond = 1000000;
// A tempo is a 24-bit count of microseconds per quarter note.
constexpr qint64 LongestQuarterUs = 0xFFFFFF;
// The tempo before a file's first tempo event: 120 quarter notes a minute.
constexpr qint64 DefaultTempoUs = 500000;
constexpr quint8 MetaEvent = 0xFF;
constexpr quint8 MetaTrackName = 0x03;
constexpr quint8 MetaMarker = 0x06;
constexpr quint8 MetaEndOfTrack = 0x2F;
constexpr quint8 MetaTempo = 0x51;
constexpr quint8 MetaTimeSignature = 0x58;
constexpr quint8 SysEx = 0xF0;
constexpr quint8 SysExContinued = 0xF7;
// A quarter note is the unit 4 of a time signature, 24 MIDI clocks long and
// holds eight 32nds.
constexpr int QuarterUnit = 4;
constexpr int ClocksPerQuarter = 24;
constexpr quint8 ThirtySecondsPerQuarter = 8;
// The smallest beat unit is thus a 64th note, for writing and reading alike.
constexpr int LargestUnitPower = 6;
constexpr char TrackName[] = "Zumbo beat grid";

QString tr(const char *text)
{
    return QCoreApplication::translate("BeatTempoMap", text);
}

// Most significant byte first; bits above the given width are dropped. 500000 in 3 bytes becomes
// 07 A1 20.
void putBig(QByteArray &out, quint32 value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Seven bits a byte, with the high bit set on all but the last. The groups are collected lowest
// first and then emptied backwards: 480 becomes 83 60. Values must stay below 2^28, as the buffer
// holds four bytes.
void putVariable(QByteArray &out, quint32 value)
{
    char bytes[4];
    int n = 0;
    bytes[n++] = char(value & 0x7F);
    while (value >>= 7)
        bytes[n++] = char(0x80 | (value & 0x7F));
    while (n > 0)
        out.append(bytes[--n]);
}

// The delta counts ticks from the previous event in the track, so events must be appended in time
// order.
void putMeta(QByteArray &track, quint32 delta, quint8 type, const QByteArray &data)
{
    putVariable(track, delta);
    track.append(char(MetaEvent));
    track.append(char(type));
    putVariable(track, quint32(data.size()));
    track.append(data);
}

// The tempo has three bytes, so callers must keep quarterUs within LongestQuarterUs.
void putTempo(QByteArray &track, quint32 delta, qint64 quarterUs)
{
    QByteArray data;
    putBig(data, quint32(quarterUs), 3);
    putMeta(track, delta, MetaTempo, data);
}

// Whole microseconds from the song's start to `sample`.
qint64 microseconds(qint32 sample, int sampleRate)
{
    // The product is exact in a double: 2^31 samples times a million stays below 2^53.
    return qint64(std::llround(double(sample) * MicrosecondsPerSecond / sampleRate));
}

// The exponent a time signature stores for its unit, 3 for 8; -1 when the unit is no power of two
// or is above 64.
int unitPower(int unit)
{
    for (int power = 0; power <= LargestUnitPower; ++power) {
        if ((1 << power) == unit)
            return power;
    }
    return -1;
}

// What a walk through the chunks of a file collects.
struct Contents
{
    // Equal ticks keep their insertion order, so of two tempos on one tick the later one takes
    // effect in read().
    std::multimap<qint64, qint64> tempos; // tick -> microseconds per quarter, in file order
    // The furthest tick that a track reaches, its end-of-track event included.
    qint64 endTick = 0;
    // Stays -1 without a marker; read() then counts beats from tick 0.
    qint64 firstBeatTick = -1;
    BeatMeter meter;
};

// Reads big-endian numbers and variable-length quantities inside a range;
// any read past its end marks the reader as failed.
class Reader
{
public:
    // Holds a reference, so the bytes must outlive the reader, and `end` must not exceed their
    // size.
    Reader(const QByteArray &bytes, int begin, int end) : m_bytes(bytes), m_pos(begin), m_end(end)
    {
    }

    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos >= m_end; }
    int position() const { return m_pos; }

    quint32 big(int bytes)
    {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | byte();
        return value;
    }
    quint8 byte()
    {
        // The failure flag is never cleared, so a caller can make several reads and test failed()
        // once after them.
        if (m_pos >= m_end) {
            m_failed = true;
            return 0;
        }
        return quint8(m_bytes[m_pos++]);
    }
    quint32 variable()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i) {
            const quint8 b = byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return value;
        }
        // The fourth byte still announced another one, which the format does not allow.
        m_failed = true;
        return 0;
    }
    QByteArray take(quint32 n)
    {
        // Compared unsigned, before the cast to int, so an oversized length cannot turn negative.
        // Moving to the end also stops loops that wait for atEnd().
        if (n > quint32(m_end - m_pos)) {
            m_failed = true;
            m_pos = m_end;
            return QByteArray();
        }
        const QByteArray data = m_bytes.mid(m_pos, int(n));
        m_pos += int(n);
        return data;
    }

private:
    const QByteArray &m_bytes;
    int m_pos;
    int m_end;
    bool m_failed = false;
};

// The first usable time signature and the first marker win, while every tempo is kept. Events of
// an unexpected size are ignored and do not fail the file.
void readMeta(quint8 type, const QByteArray &data, qint64 tick, Contents &contents)
{
    if (type == MetaTempo && data.size() == 3) {
        const qint64 quarterUs = (qint64(quint8(data[0])) << 16) | (qint64(quint8(data[1])) << 8) |
                                 qint64(quint8(data[2]));
        contents.tempos.emplace(tick, quarterUs);
    } else if (type == MetaTimeSignature && data.size() >= 2 && !contents.meter.isKnown() &&
               quint8(data[1]) <= LargestUnitPower && quint8(data[0]) > 0) {
        // The unit is stored as an exponent: bytes 6 and 3 give 6/8.
        contents.meter = BeatMeter{quint8(data[0]), 1 << quint8(data[1])};
    } else if (type == MetaMarker && data == QByteArray(BeatTempoMap::FirstBeatMarker) &&
               contents.firstBeatTick < 0) {
        contents.firstBeatTick = tick;
    }
}

// One track chunk's events; false when they run past the chunk.
bool readTrack(Reader &in, Contents &contents)
{
    qint64 tick = 0;
    quint8 status = 0;
    while (!in.atEnd() && !in.failed()) {
        tick += in.variable();
        quint8 first = in.byte();
        if (first == MetaEvent) {
            const quint8 type = in.byte();
            const QByteArray data = in.take(in.variable());
            readMeta(type, data, tick, contents);
            // The delta before this event is already in `tick`, so silence at the track's end
            // counts towards endTick.
            if (type == MetaEndOfTrack)
                break;
            continue;
        }
        if (first == SysEx || first == SysExContinued) {
            in.take(in.variable());
            continue;
        }
        // A byte without the high bit is data under the previous status (running status). It is
        // then already the first data byte, and only the second may be left to read.
        if (first & 0x80) {
            status = first;
            first = in.byte();
        } else if (!status) {
            return false; // running status with no status before
        }
        const quint8 kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) have one data byte; the other channel
        // messages have two.
        if (kind != 0xC0 && kind != 0xD0)
            in.byte();
    }
    contents.endTick = std::max(contents.endTick, tick);
    return !in.failed();
}

} // namespace

namespace BeatTempoMap {

WriteResult write(const BeatGrid &grid, const BeatBars &bars)
{
    WriteResult result;
    const int rate = grid.sampleRate();
    if (grid.isEmpty() || rate <= 0) {
        result.error = tr("There is no beat grid to export.");
        return result;
    }
    const BeatMeter written = bars.meter().orCommon();
    const int power = unitPower(written.beatUnit);
    // The time signature holds the beats per bar in a single byte.
    if (power < 0 || written.beatsPerBar > 0xFF) {
        result.error = tr("A MIDI file cannot hold the meter %1/%2.")
                           .arg(written.beatsPerBar)
                           .arg(written.beatUnit);
        return result;
    }
    // A tempo counts microseconds a quarter; a beat is 4/unit of one.
    const qint64 beatTicks = QuarterUnit * Division / written.beatUnit;
    // For an eighth-note beat of 250000 microseconds this gives 250000 x 8 / 4 = 500000 a quarter.
    const auto tempoOf = [&written](qint64 beatUs) {
        return beatUs * written.beatUnit / QuarterUnit;
    };
    // About 16.8 s for a quarter-note beat and half that for an eighth.
    const qint64 longestBeatUs = LongestQuarterUs * QuarterUnit / written.beatUnit;
    // Each beat's time is rounded on its own, so errors never add up.
    std::vector<qint64> us;
    for (qint32 beat : grid.beats())
        us.push_back(microseconds(beat, rate));
    // Here k is the 1-based number of the earlier beat, which is why the message names k and k +
    // 1.
    for (size_t k = 1; k < us.size(); ++k) {
        if (us[k] - us[k - 1] > longestBeatUs) {
            result.error = tr("Beats %1 and %2 lie %3 s apart; a MIDI tempo cannot hold a beat "
                              "longer than %4 s.")
                               .arg(k)
                               .arg(k + 1)
                               .arg(double(us[k] - us[k - 1]) / MicrosecondsPerSecond, 0, 'f', 1)
                               .arg(double(longestBeatUs) / MicrosecondsPerSecond, 0, 'f', 1);
            return result;
        }
    }

    QByteArray track;
    putMeta(track, 0, MetaTrackName, QByteArray(TrackName));
    // The third byte is the number of MIDI clocks a beat: 24 for a quarter, 12 for an eighth.
    const char signature[] = {char(written.beatsPerBar), char(power),
                              char(ClocksPerQuarter * QuarterUnit / written.beatUnit),
                              char(ThirtySecondsPerQuarter)};
    putMeta(track, 0, MetaTimeSignature, QByteArray(signature, sizeof signature));
    // The lead-in: beats summing to the first beat's time exactly, as many as
    // put the first downbeat on a bar line (a bar runs from tick 0).
    const qint64 leadIn = us.front();
    // Rounded up, so that no lead-in beat exceeds the longest tempo; 0 when the first beat is at
    // time 0.
    const qint64 needed = (leadIn + longestBeatUs - 1) / longestBeatUs;
    const std::vector<qint32> &downbeats = bars.downbeats();
    // Without a usable downbeat the first beat is taken as the start of a bar.
    const bool onABeat =
        !downbeats.empty() && downbeats.front() >= 0 && downbeats.front() < grid.count();
    const qint64 firstDownbeat = onABeat ? downbeats.front() : 0;
    const qint64 perBar = written.beatsPerBar;
    // Adds the beats missing to a full bar before the first downbeat. With needed 1, a downbeat at
    // index 2 and 4 beats a bar, (1 + 2) % 4 leaves 3, so one is added; the downbeat is then beat
    // 4 from tick 0, a bar line.
    const qint64 aligned = needed + (perBar - (needed + firstDownbeat) % perBar) % perBar;
    // Every lead-in beat lasts a microsecond at least.
    const qint64 leadInBeats = leadIn == 0 ? 0 : aligned <= leadIn ? aligned : needed;
    for (qint64 i = 0; i < leadInBeats; ++i) {
        // Differences of rounded running totals, so the parts sum to leadIn exactly: 10
        // microseconds over 3 beats become 3, 4 and 3.
        const qint64 part = std::llround(double(leadIn) * (i + 1) / leadInBeats) -
                            std::llround(double(leadIn) * i / leadInBeats);
        putTempo(track, i == 0 ? 0 : quint32(beatTicks), tempoOf(part));
    }
    quint32 delta = leadInBeats > 0 ? quint32(beatTicks) : 0;
    if (leadInBeats > 0) {
        // The marker uses up the delta, so the first beat's tempo must follow with delta 0 to
        // share its tick.
        putMeta(track, delta, MetaMarker, QByteArray(FirstBeatMarker));
        delta = 0;
    }
    for (size_t k = 0; k < us.size(); ++k) {
        // The last beat keeps the tempo before it, so a sequencer runs on.
        qint64 quarterUs = DefaultTempoUs;
        if (k + 1 < us.size())
            quarterUs = tempoOf(us[k + 1] - us[k]);
        else if (k > 0)
            quarterUs = tempoOf(us[k] - us[k - 1]);
        // Beats that round to the same microsecond would otherwise give a tempo of 0.
        putTempo(track, delta, std::max<qint64>(quarterUs, 1));
        delta = quint32(beatTicks);
    }
    // Ends on the last beat's own tick. read() counts the steps from the first beat to the end
    // plus one, so a later end could add a beat.
    putMeta(track, 0, MetaEndOfTrack, QByteArray());

    QByteArray &out = result.bytes;
    out.append("MThd");
    putBig(out, 6, 4);
    putBig(out, 0, 2); // format 0: a single track
    putBig(out, 1, 2);
    putBig(out, Division, 2);
    out.append("MTrk");
    // The length precedes the events, which is why the track is built in its own buffer first.
    putBig(out, quint32(track.size()), 4);
    out.append(track);
    return result;
}

ReadResult read(const QByteArray &bytes, qint32 length, int sampleRate)
{
    ReadResult result;
    if (sampleRate <= 0) {
        result.error = tr("There is no song to place the beats on.");
        return result;
    }
    const QString damaged = tr("The file is no Standard MIDI File, or it is damaged.");
    Reader header(bytes, 0, bytes.size());
    if (header.take(4) != "MThd") {
        result.error = damaged;
        return result;
    }
    const quint32 headerLength = header.big(4);
    const quint32 format = header.big(2);
    header.big(2); // the track count; the chunks themselves are walked
    const quint32 division = header.big(2);
    if (header.failed() || headerLength < 6 || format > 1) {
        result.error = format > 1 && !header.failed()
                           ? tr("The MIDI file holds independent sequences (format 2).")
                           : damaged;
        return result;
    }
    if (division & 0x8000 || division == 0) {
        result.error = tr("The MIDI file counts time in frames, not beats.");
        return result;
    }
    // A header may be longer than the six bytes read here; the rest is skipped.
    header.take(headerLength - 6);

    Contents contents;
    while (!header.atEnd()) {
        const QByteArray id = header.take(4);
        const quint32 chunkLength = header.big(4);
        // Tested before the length is cast to int below, and it ensures that the chunk can be
        // skipped whole.
        if (header.failed() || chunkLength > quint32(bytes.size() - header.position())) {
            result.error = damaged;
            return result;
        }
        const int begin = header.position();
        if (id == "MTrk") {
            // A reader limited to this chunk keeps a damaged event from running into the next one.
            Reader track(bytes, begin, begin + int(chunkLength));
            if (!readTrack(track, contents)) {
                result.error = damaged;
                return result;
            }
        }
        // Skips by the stated length, however much readTrack() consumed; chunks of other types are
        // passed over the same way.
        header.take(chunkLength);
    }
    // Set before the checks below, so the meter is returned even when the beats are refused.
    result.meter = contents.meter;
    if (contents.tempos.empty()) {
        result.error = tr("The MIDI file holds no tempo events.");
        return result;
    }

    // A beat is the note the time signature counts: 4/unit quarters, which
    // need not be whole ticks, so beat k lies at k x 4 x division / unit.
    const qint64 unit = contents.meter.isKnown() ? contents.meter.beatUnit : QuarterUnit;
    const qint64 wholeTicks = QuarterUnit * qint64(division);
    const qint64 first = std::max<qint64>(contents.firstBeatTick, 0);
    // Whole beats up to the end tick, plus the one at `first`. With division 480 and unit 8, an
    // end at tick 960 gives 960 x 8 / 1920 + 1 = 5 beats.
    const qint64 count =
        contents.endTick < first ? 0 : (contents.endTick - first) * unit / wholeTicks + 1;
    if (count > BeatGrid::Capacity) {
        result.error = tr("The MIDI file holds %1 beats; a song may have at most %2.")
                           .arg(count)
                           .arg(BeatGrid::Capacity);
        return result;
    }
    if (count == 0) {
        result.error = tr("The MIDI file holds no beat.");
        return result;
    }
    // Walk the tempo map: time in tick-microseconds (ticks x tempo), exact.
    long double tickUs = 0;
    qint64 tick = 0;
    qint64 tempo = DefaultTempoUs;
    auto next = contents.tempos.begin();
    for (qint64 k = 0; k < count; ++k) {
        // Computed from k each time, so that rounding does not build up: at 1.5 ticks a beat the
        // targets are 0, 1, 3 and 4.
        const qint64 target = first + k * wholeTicks / unit;
        // Advances to the next tempo change or the target, whichever comes first. A change exactly
        // on the target is taken up now but affects only the time after it. Ticks before `first`
        // are summed too, which brings the lead-in's duration into the first beat.
        for (;;) {
            const qint64 stop =
                next != contents.tempos.end() ? std::min(next->first, target) : target;
            tickUs += (long double)(stop - tick) * tempo;
            tick = stop;
            if (next == contents.tempos.end() || next->first > target)
                break;
            tempo = next->second;
            ++next;
        }
        // For example, 480 ticks at tempo 500000 and division 480 make 0.5 s, which is sample
        // 22050 at 44100 Hz.
        const long double seconds = tickUs / division / MicrosecondsPerSecond;
        const long double sample = std::round(seconds * sampleRate);
        // One beat past the end refuses the whole file; the beats are not cut off there.
        if (sample > length) {
            result.error = tr("Beat %1 lies at %2 s, after the song's end at %3 s.")
                               .arg(k + 1)
                               .arg(double(seconds), 0, 'f', 3)
                               .arg(double(length) / sampleRate, 0, 'f', 3);
            result.beats.clear();
            return result;
        }
        result.beats.push_back(qint32(sample));
    }
    // The loop tests only the song's end, so the grid's own check decides on the finished list.
    const QString problem = BeatGrid(result.beats, length, sampleRate).problem();
    if (!problem.isEmpty()) {
        result.error = tr("The MIDI file's beats make no beat grid: %1").arg(problem);
        result.beats.clear();
    }
    return result;
}

} // namespace BeatTempoMap
