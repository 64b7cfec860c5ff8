#!/usr/bin/env python3
"""Writes the beat tracker's sets of real MIDI compositions that we did not write and did not
tune on: the music of Freedoom (package freedoom: the D_* lumps of freedoom1.wad and
freedoom2.wad), of Planet Blupi (package planetblupi-music-midi), of OpenTTD's OpenMSX
(package openttd-openmsx), of Simutrans (package simutrans-data), of FreeDink (package
freedink-data), the lessons of PianoBooster (package pianobooster) and the example songs of
MMA (package mma), rendered with fluidsynth and the FluidR3 GM sound font. The beats
and bars come from the MIDI file itself: its tempo map and its time signatures, so they hold
through every tempo change.

usage: plugin_midi.py OUTPUT_DIR development|heldout|msx|simutrans|freedink|pianobooster|mma
       plugin_midi.py --check    renders a click track of known tempi and meters and checks
                                 that the clicks sound on the computed beats

Installs freedoom, planetblupi-music-midi, openttd-openmsx, simutrans-data, freedink-data,
pianobooster, mma and fluidsynth with apt-get when they are missing (only this benchmark needs them). For every song NAME it leaves NAME.wav
(mono, 44.1 kHz, the first 45 s at most), NAME.beats (one beat time in seconds per line),
NAME.downbeats (the first beat of every bar) and NAME.meter (beats per bar of the first bar)
in OUTPUT_DIR, the list of songs in OUTPUT_DIR/songs.txt and, in OUTPUT_DIR/scores.txt, what
the score says of each: tempi in the first 45 s, meter, whether it has drums, the number of
beats and the share of notes on the grid.

Beats: the quarter note in x/4 and x/2, the dotted quarter in 6/8, 9/8 and 12/8, the eighth
in other x/8 (and likewise for x/16); 4/4 where the file has no time signature. Bars start at
every time signature and every bar length after it. The annotation runs from the first beat
at or after 70 ms before the first note to the last beat that starts before the last note
ends and before 45 s. fluidsynth renders the file rewritten at one tempo, each event at the
time the tempo map gives it (its player slips at tempo changes); --check shows that a
click on every beat then sounds within 6 ms of it. A render that runs past a minute is
stopped and the run fails.

The split and the rule for keeping a song were fixed before any song was rendered or
tracked, and use the score only. Split: within Freedoom and within Planet Blupi the songs
are sorted by lump or file name, and every second one (the second, fourth, ...) is held out;
a lump whose bytes repeat an earlier one is dropped first (Freedoom's D_E2M6 is D_E1M5).
Kept: a song whose first note sounds in the first 15 s, that has at least 16 annotated beats
in the first 45 s, and at least 80 % of whose notes there start within 12 ms of a sixteenth
or an eighth triplet of the beat grid. The last part leaves out files whose tempo map is not the music's:
Freedoom's scores at a nominal 95 BPM and 89 ticks a quarter (about the 140 Hz clock of MUS),
whose notes keep another tempo, and Planet Blupi songs played 20 ticks (60 ms) after the
grid; by chance about a quarter to a half of the notes fit. Songs without drums (no note on
MIDI channel 10 in the first 45 s) are kept, and scores.txt says which they are. MUS lumps
carry no tempo or meter, so their beats would be unknown: they are skipped (Freedoom 0.12
has none).

The msx part is OpenMSX whole, its .mid files in file name order: songs by several
composers, none of them in the development or the held-out part, kept by the same rule. It
is held out whole for a later round's final run; that was decided before any of it was
rendered or tracked. The simutrans part is likewise the music of Simutrans whole (53 songs by
several composers: blues, swing, marches, rock, techno), added as a fresh held-out set after
the tracker of the fourth round was frozen, and kept by the same rule. The freedink part is
the 12 MIDI songs of FreeDink whole, added after that run as the fresh held-out set for the
last change of that round. The pianobooster part is the 9 MIDI files of PianoBooster's piano
courses (exercises and folk tunes for a beginner), added as the fresh held-out set of the
fourth round's fourth part (the phase change) before any of it was rendered or tracked.

The mma part is the example songs of MMA's documentation whole: every .mid file under its
examples folder, made by MMA from its groove library, in path order, a file whose bytes
repeat an earlier one dropped, and kept by the same rule; the grooves' own source patterns
in MMA's library are no songs and stay out. It was added as the fresh held-out set of the
fourth round's fifth part (the slow-level rule) before any of it was rendered or tracked.
MMA starts each file with a quarter of lead-in: 59 of its 63 files have
their first note there, its three 6/8 songs put their time signature there, and in the
examples with drums 778 kicks fall on the file's second and fourth quarters against 243 on
its first and third. Its bars begin there; that was found from the scores after the run, when
every tracker's downbeats missed the file's bar lines."""

