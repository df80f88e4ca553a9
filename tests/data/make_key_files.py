#!/usr/bin/env python3
"""Writes the small MIDI files of tests/data/pages_key: songs whose pages a
musician checks for the key, the spelling, a transposing instrument and the
page texts (title, composer, page numbers, tempo mark). Run it again after a
change and commit the files it writes."""
import pathlib
import struct
from make_midi_files import varlen, meta, meter

OUT = pathlib.Path(__file__).resolve().parent / "pages_key"
Q = 480  # ticks per quarter


def tempo(bpm):
    return meta(0x51, struct.pack(">I", 60000000 // bpm)[1:])


def key(sf):
    return meta(0x59, bytes([sf & 0xFF, 0]))


def prog(ch, p):
    return bytes([0xC0 | ch, p])


def track(events):
    events = sorted(events, key=lambda e: e[0])
    body, last = b"", 0
    for tick, data in events:
        body += varlen(tick - last) + data
        last = tick
    body += varlen(0) + meta(0x2F, b"")
    return b"MTrk" + struct.pack(">I", len(body)) + body


def notes(ch, spec):
    """spec: (start tick, pitch, length in ticks) -> note-on/off events."""
    out = []
    for start, pitch, length in spec:
        out.append((start, bytes([0x90 | ch, pitch, 80])))
        out.append((start + length - 10, bytes([0x80 | ch, pitch, 0])))
    return out


def write(name, chunks):
    OUT.mkdir(exist_ok=True)
    data = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), Q) + b"".join(track(c) for c in chunks)
    (OUT / name).write_bytes(data)


def conductor(name=None, bpm=120, extra=()):
    events = [(0, tempo(bpm)), (0, meter(4, 2))]
    if name is not None:
        events.insert(0, (0, meta(3, name)))
    return events + list(extra)


G, A, B, C5, D5, E5, F5s = 67, 69, 71, 72, 74, 76, 78


def sharp_passages():
    """A G-major tune in running eighths over twelve measures; in two
    passages a second staff holds chords of C-sharp, D-sharp, G-sharp and
    A-sharp for two whole measures each. Held long, those chords outweigh the
    tune's note length, yet they need far fewer accidentals than the tune
    would in their key."""
    tune = [G, A, B, C5, D5, E5, F5s, G + 12, F5s, E5, D5, C5, B, A, G, D5]
    melody = []
    for m in range(12):
        for i in range(8):
            melody.append((m * 4 * Q + i * Q // 2, tune[(m * 8 + i) % len(tune)], Q // 2))
    held = []
    for m in (4, 5, 9, 10):
        for p in (49, 51, 56, 58):  # C#3 D#3 G#3 A#3
            held.append((m * 4 * Q, p, 4 * Q))
    write("key_sharp_passages.mid", [
        conductor("Sharp Passages"),
        [(0, meta(3, "Flute")), (0, prog(0, 73))] + notes(0, melody),
        [(0, meta(3, "Strings")), (0, prog(1, 48))] + notes(1, held),
    ])


def trumpet():
    """A song in F (one flat) whose B-flat trumpet chunk gives its written key,
    G (one sharp), while its notes sound in F like the piano's."""
    scale_f = [65, 67, 69, 70, 72, 74, 76, 77]
    tpt = [(i * Q, scale_f[i % 8], Q) for i in range(16)]
    piano = [(m * 4 * Q, p, 4 * Q) for m in range(4) for p in (53, 57, 60)]
    write("key_trumpet.mid", [
        conductor("Trumpet Tune", 100, [(0, key(-1))]),
        [(0, meta(3, "Trumpet in Bb")), (0, key(1)), (0, prog(0, 56))] + notes(0, tpt),
        [(0, meta(3, "Piano")), (0, key(-1)), (0, prog(1, 0))] + notes(1, piano),
    ])


def brass():
    """A brass piece as a notation program writes it: each chunk gives its
    own key, the B-flat trumpet's (two flats) first, trombone and tuba at
    concert pitch in A-flat (four flats); all three sound the same line."""
    line = [56, 58, 60, 61]  # A-flat, B-flat, C, D-flat
    spec = [(i * Q, line[i % 4], Q) for i in range(8)]
    write("key_brass.mid", [
        conductor("Brass"),
        [(0, meta(3, "Trumpet")), (0, key(-2)), (0, prog(0, 56))] + notes(0, [(t, p + 12, n) for t, p, n in spec]),
        [(0, meta(3, "Trombone")), (0, key(-4)), (0, prog(1, 57))] + notes(1, spec),
        [(0, meta(3, "Tuba")), (0, key(-4)), (0, prog(2, 58))] + notes(2, [(t, p - 12, n) for t, p, n in spec]),
    ])


def page_texts():
    """Long enough for two pages: a sequence name, a copyright text and a
    tempo of 96; the second file has neither name nor copyright."""
    phrase = [60, 62, 64, 65, 67, 69, 71, 72]
    melody = [(i * Q, phrase[(i * 3) % 8], Q) for i in range(4 * 180)]
    write("key_titled.mid", [
        conductor("Evening Walk", 96, [(0, meta(2, "Copyright 2026 Anna Berg"))]),
        [(0, meta(3, "Oboe")), (0, prog(0, 68))] + notes(0, melody),
    ])
    write("key_untitled.mid", [
        conductor(None, 132),
        [(0, prog(0, 68))] + notes(0, melody[:4 * 8]),
    ])


if __name__ == "__main__":
    sharp_passages()
    trumpet()
    brass()
    page_texts()
