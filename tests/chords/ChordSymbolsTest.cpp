// Chord symbols on the score: the root spelling and display style the
// engraving pass gives them, the score's operations on them, and a page of a
// lead sheet.
#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "scrivel/chords/ChordLayer.h"
#include "scrivel/chords/ChordSymbolTransposition.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/MeasureEngravingPass.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/symbols/ChordName.h"
#include "tests/GoldenImage.h"
#include "tests/chords/DisplayOptions.h"
#include "tests/engrave/PagedScore.h"

namespace KE::test {
namespace {

// Puts chord symbols on the conductor's staff and notes on the track below, runs the engraving
// pass, and reads the texts back to check root spelling, display style, editing, undo,
// transposition and the printed look. SetUp adds the conductor's staff to the arrangement before a
// test places anything. A test then makes symbols with Symbol, optionally sets a Style, and runs
// the pass through Engrave alone or through LayOutPages where it needs pages or linked drawing
// objects. Undo is covered only where a test brackets its edits with Begin and End.
class ChordSymbols : public PagedScoreFixture {
public:
    CConductor* conductor = nullptr;

    void SetUp() override {
        PagedScoreFixture::SetUp();
        RegisterChordLayer();
        conductor = song.GetConductor();
        // Chord symbols stand on the conductor's staff, above the track's.
        song.GetCurrentStaffArrangement()->AddStaffDescription(nullptr, conductor, Placement::After, nullptr);
        // The song starts with eight measures, 0 to 7, so L(8, 0) is its end and not a place for a
        // symbol.
        score->SetCurrentLocation(L(8, 0));
    }

