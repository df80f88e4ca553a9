#!/usr/bin/python3
"""Build the music font Sonoret from LilyPond's Emmentaler.

Usage (Debian packages lilypond-fonts, python3-fontforge, python3-fonttools):

    /usr/bin/python3 tools/font/make_sonoret.py [--source EMMENTALER.otf] [--out DIR]

Writes DIR/Sonoret.ttf and DIR/GLYPHS.md (DIR defaults to res/fonts next to
this script's repository root).  Running it again gives a byte-identical font.

How the drawing code should address the font
---------------------------------------------
Sonoret is a one-byte-coded font: glyph code c (0x20..0xFF) is the character
U+00cc (use this one), and also U+F0cc for code that goes through a
symbol-charset mapping.  The glyph index of code c is c as well, so a
QRawFont can also be driven by glyph index directly.  Code 0 and codes
without a glyph map to the empty glyph 0.

Units: 1500 units per em, one staff space is 750 units, y grows upwards
from the baseline.  A note head at staff step k stands on the baseline of
that step and reaches up one staff space; everything that belongs to a note
(accidentals, dots) is centred on the head's middle, 374 units up.

Emmentaler is licensed under the SIL Open Font License 1.1 with the Reserved
Font Names "Emmentaler" and "Feta"; the derived font therefore carries its
own name, the original copyright and the same licence.
"""

import argparse
import math
import os
import sys

# fontforge stamps the head table with the build time unless told otherwise;
# a fixed stamp keeps repeated builds identical.
BUILD_EPOCH = 1704067200  # 2024-01-01T00:00:00Z
os.environ["SOURCE_DATE_EPOCH"] = str(BUILD_EPOCH)

import fontforge  # noqa: E402  (needs the environment above)
import psMat  # noqa: E402

DEFAULT_SOURCE = "/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-20.otf"

EM = 1500
SPACE = 750  # one staff space
HEAD_MID = 374  # vertical middle of a note head (0..748)

# Emmentaler-20 draws a staff space as 250 units.
S = SPACE / 250.0

# Note heads are fitted exactly to 884 x 748 (filled head); every other head
# takes the same factors so that the family keeps its proportions.
HEAD_W, HEAD_H = 884, 748
HX = HEAD_W / 326.0  # noteheads.s2 is 326 wide
HY = HEAD_H / 272.0  # and 272 high

STAFF_LINE = 59
STEM = 64
THIN_BAR = 64
THICK_BAR = 261
BRACKET_LINE = 337  # 0.45 staff space, the width the bracket tips are made for
WIN_ASCENT, WIN_DESCENT = 4588, 2920
STEM_LEFT = (0, 168)  # OS/2 subscript offset
STEM_RIGHT = (884, 380)  # OS/2 superscript offset

COPYRIGHT = (
    "Copyright (c) 1996-2017 The LilyPond authors (lilypond.org), "
    'with Reserved Font Names "Emmentaler" and "Feta". '
    "Sonoret is a modified version of Emmentaler: glyphs rescaled, "
    "re-registered and re-coded, and a few shapes added."
)
LICENSE = (
    "This Font Software is licensed under the SIL Open Font License, "
    "Version 1.1. This license is available with a FAQ at: "
    "http://scripts.sil.org/OFL"
)
LICENSE_URL = "http://scripts.sil.org/OFL"

# The program names these codes (palette, escapes) without fixing a shape.
CHOSEN = "shape chosen for the font"


# --------------------------------------------------------------------------
# Outline helpers


def rect(x0, y0, x1, y1):
    c = fontforge.contour()
    c.moveTo(x0, y0)
    c.lineTo(x0, y1)
    c.lineTo(x1, y1)
    c.lineTo(x1, y0)
    c.closed = True
    return c


def layer_of(*contours):
    lay = fontforge.layer()
    for c in contours:
        lay += c
    return lay


def arc_points(cx, cy, rx, ry, a0, a1):
    """Cubic pieces approximating an elliptic arc from angle a0 to a1 (deg)."""
    pieces = max(1, int(math.ceil(abs(a1 - a0) / 90.0)))
    step = math.radians(a1 - a0) / pieces
    k = 4.0 / 3.0 * math.tan(step / 4.0)
    out = []
    t = math.radians(a0)
    for _ in range(pieces):
        t1 = t + step
        p0 = (math.cos(t), math.sin(t))
        p1 = (math.cos(t1), math.sin(t1))
        c1 = (p0[0] - k * p0[1], p0[1] + k * p0[0])
        c2 = (p1[0] + k * p1[1], p1[1] - k * p1[0])
        out.append(
            tuple((cx + rx * x, cy + ry * y) for x, y in (c1, c2, p1))
        )
        t = t1
    return out


class Path:
    """A contour built from lines and elliptic arcs."""

    def __init__(self, x, y):
        self.c = fontforge.contour()
        self.c.moveTo(x, y)
        self.pos = (x, y)

    def line(self, x, y):
        self.c.lineTo(x, y)
        self.pos = (x, y)
        return self

    def arc(self, cx, cy, rx, ry, a0, a1):
        for c1, c2, p in arc_points(cx, cy, rx, ry, a0, a1):
            self.c.cubicTo(c1, c2, p)
            self.pos = p
        return self

    def close(self):
        self.c.closed = True
        return self.c

    def open(self):
        return self.c


def ellipse(cx, cy, rx, ry):
    p = Path(cx + rx, cy)
    p.arc(cx, cy, rx, ry, 0, 360)
    return p.close()


