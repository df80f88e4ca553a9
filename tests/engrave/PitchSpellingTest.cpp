// Pitch spelling: candidates and route, the key's tables, explicit spellings,
// and the accidentals shown in a measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MeasureBuilder.h"
#include "scrivel/engrave/PitchSpelling.h"
#include "scrivel/engrave/ShownAccidentals.h"
#include "scrivel/engrave/SpellingPositions.h"

using namespace KE;
using namespace KE::test;

namespace {

// Turns MIDI pitches into written notes and checks the letter, staff position and accidental code
// that come out. The measure tests build their input with Cells, let SpellStaffMeasure change it
// in place and read the heads back. An accidental code is a sign (1 sharp, 2 double sharp, 3
// natural, 4 flat, 5 double flat) plus flags: 8 for parentheses, 16 for hidden, 32 for tied over
// the barline, so 17 is a hidden sharp. Staff positions grow downwards: a treble step is 45 minus
// the position, and the step modulo 7 is the letter, with C as 0.
const CKeySigDef kCMajor(0, kKeyNoAccidentals);
const CKeySigDef kGMajor(1, kKeySharps);

// A measure of one cell per list of pitches, a quarter each, treble clef.
SWrittenMeasure Cells(const std::vector<std::vector<int>>& cells) {
    SWrittenMeasure m = Measure(CMeterDef(4, 4), Grouping({2, 2}, 4));
    LONG at = 0;
    for (const std::vector<int>& pitches : cells) {
        std::vector<int> sorted(pitches);
        // Sorting through reverse iterators puts the highest pitch first, so heads[0] is the top
        // note: {62, 66, 69, 72} is stored as 72, 69, 66, 62 and the 66 is heads[2].
        std::sort(sorted.rbegin(), sorted.rend());
        SWrittenChord c;
        c.position = at;
        c.duration = 480;
        for (int p : sorted) {
            SWrittenHead h;
            h.pitch = p;
            c.heads.push_back(h);
        }
        m.chords.push_back(c);
        // Cell n starts at n * 480, so four cells fill the 1920 ticks of the measure; nothing here
        // stops a fifth from running past it.
        at += 480;
    }
    return m;
}

// Sets the key alone. The tests read positions in the treble clef, so they depend on the context's
// defaults for the clef and the other options.
SSpellingContext In(const CKeySigDef& key) {
    SSpellingContext c;
    c.key = key;
    return c;
}

// Sets one bit for each spelling position, so Mask({0, 5}) is 1 + 32 = 33. These are not the bits
// of the pitch-class sets passed to ChooseSpellingCandidates, where bit 10 is B-flat or A-sharp
// alike.
int Mask(std::initializer_list<int> positions) {
    int m = 0;
    for (int p : positions) m |= 1 << p;
    return m;
}

}  // namespace

TEST(PitchSpelling, KeyTables) {
    CSpellingKey g;
    g.SetKey(1, kKeySharps);
    EXPECT_EQ(g.GetTonic(), 7);
    // The index is a spelling position counted from the tonic. For G, 19 lies eleven semitones up
    // and 18 lies ten up; both have the letter F, and only the accidental tells them apart.
    EXPECT_EQ(g.GetLetter(19), 3) << "the seventh of G major is an F";
    EXPECT_EQ(g.GetAccidental(19), 1) << "written F-sharp";
    EXPECT_EQ(g.GetLetter(18), 3);
    EXPECT_EQ(g.GetAccidental(18), 3) << "the lowered seventh is F natural";
    CSpellingKey cSharp;
    cSharp.SetKey(7, kKeySharps);
    // C-sharp is pitch class 1; written on B it takes two sharps, since 11 + 2 = 13 is class 1 an
    // octave higher.
    EXPECT_EQ(cSharp.GetAccidental(0), 2) << "B-double-sharp is the tonic's lower spelling";
    CSpellingKey none;
    none.SetKey(0, kKeyFlats);
    EXPECT_EQ(none.GetKind(), 3) << "no accidentals means no kind";
}

