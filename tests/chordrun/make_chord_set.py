#!/usr/bin/env python3
"""Writes the chord recognition quality set into a folder.

Each piece is a chord progression (I-IV-V-I, ii-V-I, twelve-bar blues, a
minor key, secondary dominants, diminished passing chords) in 4/4, 3/4 or
6/8, in a key chosen at random, one chord a measure, voiced as held block
chords ("block"), as broken chords in eighths ("broken") or as block chords
with a melody above them ("melody"), with or without a bass line on the
chords' roots, and humanised: onsets moved by up to +-20 ms and velocities by
up to +-15. Beside each Standard MIDI File a label file (NAME.chords, text)
names the group and lists the chords as generated, one a line:
"chord TICK ROOT QUALITY" (tick from the song's start, 480 per quarter; root
a pitch class, C = 0; quality maj, min, 7, maj7, m7, dim, dim7 or m7b5).

    make_chord_set.py OUTPUT_FOLDER [--seed S] [--repeats N]
"""
import argparse
import os
import random
import struct
import sys

# The MIDI writing is the transcription quality set's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "transcribe", "quality"))
from make_quality_set import track_bytes, varlen, chunk  # noqa: E402

DIVISION = 480

# Chord qualities as intervals above the root.
QUALITIES = {
    "maj": [0, 4, 7],
    "min": [0, 3, 7],
    "7": [0, 4, 7, 10],
    "maj7": [0, 4, 7, 11],
    "m7": [0, 3, 7, 10],
    "dim": [0, 3, 6],
    "dim7": [0, 3, 6, 9],
    "m7b5": [0, 3, 6, 10],
}

# Progressions as (semitones above the key's tonic, quality).
PROGRESSIONS = {
    "I-IV-V-I": [(0, "maj"), (5, "maj"), (7, "maj"), (0, "maj"), (0, "maj"), (5, "maj"), (7, "7"), (0, "maj")],
    "ii-V-I": [(2, "m7"), (7, "7"), (0, "maj7"), (0, "maj7"), (2, "m7"), (7, "7"), (0, "maj7"), (9, "min")],
    "blues": [(0, "7"), (0, "7"), (0, "7"), (0, "7"), (5, "7"), (5, "7"), (0, "7"), (0, "7"),
              (7, "7"), (5, "7"), (0, "7"), (7, "7")],
    "minor": [(0, "min"), (5, "min"), (7, "7"), (0, "min"), (8, "maj"), (2, "m7b5"), (7, "7"), (0, "min")],
    "secondary": [(0, "maj"), (9, "7"), (2, "min"), (7, "7"), (0, "maj"), (4, "7"), (9, "min"), (7, "7")],
    "diminished": [(0, "maj"), (1, "dim7"), (2, "min"), (3, "dim7"), (4, "min"), (11, "dim"), (0, "maj"),
                   (7, "7")],
}

METERS = [(4, 4), (3, 4), (6, 8)]


