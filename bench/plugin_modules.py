#!/usr/bin/env python3
"""Writes the beat tracker's sets of tracker modules, songs by many composers of Debian's game
packages that we did not write and did not tune on. Each set is held out whole: it was
added, and its rules below fixed, before any of it was rendered or tracked.

usage: plugin_modules.py OUTPUT_DIR modules|xm|mod
  modules: every Impulse Tracker module (.it) of pingus-data, biniax2-data, cuyo-data,
           madbomber-data, tomatoes-data and gltron
  xm:      every FastTracker 2 (.xm) and Scream Tracker 3 (.s3m) module of nineteen other
           game packages (PACKAGES below), added after the modules set's run
  mod:     every ProTracker module (.mod) of fifteen game packages, added after the xm
           set's run had chosen the joint model's defaults, to score that choice blind

The packages are fetched with apt-get download and unpacked into OUTPUT_DIR/packages, not
installed; libopenmpt0 is installed with apt-get when it is missing (only this benchmark
needs them). libopenmpt renders each module (mono, 44.1 kHz, the first 45 s at most) and
reports the row it plays, so the beats come from the player itself and hold through every
speed, tempo, pattern break and loop the module has. For every song NAME it leaves NAME.wav,
NAME.beats, NAME.downbeats and NAME.meter in OUTPUT_DIR, the list of songs in songs.txt and,
in scores.txt, what the module says of each. A module whose bytes repeat an earlier one is
dropped.

Beats and bars: a module has no meter, but an Impulse Tracker composer sets the rows a beat
and a bar span in the editor's row highlights (the file's PHiligt; unset, 4 and 16). The
other formats keep no highlights: their beat and bar are the 4 and 16 rows that tracker
editors highlight by default. A beat is every row whose number in its pattern is a multiple
of the beat's rows, and a bar starts at every multiple of the bar's. Where that beat would be
faster than 200 BPM at the median length of the rows played (some composers highlight
eighths), a beat spans twice the rows, and again, until it is not. A bar that is not a whole
number of 2 to 6 beats is taken as 4 beats. The annotation runs from the first beat at or
after 70 ms before the first note to the last beat at or before the last note in the first
45 s. Kept: a song whose first note sounds in the first 15 s and that has at least 16
annotated beats."""

import ctypes
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import wave

from songset import write_lines, write_set

RATE = 44100
LONGEST_SECONDS = 45.0
FIRST_NOTE_BY = 15.0
FEWEST_BEATS = 16
EARLY = 0.070  # a beat this much before the first note still counts as its beat
FASTEST_BEAT = 200.0  # BPM
CHUNK = 44  # frames rendered between two looks at the row: 1 ms
PACKAGES = {
    "modules": (["pingus-data", "biniax2-data", "cuyo-data", "madbomber-data", "tomatoes-data",
                 "gltron"], (".it",)),
    "xm": (["pekka-kana-2-data", "heroes-sound-tracks", "gl-117-data", "flobopuyo",
            "rafkill-data", "pachi-data", "bomberclone-data", "vodovod", "penguin-command",
            "njam-data", "bb", "solarwolf", "ri-li-data", "gemdropx", "dodgindiamond2", "vor",
            "vectoroids", "pathogen", "monsterz-data"], (".xm", ".s3m")),
    "mod": (["ironseed-data", "tecnoballz-data", "freedroid-data", "rockdodger",
             "circuslinux-data", "open-invaders-data", "tuxtype-data", "tuxmath-data",
             "madbomber-data", "gemdropx", "bugsquish", "ri-li-data", "rafkill-data",
             "bomberclone-data", "black-box"], (".mod",)),
}
NOTE_COMMAND = 0  # libopenmpt's OPENMPT_MODULE_COMMAND_NOTE
HIGHEST_NOTE = 120  # above are note off, cut and fade


def fetch(out_dir, packages, extensions):
    """The packages' modules, unpacked under out_dir/packages, in path order."""
    root = os.path.join(out_dir, "packages")
    if not os.path.isdir(root):
        debs = os.path.join(out_dir, "debs")
        os.makedirs(debs, exist_ok=True)
        subprocess.run(["apt-get", "download"] + packages, cwd=debs, check=True)
        for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return sorted(os.path.join(folder, f) for folder, _, files in os.walk(root)
                  for f in files if f.lower().endswith(extensions))


def libopenmpt():
    try:
        lib = ctypes.CDLL("libopenmpt.so.0")
    except OSError:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends",
                               "libopenmpt0"], check=True, env=env)
        lib = ctypes.CDLL("libopenmpt.so.0")
    module = ctypes.c_void_p
    lib.openmpt_module_create_from_memory2.restype = module
    lib.openmpt_module_create_from_memory2.argtypes = [
        ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
        ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.c_void_p, ctypes.c_void_p]
    lib.openmpt_module_destroy.argtypes = [module]
    lib.openmpt_module_read_mono.restype = ctypes.c_size_t
    lib.openmpt_module_read_mono.argtypes = [module, ctypes.c_int32, ctypes.c_size_t,
                                             ctypes.c_void_p]
    for name in ("row", "order", "pattern", "speed", "tempo"):
        f = getattr(lib, "openmpt_module_get_current_" + name)
        f.restype = ctypes.c_int32
        f.argtypes = [module]
    lib.openmpt_module_get_num_channels.restype = ctypes.c_int32
    lib.openmpt_module_get_num_channels.argtypes = [module]
    lib.openmpt_module_get_pattern_row_channel_command.restype = ctypes.c_uint8
    lib.openmpt_module_get_pattern_row_channel_command.argtypes = [
        module, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int]
    return lib


