#!/usr/bin/env python3
"""Writes a held-out set of real compositions for the beat tracker: the demo scores that
MuseScore 3 ships in Debian (package musescore3-common: Brassed Up, Dynamic Strings,
Fugue #1, Reunion, Unclaimed Gift), rendered headless by MuseScore itself with its own
sound font (MuseScore_General.sf3, which Debian's musescore-general-soundfont-small
provides as MuseScore_General_Lite.sf3). The beats and bars come from the MIDI file that
MuseScore exports from the same score: its tempo map and its time signatures, repeats and
jumps already unrolled, so they hold through every tempo and meter change.

usage: plugin_musescore.py OUTPUT_DIR musescore

Installs musescore3, musescore-general-soundfont-small and sox with apt-get when they are
missing (only this benchmark needs them). For every kept piece NAME it leaves NAME.wav
(mono, 16-bit, 44.1 kHz, the first 45 s), NAME.beats (one beat time in seconds per line),
NAME.downbeats (the first beat of every bar) and NAME.meter (beats per bar of the first
full bar) in OUTPUT_DIR, the list of pieces in OUTPUT_DIR/songs.txt and, in
OUTPUT_DIR/scores.txt, what the score and the audio say of each: tempi and meters in the
first 45 s, swing, number of beats, share of notes on the grid, the alignment figures below
and the tempo marks as written; its last line names the sound font that
MuseScore_General.sf3 points to, since a render depends on it.

Beats: the quarter note in x/4 and x/2, the dotted quarter in 6/8, 9/8 and 12/8, the eighth
in other x/8 (and likewise for x/16). Bars start at every time signature and every bar
length after it. A pickup (the score's first measure shorter than its time signature, which
MuseScore exports as a time signature of its own length) takes the beats of the meter
after it, counted back from the first bar line, and no downbeat. The annotation runs from
the first beat at or after 70 ms before the first note to the last beat that starts before
the last note ends and before 45 s. Swing is in the exported MIDI as MuseScore plays it
(the off-beat eighth at 60 % of the beat); it moves no beat. 45 s, as in plugin_midi.py:
the pieces run 45 to 88 s, and a whole Fugue would weigh twice a Reunion in a set of five.
MuseScore 3.2 plays no chord symbols (Unclaimed Gift is a lead sheet: its render is the
melody alone) and does not hold the fermatas of Reunion's last two bars, in its player or
its export alike; Reunion's rit. and accel. are the score's own steps of tempo.

Alignment: MuseScore's player and its MIDI export both read the score's own event list,
but that is checked, not assumed. Each score is rendered a second time with every
instrument set to a woodblock (GM program 116), whose sharp attack sounds where the note
starts; the copy's MIDI export must have the same notes at the same ticks as the
original's. In the copy, the first sample above -40 dB of its peak gives the constant
offset: how late the first note sounds, MuseScore's start and the sample's own start
together (2 to 4 ms here). When it is past 5 ms, every beat is moved by it. An onset detector
of our own (the rise of the energy in 3 ms over the 10 ms that end 2 ms before, in 1 ms
steps, searched from 30 ms before to 50 ms after every note group that has no other note
within 80 ms) then measures, in the copy's first 45 s, how late each onset sounds after
its MIDI time: the median (the detector fires when the attack is loud, a few ms in), the
spread around it and the median of every 10 s window, which shows drift at tempo changes
and any fermata or swing that the player might treat otherwise than the export. The real
render's lag is measured too, for the record only (see attack_lag): it is the instruments'
attack, bowed strings and brass swell for tens of milliseconds, and no beat is moved by it.

The rule for keeping a piece was fixed from the scores and this audio alone, before any
piece was tracked: its first note sounds in the first 15 s; it has at least 16 annotated
beats in the first 45 s; at least 80 % of its notes there start within 12 ms of a
sixteenth, an eighth triplet or a swung eighth of the beat grid (a check on the pickup
and meter reading, which the tempo map cannot get wrong here); the woodblock copy exports
the same notes; the detector finds at least 80 % of the copy's isolated note groups, at
least 90 % of those within 5 ms of the median, and no 10 s window's median more than 3 ms
from it. A render that runs past two minutes is stopped and the run fails."""

