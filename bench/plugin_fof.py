#!/usr/bin/env python3
"""Writes a set of real band recordings with known beats for the beat tracker: the songs of
Frets on Fire's song packages by Muldjord and by Sectoid (Debian packages
fretsonfire-songs-muldjord and fretsonfire-songs-sectoid), metal and rock played by the
bands themselves. Each song comes as two stems of the recording (guitar.ogg, the guitar, and
song.ogg, the rest of the band) and a game chart, notes.mid, whose notes are the guitar part
and whose tempo map and time signatures give the beats. song.ini may hold a delay in ms:
the game takes the chart's time as the audio's position less the delay, so a note at chart
time T sounds at T + delay; none of these songs has one (a delay of the wrong sign would
show as twice its size in the guitar's offset below, and drop the song).

usage: plugin_fof.py OUTPUT_DIR fof
       plugin_fof.py --check     checks the chart reader on a MIDI file of known beats, and
                                 that mixing and the onset detector keep time on Vorbis
                                 stems with attacks at known times

Installs the two song packages and sox with its Vorbis format (libsox-fmt-base) with
apt-get when they are missing. For every kept song NAME it leaves NAME.wav (mono, 16-bit,
44.1 kHz, the whole song: both stems mixed, the peak at -3 dB), NAME.beats (one beat time in
seconds per line), NAME.downbeats (the first beat of every bar) and NAME.meter (beats per
bar of the first bar) in OUTPUT_DIR, the list of kept songs in OUTPUT_DIR/songs.txt and, in
OUTPUT_DIR/scores.txt, what the chart and the audio say of every song, kept or dropped.

Beats: the quarter note in x/4 and x/2, the dotted quarter in 6/8, 9/8 and 12/8, the eighth
in other x/8; 4/4 where the chart has no time signature. Bars start at every time signature
and every bar length after it. The annotation runs from the first beat at or after 70 ms
before the mix first sounds (its first 10 ms within 30 dB of its loud level, the 95th
percentile of its 10 ms levels) to the last beat at or before 70 ms after the chart's last
note starts: each of these songs ends on one hit left to ring, with no beat in it. Intros
before the guitar's first note (up to 10 s here) are annotated: every chart has one
constant tempo, and the check at beats below covers the intros too.

Onsets: spectral flux of 32 ms frames at 10 ms hops at 16 kHz, each bin against the largest
of it and its two neighbours in the frame before (vibrato and slides count less), and its
peaks: the largest within 30 ms, above the mean of the second around them. --check finds
plucks in a Vorbis file within a few ms of where they are (median about -1 ms), and clicks
after silence about 9 ms early (a click's first sliver in the window's edge already makes
the log magnitudes jump); hits over a loud band, as a song's drums are, come out nearer
their time, a few ms early by a finer look at the attacks, which this script does not use.

Alignment, fixed from the charts and the audio alone before any tracker ran on the set.
For each chart note (the expert part, keys 96 to 100, a chord once) the nearest guitar.ogg
peak: the share of notes with one within 50 ms, the median signed offset (peak minus note)
of those, that median in each third of the notes, and the share of notes within 20 ms of
the median offset. Each share has its chance: the same share for random times in the
chart's span. Fast metal guitar has a peak every few tens of ms, so the 50 ms share is near
chance for every song; what tells an aligned chart is that the offsets gather around one
value, the 20 ms share above its chance. The same figures for song.ogg's peaks at the
chart's notes go to scores.txt as a second opinion, and those for song.ogg's peaks at the
chart's beats (intro included) decide where the beats sound.

Kept: a song with at least 200 chart notes; of its notes, at least 70 % matched within
50 ms and a 20 ms share at least 4 standard errors of its chance above that chance; the
guitar's median offset within 25 ms and each third's within 15 ms of it (a tempo map that
drifts from the recording fails here); song.ogg's median offset from the beats within
50 ms and each third's within 15 ms of it. The beats of a kept song are moved by that last
median offset, rounded to the millisecond, on top of the delay: the charts are drawn on
their grid, the drums sit up to a few tens of ms after it, and a listener's beat is the
drums'. The guitar's offset is not used: the guitarist plays ahead of the drums in some
songs. A song also needs 16 annotated beats. Of the eight, this drops Armygeddon (its guitar
is tremolo picking throughout, in which the detector finds the notes no better than chance)
and Metal Madness (song.ogg sits 11 ms after the beats in its first third, 30 ms after in
the rest).

Names: "fof" and the song's folder name in camel case (fofArmygeddon, fofChaosGod), in the
order of the packages and then of the folders."""

