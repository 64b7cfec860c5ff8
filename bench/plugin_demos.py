#!/usr/bin/env python3
"""Writes the beat tracker's sets of real compositions that we did not write: the demo
projects Debian packages with LMMS (lmms-common) and the demo songs of Hydrogen
(hydrogen-data), rendered headless. Their tempo and meter come from the project files, and
every one of them holds one tempo from start to end, so the beats are known exactly.

usage: plugin_demos.py OUTPUT_DIR development|heldout

Installs lmms and hydrogen with apt-get when they are missing (only this benchmark needs
them). For every song NAME it leaves NAME.wav (mono, 44.1 kHz, the first 45 s at most),
NAME.beats (one beat time in seconds per line, from the first sound to the last),
NAME.downbeats (the first beat of every bar) and NAME.meter (beats per bar) in OUTPUT_DIR,
and the list of songs in OUTPUT_DIR/songs.txt.

The split into development and held-out songs was fixed before any song was rendered or
scored: within each package the projects are sorted by file name, and every third one
(the third, sixth, ...) is held out."""

import array
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave
import xml.etree.ElementTree as ElementTree
import zlib

RATE = 44100
LONGEST_SECONDS = 45.0
TICKS_PER_BEAT = 48  # LMMS counts 48 ticks to the quarter note
LMMS_DIRS = ["/usr/share/lmms/projects/demos", "/usr/share/lmms/projects/shorties"]
HYDROGEN_DIR = "/usr/share/hydrogen/data/demo_songs"
SILENCE_DB = -45.0  # below the song's peak: where the music has not started or has ended
HOP = 441  # 10 ms at 44.1 kHz, for finding the first and last sound


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def install():
    if shutil.which("lmms") and shutil.which("h2cli") and os.path.isdir(HYDROGEN_DIR):
        return
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", "lmms",
                           "hydrogen", "hydrogen-data"], check=True, env=env)


def lmms_project_text(path):
    data = open(path, "rb").read()
    if path.endswith(".mmpz"):
        data = zlib.decompress(data[4:])  # qCompress: 4-byte length, then zlib
    return data.decode("utf-8", "replace")


def lmms_tempo(path):
    head = re.search(r"<head[^>]*>", lmms_project_text(path)).group(0)
    field = lambda name: int(re.search(name + r'="(\d+)"', head).group(1))
    numerator = field("timesig_numerator")
    denominator = field("timesig_denominator")
    # LMMS counts its tempo in quarter notes; a bar holds numerator / denominator whole notes.
    beats_per_bar = numerator * 4 // denominator if denominator <= 4 else numerator
    return float(field("bpm")), beats_per_bar


