// Stems, voice offsets, note heads, accidental columns, rests, dots and
// tie sides of written measures whose heads stand at given staff positions.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "MeasureBuilder.h"
#include "scrivel/engrave/BeamStemEnds.h"
#include "scrivel/engrave/NoteHeads.h"
#include "scrivel/engrave/RestPositions.h"
#include "scrivel/engrave/Stems.h"
#include "scrivel/engrave/TieDirections.h"

using namespace KE;
using namespace KE::test;

namespace {

// A chord whose heads stand at the staff positions (top first); a rest without any.
int Placed(SWrittenMeasure& m, LONG at, std::initializer_list<int> positions, int voice = 0, int flags = 0) {
    // Heads keep the order in which they are given, so a caller has to list them from the top
    // down. That means ascending numbers: position 0 is the top line, 4 the middle line, and a
    // higher number lies lower.
    SWrittenChord c;
    c.position = at;
    // The length is 480 ticks whatever the flag count or the distance to the next chord, so chords
    // put 240 or 120 ticks apart overlap in time. A test that needs another length overwrites it
    // afterwards, as the half note does with a writtenDuration of 960.
    c.duration = c.writtenDuration = 480;
    c.voice = voice;
    c.flagCount = flags;
    c.rest = positions.size() == 0;
    for (int p : positions) {
        SWrittenHead h;
        h.staffPosition = p;
        // The pitch only has to fall as the position number rises: position 4 gives 76 and
        // position 6 gives 74. The values follow no scale.
        h.pitch = 80 - p;
        c.heads.push_back(h);
    }
    m.chords.push_back(c);
    // An index stays right when later chords are appended, while a reference into the growing
    // container might not.
    return int(m.chords.size()) - 1;
}

SWrittenMeasure FourFour() { return Measure(CMeterDef(4, 4), Grouping({2, 2}, 4)); }

}  // namespace

// An extent counts the staff steps from the middle line to the end the stem would have, and the
// direction with the smaller extent wins. Stem ends count 32 units a step from 0 at the top line.
// The top-line note has 9 up and 3 down, so it points down (2) and ends at (4 + 3) * 32 = 224. The
// note at 14 has 0 up and 15 down, so it points up (1) and ends at 4 * 32 = 128, on the middle
// line.
TEST(Stems, DirectionsAndEndsOfSingleQuarters) {
    struct Case {
        const char* what;
        int position;
        int up, down, direction, end;
    };
    const Case cases[] = {
        {"middle line", 4, 6, 6, 2, 320},
        {"top line", 0, 9, 3, 2, 224},
        {"three ledger lines below", 14, 0, 15, 1, 128},
    };
    for (const Case& c : cases) {
        SWrittenMeasure m = FourFour();
        const int i = Placed(m, 0, {c.position});
        EXPECT_EQ(GetStemUpExtent(m, i), c.up) << c.what;
        EXPECT_EQ(GetStemDownExtent(m, i), c.down) << c.what;
        // The stem end lies on the side that the direction picks, so the directions have to be set
        // first.
        SetStemDirections(m);
        SetStemEnds(m, {});
        EXPECT_EQ(m.chords[0].stemDirection, c.direction) << c.what;
        EXPECT_EQ(m.chords[0].stemEnd, c.end) << c.what;
    }
    // Equal extents: the note farther from the middle line decides.
    SWrittenMeasure m = FourFour();
    // Positions 2 and 6 are both two steps from the middle line, so the distance decides nothing
    // either and the stem falls back to down.
    Placed(m, 0, {2, 6});
    SetStemDirections(m);
    EXPECT_EQ(m.chords[0].stemDirection, 2);
}

