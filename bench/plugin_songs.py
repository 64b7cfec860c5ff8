#!/usr/bin/env python3
"""Writes the beat tracker's development set: MIDI songs with exactly known beat times,
rendered with fluidsynth and the FluidR3 GM sound font, plus degraded copies (MP3 round
trip at 128 kbit/s, added pink noise).

usage: plugin_songs.py OUTPUT_DIR [development|heldout|variants]

With "heldout" it writes a second set of songs in style combinations, tempi and seeds
that are not in the development set (samba, march, country train, halftime, shuffle blues,
6/8 ballad, a fast breakbeat, a long sparse intro, tempo steps and glides), for a check
that the development set's figures carry over. With "variants" it writes the development
songs again with other seeds and tempi.

For every song NAME it leaves NAME.wav (mono, 44.1 kHz), NAME.beats (one beat time in
seconds per line), NAME.downbeats (the first beat of every bar), NAME-mp3.wav and
NAME-noise.wav (same beats and bars) in OUTPUT_DIR, and a
list of all songs in OUTPUT_DIR/songs.txt. Deterministic: fixed random seeds."""

import os
import random
import struct
import subprocess
import sys
import tempfile

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
TICKS_PER_SECOND = 2000  # MIDI at 120 BPM with 1000 ticks per quarter: 0.5 ms per tick

# General MIDI drum keys
KICK, SNARE, RIM, CLOSED_HAT, PEDAL_HAT, OPEN_HAT, CRASH, RIDE, TAMBOURINE = (
    36, 38, 37, 42, 44, 46, 49, 51, 54)

# name, meter, tempo curve, drums, syncopation, quiet intro, break, instruments, seed, seconds
# meter: (beats per bar, subdivisions per beat); tempo: ("steady", bpm) | ("step", a, b) |
# ("glide", a, b). instruments: GM programs for bass, chords, melody.
SONGS = [
    ("pop120", (4, 2), ("steady", 120), True, False, False, False, (33, 4, 73), 1, 36),
    ("funk96", (4, 4), ("steady", 96), True, True, False, False, (36, 16, 65), 2, 40),
    ("rock140", (4, 2), ("steady", 140), True, False, False, True, (34, 29, 30), 3, 34),
    ("punk172", (4, 2), ("steady", 172), True, False, False, False, (34, 30, 29), 4, 30),
    ("ballad68", (4, 4), ("steady", 68), True, False, True, False, (33, 0, 48), 5, 45),
    ("waltz150", (3, 2), ("steady", 150), False, False, False, False, (32, 0, 40), 6, 36),
    ("jazzwaltz104", (3, 2), ("steady", 104), True, True, False, False, (32, 4, 65), 7, 40),
    ("jig80", (2, 3), ("steady", 80), True, False, False, False, (33, 24, 73), 8, 36),
    ("barcarolle66", (2, 3), ("steady", 66), False, False, True, False, (42, 0, 71), 9, 45),
    ("stepup100", (4, 2), ("step", 100, 125), True, False, False, False, (33, 4, 56), 10, 40),
    ("stepdown132", (4, 2), ("step", 132, 110), False, True, False, False, (32, 0, 11), 11, 40),
    ("accel90", (4, 2), ("glide", 90, 130), True, False, False, False, (33, 5, 66), 12, 44),
    ("ritard150", (4, 2), ("glide", 150, 115), False, False, False, False, (32, 0, 73), 13, 40),
    ("latin110", (4, 4), ("steady", 110), False, True, True, False, (32, 24, 11), 14, 40),
    ("house126", (4, 4), ("steady", 126), True, True, True, True, (38, 81, 80), 15, 40),
    ("hymn84", (4, 2), ("steady", 84), False, False, False, True, (32, 48, 19), 16, 45),
]