    // A symbol made while the program runs: its root is still open.
    CEngraveChordName* Symbol(int measure, LONG at, const char* text, CUndoManager* u = nullptr) {
        // An existing symbol at the same place is reused, so a second call there replaces its
        // text. With the default null undo manager the edit cannot be undone.
        CEngraveChordName* name = FindOrAddEngraveChordNameAt(conductor, measure, T(at), u, 1);
        name->SetText(u, text);
        return name;
    }
    // Ends at the start of the next measure, so the note fills its bar whatever the meter.
    void Whole(int measure, int pitch) { Note(measure, 0, pitch, L(measure + 1, 0)); }
    // Called between Begin and End, the respellings made here join that undo step, which the undo
    // test below relies on.
    void Engrave() {
        CMeasureEngravingPass pass;
        pass.EngraveMeasureRange(song, nullptr, 0, -1, nullptr);
    }
    // The arguments are positional, one style code per chord kind. For example minor 0, 1 and 2
    // write "min", "m" and "-", and dim7 2 writes "o".
    void Style(int minor, int dim7, int halfDim, int aug, int maj7) {
        song.SetChordNameDisplayOptions(DisplayOptions(minor, dim7, halfDim, aug, maj7).ToStored());
    }
};

TEST_F(ChordSymbols, NewRootsAreSpelledByTheNotesUnderThem) {
    // Db and Ab written with the flats of Db major; C#, E#, G# with the sharps of C# major.
    M(0)->SetKeySignature(nullptr, 5, kKeyFlats, true);
    // 61 and 68 are the root and fifth of the chord. The key has them written as Db and Ab, so the
    // symbol "Db" has nothing to change.
    Whole(0, 61);
    Whole(0, 68);
    M(1)->SetKeySignature(nullptr, 7, kKeySharps, true);
    Whole(1, 61);
    // 65 counts for C# major only when written as E#. The same key as F would not be a member,
    // which is why this measure needs seven sharps.
    Whole(1, 65);
    Whole(1, 68);
    M(2)->SetKeySignature(nullptr, 0, kKeySharps, true);
    CEngraveChordName* flat = Symbol(0, 0, "Db");
    CEngraveChordName* sharp = Symbol(1, 0, "Db");
    // No notes stand in measure 2, so nothing written favours the sharp, and the open root comes
    // out as Db although it was entered as C#.
    CEngraveChordName* alone = Symbol(2, 0, "C#");
    CEngraveChordName* loaded = Symbol(3, 0, "C#min");
    // A fixed spelling is how a symbol read from a file is imitated here: the pass leaves its root
    // alone.
    loaded->SetSpellingFixed(nullptr, 1);
    Style(1, 0, 0, 0, 0);
    Engrave();
    EXPECT_EQ(flat->GetTextValue(), "Db");
    EXPECT_EQ(sharp->GetTextValue(), "C#");
    EXPECT_EQ(alone->GetTextValue(), "Db");
    // Only the suffix of a symbol read from a file follows the style.
    EXPECT_EQ(loaded->GetTextValue(), "C#m");
    // The flag is set on "Db" in measure 0 as well, although its text did not change: the choice
    // counts as made even when it confirms the root.
    for (CEngraveChordName* name : {flat, sharp, alone}) EXPECT_TRUE(name->IsSpellingFixed());
}

TEST_F(ChordSymbols, RespellingNeverChangesThePitch) {
    // Pitch 65 is both F and E#, and 64 both E and Fb. These roots have a natural as their other
    // name, so respelling must change the letter and drop the sign, not just swap sharp for flat.
    Whole(0, 65);
    Whole(1, 64);
    CEngraveChordName* eSharp = Symbol(0, 0, "E#");
    CEngraveChordName* fFlat = Symbol(1, 0, "Fb");
    Engrave();
    // E# is F, Fb is E, whichever spelling wins.
    EXPECT_TRUE(eSharp->GetTextValue() == "E#" || eSharp->GetTextValue() == "F") << eSharp->GetTextValue();
    EXPECT_TRUE(fFlat->GetTextValue() == "Fb" || fFlat->GetTextValue() == "E") << fFlat->GetTextValue();
}

TEST_F(ChordSymbols, TheRootChoiceIsMadeOnceAndUndoneWithItsEdit) {
    Begin("Add Chord Name");
    CEngraveChordName* name = Symbol(0, 960, "C#", undo());
    ASSERT_EQ(End(), 1);
    // The pass gets a step of its own, so a single Undo takes back the respelling but leaves the
    // symbol added in the step before.
    Begin("Engrave");
    Engrave();
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(name->GetTextValue(), "Db");
    EXPECT_TRUE(name->IsSpellingFixed());
    // Once made, the choice stays even when the notes would say otherwise.
    M(0)->SetKeySignature(nullptr, 7, kKeySharps, true);
    Whole(0, 61);
    Engrave();
    EXPECT_EQ(name->GetTextValue(), "Db");
    // Text and flag have to go back together. If the flag stayed set, the next pass would keep
    // "C#" instead of choosing again.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(name->GetTextValue(), "C#");
    EXPECT_FALSE(name->IsSpellingFixed());
}

TEST_F(ChordSymbols, AddMoveFindAndRemove) {
    ASSERT_FALSE(LayOutPages(song, *score));
    Begin("Add Chord Name");
    // Measure 8 is past the last one, so no symbol is made and the caller gets null.
    EXPECT_EQ(CChordSymbols::AddChordName(*score, L(8, 0), false), nullptr);
    CEngraveChordName* first = CChordSymbols::AddChordName(*score, L(0, 0), false);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsSpellingFixed());
    // No layout call comes between, so adding the symbol must itself give it its drawing object.
    EXPECT_NE(dynamic_cast<CChordName*>(first->GetLinkedOndrel()), nullptr);
    first->SetText(undo(), "Am7");
    CEngraveChordName* second = CChordSymbols::AddChordName(*score, L(2, 960), true);
    second->SetText(undo(), "D7");
    // The last argument of AddChordName decides this: false leaves the root for the engraving pass
    // to choose, true keeps it as typed.
    EXPECT_TRUE(second->IsSpellingFixed());
    ASSERT_EQ(End(), 1);
    EXPECT_TRUE(CChordSymbols::HasChordNames(*song.GetConductor()));
    // A range holds the symbols from its start up to, not at, its end.
    struct SRange {
        CLocation from, to;
        bool holds;
    } ranges[] = {{L(0, 0), L(0, 1), true},
                  {L(0, 1), L(2, 960), false},
                  {L(0, 1), L(2, 961), true},
                  {L(2, 960), L(2, 960), false}};
    for (const SRange& r : ranges)
        EXPECT_EQ(CChordSymbols::HasChordNamesInRange(*song.GetConductor(), r.from, r.to), r.holds)
            << r.from.Format(true) << " .. " << r.to.Format(true);

