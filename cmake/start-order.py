#!/usr/bin/env python3
"""Lists the functions of the program that a start runs, up to a song's first
page shown and the idle work just after it (offscreen, and under Xvfb where
it is installed), into cmake/start-order.txt. An optimised build's linker
puts them together at the front of the program's code: a start runs a fifth
of that code, spread over nearly all of it, and the system reads in every
stretch a start touches.

The list holds the functions a start on a one-note song runs first, then
those that only larger songs run (the bundled song, and a song of many
near-empty tracks), so that a small start touches only the first part.

Run it when much of what a start runs has changed (a name missing from the
list only lands elsewhere), on an optimised build made without the order,
whose functions valgrind can name (needs valgrind):
    cmake --preset release -DKE_START_ORDER=OFF && cmake --build build/release --target cantrix
    python3 cmake/start-order.py build/release/app/cantrix-program
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

# A one-note song: a track with middle C in its second measure.
ONE_NOTE = (b"MThd\x00\x00\x00\x06\x00\x01\x00\x01\x01\xe0"
            b"MTrk\x00\x00\x00\x0e\x8f\x00\x90\x3c\x50\x83\x60\x80\x3c\x00\x00\xff\x2f\x00")


def many_tracks_song(tracks=64, measures=120):
    """A song of many tracks, each one note somewhere in it, low and high."""
    def varlen(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, 0x80 | (n & 0x7F))
            n >>= 7
        return bytes(out)
    song = b"MThd" + struct.pack(">IHHH", 6, 1, tracks, 480)
    for t in range(tracks):
        channel, pitch = t % 16, 36 + (t * 5) % 48
        events = (varlen((t * 7) % measures * 1920) + bytes([0x90 | channel, pitch, 80]) + varlen(480) +
                  bytes([0x80 | channel, pitch, 0]) + varlen(measures * 1920) + b"\xff\x2f\x00")
        song += b"MTrk" + struct.pack(">I", len(events)) + events
    return song


# Names a section can carry: valgrind's own names ("(below main)") and
# addresses are left out.
SECTION_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_.$]*$")


def run_functions(program, folder, platform, display=None, song_bytes=ONE_NOTE, song_path=None):
    song = song_path or os.path.join(folder, "song.mid")
    if not song_path:
        with open(song, "wb") as f:
            f.write(song_bytes)
    os.makedirs(os.path.join(folder, "run"), mode=0o700)
    env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=os.path.join(folder, "run"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CACHE_HOME=os.path.join(folder, "cache"), CANTRIX_MIDI="loopback", CANTRIX_TEST_REPORT="1",
               QT_QPA_PLATFORM=platform)
    if display:
        env["DISPLAY"] = display
    profile = os.path.join(folder, "callgrind.out")
    run = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile,
                            program, song], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    shown = False
    for line in run.stdout:
        if line.strip() == b"page shown":
            shown = True
            break
    if shown:
        time.sleep(2)  # the idle work after the first page
    run.send_signal(signal.SIGTERM)
    run.wait()
    if not shown:
        sys.exit("the program showed no page")
    objects, functions, ran = {}, {}, set()
    ours = False
    for line in open(profile, errors="replace"):
        m = re.match(r"^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, index, name = m.groups()
        table = objects if kind in ("ob", "cob") else functions
        if name is not None:
            table[index] = name
        if kind == "ob":
            ours = os.path.realpath(table[index]) == program
        elif kind == "fn" and ours:
            ran.add(re.sub(r"'\d+$", "", table[index]))
    return ran


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.realpath(sys.argv[1])
    sections = subprocess.run(["readelf", "-SW", program], capture_output=True, text=True).stdout
    if " .text.start " in sections:
        sys.exit("the program is linked in the start order: build it with -DKE_START_ORDER=OFF")
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "songs", "Minuet.mid")
    songs = [dict(song_bytes=ONE_NOTE), dict(song_path=bundled), dict(song_bytes=many_tracks_song())]
    runs = [[] for _ in songs]
    for n, song in enumerate(songs):
        with tempfile.TemporaryDirectory() as folder:
            runs[n].append(run_functions(program, folder, "offscreen", **song))
    # A real X server runs a few more (an X server of its own, where Xvfb is installed).
    if shutil.which("Xvfb"):
        server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            display = ":" + server.stdout.readline().decode().strip()
            for n, song in enumerate(songs):
                with tempfile.TemporaryDirectory() as folder:
                    runs[n].append(run_functions(program, folder, "xcb", display, **song))
        finally:
            server.terminate()
            server.wait()
    # A function's section carries one of its names only: a constructor's
    # twins, functions the compiler folded into one and local aliases share
    # an address. A thunk lies in its function's section.
    at, address = {}, {}
    symbols = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True).stdout
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwW":
            at.setdefault(fields[0], []).append(fields[2])
            address[fields[2]] = fields[0]

    def sections(ran):
        names = set()
        for name in ran:
            # Static constructors sit together already.
            if not SECTION_NAME.match(name) or name.startswith("_GLOBAL__sub_I_"):
                continue
            thunk = re.match(r"^_ZT(?:h|v-?n?\d+_)n?\d+_(.+)$", name)
            for one in (name, "_Z" + thunk.group(1)) if thunk else (name,):
                names.add(one)
                names.update(n for n in at.get(address.get(one), []) if SECTION_NAME.match(n))
        return names

    small = sections(set().union(*runs[0]))
    larger = sections(set().union(*[r for song in runs[1:] for r in song])) - small
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "start-order.txt")
    with open(out, "w") as f:
        f.write("".join(n + "\n" for n in sorted(small) + sorted(larger)))
    print(out, len(small), "+", len(larger), "names")


if __name__ == "__main__":
    main()
