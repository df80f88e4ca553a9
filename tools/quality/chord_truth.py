#!/usr/bin/env python3
"""Scores chord recognition against the chords mma plays in its example songs.

    chord_truth.py make FOLDER
    chord_truth.py score FOLDER [--style S ...] [--songtool PATH] [-j N] [--files]

`make` turns every example song of Debian's mma into FOLDER/NAME.mid with
"Lyric Chords=On", so that each bar's chord line (one word a beat, "/" for
the chord going on) is in the file as lyrics beside the music. `score` names
the chords of each file with `songtool dump --chords STYLE` and prints the
share of eighth-note steps, where mma plays a chord, at which the name in
force has mma's root and quality (major, minor, diminished, augmented,
suspended), and the share with its root alone. Steps under "N.C." are left
out. Files whose own lyrics hold words are left out of `make`.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from quality import read_varlen

TICKS = 480  # per quarter, as songtool dumps
EXAMPLES = "/usr/share/doc/mma/examples"


def lyrics(path):
    """The file's division and its lyric events as (tick, text), in time order."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise ValueError(f"{path}: not a MIDI file")
    _, tracks, division = struct.unpack(">HHH", data[8:14])
    pos, out = 8 + struct.unpack(">I", data[4:8])[0], []
    for _ in range(tracks):
        length = struct.unpack(">I", data[pos + 4 : pos + 8])[0]
        p, end, tick, status = pos + 8, pos + 8 + length, 0, 0
        pos = end
        while p < end:
            delta, p = read_varlen(data, p)
            tick += delta
            if data[p] == 0xFF:
                kind = data[p + 1]
                size, p = read_varlen(data, p + 2)
                if kind == 0x05:
                    out.append((tick, data[p : p + size].decode("latin-1")))
                p += size
            elif data[p] in (0xF0, 0xF7):
                size, p = read_varlen(data, p + 1)
                p += size
            else:
                if data[p] & 0x80:
                    status = data[p]
                    p += 1
                p += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
    return division, sorted(out)


def truth(path):
    """mma's chords as (tick at 480 a quarter, name): a bar's words are its beats."""
    division, events = lyrics(path)
    bars, bar = [], []
    for tick, text in events:
        word = text.strip()
        if word:
            bar.append((tick, word))
        elif bar:  # mma ends each bar's words with a line break
            bars.append(bar)
            bar = []
    if bar:
        bars.append(bar)
    chords = []
    for i, bar in enumerate(bars):
        start, beats = bar[0][0], len(bar)
        if i + 1 < len(bars):
            span = bars[i + 1][0][0] - start
        else:  # the line break takes a word's room at the end
            span = (bar[1][0] - start) * (beats + 1) if beats > 1 else 4 * division
        for j, (_, word) in enumerate(bar):
            if word != "/":
                chords.append((int((start + j * span / beats) * TICKS / division), word))
    return chords


PITCH = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def root_and_quality(name):
    match = re.match(r"([A-G])([#b]?)(.*)", name or "")
    if not match:
        return None
    root = (PITCH[match[1]] + {"#": 1, "b": -1, "": 0}[match[2]]) % 12
    suffix = match[3].split("/")[0]
    minor = suffix.startswith("m") and not suffix.startswith(("maj", "ma"))
    if "sus" in suffix:
        quality = "sus"
    elif suffix.startswith(("dim", "o")) or (minor and "b5" in suffix):
        quality = "dim"
    elif suffix.startswith(("aug", "+")) or "#5" in suffix:
        quality = "aug"
    else:
        quality = "min" if minor else "maj"
    return root, quality


def in_force(chords, tick):
    current = None
    for at, name in chords:
        if at > tick:
            break
        current = name
    return current


def make(folder):
    os.makedirs(folder, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        # mma reads an example's includes relative to the song: work in a copy.
        shutil.copytree(EXAMPLES, os.path.join(work, "examples"))
        for song in sorted(glob.glob(os.path.join(work, "examples", "**", "*.mma"), recursive=True)):
            name = f"{os.path.basename(os.path.dirname(song))}-{os.path.basename(song)[:-4]}"
            if name.startswith("lyrics-"):
                continue  # their own words would mix with the chords
            marked = os.path.join(os.path.dirname(song), "chord-truth.mma")
            with open(song, encoding="latin-1") as source, open(marked, "w", encoding="latin-1") as out:
                out.write("Lyric Chords=On\n" + source.read())
            target = os.path.join(os.path.abspath(folder), name + ".mid")
            done = subprocess.run(
                ["mma", "-f", target, "chord-truth.mma"], cwd=os.path.dirname(song), capture_output=True
            )
            if done.returncode != 0 and os.path.exists(target):
                os.remove(target)
    finally:
        shutil.rmtree(work)
    print(f"chord_truth: {len(glob.glob(os.path.join(folder, '*.mid')))} songs in {folder}")


def names(songtool, path, style):
    done = subprocess.run([songtool, "dump", path, "--chords", style], capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        return None
    return [(tick, name) for tick, name in json.loads(done.stdout).get("chordNames", [])]


def score(folder, styles, songtool, jobs, files):
    paths = sorted(glob.glob(os.path.join(folder, "*.mid")))
    for style in styles:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            found = list(pool.map(lambda p: names(songtool, p, style), paths))
        steps = rooted = right = 0
        rows = []
        for path, got in zip(paths, found):
            played = truth(path)
            if got is None or not played:
                continue
            n = r = q = 0
            for tick in range(0, played[-1][0] + 4 * TICKS, TICKS // 2):
                wanted = root_and_quality(in_force(played, tick))
                if not wanted:  # before the first chord, or N.C.
                    continue
                named = root_and_quality(in_force(got, tick))
                n += 1
                r += bool(named and named[0] == wanted[0])
                q += named == wanted
            if n:
                rows.append((os.path.basename(path), q / n, r / n))
                steps, rooted, right = steps + n, rooted + r, right + q
        if not steps:
            sys.exit(f"chord_truth: nothing to score in {folder}")
        print(f"{style:10s} {len(rows)} songs  root and quality {right / steps:.4f}  root {rooted / steps:.4f}")
        if files:
            for name, q, r in rows:
                print(f"  {name:40s} {q:.3f} {r:.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["make", "score"])
    parser.add_argument("folder")
    parser.add_argument("--style", action="append", help="chord style (default: Default)")
    parser.add_argument("--songtool", default="build/dev/tools/songtool")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--files", action="store_true", help="a line per song too")
    args = parser.parse_args()
    if args.action == "make":
        make(args.folder)
    else:
        score(args.folder, args.style or ["Default"], args.songtool, args.j, args.files)


if __name__ == "__main__":
    main()