// Both notes stand on the middle line, so the squared distances add up to 0 on either side and the
// tie goes to down. No call to SetStemDirections comes first: SetBeamDirections also hands the
// beam's direction to its chords, which the check on the second chord relies on.
TEST(Stems, BeamDirections) {
    SWrittenMeasure m = FourFour();
    const int a = Placed(m, 0, {4}, 0, 1);
    const int b = Placed(m, 240, {4}, 0, 1);
    m.beams.emplace_back();
    m.AddToBeam(0, a, 0, 1);
    m.AddToBeam(0, b, 1, 0);
    SetBeamDirections(m);
    EXPECT_EQ(m.beams[0].direction, 2) << "equal squared sums point down";
    EXPECT_EQ(m.chords[size_t(b)].stemDirection, 2);

    SWrittenMeasure upper = FourFour();
    const int c = Placed(upper, 0, {12}, 1, 1);
    const int d = Placed(upper, 240, {12}, 1, 1);
    upper.beams.emplace_back();
    upper.AddToBeam(0, c, 0, 1);
    upper.AddToBeam(0, d, 1, 0);
    SetBeamDirections(upper);
    EXPECT_EQ(upper.beams[0].direction, 1) << "an upper-voice beam points up whatever its notes";
}

// The grace note stands at 12, far below the staff, where an ordinary stem points up. The rows
// that expect 2 therefore show that the setting decides and not the position. Setting 3 turns on
// graceMainInLowerVoice: up when it is false, down when it is true.
TEST(Stems, GraceChordsOfEitherKindFollowTheirGroupsSetting) {
    struct Case {
        int setting;
        bool mainInLowerVoice;
        int direction;
    };
    // No record, up, down, and automatic after a main note in either voice.
    const Case cases[] = {{0, true, 1}, {1, true, 1}, {2, false, 2}, {3, false, 1}, {3, true, 2}};
    for (int kind : {kChordGraceBeforeBeat, kChordGraceOnBeat})
        for (const Case& c : cases) {
            SWrittenMeasure m = FourFour();
            const int grace = Placed(m, 0, {12});
            m.chords[size_t(grace)].kind = kind;
            m.chords[size_t(grace)].graceStemSetting = c.setting;
            m.chords[size_t(grace)].graceMainInLowerVoice = c.mainInLowerVoice;
            // The pass for ordinary chords runs before the one for small chords, so the value
            // checked is the one that stands after both.
            SetStemDirections(m);
            SetSmallChordStemDirections(m);
            EXPECT_EQ(m.chords[size_t(grace)].stemDirection, c.direction)
                << "kind " << kind << " setting " << c.setting;
        }
    // A small chord's stem is shorter: five steps above its top note here.
    SWrittenMeasure m = FourFour();
    const int grace = Placed(m, 0, {6});
    m.chords[size_t(grace)].kind = kChordGraceOnBeat;
    // The top note is at 6, so five steps up end at position 1, which is 3 steps above the middle
    // line at 4.
    EXPECT_EQ(GetStemUpExtent(m, grace), 5 - 6 + 4);
}

TEST(Stems, VoicesMoveApartOrShareAHead) {
    SStemContext context;
    // A fixed separation makes the expected offsets easy to follow: 300 from here plus 8 units
    // that SetVoiceOffsets adds itself give 308.
    context.separation = [](const SWrittenMeasure&, int, int) { return 300; };
    SWrittenMeasure second = FourFour();
    Placed(second, 0, {5}, 1);
    // Positions 5 and 6 are a second apart, too close for one column, so the lower voice's chord
    // is moved by the full 308.
    const int lower = Placed(second, 0, {6}, 2);
    SetVoiceOffsets(second, context);
    EXPECT_EQ(second.chords[size_t(lower)].horizontalOffset, 308);

    SWrittenMeasure crossing = FourFour();
    Placed(crossing, 0, {7}, 1);
    // The lower voice stands at 5 here, above the upper voice at 7. The distance is the same, but
    // the crossing turns its sign round.
    const int below = Placed(crossing, 0, {5}, 2);
    SetVoiceOffsets(crossing, context);
    EXPECT_EQ(crossing.chords[size_t(below)].horizontalOffset, -308);

    SWrittenMeasure unison = FourFour();
    const int u = Placed(unison, 0, {5}, 1);
    const int l = Placed(unison, 0, {5}, 2);
    SetVoiceOffsets(unison, context);
    EXPECT_TRUE(unison.chords[size_t(l)].heads[0].shared) << "two quarters share a head; the lower one is hidden";
    EXPECT_FALSE(unison.chords[size_t(u)].heads[0].shared);

    SWrittenMeasure halfAndQuarter = FourFour();
    Placed(halfAndQuarter, 0, {5}, 1);
    const int half = Placed(halfAndQuarter, 0, {5}, 2);
    // The head is at the same position as the upper voice's, and duration and flagCount stay as
    // Placed set them. The written length alone keeps the two from sharing a head, so the chord is
    // moved aside instead.
    halfAndQuarter.chords[size_t(half)].writtenDuration = 960;
    SetVoiceOffsets(halfAndQuarter, context);
    EXPECT_EQ(halfAndQuarter.chords[size_t(half)].horizontalOffset, 308) << "a quarter and a half do not share";
}