import array
import glob
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import wave
import xml.etree.ElementTree as ElementTree
import zipfile

from songset import MidiTiming, write_lines, write_set

RATE = 44100
LONGEST_SECONDS = 45.0
FIRST_NOTE_BY = 15.0
FEWEST_BEATS = 16
FEWEST_ON_GRID = 0.8
EARLY = 0.070  # a beat this much before the first note still counts as its beat
DEMO_DIR = "/usr/share/mscore3-3.2/demos"
SOUND_FONT = "/usr/share/mscore3-3.2/sound/sf3/MuseScore_General.sf3"
RENDER_TIMEOUT = 120  # seconds; a render takes two or three
WOODBLOCK = 115  # GM program 116, counted from 0 as the score does
NOTE_SYMBOLS = {"\ueca3": "half", "\ueca5": "quarter", "\ueca7": "eighth",
                "\uecb7": " dotted"}  # in tempo marks, in the music font's code points

# The onset detector, in 1 ms frames of a 16 kHz copy of the audio.
DETECT_RATE = 16000
FRAME = DETECT_RATE // 1000
GROUP = 0.015  # note-ons this close are one group (chords, arpeggios)
ISOLATED = 0.080  # no other group this close, so the search window holds one onset
SEARCH = (-0.030, 0.050)
RISE_DB = 6.0  # a weaker rise is no onset found
WINDOW = 10.0  # seconds, for drift
FEWEST_IN_WINDOW = 5

# Keeping rule, on the woodblock copy.
FEWEST_FOUND = 0.8
NEAR_MEDIAN = 0.005
FEWEST_NEAR = 0.9
MOST_DRIFT = 0.003
LARGEST_UNCORRECTED = 0.005


def install():
    if (shutil.which("mscore3") and shutil.which("sox") and os.path.exists(SOUND_FONT)
            and glob.glob(DEMO_DIR + "/*.msc?")):
        return
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    # The sound font named, since another package (fluidr3mono-gm-soundfont) would also do
    # for musescore3-common and sound otherwise.
    subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends",
                           "musescore3", "musescore-general-soundfont-small", "sox"],
                   check=True, env=env)


class Midi(MidiTiming):
    """A MIDI file's timing, and when its notes start (tick, channel, key), in time order."""

    def __init__(self, data):
        super().__init__(data)
        if not self.notes:
            raise ValueError("no notes")
        self.notes.sort()
        self.onsets = [tick for tick, _, _ in self.notes]
        self.first_note = self.onsets[0]

    def bar_length(self, meter):
        return self.division * 4 * meter[0] / meter[1]

    def grid(self, pickup):
        """(tick, is a downbeat, beats per bar) of every beat, and (tick, anchor) for every
        time signature: the bar line its beats count from. With a pickup the first segment
        takes the beats of the second, counted back from the second's start."""
        out, anchors = [], []
        for i, (start, meter) in enumerate(self.signatures):
            stop = self.signatures[i + 1][0] if i + 1 < len(self.signatures) else float("inf")
            if i == 0 and pickup:
                next_start, next_meter = self.signatures[1]
                beat, per_bar = self.beat_length(next_meter)
                k = math.ceil((start - next_start) / beat - 1e-9)
                while next_start + k * beat < stop:
                    out.append((next_start + k * beat, False, per_bar))
                    k += 1
                anchors.append((start, next_start))
                continue
            beat, per_bar = self.beat_length(meter)
            anchors.append((start, start))
            k = 0
            while start + k * beat < stop and (stop != float("inf") or
                                               start + k * beat <= self.last_end):
                out.append((start + k * beat, k % per_bar == 0, per_bar))
                k += 1
        return out, anchors

    def has_pickup(self, score_pickup):
        """The score's first measure is short, and the MIDI file gives it a time signature
        of its own, one bar long."""
        if not score_pickup or len(self.signatures) < 2:
            return False
        first, second = self.signatures[0], self.signatures[1]
        return (first[0] == 0 and abs(second[0] - self.bar_length(first[1])) < 1
                and self.bar_length(first[1]) < self.bar_length(second[1]))

    def beats(self, pickup):
        """(seconds, is a downbeat, beats per bar) for every beat of the annotation."""
        begin = self.seconds(self.first_note) - EARLY
        end = min(self.seconds(self.last_end), LONGEST_SECONDS)
        out = []
        for tick, down, per_bar in self.grid(pickup)[0]:
            t = self.seconds(tick)
            if t >= end:
                break
            if t >= begin:
                out.append((t, down, per_bar))
        return out

    def grid_fit(self, beats, pickup, swing_ratios):
        """The share of the notes in the annotation's span that start within 12 ms of a
        sixteenth, an eighth triplet or a swung eighth of the beat grid, counted from the
        bar line their beats count from."""
        _, anchors = self.grid(pickup)
        begin, end = beats[0][0] - EARLY, beats[-1][0] + 1.0
        q = self.division
        near = total = 0
        for tick in self.onsets:
            t = self.seconds(tick)
            if not begin <= t < end:
                continue
            anchor = [a for s, a in anchors if s <= tick][-1]
            total += 1
            offset = tick - anchor
            candidates = [anchor + round(offset / (q / 4)) * q / 4,
                          anchor + round(offset / (q / 3)) * q / 3]
            for ratio in swing_ratios:  # the second eighth of each quarter, late
                candidates.append(anchor + math.floor(offset / q + 0.5) * q + ratio * q)
                candidates.append(anchor + math.floor(offset / q) * q + ratio * q)
            if any(abs(self.seconds(c) - t) <= 0.012 for c in candidates):
                near += 1
        return near / max(total, 1)