# Same fields, plus a style (the last field of every song below):
#   swing: the second eighth of each beat late, at two thirds of the beat
#   skank: chords on the off-beats; with drop, drums on the third beat only (one-drop)
#   openhat: a loud open hi-hat on every off-beat over a soft kick and snare backbeat
#   oompah: bass on the beat, a louder chord stab on the off-beat (stride, polka, chop)
#   boogie: a walking eighth-note bass with off-beat chords
#   floor: kick on every beat, open hi-hat on the off-beats
#   clave: bass and rim on a 3-2 clave, hi-hat eighths
# The development set grows by every failure class, several times each: shuffle and swing
# at several tempi, loud off-beat hi-hats, off-beat keyboard skank, stride and boogie
# piano, 12/8 and 6/8 feels, fast songs, sparse intros and breaks, tempo changes.
SONGS += [
    ("shuffle84", (4, 3), ("steady", 84), True, False, False, False, (33, 16, 65), 31, 40,
     {}),
    ("shuffle112", (4, 3), ("steady", 112), True, True, True, False, (33, 4, 66), 32, 40, {}),
    ("swing120", (4, 2), ("steady", 120), True, False, False, False, (32, 0, 65), 33, 40,
     {"swing": True}),
    ("swing184", (4, 2), ("steady", 184), True, True, False, True, (32, 0, 56), 34, 36,
     {"swing": True}),
    ("swingstep104", (4, 2), ("step", 104, 132), True, False, False, False, (32, 4, 65), 35,
     44, {"swing": True}),
    ("openhat100", (4, 2), ("steady", 100), True, False, False, False, (33, 4, 81), 36, 40,
     {"openhat": True}),
    ("openhat132", (4, 2), ("steady", 132), True, True, True, True, (38, 81, 80), 37, 40,
     {"openhat": True}),
    ("ska150", (4, 2), ("steady", 150), True, False, False, False, (33, 17, 61), 38, 36,
     {"skank": True}),
    ("onedrop70", (4, 2), ("steady", 70), True, False, True, False, (33, 17, 11), 39, 44,
     {"skank": True, "drop": True}),
    ("stride100", (4, 2), ("steady", 100), False, False, False, False, (0, 0, 0), 40, 40,
     {"oompah": True}),
    ("boogie138", (4, 2), ("steady", 138), False, False, False, True, (0, 0, 0), 41, 40,
     {"boogie": True, "swing": True}),
    ("blues12x8at56", (4, 3), ("steady", 56), True, False, True, False, (33, 16, 27), 42, 48,
     {}),
    ("sixeight96", (2, 3), ("steady", 96), True, False, False, True, (32, 24, 73), 43, 40,
     {}),
    ("fast196", (4, 2), ("steady", 196), True, False, False, False, (34, 30, 29), 44, 32, {}),
    ("fast216", (4, 2), ("steady", 216), True, True, False, True, (34, 29, 30), 45, 32, {}),
    ("fast236", (4, 2), ("steady", 236), True, False, True, False, (33, 30, 81), 46, 32, {}),
    ("openhat88", (4, 2), ("steady", 88), True, False, True, True, (34, 4, 81), 47, 44,
     {"openhat": True}),
    ("skank118", (4, 2), ("steady", 118), True, False, False, True, (33, 17, 61), 48, 40,
     {"skank": True}),
    ("ragtime88", (4, 2), ("steady", 88), False, False, False, False, (0, 0, 0), 49, 44,
     {"oompah": True}),
]

