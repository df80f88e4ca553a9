#!/usr/bin/env python3
"""Writes the small MIDI files of the system-layout tests into pages_system/.

Each file shows one thing a reader of the pages checks first: which meter a
bar carries, which staves a brace joins, which staves a system shows and by
what names, and how bars are numbered.

    python3 make_system_files.py        (writes next to this script)
"""
import os
import struct
from make_midi_files import varlen, meta, meter

Q = 480  # ticks per quarter
E = Q // 2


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


def conductor(meters, key=0):
    """meters: (tick, numerator, denominator power)."""
    events = [(0, meta(0x51, b"\x07\xa1\x20")), (0, meta(0x59, bytes([key & 0xFF, 0])))]
    events += [(t, meter(n, d)) for t, n, d in meters]
    return chunk(events)


def track(name, channel, program, notes):
    """notes: (pitch, onset, length) in ticks; no name event for an empty
    name, no program change for program None."""
    events = [(0, meta(0x03, name.encode()))] if name else []
    if program is not None:
        events.append((0, bytes([0xC0 | channel, program])))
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


def meter_change():
    # One bar of 9/8, then 6/8 from bar 2 on: each bar full of eighths.
    nine = 9 * E
    pitches = [72, 74, 76, 77, 79, 77, 76, 74, 72]
    notes = line(0, [(p, E) for p in pitches])
    bars = [[67, 69, 71, 72, 71, 69], [67, 64, 65, 67, 69, 71], [72, 71, 69, 67, 65, 64], [60, 64, 67, 72, 67, 64]]
    at = nine
    for bar in bars:
        notes += line(at, [(p, E) for p in bar])
        at += 6 * E
    return [conductor([(0, 9, 3), (nine, 6, 3)]), track("Flute", 0, 73, notes)]


def melody_and_hands(bars=4):
    # A trumpet tune over a piano written as two tracks, one a hand. The file
    # gives the tune neither a name nor a sound (so it sounds as a piano), and
    # the right hand plays chords around middle C, as low as a left hand might.
    tune = [[(67, Q), (72, Q), (74, Q), (76, Q)], [(77, 2 * Q), (76, Q), (74, Q)]]
    chords = [(55, 60, 64), (55, 59, 62), (57, 60, 65), (55, 60, 64)]
    tn, rn, ln = [], [], []
    for b in range(bars):
        start = b * 4 * Q
        tn += line(start, tune[b % 2])
        rn += [(p, start + i * Q, Q) for i, chord in enumerate(chords) for p in chord]
        ln += line(start, [(36, 2 * Q), (43, 2 * Q)])
    return [conductor([(0, 4, 2)]), track("", 0, None, tn), track("Piano", 1, None, rn), track("Piano", 2, None, ln)]


def late_entries(bars=24):
    # A melody from the start; a cello that joins halfway; a piano whose right
    # hand plays throughout and whose left hand rests at the end.
    q = Q
    melody, cello, right, left = [], [], [], []
    for b in range(bars):
        s = b * 4 * q
        melody += line(s, [(72, q), (74, q), (76, q), (77, q)] if b % 2 == 0 else [(79, 2 * q), (76, 2 * q)])
        if b >= bars // 2 and b < bars - 4:
            cello += line(s, [(48, 2 * q), (43, 2 * q)])
        right += line(s, [(64, q), (67, q), (72, q), (67, q)])
        if b < bars - 4:
            left += line(s, [(36, 2 * q), (43, 2 * q)])
    return [conductor([(0, 4, 2)]), track("Melody", 0, 73, melody), track("Cello", 1, 42, cello),
            track("Piano RH", 2, 0, right), track("Piano LH", 3, 0, left)]


def pickup(bars=12):
    # A one-beat upbeat (a 1/4 bar) before bars of 4/4.
    notes = line(0, [(67, Q)])
    tune = [(72, Q), (71, Q), (72, Q), (74, Q), (76, 2 * Q), (74, Q), (72, Q)]
    at = Q
    for b in range(bars):
        notes += line(at, tune[:4] if b % 2 == 0 else tune[4:])
        at += 4 * Q
    return [conductor([(0, 1, 2), (Q, 4, 2)]), track("Melody", 0, 73, notes)]


FILES = {
    "meter_change.mid": meter_change,
    "melody_and_hands.mid": melody_and_hands,
    "late_entries.mid": late_entries,
    "pickup.mid": pickup,
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages_system")
    os.makedirs(out, exist_ok=True)
    for name, make in FILES.items():
        write(os.path.join(out, name), make())


if __name__ == "__main__":
    main()