def read_score(path):
    """The bytes of a .mscx file, or of the .mscx inside a .mscz (a zip whose
    META-INF/container.xml names it)."""
    if path.endswith(".mscz"):
        with zipfile.ZipFile(path) as z:
            container = ElementTree.fromstring(z.read("META-INF/container.xml"))
            inner = container.find(".//rootfile").get("full-path")
            return z.read(inner)
    with open(path, "rb") as f:
        return f.read()


def fraction(text):
    numerator, denominator = text.split("/")
    return int(numerator) / int(denominator)


class ScoreFacts:
    """What the MuseScore file itself says that the MIDI export does not: whether the first
    measure is a pickup, swing, and the tempo marks as written."""

    def __init__(self, data):
        root = ElementTree.fromstring(data)
        score = root.find("Score")
        staff = score.find("Staff")
        measures = staff.findall("Measure")
        first = measures[0]
        signature = first.find(".//TimeSig")
        nominal = (int(signature.findtext("sigN")) / int(signature.findtext("sigD"))
                   if signature is not None else 1.0)
        self.pickup = first.get("len") is not None and fraction(first.get("len")) < nominal
        self.swing = []  # ratios of the beat at which a swung off-beat eighth sounds
        style = score.find("Style")
        if style is not None and style.findtext("swingUnit") == "eighth":
            self.swing.append(int(style.findtext("swingRatio") or 60) / 100)
        for e in score.iter("swing"):
            if e.get("unit") == "eighth":
                self.swing.append(int(e.get("ratio", "60")) / 100)
        self.swing = sorted(set(self.swing))
        self.tempo_texts = []
        for e in staff.iter("Tempo"):
            # Without markup, and the music font's note symbols named.
            text = re.sub(r"<[^>]*>", "", e.findtext("text") or "")
            for symbol, note in NOTE_SYMBOLS.items():
                text = text.replace(symbol, note)
            text = re.sub(r"[\ue000-\uf8ff]", "", text)
            text = " ".join(text.replace("=", " = ").split())
            if text:
                self.tempo_texts.append(text)


def woodblock_copy(data):
    """The same score with every channel of every instrument a woodblock: bank selects
    removed, so that the program is found in the sound font's first bank."""
    text = data.decode("utf-8")
    text = re.sub(r'<program value="\d+"\s*/>', '<program value="%d"/>' % WOODBLOCK, text)
    text = re.sub(r'<controller ctrl="(0|32)" value="\d+"\s*/>', "", text)
    return text.encode("utf-8")