TEST(PitchSpelling, Candidates) {
    // C, E, G, B-flat: the major triad's row, and B-flat rather than A-sharp.
    const SSpellingCandidates seventh = ChooseSpellingCandidates((1 << 0) | (1 << 4) | (1 << 7) | (1 << 10));
    ASSERT_EQ(seventh.candidates.size(), 1u);
    // Each of the four classes gets exactly one position: 1 for C, 7 for E, 13 for G and 18 for
    // B-flat.
    EXPECT_EQ(seventh.candidates[0], Mask({1, 7, 13, 18}));
    // 0, 1, 2, 3 match no row: the pair D and C in the fallback order decides.
    const SSpellingCandidates cluster = ChooseSpellingCandidates(0xF);
    ASSERT_EQ(cluster.candidates.size(), 2u);
    // The mask looks only at classes 0 and 2. Both candidates write D at position 4 and differ in
    // whether class 0 takes position 0 or 1; how classes 1 and 3 are spelled is left open.
    EXPECT_EQ(cluster.candidates[0] & Mask({0, 1, 4}), Mask({0, 4}));
    EXPECT_EQ(cluster.candidates[1] & Mask({0, 1, 4}), Mask({1, 4}));
    // One and two pitch classes: every spelling of each.
    EXPECT_EQ(ChooseSpellingCandidates(1 << 1).candidates, (std::vector<int>{Mask({2}), Mask({3})}));
    // Two spellings of class 0 times two of class 3 give four candidates. The vectors are compared
    // element by element, so their order is checked as well.
    EXPECT_EQ(ChooseSpellingCandidates((1 << 0) | (1 << 3)).candidates,
              (std::vector<int>{Mask({0, 5}), Mask({0, 6}), Mask({1, 5}), Mask({1, 6})}));
}

TEST(PitchSpelling, SpelledPitchesAndStaffPositions) {
    struct Case {
        const char* what;
        CKeySigDef key;
        int pitch;
        int accidental;  // as shown
        int staffPosition;
    };
    // F-sharp and F natural share staff position 7, so only the code separates them: 17 is a sharp
    // the key already supplies, 3 a natural that must be printed. Middle C gives 19, a natural
    // kept hidden.
    const Case cases[] = {
        {"F-sharp in G major is in the key", kGMajor, 66, 17, 7},
        {"F natural in G major is shown", kGMajor, 65, 3, 7},
        {"middle C in C major", kCMajor, 60, 19, 10},
        {"E-flat in C major", kCMajor, 63, 4, 8},
        {"B-flat in F major", CKeySigDef(1, kKeyFlats), 70, 20, 4},
    };
    for (const Case& c : cases) {
        SWrittenMeasure m = Cells({{c.pitch}});
        SpellStaffMeasure(m, In(c.key));
        EXPECT_EQ(m.chords[0].heads[0].accidental, c.accidental) << c.what;
        EXPECT_EQ(m.chords[0].heads[0].staffPosition, c.staffPosition) << c.what;
    }
}

TEST(PitchSpelling, OctaveOfBSharpAndCFlat) {
    // In C-sharp major the tonic is written B-sharp (the octave below), in
    // C-flat major the leading note C-flat (the octave above).
    SWrittenMeasure sharp = Cells({{60}});
    SpellStaffMeasure(sharp, In(CKeySigDef(7, kKeySharps)));
    // Step 34 is 4 * 7 + 6, a B, one step under middle C at 35, although pitch 60 sounds as middle
    // C.
    EXPECT_EQ(StepOfStaffPosition(sharp.chords[0].heads[0].staffPosition, kClefTreble), 34);
    SWrittenMeasure flat = Cells({{71}});
    SpellStaffMeasure(flat, In(CKeySigDef(7, kKeyFlats)));
    // Step 42 is 6 * 7 + 0, a C, one step above the B at 41 that pitch 71 would otherwise be
    // written on.
    EXPECT_EQ(StepOfStaffPosition(flat.chords[0].heads[0].staffPosition, kClefTreble), 42);
}

TEST(PitchSpelling, ARouteFollowsTheHarmony) {
    // D7 resolving to G in C major: F-sharp, not G-flat.
    SWrittenMeasure m = Cells({{62, 66, 69, 72}, {67, 71, 74}});
    SpellStaffMeasure(m, In(kCMajor));
    const SWrittenHead& fSharp = m.chords[0].heads[2];
    EXPECT_EQ(fSharp.pitch, 66);
    EXPECT_EQ(fSharp.accidental, 1);
    EXPECT_EQ(StepOfStaffPosition(fSharp.staffPosition, kClefTreble) % 7, 3) << "written on F";
}