# The first held-out split, looked at in two rounds of tuning: development material now.
SONGS += [
    ("shuffle72", (4, 3), ("steady", 72), True, False, False, False, (33, 16, 65), 21, 40, {}),
    ("swing160", (4, 2), ("steady", 160), True, True, False, False, (32, 0, 65), 22, 36,
     {"swing": True}),
    ("reggae76", (4, 2), ("steady", 76), True, False, False, False, (33, 16, 11), 23, 42,
     {"skank": True, "drop": True}),
    ("edm128", (4, 4), ("steady", 128), True, True, True, True, (38, 81, 80), 24, 40,
     {"floor": True}),
    ("minuet88", (3, 2), ("steady", 88), False, False, False, False, (42, 6, 73), 25, 40, {}),
    ("tarantella120", (2, 3), ("steady", 120), True, False, False, False, (32, 21, 73), 26, 36, {}),
    ("slowdown120", (4, 2), ("glide", 120, 92), True, True, False, False, (34, 4, 56), 27, 44, {}),
    ("stepup84", (4, 2), ("step", 84, 112), True, False, True, False, (33, 0, 66), 28, 44, {}),
    ("bossa136", (4, 2), ("steady", 136), True, False, False, False, (32, 24, 73), 51, 40,
     {"clave": True}),
    ("polka224", (4, 2), ("steady", 224), False, False, False, False, (58, 21, 21), 52, 32,
     {"oompah": True}),
    ("bluegrass204", (4, 2), ("steady", 204), False, False, True, False, (32, 105, 40), 53, 32,
     {"oompah": True}),
    ("disco118", (4, 2), ("steady", 118), True, False, False, True, (38, 48, 62), 54, 40,
     {"floor": True}),
    ("gospel12x8at64", (4, 3), ("steady", 64), True, True, False, False, (32, 19, 52), 55, 44,
     {}),
    ("jump168", (4, 2), ("glide", 156, 180), True, False, False, False, (32, 0, 66), 56, 36,
     {"swing": True}),
]

# Held out: new seeds, tempi and style combinations that are not in the development set.
# Written once and run once, after the tuning: the figures on it are the honest ones.
#   samba: surdo on every beat, shaker sixteenths, tamborim syncopation
#   march: oom-pah on the beat (bass on one and three, chords on two and four), snare figures
#   train: country train beat, a brushed snare on every sixteenth
#   halftime: snare on the third beat only
#   dnb: a fast two-step break over a pad and a sub bass
#   shuffle: triplet feel with the middle triplet silent (long-short)
#   longintro: eight bars of one soft chord a bar before the band comes in
HELDOUT = [
    ("samba102", (4, 4), ("steady", 102), True, False, False, False, (35, 25, 22), 61, 40,
     {"samba": True}),
    ("march116", (4, 2), ("steady", 116), True, False, False, False, (58, 61, 56), 62, 40,
     {"march": True}),
    ("train112", (4, 4), ("steady", 112), True, False, False, False, (32, 25, 22), 63, 40,
     {"train": True}),
    ("halftime146", (4, 2), ("steady", 146), True, False, False, True, (38, 89, 81), 64, 36,
     {"halftime": True}),
    ("bluesshuffle94", (4, 3), ("steady", 94), True, False, False, False, (33, 26, 22), 65, 40,
     {"shuffle": True}),
    ("ballad6x8at54", (2, 3), ("steady", 54), True, False, True, False, (42, 46, 68), 66, 48,
     {}),
    ("dnb174", (4, 4), ("steady", 174), True, False, False, False, (38, 89, 80), 67, 32,
     {"dnb": True}),
    ("sparseintro92", (4, 2), ("steady", 92), True, False, False, False, (33, 0, 71), 68, 50,
     {"longintro": True}),
    ("stepdown126", (4, 2), ("step", 126, 96), True, True, False, False, (34, 5, 57), 69, 44,
     {}),
    ("waltz168", (3, 2), ("steady", 168), False, False, False, False, (43, 48, 73), 70, 36, {}),
    ("bolero76", (3, 4), ("steady", 76), True, False, True, False, (43, 48, 71), 71, 44, {}),
    ("reel112", (2, 4), ("steady", 112), False, False, False, False, (32, 24, 40), 72, 36, {}),
    ("glidedown102", (4, 2), ("glide", 102, 82), True, True, False, False, (35, 2, 68), 73, 44,
     {}),
    ("steelband128", (4, 2), ("steady", 128), True, True, False, True, (33, 114, 22), 74, 40,
     {"skank": True}),
]