// Sides alternate from the bottom head of a run of seconds. In the run 3, 4, 5 the head at 5 is
// left of the stem (1), the one at 4 goes to the other side (0) and the one at 3 comes back to the
// left (1). The triad has no seconds, so its three heads stay on one side.
TEST(NoteHeads, KindsBySeconds) {
    SWrittenMeasure m = FourFour();
    const int triad = Placed(m, 0, {2, 4, 6});
    const int second = Placed(m, 480, {3, 4});
    const int run = Placed(m, 960, {3, 4, 5});
    // The stem directions are given by hand, as no stem pass runs here and the expected sides are
    // those for a known direction.
    for (SWrittenChord& c : m.chords) c.stemDirection = 1;
    SetSecondsSides(m);
    for (const SWrittenHead& h : m.chords[size_t(triad)].heads) EXPECT_EQ(h.leftOfStem, 1);
    EXPECT_EQ(m.chords[size_t(second)].heads[0].leftOfStem, 0);
    EXPECT_EQ(m.chords[size_t(second)].heads[1].leftOfStem, 1);
    EXPECT_EQ(m.chords[size_t(run)].heads[0].leftOfStem, 1);
    EXPECT_EQ(m.chords[size_t(run)].heads[1].leftOfStem, 0);
    EXPECT_EQ(m.chords[size_t(run)].heads[2].leftOfStem, 1);
    m.chords[size_t(second)].stemDirection = 2;
    SetSecondsSides(m);
    EXPECT_EQ(m.chords[size_t(second)].heads[0].leftOfStem, 0) << "the same sides with the stem down";
    EXPECT_EQ(m.chords[size_t(second)].heads[1].leftOfStem, 1);
}

TEST(NoteHeads, GlyphKinds) {
    struct Case {
        SNoteHeadContext context;
        int flags;
        int kind;
    };
    // With an empty context the kind is 4 plus the flag count, so 0 gives 4 and -3 gives 1. With
    // the second switch on, the drum head 222 stays 222 at flag count 0 but becomes 221 at -2, and
    // drum head 7 becomes 220 there; at -3 the plain kind 1 remains. With the first switch on, -1
    // gives 229 and a flagged note gives 230.
    const Case cases[] = {
        // clang-format off
        {{}, 0, 4}, {{}, -1, 3}, {{}, -2, 2}, {{}, -3, 1},
        {{false, true, 222}, -2, 221}, {{false, true, 222}, 0, 222}, {{false, true, 7}, -2, 220},
        {{false, true, 4}, -3, 1}, {{true, false, 4}, -1, 229}, {{true, false, 4}, 1, 230},
        // clang-format on
    };
    for (const Case& c : cases) {
        SWrittenMeasure m = FourFour();
        Placed(m, 0, {4}, 0, c.flags);
        SetNoteHeadKinds(m, c.context);
        EXPECT_EQ(m.chords[0].noteHeadKind, c.kind) << c.context.drumNoteHead << " " << c.flags;
    }
}