    // The third argument turns the walk backwards. The starting place itself does not count: from
    // L(0, 0) the answer is the symbol at L(2, 960), not the one at the start.
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(0, 0), false, false, nullptr), second);
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(2, 960), true, false, nullptr), first);
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(2, 960), false, false, nullptr), nullptr);
    // A target before the next symbol: nothing, or a new symbol there.
    const CLocation target = L(1, 480);
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(0, 0), false, false, &target), nullptr);
    Begin("Add Chord Name");
    // With the fourth argument true, the gap before the symbol at L(2, 960) is filled by a new
    // symbol exactly at the target.
    CEngraveChordName* made = CChordSymbols::FindAdjacentChordName(*score, L(0, 0), false, true, &target);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CChordSymbols::FindChordName(*song.GetConductor(), target), made);
    ASSERT_EQ(End(), 1);

    Begin("Shift Chord Name Position");
    std::string message;
    // Another symbol already stands there, so the move is refused and the message names the place.
    EXPECT_FALSE(CChordSymbols::MoveTo(*score, *first, L(2, 960), message));
    EXPECT_EQ(message, "Cannot move chord to " + L(2, 960).Format(true));
    // The way to L(3, 0) leads past the symbol at L(2, 960): only the destination has to be free.
    ASSERT_TRUE(CChordSymbols::MoveTo(*score, *first, L(3, 0), message));
    ASSERT_EQ(End(), 1);
    // Looked up by place and not through the old pointer, so the test does not depend on the move
    // keeping the same object.
    CEngraveChordName* moved = CChordSymbols::FindChordName(*song.GetConductor(), L(3, 0));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetTextValue(), "Am7");
    EXPECT_TRUE(moved->IsSpellingFixed());
    EXPECT_EQ(CChordSymbols::FindChordName(*song.GetConductor(), L(0, 0)), nullptr);

    Begin("Remove chord names");
    // Both ends are included: the symbols at L(2, 960) and L(3, 0) go, while the one at L(1, 480)
    // stays.
    CChordSymbols::RemoveChordNames(*score, 2, 3);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(CChordSymbols::FindChordName(*song.GetConductor(), L(2, 960)), nullptr);
    EXPECT_EQ(CChordSymbols::FindChordName(*song.GetConductor(), L(3, 0)), nullptr);
    EXPECT_NE(CChordSymbols::FindChordName(*song.GetConductor(), target), nullptr);
    // One Undo reverts the removal only. The moved symbol returns to L(3, 0), not to its first
    // place, because the move was an earlier step.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_NE(CChordSymbols::FindChordName(*song.GetConductor(), L(3, 0)), nullptr);
}

TEST_F(ChordSymbols, TheWalkToTheNextSymbolCrossesOnePageAtMost) {
    const CMeterDef four(4, 4);
    // The 192 new measures and the eight already there make 200, the count the track is brought up
    // to next.
    conductor->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 192, FinalBarline::Stays);
    track->EnsureMeasureCount(nullptr, 200);
    // Eight eighth notes of 240 ticks in each of 200 bars make 1600 notes, enough to spread the
    // song over at least three pages.
    for (int m = 0; m < 200; ++m)
        for (int i = 0; i < 8; ++i) Note(m, i * 240, 60 + (i + m) % 12, L(m, i * 240 + 240));
    score->SetCurrentLocation(L(200, 0));
    ASSERT_FALSE(LayOutPages(song, *score));
    ASSERT_GE(score->GetPageCount(), 3);
    CScorePage* second = score->GetPage(1);
    CScorePage* third = score->GetPage(2);
    Symbol(0, 0, "C");
    CEngraveChordName* onThird = Symbol(int(third->GetFirstMeasure()), 0, "G");
    // From the first page the walk ends with the second.
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(0, 0), false, false, nullptr), nullptr);
    // GetLastMeasure is the last measure on the page, not the one after it, so this symbol stands
    // at the far edge of what a walk from the first page can reach.
    CEngraveChordName* onSecond = Symbol(int(second->GetLastMeasure()), 0, "F");
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(0, 0), false, false, nullptr), onSecond);
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(int(second->GetLastMeasure()), 0), false, false, nullptr),
              onThird);
    // A target beyond the two pages makes nothing.
    const CLocation far = L(int(third->GetLastMeasure()), 0);
    EXPECT_EQ(CChordSymbols::FindAdjacentChordName(*score, L(0, 0), false, true, &far), onSecond);
}