import array
import glob
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

from songset import MidiTiming, known_tempo_map, midi_file, write_lines, write_set

RATE = 44100
LONGEST_SECONDS = 45.0
FIRST_NOTE_BY = 15.0
FEWEST_BEATS = 16
FEWEST_ON_GRID = 0.8  # of the notes, on a sixteenth or eighth triplet of the beat grid
EARLY = 0.070  # a beat this much before the first note still counts as its beat
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
WADS = ["/usr/share/games/doom/freedoom1.wad", "/usr/share/games/doom/freedoom2.wad"]
BLUPI_DIR = "/usr/share/planetblupi/music"
MSX_DIR = "/usr/share/games/openttd/baseset/openmsx"
SIMUTRANS_DIR = "/usr/share/games/simutrans/music"
FREEDINK_DIR = "/usr/share/games/dink/dink/Sound"
PIANOBOOSTER_DIR = "/usr/share/doc/pianobooster/courses"
MMA_DIR = "/usr/share/doc/mma/examples"
WHOLE = ("msx", "simutrans", "freedink", "pianobooster", "mma")  # packages held out whole, each a part of its own
RENDER_TIMEOUT = 60  # seconds; a render takes about one, but a held voice once never ended


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=RENDER_TIMEOUT)


def install():
    if (all(map(os.path.exists,
                WADS + [BLUPI_DIR, MSX_DIR, SIMUTRANS_DIR, FREEDINK_DIR, PIANOBOOSTER_DIR,
                        MMA_DIR, SOUND_FONT]))
            and shutil.which("fluidsynth")):
        return
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", "freedoom",
                           "planetblupi-music-midi", "openttd-openmsx", "simutrans-data",
                           "freedink-data", "pianobooster", "mma", "fluidsynth",
                           "fluid-soundfont-gm", "sox"],
                   check=True, env=env)


def wad_music(path):
    """(name, bytes) of the D_* lumps of a WAD: a 12-byte header ("IWAD" or "PWAD", lump
    count, directory offset) and a directory of 16-byte entries (offset, size, 8-char name)."""
    data = open(path, "rb").read()
    kind, count, directory = struct.unpack_from("<4sii", data, 0)
    if kind not in (b"IWAD", b"PWAD"):
        raise ValueError(path + " is no WAD")
    lumps = []
    for i in range(count):
        offset, size, name = struct.unpack_from("<ii8s", data, directory + 16 * i)
        name = name.split(b"\0")[0].decode("ascii", "replace")
        if name.startswith("D_"):
            lumps.append((name, data[offset:offset + size]))
    return lumps