TEST(NoteHeads, AccidentalColumns) {
    // Heads an octave apart are numbered one after the other.
    SWrittenMeasure octave = FourFour();
    const int c = Placed(octave, 0, {0, 3, 7});
    for (SWrittenHead& h : octave.chords[size_t(c)].heads) h.accidental = 1;
    octave.chords[size_t(c)].stemDirection = 1;
    // The columns depend on which heads are flipped to the other side of the stem, so
    // SetSecondsSides has to run before SetAccidentalColumns.
    SetSecondsSides(octave);
    SetAccidentalColumns(octave);
    const auto& heads = octave.chords[size_t(c)].heads;
    // The heads at 0 and 7 are an octave apart and take columns 1 and 2 together. The head at 3
    // lies between them and has to wait for column 3, although it is the second from the top.
    EXPECT_EQ(heads[0].accidentalColumn, 1);
    EXPECT_EQ(heads[2].accidentalColumn, 2);
    EXPECT_EQ(heads[1].accidentalColumn, 3);

    // The flipped head of an up-stem second comes first.
    SWrittenMeasure second = FourFour();
    const int s = Placed(second, 0, {3, 4});
    for (SWrittenHead& h : second.chords[size_t(s)].heads) h.accidental = 4;
    second.chords[size_t(s)].stemDirection = 1;
    SetSecondsSides(second);
    SetAccidentalColumns(second);
    EXPECT_EQ(second.chords[size_t(s)].heads[0].accidentalColumn, 1);
    EXPECT_EQ(second.chords[size_t(s)].heads[1].accidentalColumn, 2);
}

TEST(Rests, DefaultPlacesAndRunsInsideBeams) {
    SWrittenMeasure m = FourFour();
    const int single = Placed(m, 0, {}, 0, 1);
    const int upper = Placed(m, 480, {}, 1, 1);
    const int lower = Placed(m, 480, {}, 2, 1);
    // The two rests at 480 share a cell, but no note stands there, so each one takes the default
    // place of its voice: above the staff for voice 1 and position 7 for voice 2, against 3 for a
    // single voice.
    SetRestPositions(m);
    EXPECT_EQ(m.chords[size_t(single)].restPosition, 3);
    EXPECT_EQ(m.chords[size_t(upper)].restPosition, -1 - GetRestHeight(1)) << "upper rests rise to a space";
    EXPECT_EQ(m.chords[size_t(lower)].restPosition, 7);
    EXPECT_EQ(GetDefaultRestPosition(m.chords[size_t(upper)], 5), -1);

    struct Case {
        const char* what;
        int stem;
        int before, after;
        int expected;
    };
    // The three rows expect 3, the place that the unbeamed single-voice rest above takes too, so
    // notes at these distances do not push the rest out of its place.
    const Case cases[] = {
        {"stems up, lowest notes 6 and 8", 1, 6, 8, 3},
        {"stems down, highest notes 2 and 4", 2, 2, 4, 3},
        {"stems down, highest notes 2 and 2", 2, 2, 2, 3},
    };
    for (const Case& c : cases) {
        SWrittenMeasure b = FourFour();
        const int a = Placed(b, 0, {c.before}, 0, 2);
        const int rest = Placed(b, 120, {}, 0, 2);
        const int z = Placed(b, 240, {c.after}, 0, 2);
        b.beams.emplace_back();
        for (int x : {a, rest, z}) {
            b.AddToBeam(0, x, 2, 2);
            // The rest gets the direction as well as the notes, because SetRestPositions runs here
            // without a stem pass before it.
            b.chords[size_t(x)].stemDirection = c.stem;
        }
        SetRestPositions(b);
        EXPECT_EQ(b.chords[size_t(rest)].restPosition, c.expected) << c.what;
    }

    SWrittenMeasure clear = FourFour();
    const int high = Placed(clear, 0, {}, 1, 0);
    Placed(clear, 0, {2}, 2);
    SetRestPositions(clear);
    // The lower voice's note is at 2, and 2 - 3 = -1. The rest may stand higher still, which is a
    // smaller number, so only this bound is checked.
    EXPECT_LE(clear.chords[size_t(high)].restPosition, -1) << "kept three steps above the lower voice";
}

