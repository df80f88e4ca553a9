#!/usr/bin/env python3
"""Runs the road from MIDI file to written score over folders of MIDI files and
prints, per file and in total, what a musician would stumble over first.

    quality.py [--songtool PATH] [-j N] [--files] FOLDER_OR_FILE ...

Each file goes through `songtool dump` (the program's default transcription,
hands split) and the written score of its JSON is checked. Columns:

  fail     songtool failed on the file (its message follows the table)
  notes    written notes (tied continuations not counted)
  ledger4  notes that stand 4 or more ledger lines off their staff
  pairs    pairs of eighths or shorter next to each other inside one beat
           (the beat of a compound meter is three of its units; of others,
           one unit, or a quarter for 2/8, 5/8, 7/8 ...)
  unbeam   of those pairs, the ones not joined by one beam
  empty    shown staves with neither a note nor a syllable of lyrics
  lyronly  shown staves with lyrics but no note (a karaoke file's words
           track): kept on the page for its words, so not counted as empty
  dblacc   notes spelled with a double sharp or double flat
  grace    grace notes
  rest<16  rests shorter than a sixteenth
  badmeas  staff measures whose written values do not fill the meter (any voice)
  clefchg  clef changes, at barlines and inside measures
  clefadd  of those, the ones that add ledger lines: the notes from the change
           up to the next one would stand on fewer ledger lines under the clef
           before it
  transp   shown staves transposed by other than whole octaves for an
           instrument that sounds as written (by its name, else its General
           MIDI program): a trombone written as a trumpet
  attacks  on quantised input (every onset on a 64th or 32nd-triplet grid):
           MIDI onsets (tick, pitch) without a written attack there; "-" otherwise

The same checks as the voice-fill checks of the transcription tests, on the
dump: each voice (single with upper, single with lower) runs from 0 to the
measure's length, one written value after the other.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys

TICKS = 480  # per quarter, as songtool dumps

CLEF_LINES = {  # (bottom line, top line) as diatonic steps (octave * 7 + letter)
    "treble": (30, 38),
    "bass": (18, 26),
    867: (24, 32),  # alto
    355: (22, 30),  # tenor
    1380: (37, 45),  # treble read an octave higher: the staff shows it an octave down
    1381: (23, 31),  # treble read an octave lower
}
LETTERS = "CDEFGAB"

# General MIDI programs (from 0) of instruments written away from their sound:
# trumpet, muted trumpet, French horn, the saxophones, English horn, clarinet.
TRANSPOSING_PROGRAMS = {56, 59, 60, 64, 65, 66, 67, 69, 71}
TRANSPOSING_WORDS = ("trumpet", "cornet", "flugel", "clarinet", "sax", "horn", "cor anglais")
CONCERT_WORDS = ("trombone", "tuba", "euphonium", "flute", "oboe", "bassoon", "piano", "violin", "viola", "cello",
                 "organ", "guitar", "bass")


def transposes(staff):
    name = staff.get("name", "").lower()
    if re.search(r"\bin [a-g]\b", name) or any(w in name for w in TRANSPOSING_WORDS):
        return True
    if any(w in name for w in CONCERT_WORDS):
        return False
    return staff.get("program", -1) in TRANSPOSING_PROGRAMS


# ---------------------------------------------------------------- MIDI onsets

def read_varlen(data, i):
    value = 0
    while True:
        b = data[i]
        i += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, i


def midi_onsets(path):
    """(tick at 480 per quarter, pitch) of every note-on, or None when unreadable."""
    try:
        data = open(path, "rb").read()
        start = data.find(b"MThd")
        if start < 0:
            return None
        division = int.from_bytes(data[start + 12:start + 14], "big")
        if division & 0x8000 or division == 0:
            return None
        onsets = []
        i = start + 8 + int.from_bytes(data[start + 4:start + 8], "big")
        while i + 8 <= len(data):
            kind, size = data[i:i + 4], int.from_bytes(data[i + 4:i + 8], "big")
            body = data[i + 8:i + 8 + size]
            i += 8 + size
            if kind != b"MTrk":
                continue
            j, tick, status = 0, 0, 0
            while j < len(body):
                delta, j = read_varlen(body, j)
                tick += delta
                if body[j] & 0x80:
                    status = body[j]
                    j += 1
                if status == 0xFF:
                    j += 1
                    length, j = read_varlen(body, j)
                    j += length
                    status = 0
                elif status in (0xF0, 0xF7):
                    length, j = read_varlen(body, j)
                    j += length
                    status = 0
                else:
                    high = status & 0xF0
                    size_of = 1 if high in (0xC0, 0xD0) else 2
                    if high == 0x90 and body[j + 1] > 0:
                        onsets.append((round(tick * TICKS / division), body[j]))
                    j += size_of
        return onsets
    except (IndexError, OSError):
        return None


# ---------------------------------------------------------------- the written score

def fraction_ticks(value):
    a, b = value.split("/")
    return 1920 * int(a) // int(b)


def event_ticks(e, measure_length):
    if e.get("measureRest"):
        return measure_length
    ticks = add = fraction_ticks(e["value"])
    for _ in range(e.get("dots", 0)):
        add //= 2
        ticks += add
    if "tuplet" in e:
        n, normal = e["tuplet"].split(":")
        ticks = ticks * int(normal) // int(n)
    return ticks


def meter_of(text):
    num, den = text.split("/")
    return sum(int(n) for n in num.split("+")), int(den)


def beat_length(num, den):
    unit = 1920 // den
    if den >= 8 and num % 3 == 0:
        return 3 * unit
    if den >= 8:
        return max(unit, TICKS)
    return unit


def diatonic(name):
    letter = LETTERS.index(name[0])
    i = 1
    while i < len(name) and name[i] in "#b":
        i += 1
    return int(name[i:]) * 7 + letter, name[1:i]


def ledger_lines(name, clef):
    lines = CLEF_LINES.get(clef)
    if not lines:
        return 0
    step, _ = diatonic(name)
    bottom, top = lines
    if step > top:
        return (step - top) // 2
    if step < bottom:
        return (bottom - step) // 2
    return 0


def clef_changes(staff):
    """(changes, changes that add ledger lines) of one staff, its notes read in time order."""
    chords = []
    for m in staff["measures"]:
        for e in m["events"]:
            if not e.get("rest") and e.get("notes"):
                chords.append((m["measure"], e["at"], e.get("clef", m["clef"]), [n["name"] for n in e["notes"]]))
    chords.sort(key=lambda c: (c[0], c[1]))
    segments = []  # [clef before, clef, names]
    for _, _, clef, names in chords:
        if not segments or segments[-1][1] != clef:
            segments.append([segments[-1][1] if segments else None, clef, []])
        segments[-1][2].extend(names)
    changes = adding = 0
    for before, clef, names in segments[1:]:
        changes += 1
        if before in CLEF_LINES and clef in CLEF_LINES:
            if sum(ledger_lines(n, before) for n in names) < sum(ledger_lines(n, clef) for n in names):
                adding += 1
    return changes, adding


def check(dump, onsets):
    r = dict.fromkeys(["notes", "ledger4", "pairs", "unbeam", "empty", "lyronly", "dblacc", "grace", "rest16",
                       "badmeas", "clefchg", "clefadd", "transp"], 0)
    starts = [m["start"] for m in dump["measures"]]
    written = set()
    for group in dump["written"]:
        for staff in group["staves"]:
            if not staff.get("shown", True):
                continue
            staff_notes = 0
            if staff.get("transposition", 0) % 12 and not transposes(staff):
                r["transp"] += 1
            changes, adding = clef_changes(staff)
            r["clefchg"] += changes
            r["clefadd"] += adding
            for m in staff["measures"]:
                num, den = meter_of(m["meter"])
                length = num * 1920 // den
                beat = beat_length(num, den)
                events = m["events"]
                if not events:
                    continue
                start = starts[m["measure"]] if m["measure"] < len(starts) else None
                bad = False
                for voice in (1, 2):
                    at = 0
                    for e in events:
                        if e.get("grace") or e["voice"] not in (0, voice):
                            continue
                        bad = bad or e["at"] != at
                        at = e["at"] + event_ticks(e, length)
                    bad = bad or at != length
                r["badmeas"] += bad
                previous = {}
                for e in events:
                    if e.get("grace"):
                        r["grace"] += len(e.get("notes", []))
                        continue
                    if e.get("rest"):
                        if not e.get("measureRest") and fraction_ticks(e["value"]) < 120:
                            r["rest16"] += 1
                        previous[e["voice"]] = None
                        continue
                    for n in e["notes"]:
                        if not n["tieIn"]:
                            r["notes"] += 1
                            staff_notes += 1
                            if start is not None:
                                written.add((start + e["at"], n["pitch"]))
                        if ledger_lines(n["name"], e.get("clef", m["clef"])) >= 4:
                            r["ledger4"] += 1
                        if len(diatonic(n["name"])[1]) >= 2:
                            r["dblacc"] += 1
                    short = fraction_ticks(e["value"]) <= 240
                    before = previous.get(e["voice"])
                    if short and before is not None and before["at"] // beat == e["at"] // beat:
                        r["pairs"] += 1
                        if e["beam"] < 0 or e["beam"] != before["beam"]:
                            r["unbeam"] += 1
                    previous[e["voice"]] = e if short else None
            if staff_notes == 0:
                r["lyronly" if staff.get("lyrics", 0) else "empty"] += 1
    if onsets is not None and onsets and all(t % 30 == 0 or t % 40 == 0 for t, _ in onsets):
        r["attacks"] = sum(1 for key in set(onsets) if key not in written)
    else:
        r["attacks"] = None
    return r


def run_file(songtool, path):
    try:
        p = subprocess.run([songtool, "dump", path], capture_output=True, timeout=600)
    except subprocess.TimeoutExpired:
        return {"fail": "timed out"}
    if p.returncode != 0:
        return {"fail": p.stderr.decode(errors="replace").strip().splitlines()[-1:] or ["exit %d" % p.returncode]}
    r = check(json.loads(p.stdout), midi_onsets(path))
    r["fail"] = None
    return r


COLUMNS = ["notes", "ledger4", "pairs", "unbeam", "empty", "lyronly", "dblacc", "grace", "rest16", "badmeas",
           "attacks", "clefchg", "clefadd", "transp"]
HEADS = ["notes", "ledger4", "pairs", "unbeam", "empty", "lyronly", "dblacc", "grace", "rest<16", "badmeas",
         "attacks", "clefchg", "clefadd", "transp"]


def row(name, fail, r, width):
    cells = ["%-*s" % (width, name), "%4s" % fail]
    for c, h in zip(COLUMNS, HEADS):
        v = r.get(c) if r else None
        cells.append("%*s" % (max(len(h), 6), "-" if v is None else v))
    return " ".join(cells)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("paths", nargs="+")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--songtool", default=os.path.join(here, "..", "..", "build", "dev", "tools", "songtool"))
    ap.add_argument("-j", type=int, default=4)
    ap.add_argument("--files", action="store_true", help="print a line per file, not only per folder")
    args = ap.parse_args()
    sets = []
    for p in args.paths:
        if os.path.isdir(p):
            files = sorted(os.path.join(p, f) for f in os.listdir(p)
                           if f.lower().endswith((".mid", ".midi", ".kar", ".rmi")))
        else:
            files = [p]
        sets.append((p.rstrip("/"), files))
    every = [f for _, files in sets for f in files]
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        results = dict(zip(every, pool.map(lambda f: run_file(args.songtool, f), every)))
    width = max([len(os.path.basename(f)) for f in every] + [len(s) for s, _ in sets] + [5])
    print(row("file", "fail", {c: h for c, h in zip(COLUMNS, HEADS)}, width))
    failures = []
    grand = dict.fromkeys(COLUMNS, 0)
    grand_fail = 0
    grand_quantised = False
    for name, files in sets:
        total = dict.fromkeys(COLUMNS, 0)
        fails, quantised = 0, False
        for f in files:
            r = results[f]
            if r["fail"]:
                fails += 1
                failures.append((f, r["fail"]))
                if args.files:
                    print(row(os.path.basename(f), 1, None, width))
                continue
            if args.files:
                print(row(os.path.basename(f), 0, r, width))
            for c in COLUMNS:
                if r[c] is not None:
                    total[c] += r[c]
            quantised = quantised or r["attacks"] is not None
        if not quantised:
            total["attacks"] = None
        print(row(name, fails, total, width) + "   (%d files)" % len(files))
        grand_fail += fails
        grand_quantised = grand_quantised or quantised
        for c in COLUMNS:
            grand[c] += total[c] or 0
    if not grand_quantised:
        grand["attacks"] = None
    if len(sets) > 1:
        print(row("total", grand_fail, grand, width) + "   (%d files)" % len(every))
    notes, pairs = grand["notes"], grand["pairs"]
    print("ledger4 %.2f %% of notes, unbeamed %.2f %% of pairs" %
          (100.0 * grand["ledger4"] / max(notes, 1), 100.0 * grand["unbeam"] / max(pairs, 1)))
    for f, message in failures:
        print("failed: %s: %s" % (f, message if isinstance(message, str) else " ".join(message)))


if __name__ == "__main__":
    main()