class Score(MidiTiming):
    """A MIDI file's timing, and when its notes and its drums sound."""

    def __init__(self, data):
        super().__init__(data)
        self.onsets = [tick for tick, _, _ in self.notes]
        self.drum_onsets = [tick for tick, channel, _ in self.notes if channel == 9]
        if not self.onsets:
            raise ValueError("no notes")
        self.first_note = min(self.onsets)

    def drums(self):
        """Whether a drum (MIDI channel 10) sounds in the first 45 s."""
        return bool(self.drum_onsets) and self.seconds(min(self.drum_onsets)) < LONGEST_SECONDS

    def beats(self):
        """(seconds, is a downbeat, beats per bar) for every beat of the annotation."""
        begin = self.seconds(self.first_note) - EARLY
        end = min(self.seconds(self.last_end), LONGEST_SECONDS)
        out = []
        for t, down, per_bar in self.beat_grid():
            if t >= end:
                break
            if t >= begin:
                out.append((t, down, per_bar))
        return out

    def bars_after_lead_in(self):
        """MMA begins every file with a quarter of lead-in under a 4/4 time signature and
        starts its first bar after it, where a song's own time signature also goes: the bars
        begin a quarter into the file."""
        moved = [(max(tick, self.division), meter) for tick, meter in self.signatures]
        self.signatures = [(0, self.signatures[0][1])]
        for tick, meter in moved:
            if tick == self.signatures[-1][0] and tick > 0:
                self.signatures.pop()
            self.signatures.append((tick, meter))

    def grid_fit(self, beats):
        """The share of the notes in the annotation's span that start within 12 ms of a
        sixteenth or an eighth triplet of the grid: about half or less by chance, when the
        file's tempo is not the music's (Freedoom's scores converted from MUS run at a
        nominal tempo)."""
        begin, end = beats[0][0] - EARLY, beats[-1][0] + 1.0
        near = total = 0
        for tick in self.onsets:
            t = self.seconds(tick)
            if not begin <= t < end:
                continue
            start = max(s for s, _ in self.signatures if s <= tick)
            total += 1
            for step in (self.division / 4, self.division / 3):
                grid = start + round((tick - start) / step) * step
                if abs(self.seconds(grid) - t) <= 0.012:
                    near += 1
                    break
        return near / max(total, 1)

    def retimed(self, channels=range(16)):
        """The file again at one tempo, every event where the tempo map puts it, and nothing
        after 46 s: fluidsynth's player loses up to a few milliseconds at every tempo change,
        and some files send one every few beats."""
        division, per_second = 960, 1920  # 120 BPM: about half a millisecond a tick
        cut = round((LONGEST_SECONDS + 1) * per_second)
        # Silence at the cut, after every note: fluidsynth renders on while a voice sounds.
        conductor = [(0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))] + [
            (cut, bytes([0xB0 | channel, control, 0]))
            for channel in range(16) for control in (123, 120)]
        tracks = [[(tick, e) for tick, e in ((round(self.seconds(t) * per_second), e)
                                             for t, e in events)
                   if tick < cut and (e[0] >= 0xF0 or e[0] & 0x0F in channels)]
                  for events in self.tracks]
        return midi_file(division, [conductor] + tracks)


