/*
 * Checks the lookup functions for clefs, accidentals, key signatures, pitch names, note lengths
 * and General MIDI names against fixed expected values. Three numberings recur and must not be
 * mixed: semitone pitches where middle C is 60, diatonic steps where that C is 35, and accidental
 * codes 1 to 5 for sharp, double sharp, natural, flat and double flat. Many results come back
 * through reference arguments, some preset to show whether a call wrote them. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "FoundationTestUtil.h"
#include "scrivel/foundation/Accidental.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/PitchName.h"

using namespace KE;

TEST(Clef, GeometryTable) {
    // clang-format off
    struct Case { LONG clef; LONG topPitch; LONG topStep; };
    // clang-format on
    // The top line's pitch sits at position 0; its step is the clef's K.
    const Case cases[] = {{kClefTreble, 77, 45}, {kClefBass, 57, 33},      {kClefAlto, 67, 39},
                          {kClefTenor, 64, 37},  {kClefTreble8va, 89, 52}, {kClefTreble8vb, 65, 38}};
    // A step is seven times the octave (pitch / 12) plus the letter index from C: treble's top
    // line F, pitch 77, is 7 * 6 + 3 = 45. Positions count down from the top line, so eight steps
    // lower is the bottom line. An octave clef moves the pitch by 12 and the step by 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clef);
        EXPECT_EQ(GetClefTopLinePitch(c.clef), c.topPitch);
        EXPECT_EQ(GetStaffPositionForClef(c.topStep, c.clef), 0);
        EXPECT_EQ(GetStaffPositionForClef(c.topStep - 8, c.clef), 8);
    }
    EXPECT_EQ(GetStaffPositionForClef(37, kClefTreble), 8);  // E4, bottom line
    // The byte is taken as unsigned: 200 gives -155, where a signed reading of -56 would give 101.
    EXPECT_EQ(GetStaffPositionForClefByte(BYTE(200), kClefTreble), 45 - 200);
    // Clefs without a pitch answer 0, unlike the unknown code 1234 and kClefAuto, which raise an
    // engine error.
    EXPECT_EQ(GetStaffPositionForClef(35, kClefNone), 0);
    EXPECT_EQ(GetStaffPositionForClef(35, kClefPercussion), 0);
    EXPECT_EQ(GetClefTopLinePitch(kClefPercussion), 0);
    EXPECT_EQ(ClefCodeFromType(43), 1376);
    ExpectEngineError(
        1, [] { GetStaffPositionForClef(35, 1234); }, "Clef.cpp");
    ExpectEngineError(
        1, [] { GetClefTopLinePitch(kClefAuto); }, "Clef.cpp");

    char letter = 0;
    LONG octave = 0, semitone = -1;
    // The inverse trip: alto's top step 39 less 4 is 35, which divides by 7 into letter 0 (C) and
    // octave 5, reported as 4. Here pitch 60 is C4, while FormatPitchName calls it C5.
    GetPitchAtStaffPosition(4, kClefAlto, letter, octave, semitone);
    EXPECT_EQ(letter, 'C');
    EXPECT_EQ(octave, 4);
    EXPECT_EQ(semitone, 0);
    GetPitchAtStaffPosition(0, kClefTreble, letter, octave, semitone);
    EXPECT_EQ(letter, 'F');
    EXPECT_EQ(octave, 5);
    EXPECT_EQ(semitone, 5);
    GetPitchAtStaffPosition(8, kClefBass, letter, octave, semitone);
    EXPECT_EQ(letter, 'G');
    EXPECT_EQ(octave, 2);
    EXPECT_EQ(semitone, 7);
    // Percussion falls back to C4 but leaves the semitone argument alone, so a caller has to set
    // it first; 99 makes that visible.
    semitone = 99;
    GetPitchAtStaffPosition(3, kClefPercussion, letter, octave, semitone);
    EXPECT_EQ(letter, 'C');
    EXPECT_EQ(octave, 4);
    EXPECT_EQ(semitone, 99);
}

TEST(Accidental, CodesAndGlyphs) {
    // Codes 9 and 13 have glyphs of their own, while 25 and 29 reuse those of 1 and 5. 17, 33 and
    // 41 draw 78, the glyph of the natural.
    const std::pair<LONG, LONG> glyphs[] = {{1, 76},  {2, 77},  {3, 78},  {4, 79},  {5, 80},  {9, 81}, {13, 85},
                                            {16, 78}, {25, 76}, {29, 80}, {17, 78}, {33, 78}, {41, 78}};
    for (auto [code, glyph] : glyphs) EXPECT_EQ(GetAccidentalGlyph(code), glyph) << code;
    EXPECT_EQ(AccidentalToSemitones(1), 1);
    EXPECT_EQ(AccidentalToSemitones(2), 2);
    EXPECT_EQ(AccidentalToSemitones(4), -1);
    EXPECT_EQ(AccidentalToSemitones(5), -2);
    EXPECT_EQ(AccidentalToSemitones(3), 0);
    // Each call moves one semitone along the order 5, 4, 3, 1, 2, so the codes do not rise with
    // pitch. The ends have no neighbour: flattening 5 or sharpening 2 raises an engine error.
    EXPECT_EQ(FlattenAccidental(1), 3);
    EXPECT_EQ(FlattenAccidental(2), 1);
    EXPECT_EQ(FlattenAccidental(3), 4);
    EXPECT_EQ(FlattenAccidental(4), 5);
    EXPECT_EQ(SharpenAccidental(1), 2);
    EXPECT_EQ(SharpenAccidental(3), 1);
    EXPECT_EQ(SharpenAccidental(4), 3);
    ExpectEngineError(
        1, [] { FlattenAccidental(5); }, "Accidental.cpp");
    ExpectEngineError(
        1, [] { SharpenAccidental(2); }, "Accidental.cpp");
    EXPECT_TRUE(IsAccidentalCode(15));
    EXPECT_FALSE(IsAccidentalCode(16));
    EXPECT_TRUE(IsCautionaryAccidental(9));
    EXPECT_TRUE(IsAccidentalFamily16(21));
    EXPECT_TRUE(IsAccidentalFamily24or32(37));
    EXPECT_FALSE(IsAccidentalFamily32(29));
    EXPECT_TRUE(IsAccidentalFamily40(45));
    // A family code is the family's start plus a base code: 27 is 24 + 3, so moving it to family
    // 40 gives 43.
    EXPECT_EQ(GetBaseAccidental(27), 3);
    EXPECT_EQ(ToAccidentalFamily(27, 40), 43);
    EXPECT_EQ(ToAccidentalFamily(16, 24), 16);
    EXPECT_EQ(ToAccidentalFamily(16, 8), 16);
    EXPECT_EQ(ToAccidentalFamily(16, 40), 40);
    EXPECT_EQ(ToAccidentalFamily8All(16), 8);
    EXPECT_EQ(GetNoteHeadGlyph(')'), 223);
    EXPECT_EQ(GetNoteHeadGlyph('-'), 232);
    EXPECT_EQ(GetNoteHeadGlyph('a'), 219);
    EXPECT_EQ(GetNoteValueGlyph(1920), 69);
    EXPECT_EQ(GetNoteValueGlyph(960), 70);
    EXPECT_EQ(GetNoteValueGlyph(959), 71);
}

TEST(KeySigDef, NamesAndTonics) {
    // The doubled backslash leaves a literal \079 or \076 in the name; the digits match the glyph
    // numbers GetAccidentalGlyph gives for flat and sharp. GetPlainMajorName writes b and #
    // instead.
    EXPECT_EQ(CKeySigDef(7, kKeyFlats).GetTonicName(false), "A\\079 Minor");
    EXPECT_EQ(CKeySigDef(6, kKeySharps).GetTonicName(true), "F\\076 Major");
    EXPECT_EQ(CKeySigDef(2, kKeySharps).GetTonicName(false), "B Minor");
    EXPECT_EQ(CKeySigDef(3, kKeySharps).GetTonicName(false), "F\\076 Minor");
    EXPECT_EQ(CKeySigDef(1, kKeyFlats).GetTonicName(true), "F Major");
    EXPECT_EQ(CKeySigDef(2, kKeyFlats).GetTonicName(true), "B\\079 Major");
    EXPECT_EQ(CKeySigDef(0, kKeyNoAccidentals).GetTonicName(false), "A Minor");
    EXPECT_EQ(CKeySigDef(3, kKeyFlats).GetPlainMajorName(), "Eb");
    EXPECT_EQ(CKeySigDef(7, kKeySharps).GetPlainMajorName(), "C#");
    EXPECT_EQ(CKeySigDef(0, kKeyNoAccidentals).GetPlainMajorName(), "C");

    struct Case {
        LONG count, kind, tonicPc, near60, letter;
    };
    const Case cases[] = {
        {0, kKeyNoAccidentals, 0, 60, 0}, {1, kKeySharps, 7, 67, 4}, {2, kKeySharps, 2, 62, 1},
        {6, kKeySharps, 6, 66, 3},        {7, kKeySharps, 1, 61, 0}, {1, kKeyFlats, 5, 65, 3},
        {6, kKeyFlats, 6, 66, 4},         {7, kKeyFlats, 11, 71, 0},
    };
    // The tonic near 60 is 60 plus the pitch class, so seven flats give 71, not the closer 59. The
    // letter follows the spelling: C flat has pitch class 11 but letter index 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.kind));
        const CKeySigDef k(c.count, c.kind);
        EXPECT_EQ(k.GetTonicPitchClass(), c.tonicPc);
        EXPECT_EQ(k.GetTonicNear60(), c.near60);
        EXPECT_EQ(k.GetTonicLetterIndex(), c.letter);
        // Degrees count semitones above the tonic, not scale steps, and octaves drop out.
        EXPECT_EQ(k.GetDegree(c.tonicPc + 12 * 5), 0);
    }
    // D flat (5 flats) sits on D's line in the treble clef; F sharp major on F's.
    EXPECT_EQ(CKeySigDef(5, kKeyFlats).GetTonicStaffPosition(kClefTreble), 45 - 36);
    EXPECT_EQ(CKeySigDef(6, kKeySharps).GetTonicStaffPosition(kClefTreble), 45 - 38);
}

TEST(KeySigDef, StepsUpAndDown) {
    const CKeySigDef c(0, kKeyNoAccidentals);
    // Indexed by semitones above the tonic. A scale tone moves to the next scale tone, one or two
    // semitones away; a note outside the scale moves one semitone onto its neighbour, so C sharp
    // goes up to D and down to C.
    const int up[12] = {2, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 1};
    const int down[12] = {1, 1, 2, 1, 2, 1, 1, 2, 1, 2, 1, 2};
    for (int d = 0; d < 12; ++d) {
        EXPECT_EQ(c.StepPitch(60 + d, true), 60 + d + up[d]) << d;
        EXPECT_EQ(c.StepPitch(60 + d, false), 60 + d - down[d]) << d;
    }
    const CKeySigDef g(1, kKeySharps);
    EXPECT_EQ(g.StepPitch(67, false), 66);  // G down to F sharp
    EXPECT_EQ(g.StepPitch(66, true), 67);
    EXPECT_EQ(g.StepPitch(72, false), 71);  // C (degree 5) down to B
}

TEST(KeySigDef, TransposeTable) {
    struct Case {
        LONG count, kind, semitones, ecount, ekind;
    };
    const Case cases[] = {
        {0, kKeyNoAccidentals, 6, 6, kKeySharps}, {0, kKeyNoAccidentals, -6, 6, kKeyFlats},
        {2, kKeySharps, 1, 3, kKeyFlats},         {2, kKeySharps, 12, 2, kKeySharps},
        {2, kKeySharps, -2, 0, kKeySharps},       {1, kKeyFlats, 2, 1, kKeySharps},
        {3, kKeyFlats, -3, 0, kKeyFlats},         {9, kKeySharps, 7, 1, kKeySharps},
        {0, kKeyNoAccidentals, 1, 5, kKeyFlats},  {0, kKeyNoAccidentals, 13, 5, kKeyFlats},
        {1, kKeySharps, -1, 6, kKeyFlats},        {5, kKeySharps, 1, 0, kKeySharps},
    };
    // The direction picks the side: from C, up 6 gives six sharps and down 6 gives six flats.
    // Whole octaves drop out, so 13 acts as 1. Landing on C leaves a count of 0 but keeps the old
    // side, so m_kind alone does not show that a key has no accidentals. A count of 9 acts as 0:
    // up 7 gives G, one sharp.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.kind) + " by " + std::to_string(c.semitones));
        CKeySigDef k(c.count, c.kind);
        k.Transpose(c.semitones);
        EXPECT_EQ(k.m_count, c.ecount);
        EXPECT_EQ(k.m_kind, c.ekind);
    }
}

TEST(KeySigDef, ChordRootSpelling) {
    // clang-format off
    struct Case { LONG count, kind; int pc; char letter; LONG acc; };
    // clang-format on
    const Case cases[] = {
        {0, kKeyNoAccidentals, 0, 'C', 3},  {0, kKeyNoAccidentals, 1, 'D', 4}, {1, kKeySharps, 1, 'C', 1},
        {1, kKeySharps, 3, 'E', 4},         {2, kKeySharps, 3, 'D', 1},        {2, kKeyFlats, 4, 'E', 3},
        {7, kKeyFlats, 4, 'F', 4},          {1, kKeyFlats, 11, 'B', 3},        {6, kKeyFlats, 11, 'C', 4},
        {0, kKeyNoAccidentals, 11, 'B', 3}, {3, kKeySharps, 10, 'B', 4},       {1, kKeySharps, 6, 'F', 1},
        {0, kKeyNoAccidentals, 8, 'A', 4},
    };
    // A root's spelling depends on the key: pitch class 1 is D flat in C but C sharp in G. A sharp
    // key can still give a flat, as three sharps do with B flat for 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc);
        char letter = 0;
        LONG acc = 0;
        CKeySigDef(c.count, c.kind).SpellPitchClass(c.pc, letter, acc);
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(acc, c.acc);
    }
}

TEST(KeySigDef, PitchSpellingTable) {
    // clang-format off
    struct Case { LONG count, kind; int pitch; bool primary, omit; LONG pref; char letter; LONG acc; bool inKey; };
    // clang-format on
    const Case cases[] = {
        // C major: alternate (flat) spellings unless the primary is asked for.
        {0, kKeyNoAccidentals, 61, false, false, 0, 'D', 4, false},
        {0, kKeyNoAccidentals, 61, true, false, 0, 'C', 1, false},
        {0, kKeyNoAccidentals, 60, false, false, 0, 'C', 3, true},
        {0, kKeyNoAccidentals, 60, false, true, 0, 'C', 16, true},
        // G major: F sharp is in the key.
        {1, kKeySharps, 66, false, false, 0, 'F', 1, true},
        {1, kKeySharps, 66, false, true, 0, 'F', 16, true},
        {1, kKeySharps, 63, false, false, 0, 'D', 1, false},
        // F sharp major: E sharp and the double sharps of its primary table.
        {6, kKeySharps, 65, false, false, 0, 'E', 1, true},
        {6, kKeySharps, 62, false, false, 2, 'C', 2, false},
        // E flat major: A flat, and the double flat of the alternate table.
        {3, kKeyFlats, 68, false, false, 0, 'A', 4, true},
        {3, kKeyFlats, 69, false, false, 5, 'B', 5, false},
        {3, kKeyFlats, 69, false, false, 3, 'A', 3, false},
        // Seven flats spell as six.
        {7, kKeyFlats, 71, false, false, 0, 'C', 4, true},
    };
    // With omit set, a note of the key comes back with 16 in place of its accidental. A nonzero
    // pref asks for an accidental code: in E flat major 69 is B double flat for 5 and A natural
    // for 3. SpellPitchClass follows other rules: in G, pitch 63 is D sharp here, yet pitch class
    // 3 is E flat there.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.kind) + " pitch " + std::to_string(c.pitch));
        char letter = 0;
        LONG acc = 0;
        bool inKey = false;
        CKeySigDef(c.count, c.kind).SpellPitch(c.pitch, c.primary, c.omit, letter, acc, inKey, c.pref);
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(acc, c.acc);
        EXPECT_EQ(inKey, c.inKey);
    }
    // Every spelling names the right pitch class, for every count, side and pitch.
    for (LONG kind : {kKeySharps, kKeyFlats})
        for (LONG count = 0; count <= 6; ++count)
            for (int pc = 0; pc < 12; ++pc)
                for (bool primary : {false, true}) {
                    char letter = 0;
                    LONG acc = 0;
                    bool inKey = false;
                    CKeySigDef(count, kind).SpellPitch(60 + pc, primary, false, letter, acc, inKey, 0);
                    const int natural = PitchClassFromName(std::string(1, letter));
                    EXPECT_EQ((natural + AccidentalToSemitones(acc) + 12) % 12, pc)
                        << count << "/" << kind << " pc " << pc << " " << letter << acc;
                }
}

TEST(KeySigDef, EnharmonicPairs) {
    CKeySigDef out;
    // Two keys sound alike when their sharps and flats add up to 12: 6 and 6, 7 and 5, 5 and 7.
    // Two flats would need ten sharps, so there is no equivalent.
    EXPECT_TRUE(CKeySigDef(6, kKeyFlats).GetEnharmonicEquivalent(out));
    EXPECT_EQ(out, CKeySigDef(6, kKeySharps));
    EXPECT_TRUE(CKeySigDef(7, kKeySharps).GetEnharmonicEquivalent(out));
    EXPECT_EQ(out, CKeySigDef(5, kKeyFlats));
    EXPECT_FALSE(CKeySigDef(2, kKeyFlats).GetEnharmonicEquivalent(out));
    EXPECT_TRUE(CKeySigDef(5, kKeySharps).IsEquivalentPair(CKeySigDef(7, kKeyFlats)));
    EXPECT_TRUE(CKeySigDef(7, kKeyFlats).IsEquivalentPair(CKeySigDef(5, kKeySharps)));
    EXPECT_FALSE(CKeySigDef(5, kKeySharps).IsEquivalentPair(CKeySigDef(5, kKeyFlats)));
}

TEST(PitchName, Table) {
    // The table has three slots for each pitch class, so index / 3 is the class: 35 is C flat,
    // class 11. Indexes 36 and -1 lie outside and yield C?, while a failed search returns 37.
    EXPECT_STREQ(GetPitchName(0), "C");
    EXPECT_STREQ(GetPitchName(5), "B>");
    EXPECT_STREQ(GetPitchName(35), "Cb");
    EXPECT_STREQ(GetPitchName(36), "C?");
    EXPECT_STREQ(GetPitchName(-1), "C?");
    EXPECT_EQ(FindPitchNameIndexByText("C"), 0);
    EXPECT_EQ(FindPitchNameIndexByText("C#"), 4);
    EXPECT_EQ(FindPitchNameIndexByText("Bb7"), 30);
    EXPECT_EQ(FindPitchNameIndexByText("H"), 37);
    EXPECT_EQ(FindPitchNameIndexByText(""), 37);
    EXPECT_EQ(FindPitchNameIndex(6, 0), 1);   // B sharp
    EXPECT_EQ(FindPitchNameIndex(2, 0), 37);  // no E for C
    int i = 0;                                // C
    EXPECT_TRUE(RespellPitchName(i, true));   // up to D double flat
    EXPECT_EQ(i, 2);
    i = 0;
    EXPECT_TRUE(RespellPitchName(i, false));  // down to B sharp
    EXPECT_EQ(i, 1);
    i = 24;  // A flat: no spelling on B
    EXPECT_FALSE(RespellPitchName(i, true));
    EXPECT_EQ(i, 24);
    i = 36;
    EXPECT_FALSE(RespellPitchName(i, true));
    EXPECT_EQ(SpellPitchClassWith(1, 1), 4);
    EXPECT_EQ(SpellPitchClassWith(1, 4), 3);
    EXPECT_EQ(SpellPitchClassWith(1, 2), 5);
    EXPECT_EQ(SpellPitchClassWith(0, 16), 0);
    EXPECT_EQ(SpellPitchClassWith(0, 4), 0);  // none with a flat: the first spelling
}

TEST(PitchName, ParsingAndFormatting) {
    // The first letter is the note even when it is b, so bbb is B double flat, 11 - 2 = 9. Cb
    // wraps below 0 to 11, and an unknown mark as in G? is ignored.
    const std::pair<const char*, int> classes[] = {{"C", 0},  {"c#", 1}, {"Bb", 10}, {"Cb", 11}, {"bbb", 9},
                                                   {"Fx", 7}, {"G?", 7}, {"H", -1},  {"", -1}};
    for (auto [t, pc] : classes) EXPECT_EQ(PitchClassFromName(t), pc) << t;
    EXPECT_STREQ(GetPitchClassNameForKey(6, CKeySigDef(1, kKeySharps)), "F#");
    EXPECT_STREQ(GetPitchClassNameForKey(6, CKeySigDef(1, kKeyFlats)), "Gb");
    // A count of 0 outweighs the kind: kKeySharps without any sharps still spells flat.
    EXPECT_STREQ(GetPitchClassNameForKey(6, CKeySigDef(0, kKeySharps)), "Gb");
    EXPECT_EQ(FormatPitchName(60, false), "C5");
    EXPECT_EQ(FormatPitchName(63, true), "Eb5 (63)");
    EXPECT_EQ(ParsePitchName("C5"), 60);
    EXPECT_EQ(ParsePitchName("eb5"), 63);
    EXPECT_EQ(ParsePitchName("D#5"), 63);
    EXPECT_EQ(ParsePitchName("Gb4"), 54);
    EXPECT_EQ(ParsePitchName("H5"), 0);
    EXPECT_EQ(ParsePitchName("C"), 0);
    std::string s;
    EXPECT_TRUE(FormatPitchShort(61, s));
    EXPECT_EQ(s, "Db5");
    s = "kept";
    EXPECT_FALSE(FormatPitchShort(0x80, s));
    EXPECT_EQ(s, "kept");
    int p = 0;
    EXPECT_TRUE(ParsePitchShort("db5", p));
    EXPECT_EQ(p, 61);
    EXPECT_TRUE(ParsePitchShort("F#3", p));
    EXPECT_EQ(p, 42);
    // The short form takes a single octave digit and rejects 0, so C0, C#10 and a name without an
    // octave fail.
    EXPECT_FALSE(ParsePitchShort("C0", p));
    EXPECT_FALSE(ParsePitchShort("C#10", p));
    EXPECT_FALSE(ParsePitchShort("C#", p));
}

TEST(PitchName, EventListField) {
    int pitch = 0;
    std::string error;
    // The second argument is the current pitch, used to settle a field whose number and name
    // disagree; the third selects hexadecimal, so 3Ch below reads as 60.
    EXPECT_TRUE(ParsePitchField("60 (C5)", 0, false, pitch, error));
    EXPECT_EQ(pitch, 60);
    EXPECT_TRUE(
        ParsePitchField("61 (C5)", 60, false, pitch, error));  // name equals the current pitch: the number counts
    EXPECT_EQ(pitch, 61);
    EXPECT_TRUE(ParsePitchField("3Ch (C5)", 60, true, pitch, error));
    EXPECT_EQ(pitch, 0x3C);
    EXPECT_TRUE(ParsePitchField("D5", 60, false, pitch, error));
    EXPECT_EQ(pitch, 62);
    EXPECT_FALSE(ParsePitchField("(zz)", 60, true, pitch, error));
    EXPECT_EQ(error, "Expecting pitch in hexidecimal.");
    error.clear();
    EXPECT_FALSE(ParsePitchField("0", 60, false, pitch, error));
    EXPECT_EQ(error, "");
}

TEST(NoteValue, Table) {
    // clang-format off
    struct Case { LONG length; bool ok; LONG level, dots, tuplet; };
    // clang-format on
    const Case cases[] = {
        {160, true, 1, 0, 3},   {720, true, 0, 1, 0},   {96, true, 2, 0, 5},  {480, true, 0, 0, 0},
        {1920, true, -2, 0, 0}, {240, true, 1, 0, 0},   {840, true, 0, 2, 0}, {320, true, 0, 0, 3},
        {0, false, 0, 0, 0},    {-480, false, 0, 0, 0}, {7, false, 0, 0, 3},  {600, false, 0, 0, 0},
    };
    // Level 0 is a quarter, 480 ticks, and each level halves it. A 3-tuplet takes two thirds and a
    // 5-tuplet four fifths: 240 * 2 / 3 = 160 and 120 * 4 / 5 = 96. 600 is a quarter plus a
    // sixteenth, which no single dotted value gives, so it is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // 9 appears in no row, so an output left unwritten cannot pass for a result.
        LONG level = 9, dots = 9, tuplet = 9;
        EXPECT_EQ(FactorTupletRatio(c.length, level, dots, tuplet), c.ok);
        if (c.ok) {
            EXPECT_EQ(level, c.level);
            EXPECT_EQ(dots, c.dots);
            EXPECT_EQ(tuplet, c.tuplet);
            EXPECT_EQ(DurationFromLevel(level, dots, tuplet), c.length);
        }
    }
    EXPECT_EQ(DurationFromLevel(1, 1, 0), 360);
    EXPECT_EQ(DurationFromLevel(0, 0, 3), 320);
    EXPECT_EQ(DurationFromValue(480, 0, 5), 384);
    EXPECT_EQ(DurationFromValue(480, 0, 7), 274);
    EXPECT_EQ(DurationFromValue(480, 2, 0), 840);
    // This grid doubles rather than holding every multiple of 15: 479 falls to 240, not 465.
    const std::pair<LONG, LONG> down[] = {{0, 0}, {15, 15}, {29, 15}, {30, 30}, {479, 240}, {480, 480}};
    for (auto [n, r] : down) EXPECT_EQ(RoundDownToGrid15(n), r) << n;
    // The same grid, but to the nearer value with a tie going up: 360, halfway between 240 and
    // 480, gives 480.
    const std::pair<LONG, LONG> grid[] = {{7, 0}, {8, 15}, {14, 15}, {15, 15}, {360, 480}, {359, 240}, {700, 480}};
    for (auto [n, r] : grid) EXPECT_EQ(RoundToNoteGrid15(n), r) << n;
    const std::pair<LONG, LONG> mult[] = {{0, 0}, {7, 0}, {8, 15}, {22, 15}, {23, 30}, {480, 480}};
    for (auto [n, r] : mult) EXPECT_EQ(RoundToMultipleOf15(n), r) << n;
}

TEST(GeneralMidi, NamesFromTables) {
    std::string name, abbreviation;
    EXPECT_TRUE(GetGMProgramNames(19, name, abbreviation));
    EXPECT_EQ(name, "Church Organ");
    EXPECT_EQ(abbreviation, "Orgn");
    EXPECT_TRUE(GetGMProgramNames(0, name, abbreviation));
    EXPECT_EQ(name, "Acoustic Grand Piano");
    EXPECT_EQ(abbreviation, "Pno");
    EXPECT_TRUE(GetGMProgramNames(98, name, abbreviation));
    EXPECT_EQ(abbreviation, "Cyrstal");
    EXPECT_TRUE(GetGMProgramNames(127, name, abbreviation));
    EXPECT_EQ(name, "Gunshot");
    EXPECT_FALSE(GetGMProgramNames(128, name, abbreviation));
    for (int p = 0; p < 128; ++p) {
        ASSERT_TRUE(GetGMProgramNames(p, name, abbreviation));
        EXPECT_FALSE(name.empty());
        EXPECT_FALSE(abbreviation.empty());
    }
    int low = 0, high = 0;
    GetGMDrumNoteRange(low, high);
    EXPECT_EQ(low, 35);
    EXPECT_EQ(high, 81);
    EXPECT_EQ(GetGMDrumName(35), "Acoustic Bass Drum");
    EXPECT_EQ(GetGMDrumName(42), "Closed Hi Hat");
    EXPECT_EQ(GetGMDrumName(81), "Open Triangle");
    EXPECT_EQ(GetGMDrumName(34), " ");
    EXPECT_EQ(GetGMDrumName(82), " ");
}

TEST(GeneralMidi, ScaleVelocity) {
    // 50 is neutral. Below it the velocity shrinks in proportion, 100 * 25 / 50 = 50; above it the
    // result closes in on 127: 75 covers half of the 27 left above 100, 113.5, returned as 114.
    // Even velocity 0 becomes 127 at 100.
    const int cases[][3] = {{64, 100, 127}, {64, 0, 0}, {100, 75, 114}, {100, 50, 100}, {100, 25, 50}, {0, 100, 127}};
    for (const auto& c : cases) EXPECT_EQ(ScaleVelocity(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}
