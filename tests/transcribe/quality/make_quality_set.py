#!/usr/bin/env python3
"""Writes the transcription quality set into a folder.

Every piece is written three times as a Standard MIDI File: exactly on the
grid ("exact"), and humanised with onsets moved by up to +-20 ms ("h20") or
+-40 ms ("h40") and every duration changed by up to +-15 %; meters and tempi
stay those of the piece. Beside each file a truth file (NAME.truth, text)
gives the meter and tempo and lists the notes as written, one a line:
"note PITCH HAND MEASURE TICK VALUE" (tick in the measure and written value
in ticks, 480 per quarter; a note tied over a barline has its whole value).

Groups: melodies in 4/4, 3/4, 6/8 and 5/8, dotted rhythms, triplets, ties
across barlines, chords, and two-hand piano pieces (one track, both hands).

    make_quality_set.py OUTPUT_FOLDER [--pieces N] [--seed S]
"""
import argparse
import os
import random
import struct

DIVISION = 480


# ---------------------------------------------------------------- MIDI writing

def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def chunk(kind, body):
    return kind + struct.pack(">I", len(body)) + body


def track_bytes(events):
    """events: (tick, order, bytes) in any order; written in time order."""
    body = b""
    last = 0
    for tick, _, data in sorted(events, key=lambda e: (e[0], e[1])):
        body += varlen(tick - last) + data
        last = tick
    body += b"\x00\xff\x2f\x00"
    return chunk(b"MTrk", body)