import array
import bisect
import cmath
import configparser
import glob
import math
import multiprocessing
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import wave

from songset import MidiTiming, known_tempo_map, midi_file, write_lines, write_set

RATE = 44100
SONG_ROOT = "/usr/share/games/fretsonfire/data/songs"
PACKAGES = [("muldjord", "fretsonfire-songs-muldjord"), ("sectoid", "fretsonfire-songs-sectoid")]
EARLY = 0.070  # a beat this much before the first sound, or after the last note, still counts
QUIET_DB = 30.0  # below the loud level, the mix is not sounding yet
EXPERT = range(96, 101)  # the chart's hardest part: the most notes, the guitar as played

# Onset detector
ANALYSIS_RATE = 16000
FRAME = 512  # 32 ms
HOP = 160  # 10 ms
TOP_BIN = FRAME // 2  # up to 8 kHz
COMPRESSION = 1000.0  # log(1 + 1000 x): full scale is x = 1, so -60 dB is where it bends
PEAK_RADIUS = 3  # hops: a peak is the largest within 30 ms
MEAN_RADIUS = 50  # hops: and above the mean of the second around it

# Keeping a song
MATCH = 0.050
TIGHT = 0.020  # around the median offset
FEWEST_NOTES = 200
FEWEST_BEATS = 16
FEWEST_MATCHED = 0.70
ABOVE_CHANCE = 4.0  # standard errors of the chance share
LARGEST_OFFSET = 0.025  # of the guitar from the chart's notes
LARGEST_SHIFT = 0.050  # of the backing from the chart's beats
LARGEST_DRIFT = 0.015
CHANCE_DRAWS = 5000


def install():
    have = all(os.path.isdir(os.path.join(SONG_ROOT, d)) for d, _ in PACKAGES)
    if have and shutil.which("sox") and vorbis_ok():
        return
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends"]
                   + [p for _, p in PACKAGES] + ["sox", "libsox-fmt-base"],
                   check=True, env=env)


