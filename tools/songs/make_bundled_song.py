#!/usr/bin/env python3
"""Writes res/songs/Minuet.mid: a short minuet in G major composed for this
project (melody with lyrics, and a bass), format 1, 480 ticks per quarter."""
import pathlib
import struct

Q = 480  # ticks per quarter

# Melody: (MIDI pitch or None for a rest, length in quarters, lyric syllable or None)
MELODY = [
    (67, 1, "Dance"), (71, 1, "in"), (74, 1, "the"),
    (72, 2, "morn-"), (71, 1, "ing"),
    (69, 1, "light,"), (67, 1, "the"), (69, 1, "day"),
    (71, 3, "wakes,"),
    (72, 1, "turn"), (74, 1, "and"), (76, 1, "bow"),
    (74, 1.5, "and"), (72, 0.5, None), (71, 1, "sing"),
    (69, 1, "while"), (71, 1, "the"), (66, 1, "mu-"),
    (67, 3, "sic"),
    (None, 3, None),
]
# Bass, one note per half bar pattern: (pitch, length)
BASS = [
    (43, 3), (48, 3), (50, 3), (43, 3),
    (48, 3), (45, 3), (50, 3), (43, 3), (43, 3),
]


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events):
    """events: list of (tick, bytes) -> MTrk chunk."""
    events = sorted(events, key=lambda e: e[0])
    body = b""
    last = 0
    for tick, data in events:
        body += varlen(tick - last) + data
        last = tick
    body += b"\x00\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def meta(kind, data):
    return bytes([0xFF, kind]) + varlen(len(data)) + data


def notes(seq, channel, velocity, lyrics=False):
    ev = []
    t = 0
    for item in seq:
        pitch, length = item[0], item[1]
        ticks = int(length * Q)
        if pitch is not None:
            if lyrics and item[2]:
                ev.append((t, meta(0x05, item[2].encode("ascii"))))
            ev.append((t, bytes([0x90 | channel, pitch, velocity])))
            ev.append((t + ticks - 20, bytes([0x80 | channel, pitch, 0])))
        t += ticks
    return ev


def main():
    conductor = [
        (0, meta(0x03, b"Morning Minuet")),
        (0, meta(0x58, bytes([3, 2, 24, 8]))),
        (0, meta(0x59, bytes([1, 0]))),
        (0, meta(0x51, struct.pack(">I", 600000)[1:])),
    ]
    right = [(0, meta(0x03, b"Melody")), (0, bytes([0xC0, 0]))] + notes(MELODY, 0, 90, lyrics=True)
    left = [(0, meta(0x03, b"Bass")), (0, bytes([0xC1, 0]))] + notes(BASS, 1, 70)
    data = b"MThd" + struct.pack(">IHHH", 6, 1, 3, Q) + track(conductor) + track(right) + track(left)
    out = pathlib.Path(__file__).resolve().parents[2] / "res" / "songs" / "Minuet.mid"
    out.write_bytes(data)
    print(f"wrote {out} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