TEST(PitchSpelling, PlainPitchesStayPlainInKeysOfFewAccidentals) {
    // Written name of a spelled head: letter, then "#", "x", "b" or "bb".
    const auto name = [](const SWrittenHead& h) {
        // Indexed by the code modulo 8, which drops the flags: 17 and 33 both give 1, a sharp. The
        // natural, 3, has an empty entry, so a printed natural and a plain note read the same.
        const char* kAlterations[] = {"", "#", "x", "", "b", "bb", "", ""};
        const LONG step = StepOfStaffPosition(h.staffPosition, kClefTreble);
        // Adding 7 and taking the remainder again keeps the index between 0 and 6 for a negative
        // step, where a single % would give a negative result.
        return std::string(1, "CDEFGAB"[((step % 7) + 7) % 7]) + kAlterations[h.accidental % 8];
    };
    struct Case {
        const char* what;
        CKeySigDef key;
        std::vector<std::vector<int>> cells;
        std::vector<std::string> written;  // every head, cell by cell, top down
    };
    // Pitches are given bottom up but the expected names run top down: 70, 73, 76 must come back
    // as E, C#, Bb. The octave is not compared.
    const Case cases[] = {
        {"E after A-flat in F major, not F-flat", CKeySigDef(1, kKeyFlats), {{68}, {64}}, {"Ab", "E"}},
        {"E in B-flat, D-flat, E in F major", CKeySigDef(1, kKeyFlats), {{70, 73, 76}}, {"E", "C#", "Bb"}},
        {"A after D-flat in B-flat major, not B-double-flat", CKeySigDef(2, kKeyFlats), {{61}, {69}}, {"Db", "A"}},
        {"D after G-flat in E-flat major, not E-double-flat", CKeySigDef(3, kKeyFlats), {{66}, {62}}, {"Gb", "D"}},
        {"D before D-flat in A-flat major", CKeySigDef(4, kKeyFlats), {{62}, {61}}, {"D", "Db"}},
        {"a lone B in A-flat major, not C-flat", CKeySigDef(4, kKeyFlats), {{71}}, {"B"}},
        {"B after E-flat in C major", kCMajor, {{63}, {71}}, {"Eb", "B"}},
        {"C after C-sharp in D major, not B-sharp", CKeySigDef(2, kKeySharps), {{61}, {60}}, {"C#", "C"}},
        {"a lone F in E major, not E-sharp", CKeySigDef(4, kKeySharps), {{65}}, {"F"}},
    };
    for (const Case& c : cases) {
        SWrittenMeasure m = Cells(c.cells);
        SpellStaffMeasure(m, In(c.key));
        std::vector<std::string> written;
        for (const SWrittenChord& chord : m.chords)
            for (const SWrittenHead& h : chord.heads) written.push_back(name(h));
        EXPECT_EQ(written, c.written) << c.what;
    }
}

TEST(PitchSpelling, ExplicitSpellingAndLetterHelpers) {
    int code = 0, position = 10;
    EXPECT_FALSE(SpellWithKeyDegree(70, 0, kCMajor, kClefTreble, code, position)) << "no C writes pitch class 10";
    position = 9;
    // Degrees count from 0 at the tonic, so 4 in C major is G, and 66 lies a semitone below the G
    // at 67. Only the letter of the resulting position is checked, not its octave.
    ASSERT_TRUE(SpellWithKeyDegree(66, 4, kCMajor, kClefTreble, code, position));
    EXPECT_EQ(code, 4) << "G-flat";
    EXPECT_EQ(StepOfStaffPosition(position, kClefTreble) % 7, 4);
    EXPECT_EQ(GetKeyDegreeOfStaffPosition(7, kGMajor, kClefTreble), 6) << "F is the seventh step above G";

    int pos = 8, accidental = 4;  // E-flat at E4's place in the treble
    // Moves the note up one letter without changing its sound: E-flat and F-double-flat are both
    // pitch class 3, as 4 - 1 and 5 - 2. One place up the staff takes the position from 8 to 7.
    ASSERT_TRUE(RespellByLetter(kClefTreble, true, pos, accidental));
    EXPECT_EQ(accidental, 5) << "F-double-flat";
    EXPECT_EQ(pos, 7);
    pos = 9, accidental = 4;  // D-flat
    // On E this pitch would need three flats, 4 - 3 = 1, so the call fails and must leave the
    // position as it was.
    EXPECT_FALSE(RespellByLetter(kClefTreble, true, pos, accidental));
    EXPECT_EQ(pos, 9);

    // A user's letter wins over the route.
    SWrittenMeasure m = Cells({{66}});
    // With kind 1 the value names the letter to write. Left to the route, the same pitch in C
    // major comes out as F-sharp, as InForceUntilTheBarline expects.
    m.chords[0].heads[0].spellingKind = 1;
    m.chords[0].heads[0].spellingValue = 4;  // G in C major
    SpellStaffMeasure(m, In(kCMajor));
    EXPECT_EQ(m.chords[0].heads[0].accidental, 4);
    EXPECT_EQ(StepOfStaffPosition(m.chords[0].heads[0].staffPosition, kClefTreble) % 7, 4);
}