def vorbis_ok():
    """Whether sox reads and writes Ogg Vorbis (libsox-fmt-base brings it)."""
    out = subprocess.run(["sox", "-h"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True).stdout
    line = next((l for l in out.splitlines() if l.startswith("AUDIO FILE FORMATS")), "")
    return " vorbis" in line


# ---- the chart -----------------------------------------------------------------------------

class Chart(MidiTiming):
    """A Frets on Fire chart's timing and the ticks at which its expert guitar notes start."""

    def __init__(self, data):
        super().__init__(data)
        self.expert = sorted({tick for tick, _, key in self.notes if key in EXPERT})
        if not self.expert:
            raise ValueError("no expert notes")

    def note_times(self):
        return [self.seconds(t) for t in self.expert]

    def beats(self, begin, end, shift):
        """(seconds, is a downbeat, beats per bar) for every beat from begin to end, in audio
        time: chart time plus shift."""
        out = []
        for t, down, per_bar in self.beat_grid():
            t += shift
            if t > end:
                break
            if t >= begin and t >= 0:
                out.append((t, down, per_bar))
        return out


def delay_of(ini_path):
    """The delay in seconds that song.ini gives, 0 without one."""
    if not os.path.exists(ini_path):
        return 0.0
    parser = configparser.ConfigParser(strict=False, interpolation=None)
    try:
        parser.read(ini_path, encoding="utf-8")
        value = parser.get("song", "delay", fallback="0")
    except configparser.Error:
        text = open(ini_path, errors="replace").read()
        found = re.search(r"^\s*delay\s*=\s*(-?[0-9.]+)", text, re.MULTILINE)
        value = found.group(1) if found else "0"
    try:
        return float(value or 0) / 1000.0
    except ValueError:
        return 0.0


# ---- audio ---------------------------------------------------------------------------------

def decode(path, rate=ANALYSIS_RATE):
    """Mono 16-bit samples of an audio file, resampled by sox (linear phase: no delay); -R
    seeds its dither the same every run, so that the figures repeat."""
    raw = subprocess.run(["sox", "-R", path, "-t", "raw", "-e", "signed", "-b", "16",
                          "-c", "1", "-r", str(rate), "-"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def write_mix(stems, wav):
    """The stems mixed, mono 16-bit at 44.1 kHz as plugin_midi.py writes, the peak at -3 dB:
    remix before norm, or norm would measure the stereo peak and the mono one fall short.
    The same bytes every run (-R)."""
    subprocess.run(["sox", "-R", "-m"] + stems + ["-b", "16", "-r", str(RATE), wav,
                                                  "remix", "-", "norm", "-3"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class FFT:
    """Radix-2 complex FFT of one size, its tables made once."""

    def __init__(self, n):
        bits = n.bit_length() - 1
        self.n = n
        self.order = [int(format(i, "0%db" % bits)[::-1], 2) for i in range(n)]
        self.twiddles = []
        size = 2
        while size <= n:
            self.twiddles.append((size, [cmath.exp(-2j * math.pi * k / size)
                                         for k in range(size // 2)]))
            size *= 2

    def __call__(self, x):
        a = [x[i] for i in self.order]
        n = self.n
        for size, w in self.twiddles:
            half = size // 2
            for start in range(0, n, size):
                for k in range(half):
                    i = start + k
                    v = a[i + half] * w[k]
                    a[i + half] = a[i] - v
                    a[i] += v
        return a


def onset_envelope(samples):
    """Spectral flux at every hop: flux[k] compares frame k with frame k - 1. Two real frames
    go through one complex FFT."""
    fft = FFT(FRAME)
    window = [0.5 - 0.5 * math.cos(2 * math.pi * (i + 0.5) / FRAME) for i in range(FRAME)]
    scale = COMPRESSION / (32768.0 * sum(window) / 2)  # a full-scale sine's bin is 1
    frames = max((len(samples) - FRAME) // HOP + 1, 0)
    magnitudes = []
    for k in range(0, frames, 2):
        a = samples[k * HOP:k * HOP + FRAME]
        b = samples[(k + 1) * HOP:(k + 1) * HOP + FRAME]
        b = list(b) + [0] * (FRAME - len(b))
        z = fft([complex(a[i] * window[i], b[i] * window[i]) for i in range(FRAME)])
        first, second = [], []
        for m in range(1, TOP_BIN):
            p, q = z[m], z[FRAME - m].conjugate()
            first.append(math.log1p(abs(p + q) * 0.5 * scale))
            second.append(math.log1p(abs(p - q) * 0.5 * scale))
        magnitudes.append(first)
        magnitudes.append(second)
    del magnitudes[frames:]
    flux = [0.0] * frames
    for k in range(1, frames):
        before, now = magnitudes[k - 1], magnitudes[k]
        last = len(before) - 1
        total = 0.0
        for m, v in enumerate(now):
            d = v - max(before[m - 1 if m else 0], before[m], before[m + 1 if m < last else m])
            if d > 0:
                total += d
        flux[k] = total
    return flux


def flux_time(k):
    """Where flux[k]'s change is: between the centres of frames k - 1 and k."""
    return (k * HOP + FRAME / 2 - HOP / 2) / ANALYSIS_RATE


def peaks(flux):
    """Times of the envelope's peaks, refined by a parabola through the three values."""
    n = len(flux)
    total = [0.0]
    for v in flux:
        total.append(total[-1] + v)
    out = []
    for k in range(1, n - 1):
        v = flux[k]
        if v <= 0 or v < max(flux[max(k - PEAK_RADIUS, 0):k + PEAK_RADIUS + 1]):
            continue
        if v == flux[k - 1]:
            continue  # a flat top counts once
        lo, hi = max(k - MEAN_RADIUS, 0), min(k + MEAN_RADIUS + 1, n)
        if v <= (total[hi] - total[lo]) / (hi - lo):
            continue
        curve = flux[k - 1] - 2 * v + flux[k + 1]
        d = 0.5 * (flux[k - 1] - flux[k + 1]) / curve if curve else 0.0
        out.append(flux_time(k + d))
    return out


def levels(samples):
    """dB of full scale of every 10 ms."""
    out = []
    step = ANALYSIS_RATE // 100
    for i in range(0, len(samples) - step + 1, step):
        chunk = samples[i:i + step]
        power = sum(v * v for v in chunk) / step
        out.append(10 * math.log10(power / 32768.0 ** 2 + 1e-12))
    return out


def sounding(samples):
    """First and last time at which the mix sounds: within 30 dB of its loud level."""
    db = levels(samples)
    loud = sorted(db)[int(0.95 * (len(db) - 1))]
    on = [i for i, v in enumerate(db) if v > loud - QUIET_DB]
    return on[0] / 100.0, (on[-1] + 1) / 100.0


def alignment(times, onsets):
    """How times (chart notes or beats) meet onset peaks: the share with a peak within 50 ms
    and its chance; the median offset of those (peak minus time), and that median in each
    third of the times; the share within 20 ms of that median, and its chance."""
    def nearest(t):
        i = bisect.bisect_left(onsets, t)
        return min((onsets[j] - t for j in (i - 1, i) if 0 <= j < len(onsets)), key=abs,
                   default=float("inf"))

    if len(times) < 2:
        nan = float("nan")
        return {"count": len(times), "matched": 0.0, "chance": nan, "offset": nan,
                "thirds": [nan] * 3, "tight": 0.0, "tight_chance": nan}
    offsets = [nearest(t) for t in times]
    matched = [o for o in offsets if abs(o) <= MATCH]
    offset = statistics.median(matched) if matched else 0.0
    draws = random.Random(len(times))
    chance = [nearest(draws.uniform(times[0], times[-1])) for _ in range(CHANCE_DRAWS)]
    thirds = []
    for i in range(3):
        part = [o for o in offsets[i * len(offsets) // 3:(i + 1) * len(offsets) // 3]
                if abs(o) <= MATCH]
        thirds.append(statistics.median(part) if part else float("nan"))
    return {"count": len(times), "matched": len(matched) / len(times),
            "chance": sum(abs(c) <= MATCH for c in chance) / CHANCE_DRAWS,
            "offset": offset, "thirds": thirds,
            "tight": sum(abs(o - offset) <= TIGHT for o in offsets) / len(times),
            "tight_chance": sum(abs(c - offset) <= TIGHT for c in chance) / CHANCE_DRAWS}


def drift(a):
    """How far the thirds' medians stray from the whole one."""
    spread = max(abs(t - a["offset"]) for t in a["thirds"])
    return spread if spread == spread else float("inf")  # a third with no match: NaN


def keep(a, beats):
    """Why a song is dropped, or None: a the guitar's figures, beats the backing's at the
    chart's beats."""
    if a["count"] < FEWEST_NOTES:
        return "%d notes" % a["count"]
    if beats["count"] < FEWEST_BEATS:
        return "%d beats" % beats["count"]
    if a["matched"] < FEWEST_MATCHED:
        return "%.0f %% of notes matched" % (100 * a["matched"])
    error = math.sqrt(a["tight_chance"] * (1 - a["tight_chance"]) / a["count"])
    if a["tight"] - a["tight_chance"] < ABOVE_CHANCE * error:
        return "%.0f %% of notes within 20 ms of the median offset, %.0f %% by chance" % (
            100 * a["tight"], 100 * a["tight_chance"])
    if abs(a["offset"]) > LARGEST_OFFSET:
        return "median offset %+.1f ms" % (1000 * a["offset"])
    if drift(a) > LARGEST_DRIFT:
        return "the guitar's offset drifts %.1f ms between thirds" % (1000 * drift(a))
    if not abs(beats["offset"]) <= LARGEST_SHIFT:
        return "the backing sits %+.1f ms from the beats" % (1000 * beats["offset"])
    if drift(beats) > LARGEST_DRIFT:
        return "the backing's offset from the beats drifts %.1f ms between thirds" % (
            1000 * drift(beats))
    return None


# ---- the songs -----------------------------------------------------------------------------

def songs():
    """(package, folder, name) of every song, in order."""
    out = []
    for package, _ in PACKAGES:
        for folder in sorted(glob.glob(os.path.join(SONG_ROOT, package, "*"))):
            if os.path.exists(os.path.join(folder, "notes.mid")):
                words = re.split(r"[^A-Za-z0-9]+", os.path.basename(folder))
                out.append((package, folder, "fof" + "".join(w[:1].upper() + w[1:]
                                                             for w in words)))
    return out


def analyse(entry):
    """Everything about one song but its mix: chart, alignment, span, beats, and why it is
    dropped; or why it could not be read. Runs in a worker: the detector is pure Python."""
    package, folder, name = entry
    try:
        chart = Chart(open(os.path.join(folder, "notes.mid"), "rb").read())
    except (OSError, ValueError, IndexError, struct.error) as e:
        return {"package": package, "name": name, "error": "notes.mid: %s" % e}
    if not all(os.path.exists(os.path.join(folder, f)) for f in ("song.ogg", "guitar.ogg")):
        return {"package": package, "name": name, "error": "a stem is missing"}
    delay = delay_of(os.path.join(folder, "song.ini"))
    notes = [t + delay for t in chart.note_times()]
    guitar = decode(os.path.join(folder, "guitar.ogg"))
    backing = decode(os.path.join(folder, "song.ogg"))
    mix = array.array("h", (max(-32768, min(32767, (a + b) // 2))
                            for a, b in zip(guitar, backing)))
    first_sound, last_sound = sounding(mix)
    a = alignment(notes, peaks(onset_envelope(guitar)))
    backing_onsets = peaks(onset_envelope(backing))
    b = alignment(notes, backing_onsets)
    end = min(notes[-1] + EARLY, last_sound)
    grid = [t for t, _, _ in chart.beats(first_sound - EARLY, end, delay)]
    at_beats = alignment(grid, backing_onsets)
    why = keep(a, at_beats)
    shift = delay + (round(at_beats["offset"], 3) if why is None else 0.0)
    beats = chart.beats(first_sound - EARLY, min(end + shift - delay, last_sound), shift)
    return {"package": package, "folder": folder, "name": name, "chart": chart,
            "delay": delay, "notes": len(notes), "first_note": notes[0],
            "last_note": notes[-1], "sound": (first_sound, last_sound),
            "length": len(mix) / ANALYSIS_RATE, "guitar": a, "backing": b,
            "at_beats": at_beats, "why": why,
            "shift": shift, "beats": beats}


def figures(a):
    return ("matched %.0f%% (chance %.0f%%) within-20ms %.0f%% (chance %.0f%%) offset %+.1fms "
            "thirds %s" % (100 * a["matched"], 100 * a["chance"], 100 * a["tight"],
                           100 * a["tight_chance"], 1000 * a["offset"],
                           "/".join("%+.1f" % (1000 * t) for t in a["thirds"])))


def row(s):
    """One line of scores.txt: what the chart says, then how the audio meets it."""
    if "error" in s:
        return "%s %s dropped | %s" % (s["name"], s["package"], s["error"])
    chart, beats = s["chart"], s["beats"]
    tempi = chart.tempi(beats[-1][0] if beats else float("inf"))
    text = ("%s %s %s | tempo %.2f%s meter %s delay %+.0fms notes %d first-note %.2f "
            "last-note %.2f sound %.2f-%.2f length %.2f | guitar at notes: %s | "
            "backing at notes: %s | backing at beats: %s" % (
                s["name"], s["package"], "kept" if s["why"] is None else "dropped",
                tempi[0], " (%.2f-%.2f)" % (min(tempi), max(tempi)) if len(set(tempi)) > 1
                else "", ",".join("%d/%d" % m for _, m in chart.signatures),
                1000 * s["delay"], s["notes"], s["first_note"], s["last_note"], s["sound"][0],
                s["sound"][1], s["length"], figures(s["guitar"]), figures(s["backing"]),
                figures(s["at_beats"])))
    if s["why"] is None:
        text += " | shift %+.0fms beats %d (%.2f-%.2f) bar %d" % (
            1000 * s["shift"], len(beats), beats[0][0], beats[-1][0], beats[0][2])
    else:
        text += " | " + s["why"]
    return text


def write_song(out_dir, s):
    base = os.path.join(out_dir, s["name"])
    if not os.path.exists(base + ".wav"):
        write_mix([os.path.join(s["folder"], stem) for stem in ("song.ogg", "guitar.ogg")],
                  base + ".wav")
    beats = s["beats"]
    write_lines(base + ".beats", [t for t, _, _ in beats])
    write_lines(base + ".downbeats", [t for t, down, _ in beats if down])
    with open(base + ".meter", "w") as f:
        f.write("%d\n" % beats[0][2])


def workers():
    return max(1, min(len(os.sched_getaffinity(0)), 8))


# ---- --check -------------------------------------------------------------------------------

def check_chart():
    """2 bars of 4/4 at 120, 4 bars of 6/8 at 80, 3/4 at 150 turning 100 in its second bar;
    notes on other keys than the expert ones must not count, and a delay moves every beat."""
    division, conductor, change, expected, _ = known_tempo_map()
    notes = [(0, bytes([0x90, 60, 100])), (division, bytes([0x90, 98, 100])),
             (division, bytes([0x90, 99, 100])), (division + 10, bytes([0x80, 98, 0])),
             (change + 5 * division, bytes([0x90, 97, 100]))]
    chart = Chart(midi_file(division, [conductor, notes]))
    assert chart.expert == [division, change + 5 * division], chart.expert
    for delay in (0.0, 0.25):
        beats = chart.beats(-1.0, 19.0 + delay, delay)
        assert len(beats) == len(expected), (len(beats), len(expected))
        for (t, down, _), (want, want_down) in zip(beats, expected):
            assert abs(t - want - delay) < 1e-9 and down == want_down, (t, down, want)
        assert [b[2] for b in beats[:8]] == [4] * 8 and beats[8][2] == 2 and beats[16][2] == 3
    assert abs(chart.note_times()[1] - 17.2) < 1e-9
    with tempfile.TemporaryDirectory() as work:
        ini = os.path.join(work, "song.ini")
        for text, want in (("[song]\nname = A\ndelay = 120\n", 0.12),
                           ("[song]\nscores = 6365\ndelay = -35\n", -0.035),
                           ("[song]\nname = B\n", 0.0), ("delay = 50\n[song]\n", 0.05)):
            with open(ini, "w") as f:
                f.write(text)
            assert abs(delay_of(ini) - want) < 1e-9, (text, delay_of(ini))


def pluck(out, at, pitch, loud, draws):
    """A bright guitar-like note with a 2 ms attack into out (floats at 44.1 kHz)."""
    start = round(at * RATE)
    partials = [(h, loud / h * (0.6 + 0.4 * draws.random())) for h in range(1, 30)
                if h * pitch < 7000]
    for i in range(min(int(0.3 * RATE), len(out) - start)):
        t = i / RATE
        envelope = min(1.0, t / 0.002) * math.exp(-t / 0.09)
        out[start + i] += envelope * sum(a * math.sin(2 * math.pi * h * pitch * t)
                                         for h, a in partials)


def write_float_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(array.array("h", (max(-32767, min(32767, round(32767 * v)))
                                        for v in samples)).tobytes())


def check_audio():
    """Vorbis stems with attacks at known times, off any grid: one of plucks (a guitar), one
    of clicks in silence (a backing). The mix must put every click within 1 ms of its time,
    and the detector must find every pluck within 10 ms, the median within 3 ms, and every
    click within 12 ms."""
    draws = random.Random(7)
    seconds = 12.0
    plucks, t = [], 0.3
    while t < seconds - 0.5:
        plucks.append(t)
        t += draws.choice([0.11, 0.17, 0.23, 0.31, 0.45]) + draws.uniform(0, 0.02)
    clicks = [0.5 + 0.7 * k + 0.013 * (k % 3) for k in range(16)]
    guitar = [0.0] * int(seconds * RATE)
    noise = random.Random(3)
    for i in range(len(guitar)):
        guitar[i] = 0.003 * (noise.random() - 0.5)  # a floor, as a recording has
    for t in plucks:
        pluck(guitar, t, draws.choice([82.4, 110.0, 146.8, 196.0, 246.9]),
              0.05 + 0.05 * draws.random(), draws)
    backing = [0.0] * len(guitar)
    for t in clicks:
        start = round(t * RATE)
        for i in range(200):
            backing[start + i] = 0.8 * math.exp(-i / 40.0) * (1 if i % 2 == 0 else -1)
    with tempfile.TemporaryDirectory() as work:
        stems = []
        for name, samples in (("song", backing), ("guitar", guitar)):
            wav, ogg = os.path.join(work, name + ".wav"), os.path.join(work, name + ".ogg")
            write_float_wav(wav, samples)
            subprocess.run(["sox", "-R", wav, "-C", "5", ogg], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            stems.append(ogg)
        mixed = os.path.join(work, "mix.wav")
        write_mix(stems, mixed)
        with wave.open(mixed) as w:
            assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE)
            samples = array.array("h", w.readframes(w.getnframes()))
        worst_click = 0.0
        for t in clicks:
            lo, hi = int((t - 0.02) * RATE), int((t + 0.02) * RATE)
            window = [abs(v) for v in samples[lo:hi]]
            onset = (lo + next(i for i, v in enumerate(window) if v > max(window) / 2)) / RATE
            worst_click = max(worst_click, abs(onset - t))
            assert abs(onset - t) < 0.001, (t, onset)
        found = peaks(onset_envelope(decode(stems[1])))
        a = alignment(plucks, found)
        errors = []
        for t in plucks:
            errors.append(min(found, key=lambda p: abs(p - t)) - t)
        assert max(map(abs, errors)) < 0.010, sorted(errors, key=abs)[-5:]
        assert abs(statistics.median(errors)) < 0.003, statistics.median(errors)
        assert a["matched"] == 1.0, a
        spare = len(found) - len(plucks)
        # The beats move by the backing's offset. A click after silence comes out early:
        # log magnitudes jump as soon as it enters the window's edge. Hits over a loud
        # band come out nearer their time; this bounds the error.
        hits = peaks(onset_envelope(decode(stems[0])))
        click_errors = [min(hits, key=lambda p: abs(p - t)) - t for t in clicks]
        assert max(map(abs, click_errors)) < 0.012, click_errors
    print("check passed: chart beats exact; mix clicks within %.2f ms; detector on %d plucks: "
          "median %+.1f ms, worst %.1f ms, %d peaks besides; on %d clicks: median %+.1f ms" % (
              1000 * worst_click, len(plucks), 1000 * statistics.median(errors),
              1000 * max(map(abs, errors)), spare, len(clicks),
              1000 * statistics.median(click_errors)))


def main():
    if sys.argv[1:2] == ["--check"]:
        install()
        check_chart()
        return check_audio()
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    which = sys.argv[2] if len(sys.argv) > 2 else "fof"
    if which != "fof":
        sys.exit("unknown set " + which)
    install()
    os.makedirs(out_dir, exist_ok=True)
    with multiprocessing.Pool(workers()) as pool:
        results = pool.map(analyse, songs())
    names, rows = [], []
    for s in results:
        if "error" not in s and s["why"] is None:
            write_song(out_dir, s)
            names.append(s["name"])
        rows.append(row(s))
        print(rows[-1], flush=True)
    write_set(out_dir, rows, names)


if __name__ == "__main__":
    main()