def songs():
    """For each package, its songs as (package, name, MIDI bytes) in split order."""
    packages = {"freedoom": [], "blupi": [], "msx": [], "simutrans": [], "freedink": [],
                "pianobooster": [], "mma": []}
    seen = set()
    for wad in WADS:
        for lump, data in wad_music(wad):
            if data[:4] == b"MUS\x1a":
                print("skipped", wad, lump, "(MUS: no tempo or meter)", flush=True)
                continue
            digest = hashlib.sha1(data).hexdigest()
            if digest not in seen:
                seen.add(digest)
                packages["freedoom"].append((lump, "freedoom" + lump[2:], data))
    for path in glob.glob(os.path.join(BLUPI_DIR, "*.mid")):
        base = os.path.splitext(os.path.basename(path))[0]
        packages["blupi"].append((os.path.basename(path), "blupi" + base,
                                  open(path, "rb").read()))
    for path in glob.glob(os.path.join(MSX_DIR, "*.mid")):
        base = os.path.splitext(os.path.basename(path))[0]
        packages["msx"].append((os.path.basename(path), "msx" + base, open(path, "rb").read()))
    for path in glob.glob(os.path.join(SIMUTRANS_DIR, "*.mid")):
        base = os.path.splitext(os.path.basename(path))[0].split("-", 1)[-1]
        packages["simutrans"].append((os.path.basename(path), "simutrans" + base,
                                      open(path, "rb").read()))
    for path in glob.glob(os.path.join(FREEDINK_DIR, "*.mid")):
        base = os.path.splitext(os.path.basename(path))[0]
        packages["freedink"].append((os.path.basename(path), "freedink" + base,
                                     open(path, "rb").read()))
    for path in glob.glob(os.path.join(PIANOBOOSTER_DIR, "*", "*.mid")):
        course = os.path.basename(os.path.dirname(path))
        base = os.path.splitext(os.path.basename(path))[0]
        packages["pianobooster"].append((course + "/" + os.path.basename(path),
                                         "piano" + course[:7] + base, open(path, "rb").read()))
    for path in sorted(glob.glob(os.path.join(MMA_DIR, "**", "*.mid"), recursive=True)):
        relative = os.path.relpath(path, MMA_DIR)
        data = open(path, "rb").read()
        digest = hashlib.sha1(data).hexdigest()
        if digest in seen:
            print("skipped", relative, "(its bytes repeat an earlier file)", flush=True)
            continue
        seen.add(digest)
        packages["mma"].append((relative, "mma" + os.path.splitext(relative)[0], data))
    for package, entries in packages.items():
        entries.sort(key=lambda e: e[0].lower())
        packages[package] = [(package, re.sub(r"[^A-Za-z0-9]", "", name), data)
                             for _, name, data in entries]
    return packages


def split(entries):
    """Every second song in name order is held out."""
    return ([e for i, e in enumerate(entries) if i % 2 == 0],
            [e for i, e in enumerate(entries) if i % 2 == 1])


def render(score, wav, work, channels=range(16)):
    """Mono 16-bit, the first 45 s. Rendered as floats so that a loud song does not clip
    before it is normalised."""
    mid, stereo = os.path.join(work, "song.mid"), os.path.join(work, "stereo.wav")
    with open(mid, "wb") as f:
        f.write(score.retimed(channels))
    run("fluidsynth", "-n", "-i", "-q", "-O", "float", "-F", stereo, "-r", str(RATE),
        "-g", "0.6", SOUND_FONT, mid)
    run("sox", stereo, "-b", "16", "-c", "1", "-r", str(RATE), wav, "trim", "0",
        str(LONGEST_SECONDS), "norm", "-3")


def first_sound(wav, floor_db=-40.0):
    """Time of the first sample above a floor below the peak, in seconds."""
    with wave.open(wav) as w:
        samples = array.array("h", w.readframes(w.getnframes()))
    peak = max(map(abs, samples), default=0)
    floor = peak * 10 ** (floor_db / 20)
    return next((i / RATE for i, s in enumerate(samples) if abs(s) > floor), None)


def write_song(out_dir, name, score, beats, work):
    wav = os.path.join(out_dir, name + ".wav")
    if not os.path.exists(wav):
        render(score, wav, work)
    base = os.path.join(out_dir, name)
    write_lines(base + ".beats", [t for t, _, _ in beats])
    write_lines(base + ".downbeats", [t for t, down, _ in beats if down])
    with open(base + ".meter", "w") as f:
        f.write("%d\n" % beats[0][2])


def lateness(score, work):
    """How late the first note sounds, and the first drum note of the drums alone: the
    first can be a slow pad, the drums start at once."""
    wav = os.path.join(work, "check.wav")
    render(score, wav, work)
    late = [first_sound(wav) - score.seconds(score.first_note)]
    if score.drums():
        render(score, wav, work, channels=[9])
        late.append(first_sound(wav) - score.seconds(min(score.drum_onsets)))
    return late


