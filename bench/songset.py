"""What the scripts that write the beat tracker's song sets share: what a standard MIDI file
says about time (ticks per quarter, the tempo map, the time signatures and the notes, read
by our own parser), a writer for MIDI files, a tempo map of known beats for their checks,
and the files of a set."""

import os

import bisect
import struct


def varlen(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


class MidiTiming:
    """A MIDI file's timing. notes: (tick, channel, key) of every sounding note-on, in file
    order; tracks: each track's events as (tick, event bytes with their status), without
    its tempo events and end of track, for writing the file again at one tempo; last_end:
    the tick of the last note-on or note-off."""

    def __init__(self, data):
        if data[:4] != b"MThd":
            raise ValueError("no MIDI file")
        length, form, tracks, division = struct.unpack_from(">IHHH", data, 4)
        if division & 0x8000:
            raise ValueError("SMPTE division")
        if form == 2:
            raise ValueError("format 2: independent sequences")
        self.division = division
        tempos, signatures = [], []  # (tick, order, value): the later event wins a tie
        self.notes, self.tracks = [], []
        self.last_end = 0
        pos = 8 + length
        for _ in range(tracks):
            if data[pos:pos + 4] != b"MTrk":
                break
            size = struct.unpack_from(">I", data, pos + 4)[0]
            self._track(data[pos + 8:pos + 8 + size], tempos, signatures)
            pos += 8 + size
        tempos.sort()
        signatures.sort()
        # Tempo map: (tick, seconds at that tick, seconds per tick from there on); 120 BPM
        # until the first tempo event.
        self.tempo_map = [(0, 0.0, 0.5 / division)]
        for tick, _, usec in tempos:
            if tick == self.tempo_map[-1][0]:
                self.tempo_map.pop()
            start, seconds, per_tick = self.tempo_map[-1] if self.tempo_map else (0, 0.0, 0)
            self.tempo_map.append((tick, seconds + (tick - start) * per_tick,
                                   usec / 1e6 / division))
        self.signatures = [(0, (4, 4))]
        for tick, _, meter in signatures:
            if tick == self.signatures[-1][0]:
                self.signatures.pop()
            self.signatures.append((tick, meter))

    def _track(self, track, tempos, signatures):
        tick = pos = 0
        running = 0  # channel messages only: meta and system events leave it alone
        events = []
        self.tracks.append(events)
        while pos < len(track):
            delta, pos = varlen(track, pos)
            tick += delta
            start = pos
            status = track[pos] if track[pos] & 0x80 else running
            if status == 0xFF:
                kind = track[pos + 1]
                size, pos = varlen(track, pos + 2)
                body = track[pos:pos + size]
                pos += size
                order = len(tempos) + len(signatures)
                if kind == 0x51 and size == 3:
                    tempos.append((tick, order, int.from_bytes(body, "big")))
                    continue
                if kind == 0x58 and size >= 2:
                    signatures.append((tick, order, (body[0], 2 ** body[1])))
                if kind == 0x2F:
                    return
                events.append((tick, track[start:pos]))
            elif status in (0xF0, 0xF7):
                size, pos = varlen(track, pos + 1)
                pos += size
                events.append((tick, track[start:pos]))
            else:
                if track[pos] & 0x80:
                    pos += 1
                running = status
                kind = status & 0xF0
                data = track[pos:pos + (1 if kind in (0xC0, 0xD0) else 2)]
                pos += len(data)
                events.append((tick, bytes([status]) + data))
                if kind in (0x80, 0x90):
                    self.last_end = max(self.last_end, tick)
                if kind == 0x90 and data[1] > 0:
                    self.notes.append((tick, status & 0x0F, data[0]))

    def seconds(self, tick):
        i = bisect.bisect_right(self.tempo_map, (tick, float("inf"))) - 1
        start, seconds, per_tick = self.tempo_map[i]
        return seconds + (tick - start) * per_tick

    def tempi(self, until):
        """The tempi (quarter notes a minute) in force before a time, in order."""
        return [60.0 / (per_tick * self.division) for tick, seconds, per_tick in self.tempo_map
                if seconds < until]

    def beat_length(self, meter):
        """Ticks per beat and beats per bar: the quarter in x/4 and x/2, the dotted quarter
        in 6/8, 9/8 and 12/8, the eighth in other x/8 (and likewise for x/16)."""
        numerator, denominator = meter
        unit = self.division * 4 / denominator
        if denominator <= 4:
            beat = self.division
        else:
            beat = unit * 3 if numerator in (6, 9, 12) else unit
        return beat, round(numerator * unit / beat)


    def beat_grid(self):
        """(seconds, is a downbeat, beats per bar) of every beat in time order, each time
        signature's bars counted from where it starts; the last runs on without end."""
        for i, (start, meter) in enumerate(self.signatures):
            stop = self.signatures[i + 1][0] if i + 1 < len(self.signatures) else float("inf")
            beat, per_bar = self.beat_length(meter)
            k = 0
            while start + k * beat < stop:
                yield self.seconds(start + k * beat), k % per_bar == 0, per_bar
                k += 1


def midi_file(division, tracks):
    """A format 1 MIDI file from tracks of (tick, event bytes)."""
    chunks = [b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), division)]
    for events in tracks:
        body, last = b"", 0
        for tick, event in sorted(events, key=lambda e: e[0]) + [(0, b"\xff\x2f\x00")]:
            delta, tick = max(tick - last, 0), max(tick, last)
            last = tick
            code = [delta & 0x7F]
            while delta > 0x7F:
                delta >>= 7
                code.insert(0, 0x80 | (delta & 0x7F))
            body += bytes(code) + event
        chunks.append(b"MTrk" + struct.pack(">I", len(body)) + body)
    return b"".join(chunks)


