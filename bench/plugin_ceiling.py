#!/usr/bin/env python3
"""How far the beat trackers we have could reach on a set, and whether the tracker and the
joint model's pair could be combined.

usage: plugin_ceiling.py DIR JOINT LIST

Only the songs named in LIST ("set song" per line, as plugin_joint's --heldout) count, so
the pair is scored on songs its model did not learn from. DIR holds, for every SET (a
plugin_bench option without its dashes, "xm"; "songs" for the run without one) SET.txt, the
output of `plugin_bench --SET` with aubio and essentia.js, and SET.pair.txt, the output of
`plugin_bench --SET --no-refs --beats JOINT/jointbars`, and if it is there SET.own.txt, the
same with JOINT/joint (the model's own bars). JOINT is plugin_joint's output directory.

Prints, for each set, the mean F, AMLt and downbeat F of the tracker, the pair, aubio and
essentia.js (and the downbeat F of the model's own bars), and of the best of them on each
song: a ceiling for any choice among them made song by song, even one that knew the
answers.

Then it tries the plain ways of choosing between the tracker and the pair by how their
beats relate, without the annotation: take the tracker where its beats are every other one
of the pair's (half), where they fall between the pair's at the same tempo (off-beat), or
where they are twice as many (double). For each way it prints the mean F and how often it
took the tracker, so a rule that helps our generator's songs can be seen to cost the real
ones, or not."""

import bisect
import os
import sys

GROUPS = [
    ("synthetic, held-out half", ["songs", "variants", "heldout"]),
    ("real, held-out half",
     ["demos", "demos-heldout", "midi", "midi-heldout", "msx", "simutrans", "freedink",
      "pianobooster", "mma", "fof", "musescore"]),
    ("Impulse Tracker modules", ["modules"]),
    ("FastTracker 2 and Scream Tracker 3 modules", ["xm"]),
    ("ProTracker modules", ["mod"]),
]
# columns of plugin_bench's table of songs
SONG, F, AMLT, DOWNBEAT = 0, 2, 8, 17
AUBIO, ESSENTIA = 1, 2  # offsets from a metric's own column


def song_rows(path):
    rows = {}
    with open(path) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 18 and cells[SONG] not in ("song", "---"):
                rows[cells[SONG]] = cells
    return rows


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def mean(values):
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def beats(path):
    with open(path) as f:
        return [float(line.split()[0]) for line in f if line.strip()]


def median_period(times):
    gaps = sorted(b - a for a, b in zip(times, times[1:]) if a >= 5.0)
    return gaps[len(gaps) // 2] if gaps else 0.0


def share_near(times, others, tolerance=0.05):
    """The share of times (after 5 s) within tolerance of one of others."""
    times = [t for t in times if t >= 5.0]
    if not times or not others:
        return 0.0
    near = 0
    for t in times:
        i = bisect.bisect_left(others, t)
        if any(0 <= k < len(others) and abs(others[k] - t) < tolerance for k in (i - 1, i)):
            near += 1
    return near / len(times)


def relation(tracker, pair):
    """How the tracker's beats relate to the pair's: "half", "off-beat", "double" or ""."""
    pt, pp = median_period(tracker), median_period(pair)
    if pt == 0.0 or pp == 0.0:
        return ""
    ratio = pt / pp
    if 1.8 < ratio < 2.2 and share_near(tracker, pair) > 0.8:
        return "half"
    if 0.95 < ratio < 1.05 and share_near(tracker, pair) < 0.2:
        return "off-beat"
    if 0.45 < ratio < 0.55 and share_near(pair, tracker) > 0.8:
        return "double"
    return ""


RULES = [("the pair alone", set()), ("tracker where at half", {"half"}),
         ("tracker where off-beat", {"off-beat"}), ("tracker where at half or off-beat",
                                                     {"half", "off-beat"}),
         ("tracker where at half, off-beat or double", {"half", "off-beat", "double"})]


def read_group(out_dir, joint, listed, sets):
    """The group's figures per song, {metric: [[tracker, pair, aubio, essentia.js, the
    model's own bars]]}, and
    per song how the tracker's beats relate to the pair's, with both F-measures."""
    metrics = {"F": [], "AMLt": [], "downbeat F": []}
    chosen = []
    for s in sets:
        set_dir = "plugin-" + s
        paths = [os.path.join(out_dir, s + kind) for kind in (".txt", ".pair.txt")]
        if not all(os.path.exists(p) for p in paths):
            print("skipped %s: no %s or %s" % (s, *paths), file=sys.stderr)
            continue
        tracker, pair = song_rows(paths[0]), song_rows(paths[1])
        own_path = os.path.join(out_dir, s + ".own.txt")
        own = song_rows(own_path) if os.path.exists(own_path) else {}
        for song, t in tracker.items():
            if song not in pair or (set_dir, song) not in listed:
                continue
            p = pair[song]
            for metric, column in (("F", F), ("AMLt", AMLT)):
                metrics[metric].append([number(t[column]), number(p[column]),
                                        number(t[column + AUBIO]),
                                        number(t[column + ESSENTIA]), None])
            own_bars = number(own[song][DOWNBEAT]) if song in own else None
            metrics["downbeat F"].append([number(t[DOWNBEAT]), number(p[DOWNBEAT]), None, None,
                                          own_bars])
            files = [os.path.join(joint, kind, set_dir, song + ".beats")
                     for kind in ("tracker", "jointbars")]
            if all(os.path.exists(f) for f in files):
                how = relation(beats(files[0]), beats(files[1]))
                chosen.append((how, number(t[F]), number(p[F])))
    return metrics, chosen


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out_dir, joint = sys.argv[1], sys.argv[2]
    with open(sys.argv[3]) as f:
        listed = {tuple(line.split()) for line in f if line.strip()}
    print("| set | songs | metric | tracker | pair | aubio | essentia.js | the model's own bars "
          "| best per song | songs where the best reaches 0.90 |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    choices = []
    for name, sets in GROUPS:
        metrics, chosen = read_group(out_dir, joint, listed, sets)
        for metric, rows in metrics.items():
            if not rows:
                continue
            best = [max([v for v in row if v is not None], default=0.0) for row in rows]
            cells = []
            for k in range(5):
                m = mean([row[k] for row in rows])
                cells.append("-" if m is None else "%.3f" % m)
            print("| %s | %d | %s | %s | %.3f | %d |" % (name, len(rows), metric,
                                                         " | ".join(cells), mean(best),
                                                         sum(b >= 0.9 for b in best)))
        if chosen:
            choices.append((name, chosen))
    print()
    print("| set | " + " | ".join(rule for rule, _ in RULES) + " |")
    print("|---|" + "---|" * len(RULES))
    for name, chosen in choices:
        cells = []
        for _, takes in RULES:
            scores = [t if how in takes else p for how, t, p in chosen]
            taken = sum(how in takes for how, _, _ in chosen)
            cells.append("%.3f (%d)" % (mean(scores), taken))
        print("| %s (%d) | %s |" % (name, len(chosen), " | ".join(cells)))


if __name__ == "__main__":
    main()