def check():
    """Clicks on every beat of 2 bars of 4/4 at 120, 4 bars of 6/8 at 80 and 4 bars of 3/4
    at 150 that turns 100 in its second bar, the tempi in one track and the clicks in
    another. The annotation must hold exactly these beats, and every click must sound
    within 6 ms of its beat (fluidsynth starts a note 2 to 5 ms late: its 64-sample
    blocks and the sample's own start)."""
    division, conductor, _, expected, ticks = known_tempo_map()
    clicks = []
    for tick, (_, down) in zip(ticks, expected):
        clicks += [(tick, bytes([0x99, 76, 127 if down else 90])),
                   (tick + division // 4, bytes([0x89, 76, 0]))]
    # The last click ends a sixteenth after its beat: the annotation stops there.
    data = midi_file(division, [conductor, clicks])
    score = Score(data)
    beats = score.beats()
    assert len(beats) == len(expected), (len(beats), len(expected))
    for (t, down, _), (want, want_down) in zip(beats, expected):
        assert abs(t - want) < 1e-9 and down == want_down, (t, down, want, want_down)
    assert [b[2] for b in beats[:8]] == [4] * 8 and beats[8][2] == 2 and beats[16][2] == 3
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "clicks.wav")
        render(score, wav, work)
        with wave.open(wav) as w:
            samples = array.array("h", w.readframes(w.getnframes()))
    worst = 0.0
    for t, _ in expected:
        # The click's onset: the first sample above a quarter of its window's peak.
        lo, hi = max(int((t - 0.05) * RATE), 0), int((t + 0.05) * RATE)
        window = [abs(s) for s in samples[lo:hi]]
        onset = (lo + next(i for i, s in enumerate(window) if s > max(window) / 4)) / RATE
        worst = max(worst, abs(onset - t))
        assert abs(onset - t) < 0.006, (t, onset)
    print("check passed: %d beats exact, clicks within %.1f ms of them" %
          (len(expected), worst * 1000))


def main():
    if sys.argv[1:2] == ["--check"]:
        install()
        return check()
    out_dir = sys.argv[1]
    which = sys.argv[2] if len(sys.argv) > 2 else "development"
    install()
    part = 1 if which == "heldout" else 0
    os.makedirs(out_dir, exist_ok=True)
    names, rows = [], []
    with tempfile.TemporaryDirectory() as work:
        for package, entries in songs().items():
            if (package in WHOLE or which in WHOLE) and package != which:
                continue  # a package held out whole is a part of its own, in no other part
            for _, name, data in entries if which in WHOLE else split(entries)[part]:
                try:
                    score = Score(data)
                except (ValueError, IndexError, struct.error) as e:
                    print("skipped", name, "(%s)" % e, flush=True)
                    continue
                if package == "mma":
                    score.bars_after_lead_in()
                beats = score.beats()
                start = score.seconds(score.first_note)
                fit = score.grid_fit(beats) if beats else 0.0
                if start > FIRST_NOTE_BY or len(beats) < FEWEST_BEATS or fit < FEWEST_ON_GRID:
                    print("skipped", name, "(first note %.1f s, %d beats, %.0f %% of notes on "
                          "the grid)" % (start, len(beats), 100 * fit), flush=True)
                    continue
                write_song(out_dir, name, score, beats, work)
                tempi = score.tempi(beats[-1][0])
                rows.append("%s %s first-note %.3f tempo %.1f%s meter %d drums %s beats %d "
                            "on-grid %.0f%%" % (
                                name, package, start, tempi[0],
                                " (%.1f-%.1f)" % (min(tempi), max(tempi))
                                if len(set(tempi)) > 1 else "", beats[0][2],
                                "yes" if score.drums() else "no", len(beats), 100 * fit))
                if part == 0 and which not in WHOLE:
                    # On the development part only: do notes sound where the tempo map puts
                    # them?
                    rows[-1] += " late" + "".join(" %+.1fms" % (1000 * t)
                                                  for t in lateness(score, work))
                print("rendered", rows[-1], flush=True)
                names.append(name)
    write_set(out_dir, rows, names)


if __name__ == "__main__":
    main()
