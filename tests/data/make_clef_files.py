#!/usr/bin/env python3
"""Writes the small MIDI files of the clef tests into pages_clef/.

Each file shows one thing a pianist notices first about clefs: a hand written
in the clef its notes lie in, clef changes only where they spare ledger
lines, and a run far above the staff under an octave line.

    python3 make_clef_files.py        (writes next to this script)
"""
import os
import struct
from make_midi_files import varlen, meta

Q = 480  # ticks per quarter
E = Q // 2
S = Q // 4
T32 = Q // 8
T64 = Q // 16


def chunk(events):
    """events: (tick, bytes) in any order; releases sort before onsets."""
    events = sorted(events, key=lambda e: (e[0], 0 if (e[1][0] & 0xF0) == 0x80 else 1))
    body = b""
    last = 0
    for tick, data in events:
        body += varlen(tick - last) + data
        last = tick
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def conductor(key=0):
    return chunk([(0, meta(0x51, b"\x07\xa1\x20")), (0, meta(0x58, bytes([4, 2, 24, 8]))),
                  (0, meta(0x59, bytes([key & 0xFF, 0])))])


def track(name, channel, program, notes):
    """notes: (pitch, onset, length) in ticks."""
    events = [(0, meta(0x03, name.encode())), (0, bytes([0xC0 | channel, program]))]
    for pitch, on, length in notes:
        events.append((on, bytes([0x90 | channel, pitch, 80])))
        events.append((on + length, bytes([0x80 | channel, pitch, 0])))
    return chunk(events)


def line(start, steps):
    """(pitch, length) one after the other; pitch 0 rests."""
    notes, at = [], start
    for pitch, length in steps:
        if pitch:
            notes.append((pitch, at, length))
        at += length
    return notes


def write(path, chunks):
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), Q))
        for c in chunks:
            f.write(c)


def right_hand_low():
    # A piano piece on one track: the right hand sings around middle C and
    # the F and G above it over chords that dip under F sharp 3 now and then;
    # the left hand keeps to the bass. Twelve bars.
    melody = [64, 65, 67, 65, 64, 62, 60, 62, 64, 67, 65, 64]
    notes = []
    for bar, top in enumerate(melody):
        at = bar * 4 * Q
        notes += line(at, [(top, Q), (top - 2 if top > 62 else top + 2, Q), (top, Q), (top + 1, Q)])
        low = 53 if bar % 4 == 3 else 57
        notes += [(low, at, 2 * Q - 10), (60, at + 2 * Q, 2 * Q - 10)]
        notes += [(36 + (bar % 3) * 2, at, 2 * Q - 10), (43, at + 2 * Q, 2 * Q - 10)]
    return [conductor(), track("Piano", 0, 0, notes)]


def needless_changes():
    # A cello line that climbs into the tenor register for a beat at a time:
    # quarters and eighths around middle C over a low C string.
    notes = []
    for bar in range(8):
        at = bar * 4 * Q
        if bar % 2 == 0:
            notes += line(at, [(36, Q), (64, E), (62, E), (60, Q), (48, Q)])
        else:
            notes += line(at, [(43, Q), (65, E), (64, E), (62, E), (60, E), (55, Q)])
    return [conductor(), track("Cello", 0, 42, notes)]


def high_run():
    # A flute: a phrase on the staff, then a 64th-note flourish ten ledger
    # lines above the staff broken by an eighth rest, then back down.
    run_up = [96, 98, 100, 101, 103, 105, 107, 108]
    run_down = list(reversed(run_up))
    steps = [(72, Q), (76, Q), (79, Q), (84, Q)]
    steps += [(p, T64) for p in run_up + run_down]
    steps += [(0, E)]
    steps += [(p, T64) for p in run_up + run_down]
    steps += [(0, Q), (84, Q)]
    steps += [(79, Q), (76, Q), (72, 2 * Q)]
    return [conductor(), track("Flute", 0, 73, line(0, steps))]


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages_clef")
    os.makedirs(here, exist_ok=True)
    for name, make in (("right_hand_low", right_hand_low), ("needless_changes", needless_changes),
                       ("high_run", high_run)):
        write(os.path.join(here, name + ".mid"), make())


if __name__ == "__main__":
    main()