TEST(ShownAccidentals, InForceUntilTheBarline) {
    // C major: the first F-sharp shows, one in the same cell shows too, a later one not.
    SWrittenMeasure m = Cells({{66}, {66}});
    SWrittenChord other = m.chords[0];
    other.voice = 2;
    // The copy keeps position 0 but goes in after the chord at 480, so the list is not in time
    // order. Its sharp must still show because both voices start together, while the one at 480
    // finds the sharp in force and hides its own.
    m.chords.push_back(other);
    m.chords[0].voice = 1;
    SpellStaffMeasure(m, In(kCMajor));
    EXPECT_EQ(m.chords[0].heads[0].accidental, 1);
    EXPECT_EQ(m.chords[2].heads[0].accidental, 1);
    EXPECT_EQ(m.chords[1].heads[0].accidental, 17);
}

TEST(ShownAccidentals, TiesOverTheBarline) {
    for (const CKeySigDef& key : {kCMajor, kGMajor}) {
        SWrittenMeasure m = Cells({{66}, {66}});
        SWrittenHead& tied = m.chords[0].heads[0];
        tied.tiedFromEarlierMeasure = tied.chainStartsInEarlierMeasure = true;
        tied.earlierStaffPosition = 9;
        // The key decides how the sharp stood in the earlier measure: hidden in G major, printed
        // in C major.
        tied.earlierAccidental = key == kGMajor ? 17 : 1;
        SpellStaffMeasure(m, In(key));
        EXPECT_EQ(m.chords[0].heads[0].accidental, 33) << key.m_count;
        // The second F-sharp is not tied, so it is judged as if the tied one had set nothing:
        // printed in C major, hidden in G major.
        EXPECT_EQ(m.chords[1].heads[0].accidental, key == kGMajor ? 17 : 1)
            << "the tie leaves no sharp in force, unless the key supplies it";
    }
}

TEST(ShownAccidentals, ParenthesesAndCourtesy) {
    SSpellingContext context = In(kGMajor);
    context.parenthesisedAccidentals = true;
    SWrittenMeasure m = Cells({{66}, {60}});
    SpellStaffMeasure(m, context);
    // 9 is 1 + 8: with this option a sharp that the key would otherwise hide is printed in
    // parentheses.
    EXPECT_EQ(m.chords[0].heads[0].accidental, 9) << "F-sharp in G major in parentheses";
    // The result is a bare 16, without the natural's 3 that makes 19 for middle C in the plain C
    // major case.
    EXPECT_EQ(m.chords[1].heads[0].accidental, 16) << "a natural the key leaves natural";

    SWrittenMeasure c = Cells({{60}});
    c.chords[0].heads[0].courtesy = true;
    SpellStaffMeasure(c, In(kCMajor));
    // 11 is 3 + 8, so a courtesy sign on a note that would show nothing comes out in parentheses
    // too.
    EXPECT_EQ(c.chords[0].heads[0].accidental, 11) << "a courtesy natural";

    // Hiding a code that is already hidden changes nothing; the flag is not added twice.
    EXPECT_EQ(HiddenAccidental(16), 16);
    EXPECT_EQ(TiedOverAccidental(4), 36);
    EXPECT_EQ(GetKeyAccidentalForLetter(CKeySigDef(2, kKeyFlats), 2), 4) << "E-flat in B-flat major";
}

TEST(ShownAccidentals, StepsOutsideTheTableShowNothing) {
    SWrittenMeasure m = Cells({{80}});
    m.chords[0].heads[0].staffPosition = -40;  // step 85 in the treble
    m.chords[0].heads[0].accidental = 1;
    SShownAccidentalsContext context;
    // Called directly because SpellStaffMeasure would work out a staff position of its own and
    // replace the one set above.
    ResolveMeasureAccidentals(m, context);
    // The sharp set beforehand is dropped along with its display: 16, not 17.
    EXPECT_EQ(m.chords[0].heads[0].accidental, 16);
}