// The clearance from the other voice is taken in the rest's own cell, also
// when its run is closed in a later cell or only after the last one.
TEST(Rests, KeepClearOfTheOtherVoiceInTheirOwnCell) {
    struct Note {
        LONG at;
        int voice, position;
    };
    struct Case {
        const char* what;
        int voice;
        std::vector<Note> notes;
        int expected;
    };
    // Three steps below an upper note at 8 is 8 + 3 = 11. Below a note at 2 it would be 5, yet the
    // rest goes to 7, where a lower rest stood without any note in the test above. In the third
    // row the lower voice has a note at 4 in the next cell; a clearance taken there instead of at
    // the note at 0 would leave the rest too low.
    const Case cases[] = {
        {"upper rest over a lower note at 0", 1, {{0, 2, 0}}, -5},
        {"lower rest under an upper note at 8", 2, {{0, 1, 8}}, 11},
        {"upper rest over a lower note at 0, closed by the next upper note",
         1,
         {{0, 2, 0}, {480, 1, 2}, {480, 2, 4}},
         -5},
        {"lower rest under an upper note at 2, its clearance the default place", 2, {{0, 1, 2}}, 7},
    };
    for (const Case& c : cases) {
        SWrittenMeasure m = FourFour();
        const int rest = Placed(m, 0, {}, c.voice, 0);
        for (const Note& n : c.notes) Placed(m, n.at, {n.position}, n.voice);
        SetRestPositions(m);
        EXPECT_EQ(m.chords[size_t(rest)].restPosition, c.expected) << c.what;
    }
}

TEST(TiesAndDots, Sides) {
    // A single tied note curves away from its stems.
    for (int stem : {1, 2}) {
        SWrittenMeasure m = FourFour();
        const int a = Placed(m, 0, {4});
        const int b = Placed(m, 480, {4});
        m.chords[size_t(a)].stemDirection = m.chords[size_t(b)].stemDirection = stem;
        // The pair holds the index of the later chord and the index of the head inside that chord.
        m.chords[size_t(a)].heads[0].tiedTo = {b, 0};
        SetTieDirections(m);
        EXPECT_EQ(m.chords[size_t(a)].heads[0].tieSide, stem == 1 ? kTieBelow : kTieAbove);
    }
    // Three ties of a chord without flipped heads.
    for (int middle : {3, 6}) {
        // The outer ties curve outwards. The middle one follows its side of the middle line at 4:
        // position 3 is above it and ties above, position 6 is below it and ties below.
        SWrittenMeasure m = FourFour();
        const int a = Placed(m, 0, {1, middle, 8});
        const int b = Placed(m, 480, {1, middle, 8});
        for (int h = 0; h < 3; ++h) m.chords[size_t(a)].heads[size_t(h)].tiedTo = {b, h};
        m.chords[size_t(a)].stemDirection = m.chords[size_t(b)].stemDirection = 2;
        // With the stem down, a head that is not flipped has leftOfStem 0. It is written by hand
        // because SetSecondsSides is not run here.
        for (SWrittenHead& h : m.chords[size_t(a)].heads) h.leftOfStem = 0;
        SetTieDirections(m);
        const auto& heads = m.chords[size_t(a)].heads;
        EXPECT_EQ(heads[0].tieSide, kTieAbove);
        EXPECT_EQ(heads[1].tieSide, middle < 5 ? kTieAbove : kTieBelow) << middle;
        EXPECT_EQ(heads[2].tieSide, kTieBelow);
    }
    // Two voices: upper ties up, lower down, unless stored otherwise.
    SWrittenMeasure v = FourFour();
    const int up = Placed(v, 0, {3}, 1);
    const int low = Placed(v, 0, {7}, 2);
    const int up2 = Placed(v, 480, {3}, 1);
    const int low2 = Placed(v, 480, {7}, 2);
    v.chords[size_t(up)].heads[0].tiedTo = {up2, 0};
    v.chords[size_t(low)].heads[0].tiedTo = {low2, 0};
    // Voice 2 would send this tie down. The stored value 1 wins over the voice, so both ties end
    // up above.
    v.chords[size_t(low)].heads[0].storedTieDirection = 1;
    SetTieDirections(v);
    EXPECT_EQ(v.chords[size_t(up)].heads[0].tieSide, kTieAbove);
    EXPECT_EQ(v.chords[size_t(low)].heads[0].tieSide, kTieAbove);

    SWrittenMeasure d = FourFour();
    const int line = Placed(d, 0, {4});
    const int space = Placed(d, 480, {5});
    d.chords[size_t(line)].dots = d.chords[size_t(space)].dots = 1;
    PlaceDotsVertically(d);
    // A head on a line has an even position, and its dot moves up by one step of 32 units into the
    // space above. The head at 5 is in a space already, so its dot stays level with it.
    EXPECT_EQ(d.chords[size_t(line)].heads[0].dotOffsetY, -32);
    EXPECT_EQ(d.chords[size_t(space)].heads[0].dotOffsetY, 0);
}