def highlights(data):
    """Rows a beat and a bar span: an IT header's row highlights, or the editors' default."""
    if data[:4] != b"IMPM":
        return 4, 16
    beat, bar = data[0x1E], data[0x1F]
    return (beat or 4), (bar or 16)


def render(lib, data, wav):
    """Renders the module into wav and returns every row it plays as (seconds, pattern, row,
    has a note), with the speed and tempo it starts at."""
    error = ctypes.c_int(0)
    mod = lib.openmpt_module_create_from_memory2(data, len(data), None, None, None, None,
                                                 ctypes.byref(error), None, None)
    if not mod:
        raise ValueError("libopenmpt cannot read it (error %d)" % error.value)
    try:
        channels = lib.openmpt_module_get_num_channels(mod)
        speed = lib.openmpt_module_get_current_speed(mod)
        tempo = lib.openmpt_module_get_current_tempo(mod)
        buffer = (ctypes.c_int16 * CHUNK)()
        frames, last, rows = 0, None, []
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            while frames < LONGEST_SECONDS * RATE:
                pattern = lib.openmpt_module_get_current_pattern(mod)
                row = lib.openmpt_module_get_current_row(mod)
                key = (lib.openmpt_module_get_current_order(mod), row)
                if key != last:
                    note = any(0 < lib.openmpt_module_get_pattern_row_channel_command(
                        mod, pattern, row, c, NOTE_COMMAND) <= HIGHEST_NOTE
                        for c in range(channels))
                    rows.append((frames / RATE, pattern, row, note))
                    last = key
                got = lib.openmpt_module_read_mono(mod, RATE, CHUNK, buffer)
                if got == 0:
                    break
                w.writeframes(bytes(buffer)[:2 * got])
                frames += got
    finally:
        lib.openmpt_module_destroy(mod)
    return rows, speed, tempo


def grid(rows, beat_rows, bar_rows):
    """Beats as (seconds, is a downbeat, beats a bar) between the first and the last note."""
    notes = [t for t, _, _, note in rows if note]
    if not notes:
        return []
    meter = bar_rows // beat_rows if bar_rows % beat_rows == 0 else 0
    if not 2 <= meter <= 6:
        meter, bar_rows = 4, 4 * beat_rows
    return [(t, row % bar_rows == 0, meter) for t, _, row, _ in rows
            if row % beat_rows == 0 and notes[0] - EARLY <= t <= notes[-1]]


def main():
    out_dir, part = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "modules"
    os.makedirs(out_dir, exist_ok=True)
    lib = libopenmpt()
    names, scores, seen = [], [], set()
    for path in fetch(out_dir, *PACKAGES[part]):
        stem, extension = os.path.splitext(os.path.basename(path))
        name = extension[1:].lower() + "".join(c for c in stem if c.isalnum())
        while name in names:
            name += "b"
        with open(path, "rb") as f:
            data = f.read()
        digest = hashlib.sha1(data).hexdigest()
        if digest in seen:
            print("skipped", name, "(the same bytes as an earlier module)", flush=True)
            continue
        seen.add(digest)
        wav = os.path.join(out_dir, name + ".wav")
        try:
            rows, speed, tempo = render(lib, data, wav)
        except ValueError as e:
            print("skipped", name, "(%s)" % e, flush=True)
            continue
        beat_rows, bar_rows = highlights(data)
        lengths = sorted(b[0] - a[0] for a, b in zip(rows, rows[1:]))
        row_seconds = lengths[len(lengths) // 2] if lengths else 2.5 * speed / tempo
        while 60.0 / (beat_rows * row_seconds) > FASTEST_BEAT:
            beat_rows *= 2
        beats = grid(rows, beat_rows, bar_rows)
        first = next((t for t, _, _, note in rows if note), LONGEST_SECONDS)
        if first > FIRST_NOTE_BY or len(beats) < FEWEST_BEATS:
            print("skipped", name, "(first note %.1f s, %d beats)" % (first, len(beats)),
                  flush=True)
            os.remove(wav)
            continue
        base = os.path.join(out_dir, name)
        write_lines(base + ".beats", [t for t, _, _ in beats])
        write_lines(base + ".downbeats", [t for t, down, _ in beats if down])
        with open(base + ".meter", "w") as f:
            f.write("%d\n" % beats[0][2])
        package = os.path.relpath(path, os.path.join(out_dir, "packages")).split(os.sep)
        scores.append("%s %s speed %d tempo %d highlight %d/%d beat-rows %d tempo %.1f meter "
                      "%d first-note %.3f beats %d" % (
                          name, "/".join(package[-3:-1]), speed, tempo, *highlights(data),
                          beat_rows, 60.0 / (beat_rows * row_seconds), beats[0][2], first,
                          len(beats)))
        print("rendered", scores[-1], flush=True)
        names.append(name)
    write_set(out_dir, scores, names)


if __name__ == "__main__":
    if shutil.which("apt-get") is None:
        sys.exit("plugin_modules.py needs apt-get to fetch the game packages")
    main()