def write_midi(path, meter, bpm, tracks):
    """tracks: list of note lists (pitch, on tick, off tick, velocity)."""
    num, den = meter
    tempo = int(round(60000000 / bpm))
    conductor = [
        (0, 0, b"\xff\x58\x04" + bytes([num, den.bit_length() - 1, 24, 8])),
        (0, 1, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
    ]
    chunks = [track_bytes(conductor)]
    for channel, notes in enumerate(tracks):
        events = [(0, 0, b"\xff\x03" + varlen(5) + b"Piano")]
        for pitch, on, off, velocity in notes:
            events.append((off, 1, bytes([0x80 | channel, pitch, 0])))
            events.append((on, 2, bytes([0x90 | channel, pitch, velocity])))
        chunks.append(track_bytes(events))
    header = chunk(b"MThd", struct.pack(">HHH", 1, len(chunks), DIVISION))
    with open(path, "wb") as f:
        f.write(header + b"".join(chunks))


# ---------------------------------------------------------------- pieces

MEASURES = 8


def measure_ticks(meter):
    num, den = meter
    return num * 1920 // den


class Piece:
    def __init__(self, group, meter, bpm):
        self.group = group
        self.meter = meter
        self.bpm = bpm
        self.notes = []  # (pitch, start tick, value ticks, hand)

    def add(self, pitch, start, value, hand="RH"):
        self.notes.append((pitch, start, value, hand))


SCALE = [0, 2, 4, 5, 7, 9, 11]


def melody_pitch(rng, previous):
    step = rng.choice([-2, -1, -1, 1, 1, 2, 0, 3, -3])
    degree = max(0, min(13, previous + step))
    return degree, 60 + 12 * (degree // 7) + SCALE[degree % 7]


def fill_measure(rng, length, values):
    """Values (ticks) chosen at random that fill the measure exactly."""
    out = []
    left = length
    while left > 0:
        fits = [v for v in values if v <= left]
        v = rng.choice(fits) if fits else left
        out.append(v)
        left -= v
    return out


def melody(rng, group, meter, values):
    piece = Piece(group, meter, rng.randint(72, 140))
    length = measure_ticks(meter)
    degree = 7
    t = 0
    for _ in range(MEASURES):
        for v in fill_measure(rng, length, values):
            degree, pitch = melody_pitch(rng, degree)
            piece.add(pitch, t, v)
            t += v
    return piece


def dotted(rng):
    piece = Piece("dotted", (4, 4), rng.randint(72, 120))
    degree = 7
    t = 0
    figures = [[720, 240], [360, 120], [480], [240, 240], [720, 240, 960]]
    for _ in range(MEASURES):
        left = 1920
        while left > 0:
            fig = rng.choice([f for f in figures if sum(f) <= left] or [[left]])
            for v in fig:
                degree, pitch = melody_pitch(rng, degree)
                piece.add(pitch, t, v)
                t += v
                left -= v
    return piece


def triplets(rng):
    piece = Piece("triplets", (4, 4), rng.randint(72, 110))
    degree = 7
    t = 0
    for _ in range(MEASURES):
        for beat in range(4):
            if rng.random() < 0.5:
                for k in range(3):
                    degree, pitch = melody_pitch(rng, degree)
                    piece.add(pitch, t + 160 * k, 160)
            else:
                degree, pitch = melody_pitch(rng, degree)
                piece.add(pitch, t, 480)
            t += 480
    return piece


def ties(rng):
    """Notes that start before a barline and end after it."""
    piece = Piece("ties", (4, 4), rng.randint(72, 130))
    degree = 7
    t = 0
    end = MEASURES * 1920
    while t < end:
        offset = t % 1920
        if offset in (960, 1440) and t + 960 <= end:
            v = 960
        else:
            v = rng.choice([480, 480, 240, 960])
            v = min(v, end - t)
        degree, pitch = melody_pitch(rng, degree)
        piece.add(pitch, t, v)
        t += v
    return piece


CHORDS = [[60, 64, 67], [62, 65, 69], [64, 67, 71], [65, 69, 72], [67, 71, 74], [57, 60, 64], [59, 62, 67, 71]]


def chords(rng):
    piece = Piece("chords", (4, 4), rng.randint(60, 120))
    t = 0
    for _ in range(MEASURES):
        for v in fill_measure(rng, 1920, [480, 960, 960, 1920]):
            for pitch in rng.choice(CHORDS):
                piece.add(pitch, t, v)
            t += v
    return piece


def piano(rng):
    meter = rng.choice([(4, 4), (3, 4)])
    piece = Piece("piano", meter, rng.randint(72, 120))
    length = measure_ticks(meter)
    degree = 9
    t = 0
    for _ in range(MEASURES):
        for v in fill_measure(rng, length, [240, 480, 480, 960]):
            degree, pitch = melody_pitch(rng, degree)
            piece.add(pitch + 12, t, v, "RH")
            t += v
        chord = rng.choice([[36, 43], [41, 48], [43, 50], [38, 45], [45, 52]])
        start = t - length
        if rng.random() < 0.5:
            for pitch in chord:
                piece.add(pitch, start, length, "LH")
        else:
            for k in range(length // 480):
                piece.add(chord[k % 2], start + 480 * k, 480, "LH")
    return piece


def make_pieces(rng, count):
    pieces = []
    for _ in range(count):
        pieces.append(melody(rng, "melody_4_4", (4, 4), [240, 480, 480, 960]))
        pieces.append(melody(rng, "melody_3_4", (3, 4), [240, 480, 480, 960]))
        pieces.append(melody(rng, "melody_6_8", (6, 8), [240, 480, 720]))
        pieces.append(melody(rng, "melody_5_8", (5, 8), [240, 240, 480]))
        pieces.append(dotted(rng))
        pieces.append(triplets(rng))
        pieces.append(ties(rng))
        pieces.append(chords(rng))
        pieces.append(piano(rng))
    return pieces


# ---------------------------------------------------------------- performance

def perform(rng, piece, jitter_ms, duration_spread):
    """Played notes (pitch, on tick, off tick, velocity) of the written piece."""
    ms_per_tick = 60000.0 / piece.bpm / DIVISION
    played = []
    onsets = {}
    for pitch, start, value, hand in piece.notes:
        # Notes struck together move together (a chord is one gesture).
        key = (start, hand)
        if key not in onsets:
            onsets[key] = rng.uniform(-jitter_ms, jitter_ms) if jitter_ms else 0.0
        on_ms = max(0.0, start * ms_per_tick + onsets[key])
        length_ms = value * ms_per_tick * (1 + rng.uniform(-duration_spread, duration_spread))
        on = int(round(on_ms / ms_per_tick))
        off = max(on + 1, int(round((on_ms + length_ms) / ms_per_tick)))
        played.append([pitch, on, off, rng.randint(60, 100)])
    # A longer note never runs into the next note of its pitch.
    by_pitch = {}
    for n in sorted(played, key=lambda n: n[1]):
        earlier = by_pitch.get(n[0])
        if earlier and earlier[2] >= n[1]:
            earlier[2] = max(earlier[1] + 1, n[1] - 1)
        by_pitch[n[0]] = n
    return [tuple(n) for n in played]


VARIANTS = [("exact", 0, 0.0), ("h20", 20, 0.15), ("h40", 40, 0.15)]


def truth(piece, name, variant):
    length = measure_ticks(piece.meter)
    lines = [
        "name %s" % name,
        "group %s" % piece.group,
        "variant %s" % variant,
        "meter %d %d" % piece.meter,
        "bpm %d" % piece.bpm,
        "hands %d" % (1 if piece.group == "piano" else 0),
    ]
    for p, s, v, h in sorted(piece.notes, key=lambda n: (n[1], -n[0])):
        lines.append("note %d %s %d %d %d" % (p, h, s // length, s % length, v))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--pieces", type=int, default=6, help="pieces per group")
    parser.add_argument("--seed", type=int, default=20240613)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    rng = random.Random(args.seed)
    counters = {}
    for piece in make_pieces(rng, args.pieces):
        counters[piece.group] = counters.get(piece.group, 0) + 1
        base = "%s_%02d" % (piece.group, counters[piece.group])
        for variant, jitter, spread in VARIANTS:
            name = "%s_%s" % (base, variant)
            played = perform(rng, piece, jitter, spread)
            write_midi(os.path.join(args.folder, name + ".mid"), piece.meter, piece.bpm, [played])
            with open(os.path.join(args.folder, name + ".truth"), "w") as f:
                f.write(truth(piece, name, variant))


if __name__ == "__main__":
    main()
