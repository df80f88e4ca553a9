#!/usr/bin/env python3
"""Writes the seeds of fuzz_musicxml_foreign: MusicXML as MuseScore 3 writes it.

Small MIDI files made here (drums, a piano staff of four voices, tuplets, tempo
changes) and a small MusicXML file made here (repeats and endings, dynamics,
words, segno and coda, slurs, a metronome mark, titles, a percussion clef) are
each converted by MuseScore 3 (`mscore3 -o`, Debian's musescore3, run with
QT_QPA_PLATFORM=offscreen); one seed is also kept in UTF-16. Nothing but the
notes given here goes in, so the seeds hold no one else's music.

    python3 fuzz/corpus/make_musicxml_foreign_seeds.py
"""
import os, re, struct, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'fuzz_musicxml_foreign')
Q = 480


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events):
    data, last = b'', 0
    for t, b in sorted(events, key=lambda e: e[0]):
        data += vlq(t - last) + b
        last = t
    data += vlq(0) + b'\xff\x2f\x00'
    return b'MTrk' + struct.pack('>I', len(data)) + data


def meta(kind, payload):
    return bytes([0xFF, kind]) + vlq(len(payload)) + payload


def name(s):
    return meta(0x03, s.encode('latin-1'))


def tempo(bpm):
    return meta(0x51, (60000000 // bpm).to_bytes(3, 'big'))


def meter(n, d):
    return meta(0x58, bytes([n, {2: 1, 4: 2, 8: 3}[d], 24, 8]))


def notes(ch, lst, vel=90):
    ev = []
    for t, p, dur in lst:
        ev += [(t, bytes([0x90 | ch, p, vel])), (t + dur, bytes([0x80 | ch, p, 0]))]
    return ev


def midi(path, tracks):
    with open(path, 'wb') as f:
        f.write(b'MThd' + struct.pack('>IHHH', 6, 1, len(tracks), Q) + b''.join(track(t) for t in tracks))


def songs(work):
    cond = [(0, name('seed')), (0, tempo(100)), (0, meter(4, 4)), (4 * Q * 2, tempo(132))]
    kick = [(b * Q, 36, Q // 2) for b in range(0, 12, 2)]
    snare = [(b * Q, 38, Q // 2) for b in range(1, 12, 2)]
    hats = [(e * Q // 2, 42, Q // 4) for e in range(24)]
    midi(os.path.join(work, 'drums.mid'), [cond, [(0, name('Drums'))] + notes(9, kick + snare + hats)])
    # One hand holding a chord under a moving line and a second line between.
    held = [(m * 4 * Q, p, 4 * Q - 10) for m in range(3) for p in (48, 55)]
    line = [(b * Q, 72 + (b * 5) % 7, Q - 10) for b in range(12)]
    inner = [(b * 2 * Q + Q // 2, 62 + b % 3, Q + Q // 2 - 10) for b in range(6)]
    midi(os.path.join(work, 'voices.mid'), [cond, [(0, name('Piano'))] + notes(0, held + line + inner)])
    # Triplet eighths, quintuplet sixteenths and a sextuplet.
    t = []
    at = 0
    for i in range(3):
        t.append((at + i * Q // 3, 67 + i, Q // 3 - 5))
    at += Q
    for i in range(5):
        t.append((at + i * Q // 5, 72 - i, Q // 5 - 5))
    at += Q
    for i in range(6):
        t.append((at + i * Q // 6, 60 + i, Q // 6 - 5))
    at += Q
    t.append((at, 65, Q - 10))
    midi(os.path.join(work, 'tuplets.mid'), [cond, [(0, name('Flute'))] + notes(0, t)])


def note(step, octave, dur, extra=''):
    return ('<note><pitch><step>%s</step><octave>%d</octave></pitch><duration>%d</duration>'
            '<voice>1</voice><type>%s</type>%s</note>' % (step, octave, dur, {1: 'quarter', 2: 'half', 4: 'whole'}[dur],
                                                         extra))


def marked(work):
    m = ['<measure number="1"><attributes><divisions>1</divisions><key><fifths>-1</fifths></key><time><beats>4'
         '</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>'
         '<direction placement="above"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>88'
         '</per-minute></metronome></direction-type><sound tempo="88"/></direction><direction placement="below">'
         '<direction-type><dynamics><p/></dynamics></direction-type></direction>' +
         note('F', 4, 2, '<notations><slur type="start" number="1"/></notations>') + note('A', 4, 2) + '</measure>',
         '<measure number="2"><barline location="left"><bar-style>heavy-light</bar-style><repeat direction="forward"/>'
         '</barline><direction><direction-type><segno/></direction-type></direction>' +
         note('C', 5, 4, '<notations><slur type="stop" number="1"/></notations>') + '</measure>',
         '<measure number="3"><barline location="left"><ending number="1" type="start"/></barline>'
         '<direction placement="below"><direction-type><dynamics><f/></dynamics></direction-type></direction>' +
         note('B', 4, 4) + '<barline location="right"><bar-style>light-heavy</bar-style><ending number="1" '
         'type="stop"/><repeat direction="backward"/></barline></measure>',
         '<measure number="4"><barline location="left"><ending number="2" type="start"/></barline><direction>'
         '<direction-type><words>Fine</words></direction-type></direction>' + note('A', 4, 4) +
         '<barline location="right"><ending number="2" type="discontinue"/></barline></measure>',
         '<measure number="5"><direction><direction-type><coda/></direction-type></direction>' + note('F', 4, 4) +
         '<barline location="right"><bar-style>light-heavy</bar-style></barline></measure>']
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1"><work><work-title>Seed Song'
           '</work-title></work><identification><creator type="composer">Seed Writer</creator></identification>'
           '<part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list><part id="P1">' +
           ''.join(m) + '</part></score-partwise>')
    with open(os.path.join(work, 'marks.musicxml'), 'w') as f:
        f.write(xml)


def main():
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    with tempfile.TemporaryDirectory() as work:
        env.update(HOME=work, XDG_CONFIG_HOME=work, XDG_DATA_HOME=work, XDG_RUNTIME_DIR=work)
        songs(work)
        marked(work)
        os.makedirs(OUT, exist_ok=True)
        for source in sorted(os.listdir(work)):
            if not source.endswith(('.mid', '.musicxml')):
                continue
            seed = os.path.join(OUT, 'mscore3_' + os.path.splitext(source)[0] + '.musicxml')
            subprocess.run(['mscore3', '-o', seed, os.path.join(work, source)], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The layout positions say nothing the reader reads; without them the seeds stay small.
            with open(seed) as f:
                text = f.read()
            text = re.sub(r' (default-x|default-y|relative-x|relative-y|width|dynamics)="[^"]*"', '', text)
            with open(seed, 'w') as f:
                f.write(text)
            print(seed)
        # The drum part once more, as a program writing UTF-16 would.
        with open(os.path.join(OUT, 'mscore3_drums.musicxml')) as f:
            text = f.read().replace('encoding="UTF-8"', 'encoding="UTF-16"')
        with open(os.path.join(OUT, 'mscore3_drums_utf16.musicxml'), 'wb') as f:
            f.write(text.encode('utf-16'))


if __name__ == '__main__':
    sys.exit(main())