namespace {

// A beam over chords at the x positions with the default stem ends and pitches.
SWrittenMeasure Beam(int direction, std::initializer_list<std::array<int, 3>> chords) {
    // Each triple holds x, stem end and pitch, in that order. The heads all stand at position 4,
    // so the beams built here differ only in these values and in the direction.
    SWrittenMeasure m = FourFour();
    m.beams.emplace_back();
    LONG at = 0;
    for (const auto& c : chords) {
        const int i = Placed(m, at, {4}, 0, 1);
        m.chords[size_t(i)].x = c[0];
        m.chords[size_t(i)].stemEnd = c[1];
        m.chords[size_t(i)].heads[0].pitch = c[2];
        m.AddToBeam(0, i, 1, 1);
        at += 240;
    }
    m.beams[0].direction = direction;
    return m;
}

// The computed ends are read from the beam's nodes; the stemEnd of the chords is the input that
// Beam filled in.
std::vector<int> Ends(const SWrittenMeasure& m) {
    std::vector<int> out;
    for (const SBeamNode& n : m.beams[0].nodes) out.push_back(n.stemEnd);
    return out;
}

}  // namespace

TEST(BeamStemEnds, SlopeLimitsAndFlatBeams) {
    // 100 units of stem end over 200 of x: the slope is held to 15/100.
    SWrittenMeasure steep = Beam(2, {{0, 400, 60}, {200, 500, 64}});
    // A slope of 15/100 over 200 units allows a difference of 30. With stems down no end may come
    // out smaller than its chord's own, so the line is held at 500 on the right and the left end
    // grows from 400 to 500 - 30 = 470.
    ComputeBeamStemEnds(steep, {});
    EXPECT_EQ(Ends(steep), (std::vector<int>{470, 500})) << "stems down: the line is pushed below the lower end";
    SWrittenMeasure rising = Beam(1, {{0, 100, 60}, {200, 0, 64}});
    // With stems up smaller numbers are higher, so the line is held at 0 on the right and the left
    // end becomes 0 + 30 = 30 instead of 100. That stem gets longer, not shorter.
    ComputeBeamStemEnds(rising, {});
    EXPECT_EQ(Ends(rising), (std::vector<int>{30, 0}));
    // 10 over 200 is flat.
    SWrittenMeasure flat = Beam(1, {{0, 100, 60}, {200, 110, 64}});
    // A slope of 10/200 = 0.05 counts as none. The flat line takes the smaller end, 100, so that
    // neither upward stem is shortened.
    ComputeBeamStemEnds(flat, {});
    EXPECT_EQ(Ends(flat), (std::vector<int>{100, 100}));
    // A repeated figure is flat whatever its stem ends.
    SWrittenMeasure figure = Beam(1, {{0, 100, 60}, {100, 60, 64}, {200, 100, 60}, {300, 60, 64}});
    // The pair of pitches 60, 64 comes twice. The line lies at 60, the highest of the four ends.
    ComputeBeamStemEnds(figure, {});
    EXPECT_EQ(Ends(figure), (std::vector<int>{60, 60, 60, 60}));
    // A last chord left of the first gives a flat line.
    SWrittenMeasure back = Beam(1, {{200, 100, 60}, {100, 0, 64}});
    // x goes from 200 back to 100, so the width is negative and gives no usable slope. The line
    // lies at the higher end, 0.
    ComputeBeamStemEnds(back, {});
    EXPECT_EQ(Ends(back), (std::vector<int>{0, 0}));
    // A grace beam moves a quarter spacing towards the notes.
    SWrittenMeasure grace = Beam(1, {{0, 100, 60}, {200, 100, 64}});
    for (SWrittenChord& c : grace.chords) c.kind = kChordGraceBeforeBeat;
    // The 40 is the spacing, and a quarter of it is 10. With stems up the notes lie below the
    // beam, at larger numbers, so 100 becomes 110.
    ComputeBeamStemEnds(grace, {40, {}});
    EXPECT_EQ(Ends(grace), (std::vector<int>{110, 110}));
}
