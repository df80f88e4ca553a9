#!/usr/bin/env python3
"""Small MIDI files that hold little music spread over many tracks and many
measures: memory and time must follow the notes, not tracks x measures.

usage: make_sparse_tracks_files.py OUT_FOLDER [TRACKS [MEASURES]]

Writes sparse_tracks.mid: TRACKS tracks (default 1024, the most a file may
hold), the conductor's and the rest of one quarter note each, the notes spread over MEASURES 4/4 measures (default 480, the last
track's note in the last measure), so that nearly every track measure is
empty; and tiny.mid, one note in one measure.
"""
import os
import struct
import sys
from make_midi_files import varlen


def chunk(events):
    """events: (delta, bytes) pairs; the end of track is added."""
    body = b"".join(varlen(d) + e for d, e in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def sparse_tracks(tracks, measures):
    conductor = chunk([(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\xff\x58\x04\x04\x02\x18\x08")])
    out = [conductor]
    notes = tracks - 1
    for i in range(notes):
        measure = (i * (measures - 1)) // max(1, notes - 1)
        channel = i % 16
        if channel == 9:
            channel = 10
        pitch = 48 + (i * 7) % 36
        on = measure * 1920
        out.append(chunk([(on, bytes([0x90 | channel, pitch, 80])), (480, bytes([0x80 | channel, pitch, 0]))]))
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(out), 480) + b"".join(out)


def tiny():
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + chunk(
        [(0, b"\xff\x58\x04\x04\x02\x18\x08"), (0, b"\x90\x3c\x50"), (480, b"\x80\x3c\x00")])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    tracks = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    measures = int(sys.argv[3]) if len(sys.argv) > 3 else 480
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "sparse_tracks.mid"), "wb") as f:
        f.write(sparse_tracks(tracks, measures))
    with open(os.path.join(folder, "tiny.mid"), "wb") as f:
        f.write(tiny())


if __name__ == "__main__":
    main()