TEST_F(ChordSymbols, NewOptionsRefreshEverySymbol) {
    CEngraveChordName* minor = Symbol(0, 0, "Cmin7");
    CEngraveChordName* half = Symbol(5, 0, "Bm7b5");
    minor->SetSpellingFixed(nullptr, 1);
    half->SetSpellingFixed(nullptr, 1);
    CChordNameDisplayOptions o;
    o.m_nMinor = 2;
    o.m_nHalfDiminished = 1;
    Begin("Chord Name Display Options");
    // There is no call to Engrave in this test: setting the options must itself rewrite the
    // symbols, here in measures 0 and 5.
    CChordSymbols::SetChordNameDisplayOptions(song, o);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(minor->GetTextValue(), "C-7");
    EXPECT_EQ(half->GetTextValue(), "Bo/");
    EXPECT_EQ(song.GetChordNameDisplayOptions().values[0], 2);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(minor->GetTextValue(), "Cmin7");
}

// Kept at file scope because the host callback is a plain function pointer and cannot carry a
// test's own state.
int g_chordToolAsks = 0;
int ChordToolHost(int code, void*) { return code == kHostChordToolState ? g_chordToolAsks : 0; }

TEST_F(ChordSymbols, NamesThatAreNotWholeShowAsUnrecognisedOnlyWhileAsked) {
    // "H7" does not read as a whole chord name because H is no root letter, while "Cm7" does.
    Symbol(0, 0, "H7");
    Symbol(1, 0, "Cm7");
    ASSERT_FALSE(LayOutPages(song, *score));
    auto* odd = dynamic_cast<CChordName*>(CChordSymbols::FindChordName(*conductor, L(0, 0))->GetLinkedOndrel());
    auto* plain = dynamic_cast<CChordName*>(CChordSymbols::FindChordName(*conductor, L(1, 0))->GetLinkedOndrel());
    ASSERT_TRUE(odd && plain);
    SetEngineHostCallback(&ChordToolHost);
    g_chordToolAsks = 0;
    EXPECT_FALSE(odd->IsShownAsUnrecognised());
    g_chordToolAsks = 1;
    EXPECT_TRUE(odd->IsShownAsUnrecognised());
    EXPECT_FALSE(plain->IsShownAsUnrecognised());
    // The callback is global to the engine and would outlive this test. The checks since it was
    // set are EXPECTs, which do not return early, so this line is reached even when one fails.
    SetEngineHostCallback(nullptr);
}