def write_lines(path, values):
    """One time in seconds a line, to the tenth of a millisecond."""
    with open(path, "w") as f:
        f.write("".join("%.4f\n" % v for v in values))


def write_set(out_dir, rows, names):
    """A set's scores.txt (what the sources say of every song, one row each) and its
    songs.txt (the names of the songs kept)."""
    with open(os.path.join(out_dir, "scores.txt"), "w") as f:
        f.write("".join(r + "\n" for r in rows))
    with open(os.path.join(out_dir, "songs.txt"), "w") as f:
        f.write("".join(n + "\n" for n in names))


def known_tempo_map():
    """For the checks: 2 bars of 4/4 at 120, 4 bars of 6/8 at 80, and 3/4 at 150 that turns
    100 in its second bar. Returns the ticks per quarter, the conductor track (tempo and
    time signature events), the tick of the change to 100, every beat as (seconds, is a
    downbeat) and the beats' ticks."""
    division = 96
    tempo = lambda bpm: b"\xff\x51\x03" + round(60e6 / bpm).to_bytes(3, "big")
    meter = lambda n, d: b"\xff\x58\x04" + bytes([n, d.bit_length() - 1, 24, 8])
    six_eight, three_four = 8 * division, 8 * division + 4 * 3 * division
    change = three_four + 3 * division
    conductor = [(0, tempo(120)), (0, meter(4, 4)), (six_eight, tempo(80)),
                 (six_eight, meter(6, 8)), (three_four, tempo(150)),
                 (three_four, meter(3, 4)), (change, tempo(100))]
    expected = [(0.5 * k, k % 4 == 0) for k in range(8)]
    expected += [(4.0 + 1.125 * k, k % 2 == 0) for k in range(8)]  # dotted quarters at 80
    expected += [(13.0 + 0.4 * k, k % 3 == 0) for k in range(3)]
    expected += [(14.2 + 0.6 * k, k % 3 == 0) for k in range(9)]
    ticks = [k * division for k in range(8)]
    ticks += [six_eight + k * division * 3 // 2 for k in range(8)]
    ticks += [three_four + k * division for k in range(12)]
    return division, conductor, change, expected, ticks
