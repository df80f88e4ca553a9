#!/usr/bin/env python3
"""Writes the small MIDI files of tests/data that the reading, import, export
and round-trip tests use. Every file is made here; run it again after a change
and commit the files it writes. Files whose names start with "bad_" are not
MIDI files (or damaged ones) and are expected to be refused."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def meta(kind, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    return bytes([0xFF, kind]) + varlen(len(data)) + data


def tempo(us):
    return meta(0x51, struct.pack(">I", us)[1:])


def meter(num, den_power):
    return meta(0x58, bytes([num, den_power, 24, 8]))


def key(sf, minor=0):
    return meta(0x59, bytes([sf & 0xFF, minor]))


def on(ch, pitch, vel):
    return bytes([0x90 | ch, pitch, vel])


def off(ch, pitch, vel=0):
    return bytes([0x80 | ch, pitch, vel])


def cc(ch, ctl, val):
    return bytes([0xB0 | ch, ctl, val])


def prog(ch, p):
    return bytes([0xC0 | ch, p])


def bend(ch, lsb, msb):
    return bytes([0xE0 | ch, lsb, msb])


def track(events, end=True, raw=False):
    """events: list of (tick, bytes), sorted stably by tick -> MTrk chunk.
    With raw the bytes are taken as they are (delta times included)."""
    if raw:
        body = events
    else:
        body = b""
        last = 0
        for tick, data in sorted(events, key=lambda e: e[0]):
            body += varlen(tick - last) + data
            last = tick
        if end:
            body += b"\x00\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def header(fmt, ntracks, division, length=6):
    return b"MThd" + struct.pack(">IHHH", length, fmt, ntracks, division) + b"\0" * (length - 6)


def smf(fmt, division, tracks):
    return header(fmt, len(tracks), division) + b"".join(tracks)


def note(ch, tick, pitch, length, vel=80):
    return [(tick, on(ch, pitch, vel)), (tick + length, off(ch, pitch))]


def scale_notes(ch, start, pitches, length, step=None, vel=80):
    step = step or length
    ev = []
    for i, p in enumerate(pitches):
        ev += note(ch, start + i * step, p, length, vel)
    return ev


FILES = {}


def make(name):
    def wrap(fn):
        FILES[name] = fn
        return fn
    return wrap


@make("format0_channels.mid")
def _():
    # Notes on channels 1, 2 and 10 in one track; no lyrics.
    ev = [(0, meter(4, 2)), (0, tempo(500000)), (0, prog(0, 0)), (0, prog(1, 32))]
    ev += scale_notes(0, 0, [60, 62, 64, 65, 67, 69, 71, 72], 480)
    ev += scale_notes(1, 0, [36, 43, 36, 43], 960)
    ev += scale_notes(9, 0, [36, 38, 36, 38, 36, 38, 36, 38], 240, step=480, vel=100)
    return smf(0, 480, [track(ev)])


@make("format0_lyrics.mid")
def _():
    # One channel with lyric events, some ending a word, some a line.
    words = ["Sing", "a ", "lit", "tle ", "song\r\n", "of ", "spring\r\n"]
    ev = [(0, meter(3, 2)), (0, tempo(600000)), (0, key(-1))]
    for i, w in enumerate(words):
        ev.append((i * 480, meta(0x05, w)))
        ev += note(2, i * 480, 65 + i, 400)
    return smf(0, 480, [track(ev)])


@make("format1_meters.mid")
def _():
    # A conductor track with meter, tempo and key changes and two instruments.
    cond = [
        (0, meta(0x03, "Changes")),
        (0, meter(4, 2)), (0, tempo(500000)), (0, key(2)),
        (3840, meter(3, 2)), (3840, tempo(400000)),
        (6720, meter(6, 3)), (6720, key(-3, 1)),
        (9600, tempo(450000)),
    ]
    mel = [(0, meta(0x03, "Flute")), (0, prog(0, 73)), (0, cc(0, 7, 100)), (0, cc(0, 10, 40))]
    pitches = [74, 76, 78, 79, 81, 79, 78, 76, 74, 73, 74, 76, 74, 73, 71, 69, 67, 66, 67]
    mel += scale_notes(0, 0, pitches, 440, step=480)
    mel += [(4000, bend(0, 0, 80)), (4200, bend(0, 0, 64))]
    bass = [(0, meta(0x03, "Cello")), (0, prog(1, 42)), (0, cc(1, 64, 127)), (1900, cc(1, 64, 0))]
    bass += scale_notes(1, 0, [38, 45, 38, 45, 43, 38, 45, 43, 38], 1000, step=1200)
    return smf(1, 480, [track(cond), track(mel), track(bass)])


@make("division96.mid")
def _():
    # 96 ticks per quarter: everything is read at five times these ticks.
    cond = [(0, meter(2, 2)), (0, tempo(750000))]
    mel = [(0, meta(0x03, "Oboe")), (0, prog(0, 68))]
    mel += scale_notes(0, 0, [72, 71, 69, 67, 65, 64, 62, 60], 90, step=96)
    mel += note(0, 96 * 9, 60, 1)  # a note one file tick long
    return smf(1, 96, [track(cond), track(mel)])


@make("division1000.mid")
def _():
    # 1000 ticks per quarter: times that do not divide evenly are rounded down.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    mel = [(0, meta(0x03, "Clarinet")), (0, prog(0, 71))]
    mel += note(0, 0, 60, 1001) + note(0, 1001, 62, 999) + note(0, 3001, 64, 1999)
    return smf(1, 1000, [track(cond), track(mel)])


@make("running_status.mid")
def _():
    # Running status, also across a meta event and a SysEx message.
    body = b""
    body += b"\x00\xFF\x58\x04\x04\x02\x18\x08"
    body += b"\x00\x90\x3C\x40"          # note-on 60
    body += b"\x00\xFF\x01\x01\x41"      # text "A": running status survives
    body += b"\x00\x3E\x40"              # note-on 62 under running status
    body += b"\x00\xF0\x05\x7E\x7F\x09\x01\xF7"  # GM on: running status survives
    body += b"\x00\x40\x40"              # note-on 64 under running status
    body += b"\x83\x60\x3C\x00"          # 480 later: note-off 60 as velocity 0
    body += b"\x00\x3E\x00\x00\x40\x00"  # the other two
    body += b"\x00\xFF\x2F\x00"
    return smf(0, 480, [track(body, raw=True)])


@make("karaoke.kar")
def _():
    # The karaoke conventions: the marker text, "@" texts, syllables as text events.
    cond = [(0, meter(4, 2)), (0, tempo(500000)), (0, meta(0x01, "@KMIDI KARAOKE FILE"))]
    words = ["@LENGL", "@TTwinkle Star", "\\Twin", "kle ", "twin", "kle ", "lit", "tle ", "star"]
    lyr = [(0, meta(0x03, "Words"))]
    tick = 0
    for w in words:
        lyr.append((tick, meta(0x01, w)))
        if not w.startswith("@"):
            tick += 480
    mel = [(0, meta(0x03, "Melody")), (0, prog(0, 0))]
    mel += scale_notes(0, 0, [60, 60, 67, 67, 69, 69, 67], 440, step=480)
    return smf(1, 480, [track(cond), track(lyr), track(mel)])


@make("xf.mid")
def _():
    # XF header and line texts, and XF chord events in the conductor track.
    def chord(root, kind):
        return meta(0x7F, bytes([0x43, 0x7B, 0x01, root, kind, root, kind]))
    cond = [
        (0, meter(4, 2)), (0, tempo(500000)),
        (0, meta(0x01, "XFhd:1999:Pop:Ballad:Soft:::")),
        (0, meta(0x01, "XFln:L1:Evening Song:A Composer:::A Singer:")),
        (0, chord(0x31, 0x13)), (1920, chord(0x23, 8)), (3840, chord(0x35, 34)),
        (0, meta(0x06, "Verse")),
    ]
    mel = [(0, meta(0x03, "Voice")), (0, prog(0, 52))]
    for i, w in enumerate(["Eve", "ning ", "falls ", "on ", "the ", "hill"]):
        mel.append((i * 480, meta(0x05, w)))
    mel += scale_notes(0, 0, [64, 65, 67, 69, 67, 65, 64, 62], 480)
    return smf(1, 480, [track(cond), track(mel)])


@make("riff.rmi")
def _():
    # A RIFF "RMID" wrapper around a format-1 file.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    mel = [(0, meta(0x03, "Piano"))] + scale_notes(0, 0, [60, 64, 67, 72], 480)
    data = smf(1, 480, [track(cond), track(mel)])
    chunk = b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"RMID" + chunk


@make("smpte.mid")
def _():
    # SMPTE timing: 25 frames per second, 40 ticks per frame (1000 ticks a second).
    cond = [(0, tempo(500000))]
    mel = [(0, meta(0x03, "Strings"))]
    mel += note(0, 0, 60, 500) + note(0, 500, 64, 500) + note(0, 1000, 67, 1000)
    return header(1, 2, 0xE728) + track(cond) + track(mel)


@make("format2.mid")
def _():
    # Format 2: independent patterns, read like format 1.
    a = [(0, meter(4, 2)), (0, tempo(500000)), (0, meta(0x03, "Pattern A"))]
    a += scale_notes(0, 0, [60, 62, 64], 480)
    b = [(0, meta(0x03, "Pattern B"))] + scale_notes(1, 0, [48, 55], 960)
    return smf(2, 480, [track(a), track(b)])


@make("sysex_controllers.mid")
def _():
    # SysEx, bank select, 14-bit controllers, a registered parameter and pitch bend.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    ev = [(0, meta(0x03, "Synth")),
          (0, b"\xF0\x05\x7E\x7F\x09\x01\xF7"),
          (0, cc(3, 0, 1)), (0, cc(3, 32, 2)), (0, prog(3, 81)),
          (0, cc(3, 7, 90)), (0, cc(3, 10, 64)),
          (10, cc(3, 101, 0)), (10, cc(3, 100, 0)), (10, cc(3, 6, 2)), (10, cc(3, 38, 0)),
          (20, cc(3, 1, 100)), (20, cc(3, 33, 5)),
          (960, bend(3, 0, 96)), (1440, bend(3, 0, 64)),
          (1500, cc(3, 11, 80))]
    ev += scale_notes(3, 0, [57, 60, 64, 69], 460, step=480)
    return smf(1, 480, [track(cond), track(ev)])


@make("overlaps.mid")
def _():
    # Notes of one pitch that overlap, a zero-length note and a note that never ends.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    ev = [(0, meta(0x03, "Harp"))]
    ev += [(0, on(0, 60, 70)), (480, on(0, 60, 71)), (500, off(0, 60)), (960, off(0, 60))]
    ev += [(1200, on(0, 62, 72)), (1200, off(0, 62))]
    ev += [(1440, on(0, 64, 73))]  # never ended: dropped on reading
    ev += note(0, 1920, 65, 480)
    return smf(1, 480, [track(cond), track(ev)])


@make("garbage_before_header.mid")
def _():
    # 128 bytes before "MThd" and a header chunk longer than six bytes.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    mel = [(0, meta(0x03, "Bells"))] + scale_notes(0, 0, [72, 76, 79], 480)
    return bytes(range(128)) + header(1, 2, 480, length=10) + track(cond) + track(mel)


@make("long_times.mid")
def _():
    # More than 4.5 million file ticks: the tick products need 64 bits.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    mel = [(0, meta(0x03, "Drone"))] + note(0, 0, 48, 960) + note(0, 5_000_000, 50, 960)
    return smf(1, 960, [track(cond), track(mel)])


@make("bad_html.mid")
def _():
    # A web page saved with a .mid name.
    return (b"<!DOCTYPE html>\n<html><head><title>Free MIDI files</title></head>\n"
            b"<body><p>The file you asked for has moved.</p></body></html>\n")


@make("bad_truncated.mid")
def _():
    # The file ends in the middle of a track.
    mel = [(0, meta(0x03, "Cut"))] + scale_notes(0, 0, [60, 62, 64, 65], 480)
    data = smf(1, 480, [track(mel)])
    return data[:-12]


# Files for the MusicXML export and its readers only, in a folder of their
# own: the other tests read every file of this one.
@make("musicxml/drum_kit.mid")
def _():
    # One measure of a kit on channel 10: hi-hat eighths over bass drum and
    # snare, a crash on the downbeat.
    ev = [(0, meter(4, 2)), (0, tempo(500000)), (0, meta(0x03, "Drums"))]
    ev += scale_notes(9, 0, [42] * 8, 200, step=240, vel=90)
    ev += scale_notes(9, 0, [36, 38, 36, 38], 200, step=480, vel=110)
    ev += note(9, 0, 49, 200, 100)
    return smf(0, 480, [track(ev)])


@make("musicxml/tremolos.mid")
def _():
    # Alternating 64ths over a half note (two-chord tremolo), then a half
    # note's worth of repeated 32nds (one-chord tremolo).
    ev = [(0, meter(4, 2)), (0, tempo(500000))]
    ev += scale_notes(0, 0, [60, 64] * 16, 28, step=30)
    ev += scale_notes(0, 960, [72] * 16, 55, step=60)
    return smf(0, 480, [track(ev)])


@make("musicxml/tuplet_split_voice.mid")
def _():
    # Humanised triplets whose second measure's tuplet lands in a voice of
    # its own after the voice split.
    ev = [(0, meter(4, 2)), (0, tempo(937500)), (0, key(-1))]
    for tick, pitch, vel, length in [(965, 64, 127, 160), (965, 58, 127, 11201), (1119, 55, 127, 159),
                                     (2362, 68, 127, 38), (2392, 69, 127, 300), (2880, 69, 127, 318),
                                     (3198, 63, 93, 162)]:
        ev += note(0, tick, pitch, length, vel)
    return smf(0, 480, [track(ev)])


@make("musicxml/grace_notes.mid")
def _():
    # Quarter notes, two of them with a short note played just before them
    # (grace notes before the beat), one with two.
    ev = [(0, meter(4, 2)), (0, tempo(500000))]
    for tick, pitch, length in [(0, 67, 430), (440, 74, 30), (480, 72, 470), (960, 71, 380), (1390, 69, 30),
                                (1425, 71, 30), (1440, 72, 470), (1920, 74, 900), (2840, 76, 30), (2880, 74, 950)]:
        ev += note(0, tick, pitch, length)
    return smf(0, 480, [track(ev)])


@make("musicxml/pickup.mid")
def _():
    # A quarter-note upbeat in 3/4: a first measure of 1/4.
    ev = [(0, meter(1, 2)), (0, tempo(500000)), (480, meter(3, 2))]
    ev += scale_notes(0, 0, [67, 72, 74, 76, 77, 76, 74, 72], 480)
    return smf(0, 480, [track(ev)])


@make("musicxml/low_bass.mid")
def _():
    # A bass part below G2: written an octave above its sound.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    bass = [(0, meta(0x03, "Bass")), (0, prog(0, 33))]
    bass += scale_notes(0, 0, [28, 31, 33, 35, 36, 35, 33, 31], 480)
    return smf(1, 480, [track(cond), track(bass)])


@make("musicxml/piano_clef_change.mid")
def _():
    # Two hands; the left hand climbs above its staff for two beats in the
    # middle of measure 2, so its clef changes inside the measure.
    cond = [(0, meter(4, 2)), (0, tempo(500000))]
    right = [(0, meta(0x03, "Piano RH")), (0, prog(0, 0))]
    left = [(0, meta(0x03, "Piano LH")), (0, prog(1, 0))]
    for i, pitch in enumerate([76, 74, 72, 74, 76, 76, 76, 76, 74, 74, 76, 79]):
        right += note(0, i * 480, pitch, 470)
    right += note(0, 5760, 72, 1910) + note(0, 5760, 76, 1910)
    for tick, pitch, length in [(0, 48, 960), (960, 43, 960), (1920, 48, 480), (2400, 55, 480), (2880, 64, 240),
                                (3120, 67, 240), (3360, 72, 240), (3600, 67, 240), (3840, 43, 1920), (5760, 48, 960),
                                (6720, 43, 960)]:
        left += note(1, tick, pitch, length - 10)
    return smf(1, 480, [track(cond), track(right), track(left)])


def main():
    for name, fn in FILES.items():
        data = fn()
        (HERE / name).parent.mkdir(exist_ok=True)
        (HERE / name).write_bytes(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