MAJOR = [0, 2, 4, 5, 7, 9, 11]
PROGRESSIONS = [[0, 4, 5, 3], [0, 5, 3, 4], [5, 3, 0, 4], [0, 3, 4, 4], [1, 4, 0, 0]]


def beat_times(tempo, seconds, start):
    """Beat onsets in seconds from start until the song's length is reached."""
    kind = tempo[0]
    times = [start]
    while times[-1] < seconds:
        position = (times[-1] - start) / max(1e-9, seconds - start)
        if kind == "steady":
            bpm = tempo[1]
        elif kind == "step":
            bpm = tempo[1] if position < 0.5 else tempo[2]
        else:
            bpm = tempo[1] + (tempo[2] - tempo[1]) * min(1.0, position)
        times.append(times[-1] + 60.0 / bpm)
    return times


class Song:
    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def note(self, channel, key, velocity, start, end):
        a = int(round(start * TICKS_PER_SECOND))
        b = max(a + 1, int(round(end * TICKS_PER_SECOND)))
        velocity = max(1, min(127, int(velocity)))
        self.events.append((a, 1, bytes([0x90 | channel, key, velocity])))
        self.events.append((b, 0, bytes([0x80 | channel, key, 0])))

    def program(self, channel, program):
        self.events.append((0, -1, bytes([0xC0 | channel, program])))

    def write(self, path):
        body = bytearray()
        body += b"\x00\xff\x51\x03" + (500000).to_bytes(3, "big")
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += varlen(tick - last) + data
            last = tick
        body += b"\x00\xff\x2f\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 1000))
            f.write(b"MTrk" + struct.pack(">I", len(body)) + bytes(body))


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def compose(song_def):
    name, meter, tempo, drums, syncopated, quiet_intro, has_break, programs, seed, seconds = song_def[:10]
    style = song_def[10] if len(song_def) > 10 else {}
    rng = random.Random(seed)
    per_bar, subdivisions = meter
    start = 0.5 + rng.random() * 0.5
    beats = beat_times(tempo, seconds, start)
    song = Song()
    bass_ch, chord_ch, melody_ch, drum_ch = 0, 1, 2, 9
    song.program(bass_ch, programs[0])
    song.program(chord_ch, programs[1])
    song.program(melody_ch, programs[2])
    key = 40 + rng.randrange(12)
    progression = rng.choice(PROGRESSIONS)
    bars = (len(beats) - 1) // per_bar
    intro_bars = 8 if style.get("longintro") else 2 if quiet_intro else 0
    break_start = bars // 2 if has_break else -1

    def at(beat, fraction):
        """Time of a fractional position inside beat number `beat`."""
        if beat + 1 >= len(beats):
            return None
        if style.get("swing") and fraction == 0.5:
            fraction = 2.0 / 3.0
        return beats[beat] + fraction * (beats[beat + 1] - beats[beat])

    def degree_key(degree, octave):
        return key + 12 * octave + MAJOR[degree % 7] + 12 * (degree // 7)

    melody_rhythm = [rng.choice([0, 1]) for _ in range(per_bar * subdivisions)]
    for bar in range(bars):
        first = bar * per_bar
        root = progression[bar % len(progression)]
        intro = bar < intro_bars
        in_break = break_start <= bar < break_start + 2
        loud = 0.45 if intro else 1.0
        chord = [degree_key(root, 1), degree_key(root + 2, 1), degree_key(root + 4, 1)]
        if intro and style.get("longintro"):
            # a long sparse intro: one soft chord a bar, nothing else
            end = at(first + per_bar - 1, 0.9) or beats[-1]
            for k in chord:
                song.note(chord_ch, k, 45, beats[first], end)
            continue
        if style.get("dnb") and not intro:
            # a held pad and a sub bass note per bar under the drums
            end = at(first + per_bar - 1, 0.95) or beats[-1]
            for k in chord:
                song.note(chord_ch, k, 55, beats[first], end)
            song.note(bass_ch, degree_key(root, -1), 100, beats[first], at(first, 0.9) or end)
        # chords: pad on a break, a comping rhythm otherwise
        if in_break:
            end = at(first + per_bar - 1, 1.0) or beats[-1]
            for k in chord:
                song.note(chord_ch, k, 50, beats[first], end)
            continue
        for b in range(per_bar):
            beat = first + b
            t0 = at(beat, 0.0)
            t1 = at(beat, 1.0)
            if t0 is None:
                break
            accent = 1.0 if b == 0 else 0.8
            if style.get("skank") or style.get("oompah") or style.get("boogie"):
                # the off-beat stab is the loudest thing in the song
                push = at(beat, 0.5)
                for k in chord:
                    song.note(chord_ch, k, 100 * loud, push, at(beat, 0.75))
            elif style.get("dnb"):
                pass
            elif style.get("march"):
                # oom on the strong beats, pah on the weak ones, both on the beat
                if b % 2 == 1:
                    for k in chord:
                        song.note(chord_ch, k, 85 * loud, t0, at(beat, 0.5))
            elif syncopated and b == per_bar - 1 and subdivisions >= 2:
                push = at(beat, 0.5)
                for k in chord:
                    song.note(chord_ch, k, 80 * loud, push, t1 + 0.5 * (t1 - t0))
            elif subdivisions == 3:
                for s in range(3):
                    if style.get("shuffle") and s == 1:
                        continue  # long-short: the middle triplet is silent
                    ts = at(beat, s / 3)
                    te = at(beat, (s + 1) / 3)
                    note = chord[(s + b) % 3]
                    song.note(chord_ch, note, (85 if s == 0 else 60) * loud * accent, ts, te)
            else:
                for k in chord:
                    song.note(chord_ch, k, 78 * loud * accent, t0, at(beat, 0.9))
            # bass: root on the bar's first beat, fifth or octave elsewhere
            bass = degree_key(root, -1) if b % 2 == 0 else degree_key(root + 4, -1)
            if style.get("dnb"):
                pass
            elif style.get("march") and not intro:
                if b % 2 == 0:
                    song.note(bass_ch, bass - 12, 90, t0, at(beat, 0.6))
            elif style.get("boogie") and not intro:
                walk = [0, 2, 4, 5]
                for s2, fraction in enumerate((0.0, 0.5)):
                    degree = root + walk[(2 * b + s2) % 4]
                    song.note(bass_ch, degree_key(degree, -1), 80 if s2 == 0 else 76,
                              at(beat, fraction), at(beat, fraction + 0.45))
            elif style.get("oompah") and not intro:
                song.note(bass_ch, bass - 12 if b % 2 == 0 else bass, 72, t0, at(beat, 0.4))
            elif style.get("clave") and not intro:
                if b % 2 == 0:
                    song.note(bass_ch, bass, 95, t0, at(beat, 0.7))
                else:
                    song.note(bass_ch, bass, 85, at(beat, 0.5), at(beat, 0.95))
            elif not intro:
                if syncopated and b == 1:
                    song.note(bass_ch, bass, 95, at(beat, 0.5), at(beat, 0.95))
                else:
                    song.note(bass_ch, bass, 100 * accent, t0, at(beat, 0.8))
            # melody: a fixed rhythm over the scale, resting half the time
            if not intro and bar % 4 < 3:
                for s in range(subdivisions):
                    if melody_rhythm[b * subdivisions + s]:
                        ts = at(beat, s / subdivisions)
                        te = at(beat, (s + 1) / subdivisions)
                        degree = root + rng.choice([0, 2, 4, 5, 7])
                        song.note(melody_ch, degree_key(degree, 2), 70 + rng.randrange(20), ts, te)
            if drums and not intro:
                add_drums(song, drum_ch, meter, b, syncopated, bar, lambda f, beat=beat: at(beat, f),
                          style)
    return name, song, beats[: bars * per_bar]


def add_drums(song, ch, meter, b, syncopated, bar, at, style):
    per_bar, subdivisions = meter

    def hit(key, velocity, fraction):
        t = at(fraction)
        if t is not None:
            song.note(ch, key, velocity, t, t + 0.08)

    if style.get("samba"):
        # surdo on every beat, the answer louder; shaker sixteenths; tamborim syncopations
        hit(41, 110 if b % 2 else 80, 0.0)
        for s in range(subdivisions):
            hit(70, 70 if s == subdivisions - 1 else 45, s / subdivisions)
        if (bar + b) % 2 == 0:
            hit(76, 85, 0.25)
            hit(76, 85, 0.75)
        return
    if style.get("march"):
        hit(KICK, 105, 0.0)
        hit(SNARE, 95 if b % 2 == 0 else 70, 0.0)
        hit(SNARE, 60, 0.75)
        hit(SNARE, 60, 0.875)
        if b == 0 and bar % 4 == 0:
            hit(CRASH, 90, 0.0)
        return
    if style.get("train"):
        # a brushed snare on every sixteenth, accents on two and four
        if b in (0, 2):
            hit(KICK, 95, 0.0)
        for s in range(subdivisions):
            accent = s == 0 and b in (1, 3)
            hit(SNARE, 110 if accent else 50 if s == 0 else 40, s / subdivisions)
        return
    if style.get("halftime"):
        # snare on the third beat only: the backbeat at half speed
        if b == 0:
            hit(KICK, 115, 0.0)
        if b == 1:
            hit(KICK, 90, 0.5)
        if b == 2:
            hit(SNARE, 110, 0.0)
        for s in range(subdivisions):
            hit(CLOSED_HAT, 70 if s == 0 else 55, s / subdivisions)
        return
    if style.get("dnb"):
        # a two-step break: kick on one and the and of three, snare on two and four
        if b == 0:
            hit(KICK, 115, 0.0)
        if b == 2:
            hit(KICK, 105, 0.5)
        if b in (1, 3):
            hit(SNARE, 115, 0.0)
        for s in range(subdivisions):
            hit(CLOSED_HAT, 55 if s % 2 == 0 else 40, s / subdivisions)
        return
    if style.get("skank") and style.get("drop"):
        if b == 2:
            hit(KICK, 110, 0.0)
            hit(RIM, 100, 0.0)
        for s in range(subdivisions):
            hit(CLOSED_HAT, 60 if s == 0 else 45, s / subdivisions)
        return
    if style.get("openhat"):
        if b in (0, 2):
            hit(KICK, 85, 0.0)
        if b in (1, 3):
            hit(SNARE, 80, 0.0)
        hit(CLOSED_HAT, 45, 0.0)
        hit(OPEN_HAT, 125, 0.5)
        return
    if style.get("clave"):
        # 3-2 son clave over two bars of four beats, in eighths
        clave = {(0, 0.0), (1, 0.5), (3, 0.0), (4 + 1, 0.0), (4 + 2, 0.0)}
        position = (bar % 2) * 4 + b
        for fraction in (0.0, 0.5):
            if (position, fraction) in clave:
                hit(RIM, 95, fraction)
            hit(CLOSED_HAT, 60 if fraction == 0.0 else 50, fraction)
        if b == 0:
            hit(KICK, 90, 0.0)
        return
    if style.get("floor"):
        hit(KICK, 120, 0.0)
        if b in (1, 3):
            hit(SNARE, 90, 0.0)
        hit(OPEN_HAT, 70, 0.5)
        return

    if b == 0 and bar % 8 == 0:
        hit(CRASH, 90, 0.0)
    if per_bar == 4:
        if b in (0, 2):
            hit(KICK, 115, 0.0)
        if b in (1, 3):
            hit(SNARE, 105, 0.0)
        if syncopated and b == 1:
            hit(KICK, 95, 0.75 if subdivisions == 4 else 0.5)
        if syncopated and b == 3 and bar % 2:
            hit(KICK, 90, 0.5)
    elif per_bar == 3:
        if b == 0:
            hit(KICK, 115, 0.0)
        else:
            hit(SNARE if not syncopated else RIM, 80, 0.0)
        if syncopated and b == 2:
            hit(KICK, 85, 0.5)
    else:  # compound meter: two dotted beats per bar
        hit(KICK if b == 0 else SNARE, 110, 0.0)
    for s in range(subdivisions):
        if style.get("shuffle") and s == 1:
            continue
        hat = OPEN_HAT if (subdivisions == 2 and s == 1 and b == per_bar - 1) else CLOSED_HAT
        hit(hat, 75 if s == 0 else 55, s / subdivisions)


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def render(song_def, out_dir, work):
    name, song, beats = compose(song_def)
    mid = os.path.join(work, name + ".mid")
    song.write(mid)
    stereo = os.path.join(work, name + "-stereo.wav")
    run("fluidsynth", "-n", "-i", "-q", "-F", stereo, "-r", str(RATE), "-g", "0.5", SOUND_FONT, mid)
    wav = os.path.join(out_dir, name + ".wav")
    run("sox", stereo, "-b", "16", "-c", "1", wav, "norm", "-3")
    mp3 = os.path.join(work, name + ".mp3")
    run("lame", "--quiet", "-b", "128", wav, mp3)
    run("mpg123", "-q", "-m", "-w", os.path.join(out_dir, name + "-mp3.wav"), mp3)
    noise = os.path.join(work, name + "-pink.wav")
    length = subprocess.run(["soxi", "-D", wav], check=True, capture_output=True, text=True)
    # pink noise about 12 dB below the normalised song
    run("sox", "-n", "-r", str(RATE), "-b", "16", "-c", "1", noise, "synth", length.stdout.strip(),
        "pinknoise", "vol", "0.08")
    run("sox", "-m", wav, noise, "-b", "16", os.path.join(out_dir, name + "-noise.wav"))
    text = "".join("%.4f\n" % t for t in beats)
    # every bar starts on a beat, from the first beat on
    downbeats = "".join("%.4f\n" % t for t in beats[::song_def[1][0]])
    for suffix in ("", "-mp3", "-noise"):
        with open(os.path.join(out_dir, name + suffix + ".beats"), "w") as f:
            f.write(text)
        with open(os.path.join(out_dir, name + suffix + ".downbeats"), "w") as f:
            f.write(downbeats)
    return [name, name + "-mp3", name + "-noise"]


def variants():
    """The development songs again with other seeds and tempi within 10 %: a check that the
    rules chosen on the development set do not hang on its exact songs."""
    rng = random.Random(4242)
    songs = []
    for song_def in SONGS:
        song_def = list(song_def)
        factor = rng.uniform(0.9, 1.1)
        tempo = song_def[2]
        scaled = [min(238, max(42, round(bpm * factor))) for bpm in tempo[1:]]
        song_def[2] = (tempo[0], *scaled)
        song_def[0] += "v"
        song_def[8] += 1000
        songs.append(tuple(song_def))
    return songs


def main():
    out_dir = sys.argv[1]
    which = sys.argv[2] if len(sys.argv) > 2 else "development"
    songs = HELDOUT if which == "heldout" else variants() if which == "variants" else SONGS
    os.makedirs(out_dir, exist_ok=True)
    names = []
    with tempfile.TemporaryDirectory() as work:
        for song_def in songs:
            names += render(song_def, out_dir, work)
            print("rendered", song_def[0], flush=True)
    with open(os.path.join(out_dir, "songs.txt"), "w") as f:
        f.write("".join(n + "\n" for n in names))


if __name__ == "__main__":
    main()