def hydrogen_tempo(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    bpm = float(re.search(r"<bpm>\s*([\d.]+)", text).group(1))
    sizes = [int(s) for s in re.findall(r"<size>\s*(\d+)", text)]
    # 48 ticks per quarter note; the longest pattern is a bar
    return bpm, max(sizes) // 48 if sizes else 4


def split(paths):
    """Every third project in name order is held out."""
    paths = sorted(paths, key=lambda p: os.path.basename(p).lower())
    return ([p for i, p in enumerate(paths) if i % 3 != 2],
            [p for i, p in enumerate(paths) if i % 3 == 2])


def song_name(prefix, path):
    base = os.path.splitext(os.path.basename(path))[0]
    return prefix + re.sub(r"[^A-Za-z0-9]", "", base)


def sound_span(path):
    """First and last 10 ms frame above the silence floor, in seconds."""
    with wave.open(path) as w:
        samples = array.array("h", w.readframes(w.getnframes()))
    frames = [max((abs(s) for s in samples[i:i + HOP]), default=0)
              for i in range(0, len(samples), HOP)]
    peak = max(frames, default=0)
    if peak == 0:
        return None
    floor = peak * 10 ** (SILENCE_DB / 20)
    loud = [i for i, v in enumerate(frames) if v >= floor]
    return loud[0] * HOP / RATE, (loud[-1] + 1) * HOP / RATE


def annotate(out_dir, name, bpm, beats_per_bar):
    wav = os.path.join(out_dir, name + ".wav")
    span = sound_span(wav)
    if span is None:
        return False
    period = 60.0 / bpm
    first, last = span
    # Projects start on a bar line at 0 s; the annotation runs from the first beat at or
    # just before the first sound to the last beat before the sound ends.
    k = int(first / period + 0.25)
    beats, downbeats = [], []
    while k * period <= last:
        beats.append(k * period)
        if k % beats_per_bar == 0:
            downbeats.append(k * period)
        k += 1
    with open(os.path.join(out_dir, name + ".beats"), "w") as f:
        f.write("".join("%.4f\n" % t for t in beats))
    with open(os.path.join(out_dir, name + ".downbeats"), "w") as f:
        f.write("".join("%.4f\n" % t for t in downbeats))
    with open(os.path.join(out_dir, name + ".meter"), "w") as f:
        f.write("%d\n" % beats_per_bar)
    return True


def cached(out_dir, name):
    return all(os.path.exists(os.path.join(out_dir, name + suffix))
               for suffix in (".wav", ".beats", ".downbeats", ".meter"))


def to_mono(rendered, out_dir, name):
    wav = os.path.join(out_dir, name + ".wav")
    run("sox", rendered, "-b", "16", "-c", "1", "-r", str(RATE), wav, "trim", "0",
        str(LONGEST_SECONDS), "norm", "-3")
    return wav


def shortened_project(path, seconds, bpm):
    """The project without the song-editor clips that start after the first seconds: LMMS
    renders a song to its last clip, and the loop markers do not shorten a render."""
    root = ElementTree.fromstring(lmms_project_text(path))
    ticks = int(seconds * bpm / 60.0 + 1) * TICKS_PER_BEAT
    for track in root.findall("./song/trackcontainer/track"):
        for clip in list(track):
            if "pos" in clip.attrib and int(clip.get("pos")) >= ticks:
                track.remove(clip)
    return ElementTree.tostring(root, encoding="unicode")


def render_lmms(path, out_dir, work):
    """Renders the first seconds only, with the fastest interpolation (the beats do not
    depend on it)."""
    name = song_name("lmms", path)
    if cached(out_dir, name):
        return name
    bpm, beats_per_bar = lmms_tempo(path)
    project = os.path.join(work, name + ".mmp")
    with open(project, "w", encoding="utf-8") as f:
        f.write(shortened_project(path, LONGEST_SECONDS, bpm))
    rendered = os.path.join(work, name + ".wav")
    run("nice", "-n", "15", "lmms", "--allowroot", "-r", project, "-o", rendered, "-f", "wav",
        "-i", "linear", "-x", "1")
    to_mono(rendered, out_dir, name)
    return name if annotate(out_dir, name, bpm, beats_per_bar) else None


def render_hydrogen(path, out_dir, work):
    name = song_name("h2", path)
    if cached(out_dir, name):
        return name
    rendered = os.path.join(work, name + ".wav")
    run("nice", "-n", "15", "h2cli", "-d", "auto", "-s", path, "-o", rendered)
    to_mono(rendered, out_dir, name)
    bpm, beats_per_bar = hydrogen_tempo(path)
    return name if annotate(out_dir, name, bpm, beats_per_bar) else None


def main():
    out_dir = sys.argv[1]
    which = sys.argv[2] if len(sys.argv) > 2 else "development"
    install()
    lmms = split(p for d in LMMS_DIRS for p in glob.glob(os.path.join(d, "**", "*.mmp*"),
                                                         recursive=True))
    hydrogen = split(glob.glob(os.path.join(HYDROGEN_DIR, "*.h2song")))
    part = 1 if which == "heldout" else 0
    os.makedirs(out_dir, exist_ok=True)
    names = []
    with tempfile.TemporaryDirectory() as work:
        for renderer, paths in ((render_lmms, lmms[part]), (render_hydrogen, hydrogen[part])):
            for path in paths:
                try:
                    name = renderer(path, out_dir, work)
                except subprocess.CalledProcessError:
                    name = None
                print("rendered" if name else "skipped", path, flush=True)
                if name:
                    names.append(name)
    with open(os.path.join(out_dir, "songs.txt"), "w") as f:
        f.write("".join(n + "\n" for n in names))


if __name__ == "__main__":
    main()