def write_midi(path, meter, bpm, tracks):
    """tracks: (name, notes) with notes (pitch, on tick, off tick, velocity)."""
    num, den = meter
    tempo = int(round(60000000 / bpm))
    conductor = [
        (0, 0, b"\xff\x58\x04" + bytes([num, den.bit_length() - 1, 24, 8])),
        (0, 1, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
    ]
    chunks = [track_bytes(conductor)]
    for channel, (name, notes) in enumerate(tracks):
        events = [(0, 0, b"\xff\x03" + varlen(len(name)) + name.encode())]
        for pitch, on, off, velocity in notes:
            events.append((off, 1, bytes([0x80 | channel, pitch, 0])))
            events.append((on, 2, bytes([0x90 | channel, pitch, velocity])))
        chunks.append(track_bytes(events))
    header = chunk(b"MThd", struct.pack(">HHH", 1, len(chunks), DIVISION))
    with open(path, "wb") as f:
        f.write(header + b"".join(chunks))


def measure_ticks(meter):
    num, den = meter
    return num * 1920 // den


def beat_ticks(meter):
    # 6/8 counts dotted quarters.
    return 720 if meter == (6, 8) else 1920 // meter[1]


def voicing(root_pc, quality, low=55):
    """Close position from the lowest chord tone at or above `low`."""
    pcs = [(root_pc + i) % 12 for i in QUALITIES[quality]]
    start = low + (root_pc - low) % 12
    return sorted(start + (pc - root_pc) % 12 for pc in pcs)


def humanise(rng, notes, ms_per_tick):
    out = []
    shift = max(1, int(round(20 / ms_per_tick)))
    for pitch, on, off, velocity in notes:
        d = rng.randint(-shift, shift)
        new_on = max(0, on + d)
        new_off = max(new_on + 30, off + rng.randint(-shift, shift))
        out.append((pitch, new_on, new_off, max(1, min(127, velocity + rng.randint(-15, 15)))))
    return out


def piece(rng, name, meter, voice, with_bass):
    key = rng.randrange(12)
    bpm = rng.randint(80, 132)
    length = measure_ticks(meter)
    beat = beat_ticks(meter)
    chords, bass, melody, labels = [], [], [], []
    for m, (degree, quality) in enumerate(PROGRESSIONS[name]):
        root = (key + degree) % 12
        t = m * length
        labels.append((t, root, quality))
        pitches = voicing(root, quality)
        if voice == "broken":
            # Up and down the chord in eighths; the root starts every measure.
            pattern = pitches + pitches[-2:0:-1]
            for k in range(length // 240):
                chords.append((pattern[k % len(pattern)], t + 240 * k, t + 240 * (k + 1), 80))
        else:
            for p in pitches:
                chords.append((p, t, t + length, 72))
        if voice == "melody":
            # Chord tones on the beats, passing notes between them, an octave up.
            tones = [p + 12 for p in pitches]
            scale = [(key + s) % 12 for s in [0, 2, 4, 5, 7, 9, 11]]
            for b in range(length // beat):
                on = t + b * beat
                tone = rng.choice(tones)
                if rng.random() < 0.5:
                    melody.append((tone, on, on + beat, 90))
                else:
                    half = beat // 2
                    melody.append((tone, on, on + half, 90))
                    step = tone + rng.choice([-1, 1, 2, -2])
                    while step % 12 not in scale:
                        step += 1
                    melody.append((step, on + half, on + beat, 84))
        if with_bass:
            bass_pitch = 36 + (root - 36) % 12
            if meter == (4, 4):
                fifth = bass_pitch + 7 if quality not in ("dim", "dim7", "m7b5") else bass_pitch + 6
                bass.append((bass_pitch, t, t + 960, 90))
                bass.append((fifth, t + 960, t + 1920, 85))
            else:
                bass.append((bass_pitch, t, t + length, 90))
    ms_per_tick = 60000 / bpm / DIVISION
    tracks = [("Chords", humanise(rng, chords, ms_per_tick))]
    if melody:
        tracks.append(("Melody", humanise(rng, melody, ms_per_tick)))
    if bass:
        tracks.append(("Bass", humanise(rng, bass, ms_per_tick)))
    return meter, bpm, tracks, labels


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--seed", type=int, default=39)
    parser.add_argument("--repeats", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.folder, exist_ok=True)
    count = 0
    for name in PROGRESSIONS:
        for meter in METERS:
            for voice in ("block", "broken", "melody"):
                for with_bass in (False, True):
                    for r in range(args.repeats):
                        meter_, bpm, tracks, labels = piece(rng, name, meter, voice, with_bass)
                        stem = "%s_%d-%d_%s_%s_%d" % (name, meter[0], meter[1], voice,
                                                      "bass" if with_bass else "nobass", r)
                        base = os.path.join(args.folder, stem)
                        write_midi(base + ".mid", meter_, bpm, tracks)
                        with open(base + ".chords", "w") as f:
                            f.write("group %s %s %d/%d %s\n" % (voice, "bass" if with_bass else "nobass",
                                                               meter[0], meter[1], name))
                            for tick, root, quality in labels:
                                f.write("chord %d %d %s\n" % (tick, root, quality))
                        count += 1
    print("%d pieces written to %s" % (count, args.folder))


if __name__ == "__main__":
    main()