// Eight bars of a lead sheet in the song's style: m, o, o/, +, maj7.
TEST_F(ChordSymbols, APageOfChordSymbolsInTheSongsStyle) {
    song.GetFontManager()->FindOrAddFont(CFontDescription(nullptr, 20, "Times New Roman", 90, 500, 0), true, nullptr);
    Style(1, 2, 1, 1, 0);
    const int melody[8][4] = {{64, 67, 71, 72}, {69, 72, 76, 74}, {74, 72, 69, 65}, {67, 71, 74, 77},
                              {64, 67, 70, 74}, {69, 73, 76, 79}, {74, 77, 72, 75}, {72, 67, 64, 60}};
    // One row per bar, four quarter notes of 480 ticks. A symbol at 960 below therefore stands on
    // the third beat.
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < 4; ++i) Note(m, i * 480, melody[m][i], L(m, i * 480 + 480));
    const struct {
        int measure;
        LONG at;
        const char* text;
    } chords[] = {{0, 0, "Cmaj7"},    {1, 0, "Amin7"}, {2, 0, "Dmin7"}, {2, 960, "G7"},   {3, 0, "G7sus4"},
                  {3, 960, "Gaug"},   {4, 0, "Em7b5"}, {4, 960, "A7"},  {5, 0, "C#dim7"}, {5, 960, "A7"},
                  {6, 0, "Dm(maj7)"}, {6, 960, "Ab"},  {7, 0, "C/E"},   {7, 960, "C6"}};
    for (const auto& c : chords) Symbol(c.measure, c.at, c.text);
    ASSERT_FALSE(LayOutPages(song, *score));
    EXPECT_EQ(CChordSymbols::FindChordName(*conductor, L(1, 0))->GetTextValue(), "Am7");
    EXPECT_EQ(CChordSymbols::FindChordName(*conductor, L(4, 0))->GetTextValue(), "Eo/");
    // The root was left open, and a C# with no notes under it becomes Db, so this also shows that
    // the bar's notes keep the sharp.
    EXPECT_EQ(CChordSymbols::FindChordName(*conductor, L(5, 0))->GetTextValue(), "C#o");
    ASSERT_GE(score->GetPageCount(), 1);
    const QImage page = RenderPage(*score, 0, 100);
    // With KE_INSPECT set, a larger rendering is saved for viewing. The comparison uses the one
    // made at 100 either way.
    if (qEnvironmentVariableIsSet("KE_INSPECT")) RenderPage(*score, 0, 300).save("inspect_lead_sheet.png");
    // Only the top 380 pixel rows are compared, at full page width, so a change further down the
    // page does not show up here.
    CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../chords/golden", page.copy(0, 0, page.width(), 380), "lead_sheet");
}

TEST_F(ChordSymbols, TransposingTheSongMovesRootAndBassInTheNewKey) {
    struct SCase {
        const char* before;
        const char* after;
    };
    // Two half-steps down from C major: the new key has flats.
    const SCase cases[] = {{"Amin", "Gmin"},  {"Dmaj7/F#", "Cmaj7/E"}, {"Bb7", "Ab7"},
                           {"C6/9", "Bb6/9"}, {"N.C.", "N.C."},        {"Fine", "Fine"}};
    std::vector<CEngraveChordName*> names;
    for (int m = 0; m < int(std::size(cases)); ++m) {
        names.push_back(Symbol(m, 0, cases[m].before));
        // With the spelling fixed, the expected root comes from the transposition and not from a
        // later choice by the engraving pass.
        names.back()->SetSpellingFixed(nullptr, 1);
    }
    song.TransposeMeasures(nullptr, -2, 0, int(std::size(cases)) - 1);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i]->GetTextValue(), cases[i].after) << cases[i].before;
    // Only a text that reads as a chord name moves; words in a chord-name
    // cell keep their letters.
    const SCase texts[] = {{"F7", "Eb7"},       {"Am7b5", "Gm7b5"},   {"G7sus4", "F7sus4"},
                           {"Cmaj7", "Bbmaj7"}, {"E", "D"},           {"Dm", "Cm"},
                           {"Fine", nullptr},   {"Coda", nullptr},    {"D.C. al Fine", nullptr},
                           {"Break", nullptr},  {"Ad lib.", nullptr}, {"Gospel", nullptr}};
    for (const SCase& c : texts) {
        std::string moved;
        // The key is the one two half-steps below C, with two flats, so F7 becomes Eb7 and not
        // D#7. A null expected text means the call must return false, and the output is then not
        // looked at.
        const bool chord = CChordSymbolTransposition::TransposeText(c.before, -2, CKeySigDef(2, kKeyFlats), moved);
        EXPECT_EQ(chord, c.after != nullptr) << c.before;
        if (c.after) {
            EXPECT_EQ(moved, c.after) << c.before;
        }
    }
    // Measures outside the range keep theirs.
    CEngraveChordName* outside = Symbol(6, 0, "E");
    song.TransposeMeasures(nullptr, 3, 0, 5);
    EXPECT_EQ(outside->GetTextValue(), "E");
}

}  // namespace
}  // namespace KE::test