def stroked(contours, width):
    """Outline of centre lines drawn with a round pen, one contour at a time."""
    out = fontforge.layer()
    for c in contours:
        lay = layer_of(c)
        lay.stroke("circular", width, cap="round", join="round")
        for piece in lay:
            out += piece
    out.removeOverlap()
    return out


def bbox(lay):
    return lay.boundingBox()


def moved(lay, dx, dy):
    lay.transform(psMat.translate(dx, dy))
    return lay


def normalised(lay, left=0, bottom=None, mid=None, top=None):
    """Move ink so that its left edge is at `left` and, when asked, its
    bottom, vertical middle or top at the given height."""
    x0, y0, x1, y1 = bbox(lay)
    dy = 0
    if bottom is not None:
        dy = bottom - y0
    elif mid is not None:
        dy = mid - (y0 + y1) / 2.0
    elif top is not None:
        dy = top - y1
    dx = 0 if left is None else left - x0
    return moved(lay, dx, dy)


def union(*layers):
    out = fontforge.layer()
    for lay in layers:
        for c in lay:
            out += c
    out.removeOverlap()
    return out


def minus(base, cutter):
    """base with cutter punched out (cutter contours reversed, then merged)."""
    out = base.dup()
    out.correctDirection()
    cut = cutter.dup()
    cut.correctDirection()
    cut.reverseDirection()
    for c in cut:
        out += c
    out.removeOverlap()
    return out


# --------------------------------------------------------------------------
# The builder