def mscore(source, target, home):
    """One MuseScore conversion, headless, with its settings in a folder of its own so
    that no user's sound font or synthesizer settings change the render."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    subprocess.run(["mscore3", "-o", target, source], check=True, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=RENDER_TIMEOUT)
    if not os.path.exists(target) or os.path.getsize(target) == 0:
        raise RuntimeError("mscore3 wrote no " + target)


def envelope(wav):
    """Energy of every 1 ms frame of the first 46 s, from a 16 kHz mono copy (without
    sox's dither, whose random noise could move a quiet onset from one run to the next)."""
    raw = subprocess.run(["sox", "-D", wav, "-t", "raw", "-r", str(DETECT_RATE), "-c", "1",
                          "-b", "16", "-e", "signed-integer", "-L", "-", "trim", "0",
                          str(LONGEST_SECONDS + 1)],
                         check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         timeout=RENDER_TIMEOUT).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    if sys.byteorder == "big":
        samples.byteswap()
    return [sum(x * x for x in samples[i:i + FRAME])
            for i in range(0, len(samples) - FRAME + 1, FRAME)]


def note_groups(midi, end):
    """Start times of the note groups before a time that no other group comes near."""
    times = [midi.seconds(t) for t in midi.onsets]
    groups = []
    for t in times:
        if t >= end:
            break
        if groups and t - groups[-1][-1] <= GROUP:
            groups[-1].append(t)
        else:
            groups.append([t])
    starts = [g[0] for g in groups]
    ends = [g[-1] for g in groups]
    return [starts[i] for i in range(len(groups))
            if (i == 0 or starts[i] - ends[i - 1] >= ISOLATED)
            and (i + 1 == len(groups) or starts[i + 1] - ends[i] >= ISOLATED)]


def rise_detector(energy):
    """The rise, in dB, of the energy in the 3 ms from a frame over the 10 ms that end 2 ms
    before it."""
    prefix = [0.0]
    for e in energy:
        prefix.append(prefix[-1] + e)
    floor = max(energy) * 1e-7 + 1.0  # about -70 dB: silence is no onset

    def rise(i):
        if i < 12 or i + 3 > len(energy):
            return -1e9
        after = (prefix[i + 3] - prefix[i]) / 3
        before = (prefix[i - 2] - prefix[i - 12]) / 10
        return 10 * math.log10((after + floor) / (before + floor))
    return rise


def lags(midi, wav):
    """(MIDI time, how late the onset sounds) for every isolated note group in the first
    45 s whose onset the detector finds, and the number of groups looked at."""
    rise = rise_detector(envelope(wav))
    found = []
    groups = [t for t in note_groups(midi, LONGEST_SECONDS - SEARCH[1])
              if t + SEARCH[0] > 0.012]
    for t in groups:
        frames = range(round((t + SEARCH[0]) * 1000), round((t + SEARCH[1]) * 1000) + 1)
        best = max(frames, key=rise)
        if rise(best) >= RISE_DB:
            found.append((t, best / 1000 - t))
    return found, len(groups)


def first_sound(midi, wav, floor_db=-40.0):
    """How late the first sample above a floor below the peak comes after the first note:
    the renderer's start offset plus the sample's own start."""
    with wave.open(wav) as w:
        channels = w.getnchannels()
        samples = array.array("h", w.readframes(min(w.getnframes(), RATE * 60)))
    if sys.byteorder == "big":
        samples.byteswap()
    floor = max(map(abs, samples), default=0) * 10 ** (floor_db / 20)
    first = next((i // channels for i, s in enumerate(samples) if abs(s) > floor), None)
    return first / RATE - midi.seconds(midi.first_note)


def attack_lag(midi, wav):
    """How late the real instruments sound, for the record: the lag from -30 to +150 ms at
    which the rise of a 5 ms log energy over the 10 ms before sums highest over the starts
    of all note groups in the first 45 s, and the same lag in every 10 s window less it.
    Bowed strings and brass swell instead of starting, so that their figures wander."""
    energy = envelope(wav)
    prefix = [0.0]
    for e in energy:
        prefix.append(prefix[-1] + e)
    floor = max(energy) * 1e-7 + 1.0
    level = [10 * math.log10((prefix[i + 5] - prefix[i]) / 5 + floor)
             for i in range(len(energy) - 5)]
    flux = [0.0] * 10 + [max(0.0, level[i] - level[i - 10]) for i in range(10, len(level))]
    starts = []
    for tick in midi.onsets:
        t = midi.seconds(tick)
        if t >= LONGEST_SECONDS - 0.2:
            break
        if not starts or t - starts[-1] > GROUP:
            starts.append(t)

    def best(times):
        def score(lag):
            return sum(flux[i] for i in (round(t * 1000) + lag for t in times)
                       if 0 <= i < len(flux))
        return max(range(-30, 151), key=score) / 1000

    overall = best(starts)
    windows = []
    for w in range(int(LONGEST_SECONDS // WINDOW) + 1):
        inside = [t for t in starts if w * WINDOW <= t < (w + 1) * WINDOW]
        if len(inside) >= FEWEST_IN_WINDOW:
            windows.append(best(inside) - overall)
    return overall, windows


def alignment(found, looked_at):
    """Median lag, share found, share within 5 ms of the median, and the 10 s windows'
    medians less the median."""
    if not found:
        return {"median": float("nan"), "found": 0.0, "near": 0.0, "windows": []}
    m = statistics.median([lag for _, lag in found])
    windows = []
    for w in range(int(LONGEST_SECONDS // WINDOW) + 1):
        inside = [lag for t, lag in found if w * WINDOW <= t < (w + 1) * WINDOW]
        if len(inside) >= FEWEST_IN_WINDOW:
            windows.append(statistics.median(inside) - m)
    return {"median": m, "found": len(found) / max(looked_at, 1),
            "near": sum(abs(lag - m) <= NEAR_MEDIAN for _, lag in found) / len(found),
            "windows": windows, "count": len(found), "groups": looked_at}


def describe(a):
    return "%+.1fms found %d/%d within5ms %.0f%% windows %s" % (
        1000 * a["median"], a.get("count", 0), a.get("groups", 0), 100 * a["near"],
        ",".join("%+.1f" % (1000 * w) for w in a["windows"]) or "-")


def piece_name(path):
    base = os.path.splitext(os.path.basename(path))[0]
    return "ms" + "".join(part[:1].upper() + part[1:] for part in re.split(r"[^A-Za-z0-9]+",
                                                                              base))


def meters(midi, pickup, until):
    """The meters (as n/d) in force before a time, the pickup's left out."""
    out = []
    for i, (tick, (n, d)) in enumerate(midi.signatures):
        if (i == 0 and pickup) or midi.seconds(tick) >= until:
            continue
        if not out or out[-1] != "%d/%d" % (n, d):
            out.append("%d/%d" % (n, d))
    return out


def process(path, out_dir, work):
    """Renders one demo, checks it and, when it is kept, writes its files. Returns its row
    for scores.txt and whether it was kept."""
    name = piece_name(path)
    data = read_score(path)
    facts = ScoreFacts(data)
    home = os.path.join(work, "home")
    source = os.path.join(work, name + ".mscx")
    copy = os.path.join(work, name + "-woodblock.mscx")
    with open(source, "wb") as f:
        f.write(data)
    with open(copy, "wb") as f:
        f.write(woodblock_copy(data))
    stereo, mid = os.path.join(work, name + ".wav"), os.path.join(work, name + ".mid")
    wood_wav, wood_mid = (os.path.join(work, name + "-woodblock.wav"),
                          os.path.join(work, name + "-woodblock.mid"))
    for src, target in ((source, stereo), (source, mid), (copy, wood_wav), (copy, wood_mid)):
        mscore(src, target, home)
    with open(mid, "rb") as f:
        midi = Midi(f.read())
    with open(wood_mid, "rb") as f:
        same_notes = Midi(f.read()).notes == midi.notes
    pickup = midi.has_pickup(facts.pickup)
    beats = midi.beats(pickup)
    start = midi.seconds(midi.first_note)
    fit = midi.grid_fit(beats, pickup, facts.swing) if beats else 0.0

    wav = os.path.join(work, name + "-mono.wav")
    # -R: sox's dither repeatable, so that a second run writes the same bytes.
    subprocess.run(["sox", "-R", stereo, "-b", "16", "-c", "1", "-r", str(RATE), wav, "trim",
                    "0", str(LONGEST_SECONDS), "norm", "-3"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=RENDER_TIMEOUT)
    wood = alignment(*lags(midi, wood_wav))
    late = first_sound(midi, wood_wav)
    real, real_windows = attack_lag(midi, wav)

    reasons = []
    if start > FIRST_NOTE_BY:
        reasons.append("first note at %.1f s" % start)
    if len(beats) < FEWEST_BEATS:
        reasons.append("%d beats" % len(beats))
    if fit < FEWEST_ON_GRID:
        reasons.append("%.0f %% of notes on the grid" % (100 * fit))
    if not same_notes:
        reasons.append("the woodblock copy exports other notes")
    if (wood["found"] < FEWEST_FOUND or wood["near"] < FEWEST_NEAR
            or any(abs(w) > MOST_DRIFT for w in wood["windows"])):
        reasons.append("the woodblock copy is off its MIDI: " + describe(wood))
    offset = late if abs(late) > LARGEST_UNCORRECTED else 0.0

    until = beats[-1][0] if beats else LONGEST_SECONDS
    tempi = midi.tempi(until)
    row = ("%s file %s first-note %.3f tempo %.1f%s meter %s%s swing %s beats %d on-grid "
           "%.0f%% woodblock-first-sound %+.1fms woodblock-onsets %s real-lag %+.0fms "
           "windows %s offset-applied %+.1fms length %.1fs" % (
               name, os.path.basename(path), start, tempi[0],
               " (%.1f-%.1f, %d changes)" % (min(tempi), max(tempi), len(tempi) - 1)
               if len(set(tempi)) > 1 else "", ",".join(meters(midi, pickup, until)),
               " pickup" if pickup else "",
               ",".join("%d%%" % round(100 * r) for r in facts.swing) or "no", len(beats),
               100 * fit, 1000 * late, describe(wood), 1000 * real,
               ",".join("%+.0f" % (1000 * w) for w in real_windows) or "-", 1000 * offset,
               midi.seconds(midi.last_end)))
    row += " marks %s" % (" | ".join(facts.tempo_texts) or "-")
    if reasons:
        return row + " DROPPED: " + "; ".join(reasons), False
    shutil.copyfile(wav, os.path.join(out_dir, name + ".wav"))
    base = os.path.join(out_dir, name)
    write_lines(base + ".beats", [t + offset for t, _, _ in beats])
    write_lines(base + ".downbeats", [t + offset for t, down, _ in beats if down])
    first_bar = next((per_bar for _, down, per_bar in beats if down), beats[0][2])
    with open(base + ".meter", "w") as f:
        f.write("%d\n" % first_bar)
    return row, True


def main():
    if len(sys.argv) != 3 or sys.argv[2] != "musescore":
        sys.exit(__doc__.split("\n\n")[1])
    out_dir = sys.argv[1]
    install()
    os.makedirs(out_dir, exist_ok=True)
    names, rows = [], []
    paths = sorted(glob.glob(os.path.join(DEMO_DIR, "*.mscx")) +
                   glob.glob(os.path.join(DEMO_DIR, "*.mscz")), key=str.lower)
    with tempfile.TemporaryDirectory() as work:
        for path in paths:
            row, kept = process(path, out_dir, work)
            print(("rendered " if kept else "skipped ") + row, flush=True)
            rows.append(row)
            if kept:
                names.append(piece_name(path))
    rows.append("sound font %s" % os.path.realpath(SOUND_FONT))
    write_set(out_dir, rows, names)


if __name__ == "__main__":
    main()