class Builder:
    def __init__(self, source):
        self.src = fontforge.open(source)
        self.font = fontforge.font()
        self.rows = {}  # code -> (shape, source, note)
        self.glyphs = {}

    def emm(self, name, sx=S, sy=None):
        """A copy of an Emmentaler glyph, scaled about its origin."""
        if sy is None:
            sy = sx
        lay = self.src[name].foreground.dup()
        lay.transform(psMat.scale(sx, sy))
        # Clean first so that placing by the ink box is exact.
        lay.removeOverlap()
        lay.addExtrema("all")
        return lay

    def put(self, code, lay, shape, source, width=None, rsb=0, note=""):
        if code in self.rows:
            raise SystemExit("code %d given twice" % code)
        self.glyphs[code] = (lay, width, rsb)
        self.rows[code] = (shape, source, note)

    # ---- families -------------------------------------------------------

    def head(self, code, name, shape, flip=False, exact=False, note=""):
        sx, sy = HX, HY
        if exact:
            x0, y0, x1, y1 = self.src[name].boundingBox()
            sx, sy = HEAD_W / (x1 - x0), HEAD_H / (y1 - y0)
        lay = self.emm(name, sx, sy)
        if flip:
            lay.transform(psMat.scale(1, -1))
        self.put(code, normalised(lay, mid=HEAD_MID), shape, name, note=note)

    def accidental(self, code, name, shape):
        lay = normalised(self.emm(name))
        # Emmentaler puts the pitch at y 0; ours is the head's middle.
        self.put(code, moved(lay, 0, HEAD_MID), shape, name)

    def paren_accidental(self, code, name, shape):
        gap = 45
        lp = normalised(self.emm("accidentals.leftparen"))
        acc = normalised(self.emm(name), left=bbox(lp)[2] + gap)
        rp = normalised(self.emm("accidentals.rightparen"), left=bbox(acc)[2] + gap)
        lay = moved(union(lp, acc, rp), 0, HEAD_MID)
        self.put(code, lay, shape, "accidentals.leftparen + %s + accidentals.rightparen" % name)

    def sitting(self, code, name, shape, scale=S, note=""):
        """Ink from x 0 standing on the baseline (articulations, signs)."""
        self.put(code, normalised(self.emm(name, scale), bottom=0), shape, name, note=note)

    def at_origin(self, code, name, shape, note=""):
        """Keep Emmentaler's vertical registration, ink from x 0."""
        self.put(code, normalised(self.emm(name)), shape, name, note=note)

    # ---- composite shapes ----------------------------------------------

    DIGITS = "zero one two three four five six seven eight nine".split()

    def digit_layer(self, digit, height):
        # Emmentaler's figures are designed on 0..500.
        return self.emm(self.DIGITS[digit], height / 500.0)

    def digit_width(self, digit, height):
        return int(round(self.src[self.DIGITS[digit]].width * height / 500.0))

    def octave_clef(self, code, clef, above, scale, shape):
        base = normalised(self.emm(clef))
        x0, y0, x1, y1 = bbox(base)
        eight = self.digit_layer(8, 700 * scale)
        ex0, ey0, ex1, ey1 = bbox(eight)
        # The figure sits over the clef's stem, a little right of centre.
        cx = x0 + (x1 - x0) * 0.52
        dx = cx - (ex0 + ex1) / 2.0
        if above:
            dy = y1 + 40 - ey0
        else:
            dy = y0 - 40 - ey1
        eight = moved(eight, dx, dy)
        lay = union(base, eight)
        self.put(code, normalised(lay, bottom=None), shape, "%s + eight" % clef)

    def tempo_note(self, code, head, flags, dots, shape, stem=True, note=""):
        parts = []
        hlay = self.emm(head, HX, HY)
        hlay = normalised(hlay, mid=HEAD_MID)
        parts.append(hlay)
        source = head
        hx1 = bbox(hlay)[2]
        top = STEM_RIGHT[1] + int(3.5 * SPACE) + (SPACE // 3 if flags > 1 else 0)
        if stem:
            parts.append(layer_of(rect(hx1 - STEM, STEM_RIGHT[1], hx1, top)))
            source += " + stem"
        if flags:
            fname = "flags.u%d" % (flags + 2)
            fl = self.emm(fname)
            # Emmentaler's flag root is at x 0 = the right edge of the stem.
            parts.append(moved(fl, hx1, top))
            source += " + " + fname
        lay = union(*parts)
        x1 = bbox(lay)[2]
        for i in range(dots):
            d = self.emm("dots.dot")
            d = normalised(d, left=max(x1, hx1) + 120 + i * 300, mid=HEAD_MID)
            lay = union(lay, d)
            source += " + dots.dot"
        self.put(code, lay, shape, source, rsb=120, note=note)

    # ---- the table --------------------------------------------------------

    def build(self):
        self.build_staff()
        self.build_notes()
        self.build_accidentals()
        self.build_rests()
        self.build_clefs_meters()
        self.build_articulations()
        self.build_text_signs()
        self.build_drums()

    def build_staff(self):
        self.put(32, fontforge.layer(), "space", "drawn", width=375)
        self.put(42, layer_of(rect(0, 0, SPACE, SPACE)), "staff-space block", "drawn",
                 note="exactly one staff space high")
        self.put(45, layer_of(rect(0, -STAFF_LINE, SPACE, 0)), "staff-line piece", "drawn",
                 note="the staff-line thickness below the baseline; advance tiles it")
        bar_top = 4 * SPACE
        self.put(123, layer_of(rect(0, -STAFF_LINE, THIN_BAR, bar_top)), "thin barline", "drawn")
        self.put(124, layer_of(rect(0, 0, STEM, int(3.5 * SPACE))), "stem", "drawn")
        self.put(125, layer_of(rect(0, -STAFF_LINE, THICK_BAR, bar_top)), "thick barline", "drawn")
        # Repeat dots: the baseline is the staff's middle line, one dot in
        # the space above it and one in the space below.
        dot = self.emm("dots.dot")
        up = normalised(dot.dup(), mid=SPACE / 2)
        down = normalised(dot.dup(), mid=-SPACE / 2)
        self.put(47, union(up, down), "repeat dots (pair)", "dots.dot x 2",
                 note="dots centred 375 above and below the baseline (middle line)")
        # Square bracket: the straight line is drawn by the program; 203 gives
        # its width, the tips hang on its ends.
        self.put(203, layer_of(rect(0, 0, BRACKET_LINE, SPACE)), "bracket line (width)", "drawn")
        self.put(204, self.emm("brackettips.up"), "bracket upper tip", "brackettips.up",
                 note="baseline = top end of the bracket line")
        self.put(205, self.emm("brackettips.down"), "bracket lower tip", "brackettips.down",
                 note="baseline = bottom end of the bracket line")

    def build_notes(self):
        self.head(68, "noteheads.sM1", "breve note head")
        self.head(69, "noteheads.s0", "whole note head")
        self.head(70, "noteheads.s1", "half note head", exact=True)
        self.head(71, "noteheads.s2", "filled note head", exact=True)
        self.put(46, normalised(self.emm("dots.dot"), mid=HEAD_MID), "augmentation dot",
                 "dots.dot", rsb=225)
        # Flags hang from the stem end (up) or stand on it (down); the stem
        # itself runs from x 0 to 64, Emmentaler's flag root (its x 0) is the
        # stem's right edge.
        for code, name, shape in ((72, "flags.u3", "flag, up stem, outermost"),
                                  (74, "flags.d3", "flag, down stem, outermost")):
            self.put(code, moved(self.emm(name), STEM, 0), shape, name)
        # The further flags are stacked one staff space from the outermost
        # one, so they are a shortened eighth flag rather than Emmentaler's
        # tighter multi-flag glyphs.
        for code, name, shape in ((73, "flags.u3", "flag, up stem, further"),
                                  (75, "flags.d3", "flag, down stem, further")):
            self.put(code, moved(self.emm(name, S, S * 0.6), STEM, 0), shape, name,
                     note="eighth flag at 60 % height")
        for d in range(10):
            self.put(58 + d, self.digit_layer(d, 900), "small digit %d (tuplets)" % d,
                     "digit %d" % d, width=self.digit_width(d, 900))
        # Large round heads with letters (for beginners' note names).
        ring = minus(layer_of(ellipse(442, HEAD_MID, 442, 442)),
                     layer_of(ellipse(442, HEAD_MID, 362, 362)))
        self.put(229, ring, "large round note head, outline", "drawn")
        self.put(230, layer_of(ellipse(442, HEAD_MID, 442, 442)),
                 "large round note head, filled", "drawn")
        for i, letter in enumerate("ABCDEFG"):
            lay = letter_layer(letter, 430, 70)
            x0, y0, x1, y1 = bbox(lay)
            lay = moved(lay, 442 - (x0 + x1) / 2.0, HEAD_MID - (y0 + y1) / 2.0)
            self.put(188 + i, lay, "letter %s (inside 229/230)" % letter, "drawn",
                     width=HEAD_W, note="centred on the head's middle (442, 374)")
        # Tempo-mark note values (head on the baseline, stem up).
        self.tempo_note(211, "noteheads.s1", 0, 0, "half note (tempo)")
        self.tempo_note(212, "noteheads.s2", 0, 1, "dotted quarter note (tempo)")
        self.tempo_note(213, "noteheads.s2", 0, 0, "quarter note (tempo)")
        self.tempo_note(214, "noteheads.s2", 1, 1, "dotted eighth note (tempo)")
        self.tempo_note(215, "noteheads.s2", 1, 0, "eighth note (tempo)")
        self.tempo_note(216, "noteheads.s2", 2, 0, "sixteenth note (tempo)")
        self.tempo_note(237, "noteheads.s0", 0, 0, "whole note (tempo)", stem=False,
                        note=CHOSEN)
        self.tempo_note(238, "noteheads.s1", 0, 1, "dotted half note (tempo)", note=CHOSEN)

    def build_accidentals(self):
        names = ["accidentals.sharp", "accidentals.doublesharp", "accidentals.natural",
                 "accidentals.flat", "accidentals.flatflat"]
        words = ["sharp", "double sharp", "natural", "flat", "double flat"]
        for i, (n, w) in enumerate(zip(names, words)):
            self.accidental(76 + i, n, w)
            self.paren_accidental(81 + i, n, w + " in parentheses")

    def build_rests(self):
        # Emmentaler's origins are the lines the rests hang from or sit on;
        # the program puts that line on the glyph's baseline.
        for code, name, shape in (
                (87, "rests.M1", "breve rest"),
                (88, "rests.0", "whole rest"),
                (89, "rests.1", "half rest"),
                (90, "rests.2", "quarter rest"),
                (91, "rests.3", "eighth rest"),
                (92, "rests.4", "16th rest"),
                (93, "rests.5", "32nd rest"),
                (94, "rests.6", "64th rest"),
                (95, "rests.7", "128th rest"),
                (120, "rests.0o", "whole rest with ledger line"),
                (121, "rests.1o", "half rest with ledger line")):
            self.at_origin(code, name, shape, note="baseline = the line it hangs from / sits on"
                           if code in (88, 89, 120, 121) else "")

    def build_clefs_meters(self):
        # Clef glyphs keep Emmentaler's origin on their reference line: the
        # G line, the F line, the C line; the percussion clef is centred.
        for code, name, shape in ((96, "clefs.percussion", "percussion clef"),
                                  (97, "clefs.G", "treble clef"),
                                  (98, "clefs.F", "bass clef"),
                                  (99, "clefs.C", "C clef"),
                                  (206, "clefs.G_change", "treble clef, cue size"),
                                  (207, "clefs.F_change", "bass clef, cue size"),
                                  (208, "clefs.C_change", "C clef, cue size")):
            self.at_origin(code, name, shape,
                           note="centred on the baseline (the line of a one-line staff)"
                           if code == 96 else "")
        self.octave_clef(100, "clefs.G", True, 1.0, "treble clef with 8 above")
        self.octave_clef(101, "clefs.G", False, 1.0, "treble clef with 8 below")
        self.octave_clef(209, "clefs.G_change", True, 0.8, "treble clef with 8 above, cue size")
        self.octave_clef(210, "clefs.G_change", False, 0.8, "treble clef with 8 below, cue size")
        # Time-signature figures are two staff spaces high, centred on the
        # baseline (the middle of the numerator's or denominator's half).
        for d in range(10):
            # Emmentaler's figures are designed on 0..500; keep their common
            # box rather than each one's ink so that they line up.
            self.put(48 + d, moved(self.digit_layer(d, 1500), 0, -SPACE),
                     "time-signature digit %d" % d, "digit %d" % d,
                     width=self.digit_width(d, 1500))
        plus = self.emm("plus")
        self.put(43, moved(plus, 0, -SPACE), "plus (in numerators)", "plus",
                 width=int(round(self.src["plus"].width * S)))
        self.put(116, self.emm("timesig.C22"), "cut time", "timesig.C22")
        self.put(117, self.emm("timesig.C44"), "common time", "timesig.C44")

    def build_articulations(self):
        for code, name, shape in (
                (163, "scripts.staccato", "staccato"),
                (164, "scripts.tenuto", "tenuto"),
                (165, "scripts.ufermata", "fermata above"),
                (166, "scripts.dfermata", "fermata below"),
                (167, "scripts.umarcato", "strong accent above (^)"),
                (168, "scripts.dmarcato", "strong accent below (v)"),
                (169, "scripts.sforzato", "medium accent (>)"),
                (170, "scripts.ustaccatissimo", "light accent above (wedge)"),
                (171, "scripts.dstaccatissimo", "light accent below (wedge)"),
                (172, "scripts.flageolet", "harmonic (o)"),
                (174, "scripts.stopped", "snap pizzicato / stopped (+)"),
                (175, "scripts.downbow", "down bow"),
                (176, "scripts.upbow", "up bow"),
                (177, "scripts.ulongfermata", "square fermata above"),
                (178, "scripts.dlongfermata", "square fermata below"),
                (179, "scripts.trill", "trill sign (tr)"),
                (180, "scripts.turn", "turn"),
                (181, "scripts.prall", "mordent (inverted mordent, no line)"),
                (182, "scripts.mordent", "mordent with line"),
                (37, "scripts.segno", "segno"),
                (44, "scripts.rcomma", "breath mark"),
                (113, "pedal.Ped", "pedal press (Ped.)"),
                (114, "pedal.*", "pedal release (*)")):
            self.sitting(code, name, shape,
                         note="code of 'r'; there is no dynamic letter r" if code == 114 else "")
        # Emmentaler's variant segno spans a whole staff; as a sign over the
        # staff it is brought to the plain segno's height.
        self.sitting(38, "scripts.varsegno", "segno, variant", scale=S * 750 / 2006.0,
                     note="scaled to the segno's height; exported as a segno like 37")

    def build_text_signs(self):
        for code, name, shape in ((102, "f", "dynamic letter f"),
                                  (109, "m", "dynamic letter m"),
                                  (112, "p", "dynamic letter p"),
                                  (115, "s", "dynamic letter s"),
                                  (122, "z", "dynamic letter z")):
            # Keep Emmentaler's advances: the letters overlap by design.
            lay = self.emm(name)
            self.put(code, lay, shape, name, width=int(round(self.src[name].width * S)))
        w = 70
        # Chord-symbol signs.
        circle = stroked([ellipse(0, 0, 200, 200)], w)
        self.put(107, normalised(circle.dup(), left=40, bottom=650), "diminished circle",
                 "drawn", rsb=40)
        slash = Path(-300, -300).line(300, 300).open()
        half = union(circle.dup(), stroked([slash], w))
        self.put(108, normalised(half, left=40, bottom=600), "half-diminished circle",
                 "drawn", rsb=40)
        tri = Path(0, 0).line(440, 0).line(220, 400).close()
        self.put(106, normalised(stroked([tri], w), left=40, bottom=650),
                 "major-seventh triangle", "drawn", rsb=40, note=CHOSEN)
        self.put(110, normalised(stroked([Path(0, 0).line(420, 0).open()], w), left=40,
                                 mid=560), "minus", "drawn", rsb=40)
        plus = [Path(0, 210).line(420, 210).open(), Path(210, 0).line(210, 420).open()]
        self.put(111, normalised(stroked(plus, w), left=40, mid=560), "plus (augmented)",
                 "drawn", rsb=40)
        self.put(103, instrument_change_layer(), "instrument change sign", "drawn", rsb=60,
                 note=CHOSEN)
        self.put(202, padlock_layer(), "keep-measure mark (padlock)", "drawn", rsb=60,
                 note=CHOSEN)
        lock = padlock_layer()
        x0, y0, x1, y1 = bbox(lock)
        bars = layer_of(rect(x0 - 160, y0 - 60, x0 - 90, y1 + 60),
                        rect(x1 + 90, y0 - 60, x1 + 160, y1 + 60))
        self.put(201, normalised(union(lock, bars), left=0), "keep-system mark (padlock in bars)",
                 "drawn", rsb=60, note=CHOSEN)

    def build_drums(self):
        self.head(218, "noteheads.s2slash", "slash head", note=CHOSEN)
        self.head(219, "noteheads.s1cross", "x head (open note values)")
        self.head(220, "noteheads.s2cross", "x head")
        # "+" heads: a lighter one for open note values, as with the x heads.
        for code, pen, shape in ((221, 80, "cross (+) head, light"),
                                 (222, 130, "cross (+) head")):
            plus = [Path(0, 400).line(800, 400).open(), Path(400, 0).line(400, 800).open()]
            lay = stroked(plus, pen)
            x0, y0, x1, y1 = bbox(lay)
            lay.transform(psMat.scale(HEAD_W / (x1 - x0), HEAD_H / (y1 - y0)))
            self.put(code, normalised(lay, mid=HEAD_MID), shape, "drawn")
        self.head(223, "noteheads.s1do", "triangle head, open")
        self.head(224, "noteheads.s2do", "triangle head, filled")
        self.head(225, "noteheads.s1la", "square head, open")
        self.head(226, "noteheads.s2la", "square head, filled")
        self.head(227, "noteheads.s0harmonic", "diamond head, open")
        self.head(228, "noteheads.s2harmonic", "diamond head, filled")
        self.head(231, "noteheads.s1do", "inverted triangle head, open", flip=True)
        self.head(232, "noteheads.s2do", "inverted triangle head, filled", flip=True)
        for code, name, shape in ((239, "scripts.open", "open (hi-hat)"),
                                  (240, "scripts.halfopen", "half open"),
                                  (241, "scripts.halfopenvertical", "half open, vertical"),
                                  (242, "scripts.stopped", "closed (+)"),
                                  (243, "scripts.upedalheel", "heel, above"),
                                  (244, "scripts.dpedalheel", "heel, below"),
                                  (245, "scripts.upedaltoe", "toe, above"),
                                  (246, "scripts.dpedaltoe", "toe, below"),
                                  (247, "scripts.snappizzicato", "rim / snap sign")):
            self.sitting(code, name, shape, note=CHOSEN)
        for code, name, shape in ((248, "noteheads.s1slash", "slash head, open"),
                                  (249, "noteheads.s0slash", "slash head, whole"),
                                  (250, "noteheads.s0cross", "x head, whole"),
                                  (251, "noteheads.s1diamond", "rounded diamond head, open"),
                                  (252, "noteheads.s2diamond", "rounded diamond head, filled"),
                                  (253, "noteheads.s0diamond", "diamond head, whole"),
                                  (254, "noteheads.s2xcircle", "circled x head")):
            self.head(code, name, shape, note=CHOSEN)

    # ---- output -------------------------------------------------------------

    def make_font(self):
        f = self.font
        f.em = EM
        f.ascent, f.descent = 1200, 300
        f.encoding = "UnicodeFull"
        f.fontname = "Sonoret"
        f.familyname = "Sonoret"
        f.fullname = "Sonoret"
        f.weight = "Regular"
        f.version = "1.000"
        f.copyright = COPYRIGHT
        lang = "English (US)"
        for key, value in (("Copyright", COPYRIGHT), ("Family", "Sonoret"),
                           ("SubFamily", "Regular"), ("Fullname", "Sonoret"),
                           ("UniqueID", "Sonoret 1.000"), ("Version", "Version 1.000"),
                           ("PostScriptName", "Sonoret"), ("License", LICENSE),
                           ("License URL", LICENSE_URL),
                           ("Descriptor", "Music symbols addressed by one-byte codes, "
                                          "derived from LilyPond's Emmentaler.")):
            f.appendSFNTName(lang, key, value)

        # Glyph index c holds code c; unused codes get empty glyphs so the
        # indices stay aligned.
        nd = f.createChar(-1, ".notdef")
        nd.width = 0
        for code in range(1, 256):
            name = "c%03d" % code
            if code in self.glyphs:
                g = f.createChar(code, name)
                g.altuni = ((0xF000 + code, -1, 0),)
                lay, width, rsb = self.glyphs[code]
                g.foreground = lay
                g.removeOverlap()
                g.addExtrema("all")
                g.round()
                g.correctDirection()
                if width is None:
                    x0, y0, x1, y1 = g.boundingBox()
                    width = int(round(max(x1, 0))) + rsb if not g.foreground.isEmpty() else 0
                g.width = width
            else:
                g = f.createChar(-1, name)
                g.width = 0

        f.os2_version = 4
        f.os2_vendor = "NONE"
        f.os2_fstype = 0
        f.os2_weight = 400
        f.os2_stylemap = 0x40  # regular
        f.os2_width = 5
        for attr, value in (("os2_winascent", WIN_ASCENT), ("os2_windescent", WIN_DESCENT),
                            ("os2_typoascent", WIN_ASCENT), ("os2_typodescent", -WIN_DESCENT),
                            ("hhea_ascent", WIN_ASCENT), ("hhea_descent", -WIN_DESCENT)):
            setattr(f, attr + "_add", False)
            setattr(f, attr, value)
        f.os2_typolinegap = 0
        f.hhea_linegap = 0
        f.os2_use_typo_metrics = False
        # The program reads the filled head's stem attachment points from
        # the sub- and superscript offsets.
        f.os2_subxoff, f.os2_subyoff = STEM_LEFT
        f.os2_supxoff, f.os2_supyoff = STEM_RIGHT
        f.os2_subxsize = f.os2_subysize = EM * 6 // 10
        f.os2_supxsize = f.os2_supysize = EM * 6 // 10
        f.os2_strikeysize = STAFF_LINE
        f.os2_strikeypos = HEAD_MID
        f.os2_xheight = SPACE
        f.os2_capheight = 2 * SPACE
        f.layers["Fore"].is_quadratic = True
        for g in f.glyphs():
            g.addExtrema("all")
            g.round()
        return f


# --------------------------------------------------------------------------
# Shapes Emmentaler has no glyph for


def letter_layer(letter, height, pen):
    """Plain monoline capitals for the letter note heads.

    Each letter is a list of smooth pieces (a line or an arc); pieces are
    stroked one by one and merged, which keeps sharp corners clean."""
    h = float(height)
    w = h * 0.78

    def seg(x0, y0, x1, y1):
        return Path(x0 * w, y0 * h).line(x1 * w, y1 * h).open()

    def arc(cx, cy, rx, ry, a0, a1):
        x = cx + rx * math.cos(math.radians(a0))
        y = cy + ry * math.sin(math.radians(a0))
        return Path(x * w, y * h).arc(cx * w, cy * h, rx * w, ry * h, a0, a1).open()

    pieces = {
        "A": [seg(0, 0, 0.5, 1), seg(0.5, 1, 1, 0), seg(0.2, 0.35, 0.8, 0.35)],
        # A bar running into a bowl is one smooth piece; as separate pieces
        # their outlines would touch tangentially, which the overlap removal
        # mishandles.  The upper bowl ends just above the middle bar.
        "B": [seg(0, 0, 0, 1),
              Path(0, h).line(0.5 * w, h).arc(0.5 * w, 0.7675 * h, 0.38 * w, 0.2325 * h,
                                                90, -90).open(),
              Path(0, 0.52 * h).line(0.55 * w, 0.52 * h)
              .arc(0.55 * w, 0.26 * h, 0.45 * w, 0.26 * h, 90, -90).line(0, 0).open()],
        "C": [arc(0.5, 0.5, 0.5, 0.5, 40, 320)],
        "D": [seg(0, 0, 0, 1),
              Path(0, h).line(0.4 * w, h).arc(0.4 * w, 0.5 * h, 0.6 * w, 0.5 * h, 90, -90)
              .line(0, 0).open()],
        "E": [seg(0, 0, 0, 1), seg(0, 1, 0.95, 1), seg(0, 0, 0.95, 0),
              seg(0, 0.52, 0.8, 0.52)],
        "F": [seg(0, 0, 0, 1), seg(0, 1, 0.95, 1), seg(0, 0.52, 0.8, 0.52)],
        "G": [arc(0.5, 0.5, 0.5, 0.5, 40, 360), seg(1, 0.5, 1, 0.42),
              seg(1, 0.42, 0.55, 0.42)],
    }[letter]
    return stroked(pieces, pen)


def instrument_change_layer():
    """A small keyboard: the sign for a change of instrument sound."""
    w, h, t = 900, 560, 50
    frame = minus(layer_of(rect(0, 0, w, h)), layer_of(rect(t, t, w - t, h - t)))
    parts = [frame]
    key = (w - 2 * t) / 5.0
    for i in range(1, 5):
        x = t + i * key
        parts.append(layer_of(rect(x - t / 2.0, t, x + t / 2.0, h - t)))
    for i in (1, 2, 4):
        x = t + i * key
        parts.append(layer_of(rect(x - key * 0.3, h * 0.42, x + key * 0.3, h - t)))
    return union(*parts)


def padlock_layer():
    """Padlock: the sign that keeps a measure (or a system) together."""
    body = layer_of(rect(0, 0, 480, 360))
    keyhole = layer_of(ellipse(240, 200, 50, 50), rect(220, 70, 260, 200))
    shackle = Path(90, 330).line(90, 470)
    shackle.arc(240, 470, 150, 150, 180, 0)
    shackle.line(390, 330)
    return union(minus(body, keyhole), stroked([shackle.open()], 70))


# --------------------------------------------------------------------------
# Checks


def check_metrics(path, builder):
    """Read the generated file back and fail on any metric the program
    depends on."""
    from fontTools.ttLib import TTFont
    from fontTools.pens.boundsPen import BoundsPen, ControlBoundsPen

    tt = TTFont(path)
    gs = tt.getGlyphSet()
    cmap = tt.getBestCmap()
    order = tt.getGlyphOrder()
    problems = []

    def expect(what, got, want):
        ok = got == want
        print("  %-44s %-22s %s" % (what, got, "ok" if ok else "WANT %s" % (want,)))
        if not ok:
            problems.append(what)

    def box(code):
        name = cmap[code]
        bp = BoundsPen(gs)
        gs[name].draw(bp)
        cp = ControlBoundsPen(gs)
        gs[name].draw(cp)
        if bp.bounds != cp.bounds:
            problems.append("code %d: control points outside the ink" % code)
        return tuple(int(round(v)) for v in bp.bounds) if bp.bounds else None

    print("Sonoret metrics:")
    expect("unitsPerEm", tt["head"].unitsPerEm, EM)
    expect("glyf outlines (TrueType)", "glyf" in tt, True)
    expect("42 staff-space block: yMin, yMax", box(42)[1::2], (0, SPACE))
    expect("45 staff-line piece: yMin, yMax", box(45)[1::2], (-STAFF_LINE, 0))
    for code in (70, 71):
        expect("%d note head box" % code, box(code), (0, 0, HEAD_W, HEAD_H))
    b = box(124)
    expect("124 stem width", b[2] - b[0], STEM)
    b = box(123)
    expect("123 thin barline width", b[2] - b[0], THIN_BAR)
    b = box(125)
    expect("125 thick barline width", b[2] - b[0], THICK_BAR)
    os2 = tt["OS/2"]
    expect("OS/2 subscript offset (left stem point)",
           (os2.ySubscriptXOffset, os2.ySubscriptYOffset), STEM_LEFT)
    expect("OS/2 superscript offset (right stem point)",
           (os2.ySuperscriptXOffset, os2.ySuperscriptYOffset), STEM_RIGHT)
    expect("OS/2 usWinAscent, usWinDescent", (os2.usWinAscent, os2.usWinDescent),
           (WIN_ASCENT, WIN_DESCENT))
    hhea = tt["hhea"]
    expect("hhea ascent, descent", (hhea.ascent, hhea.descent), (WIN_ASCENT, -WIN_DESCENT))
    expect("name: family", tt["name"].getDebugName(1), "Sonoret")
    expect("name: full name", tt["name"].getDebugName(4), "Sonoret")
    expect("name: no reserved font name",
           any(n in str(r.toUnicode()) for r in tt["name"].names
               if r.nameID in (1, 3, 4, 6, 16, 17) for n in ("Emmentaler", "Feta")), False)

    # Registration the drawing code relies on beyond the table above.
    head_mid = HEAD_H / 2.0
    for code in range(76, 86):
        b = box(code)
        expect("%d accidental centred on the head" % code,
               abs((b[1] + b[3]) / 2.0 - head_mid) <= 60 if code in (76, 77, 78, 81, 82, 83)
               else b[1] < head_mid < b[3], True)
    b = box(46)
    expect("46 dot centred on the head", abs((b[1] + b[3]) / 2.0 - head_mid) <= 1, True)
    b = box(47)
    expect("47 repeat dots: one above, one below", b[1] < -SPACE / 2 < SPACE / 2 < b[3], True)
    for code in range(48, 58):
        b = box(code)
        expect("%d time-signature digit centred, 2 spaces" % code,
               (-770 <= b[1] <= -730, 730 <= b[3] <= 770), (True, True))
    for code in (116, 117):
        b = box(code)
        expect("%d meter sign centred" % code, abs(b[1] + b[3]) <= 6, True)
    for code in list(range(163, 173)) + list(range(174, 183)):
        b = box(code)
        expect("%d stands on the baseline from x 0" % code, (b[0], b[1]), (0, 0))
    expect("88 whole rest hangs from the baseline", box(88)[3], 0)
    expect("89 half rest sits on the baseline", box(89)[1], 0)
    b = box(97)
    expect("97 treble clef: G line on the baseline", b[1] < 0 < b[3], True)
    for code in (72, 73):
        expect("%d up flag hangs from the baseline" % code, box(code)[3], 0)
    for code in (74, 75):
        expect("%d down flag stands on the baseline" % code, box(code)[1], 0)
    expect("204 upper bracket tip above its baseline", box(204)[3] > 0, True)
    expect("205 lower bracket tip below its baseline", box(205)[1] < 0, True)

    lo, hi = 0, 0
    for code in builder.glyphs:
        b = box(code)
        if b:
            lo, hi = min(lo, b[1]), max(hi, b[3])
    expect("all ink inside the Windows cell", (lo >= -WIN_DESCENT, hi <= WIN_ASCENT),
           (True, True))
    # Every code reachable as U+00cc and U+F0cc, glyph index = code.
    bad = [c for c in builder.glyphs
           if cmap.get(c) != "c%03d" % c or cmap.get(0xF000 + c) != "c%03d" % c
           or order.index("c%03d" % c) != c]
    expect("codes mapped at U+00cc, U+F0cc, glyph index", bad, [])
    if problems:
        print("FAILED:", ", ".join(problems))
        sys.exit(1)
    print("all metrics hold")


# --------------------------------------------------------------------------


def finish_ttf(path):
    """Put glyph c at index c and drop the helper glyphs fontforge adds."""
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables._g_l_y_f import Glyph

    tt = TTFont(path)
    tt.ensureDecompiled()
    order = [".notdef"] + ["c%03d" % c for c in range(1, 256)]
    glyf, hmtx = tt["glyf"], tt["hmtx"]
    for name in tt.getGlyphOrder():
        if name not in order:
            del glyf.glyphs[name]
            del hmtx.metrics[name]
    for name in order:
        if name not in glyf.glyphs:
            glyf.glyphs[name] = Glyph()
            hmtx.metrics[name] = (0, 0)
    # Only the Unicode subtables: the Mac Roman one would give the upper
    # codes other numbers than the program uses.
    tt["cmap"].tables = [sub for sub in tt["cmap"].tables if sub.platformID in (0, 3)]
    for sub in tt["cmap"].tables:
        sub.cmap = {u: n for u, n in sub.cmap.items() if n in order and n != ".notdef"}
    if "GDEF" in tt:
        del tt["GDEF"]
    glyf.glyphOrder = order
    tt.setGlyphOrder(order)
    tt.save(path)


def write_table(path, builder, ttf):
    from fontTools.ttLib import TTFont
    from fontTools.pens.boundsPen import BoundsPen

    tt = TTFont(ttf)
    gs = tt.getGlyphSet()
    hmtx = tt["hmtx"]
    lines = [
        "# Sonoret glyph table",
        "",
        "Generated by `tools/font/make_sonoret.py`; do not edit by hand.",
        "",
        "Sonoret is a one-byte-coded music font of 1500 units per em; one staff "
        "space is 750 units, y grows upwards from the baseline. Code c is the "
        "character U+00cc (also U+F0cc) and glyph index c.",
        "",
        "Registration:",
        "",
        "- Note heads (68-71, 218-232) stand on the baseline; 70 and 71 fill "
        "exactly 0..884 x 0..748, the middle of a head is y 374.",
        "- Accidentals (76-85) and the augmentation dot (46) are centred on "
        "the head's middle (y 374), ink from x 0.",
        "- Rests keep the line they hang from (whole) or sit on (half, breve) "
        "on the baseline; the others are registered on the middle line.",
        "- Clefs have their reference line on the baseline (G line, F line, "
        "C line); the percussion clef is centred on it.",
        "- Time-signature digits (48-57), '+' (43) and the meter signs "
        "(116, 117) are centred on the baseline and two staff spaces high.",
        "- Articulations, ornaments and free-standing signs stand on the "
        "baseline with their ink from x 0.",
        "- Flags: 72/73 hang from the baseline (up-stem end), 74/75 stand on "
        "it (down-stem end); the stem is x 0..64 and the flag grows right.",
        "- Repeat dots (47): baseline on the staff's middle line, dots in the "
        "spaces above and below it.",
        "- Bracket tips 204/205 hang on the ends of the bracket line, whose "
        "width is glyph 203's.",
        "- Stem attachment points of glyph 71: OS/2 subscript offset (0, 168) "
        "left, superscript offset (884, 380) right.",
        "- Windows ascent/descent and hhea ascent/descent: 4588 / 2920.",
        "",
        "| code | char | shape | source (Emmentaler glyph or drawn) | advance | ink box x0, y0, x1, y1 | note |",
        "|---:|:---:|---|---|---:|---|---|",
    ]
    cmap = tt.getBestCmap()
    for code in sorted(builder.rows):
        shape, source, note = builder.rows[code]
        name = cmap[code]
        bp = BoundsPen(gs)
        gs[name].draw(bp)
        box = ", ".join(str(int(round(v))) for v in bp.bounds) if bp.bounds else "empty"
        char = chr(code) if 0x21 <= code < 0x7F else ""
        if char in ("|", "`", "\\", "*", "_", "[", "]"):
            char = "\\" + char
        lines.append("| %d | %s | %s | %s | %d | %s | %s |" % (
            code, char, shape, source, hmtx[name][0], box, note))
    lines.append("")
    lines.append("Codes not listed have no glyph (they map to the empty glyph 0).")
    lines.append("")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", default=DEFAULT_SOURCE)
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "res", "fonts"))
    args = ap.parse_args()

    builder = Builder(args.source)
    builder.build()
    font = builder.make_font()
    os.makedirs(args.out, exist_ok=True)
    ttf = os.path.join(args.out, "Sonoret.ttf")
    font.generate(ttf, flags=("opentype", "no-FFTM-table", "omit-instructions",
                              "no-hints"))
    finish_ttf(ttf)
    check_metrics(ttf, builder)
    write_table(os.path.join(args.out, "GLYPHS.md"), builder, ttf)
    print("wrote", os.path.normpath(ttf))


if __name__ == "__main__":
    main()
