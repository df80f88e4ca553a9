// Chords and chord cells: note-head order, ledger lines, stems, voices,
// finders and tie collapsing.
#include <gtest/gtest.h>

#include "SymbolScene.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/Tie.h"

namespace symboltest {
namespace {

// The ledger lines a chord draws (step and wide flag), in drawing order.
struct LedgerProbe : CChord {
    using CChord::CChord;
    // Turning each ledger line into a plain pair lets a whole result be compared with one
    // EXPECT_EQ, so order and repeated lines count as well.
    std::vector<std::pair<LONG, bool>> Lines() const {
        std::vector<std::pair<LONG, bool>> out;
        for (const CLedger& l : CollectLedgerLines()) out.emplace_back(l.step, l.wide);
        return out;
    }
};

// GoogleTest builds a new fixture for each test, so tests can reuse the same measures and ticks
// without meeting each other's chords.
class Chords : public ::testing::Test {
protected:
    SymbolScene scene{1, 4};
    void SetUp() override { scene.Engrave(0, 4); }

    // The scene owns the note through m_notes, and the caller gets a borrowed pointer. It stays
    // good when m_notes grows, because only the owning pointers move, not the notes.
    FakeNote* NewNote(int pitch) {
        auto note = std::make_unique<FakeNote>();
        note->m_pitch = pitch;
        note->m_track = scene.m_tracks[0];
        scene.m_notes.push_back(std::move(note));
        return scene.m_notes.back().get();
    }
};

TEST_F(Chords, NoteHeadsStandInPitchOrderTheLaterOfEqualPitchesAfter) {
    // The CNoteHead constructor enters the head in its chord, so the count reaches 3 without a
    // call to AddNoteHead. Pitch 64 is made second but stands first, then come the two 60s in the
    // order they were made.
    CChord* chord = new CChord(scene.Cell(0, 0, 0), kVoiceSingle);
    auto* a = new CNoteHead(chord, 10, NewNote(60));
    auto* b = new CNoteHead(chord, 8, NewNote(64));
    auto* c = new CNoteHead(chord, 10, NewNote(60));
    ASSERT_EQ(chord->GetNoteHeadCount(), 3);
    EXPECT_EQ(scene.Head(chord, 0), b);
    EXPECT_EQ(scene.Head(chord, 1), a);
    EXPECT_EQ(scene.Head(chord, 2), c);
    // With two heads of pitch 60 the finder gives the one standing first.
    EXPECT_EQ(chord->FindNoteHeadByPitch(60), a);
    EXPECT_THROW(chord->AddNoteHead(nullptr, 60), COndrelException);
    // Removing a head only takes it out of the chord. It then belongs to the caller, hence the
    // delete at the end, and removing it a second time throws because the chord no longer holds
    // it.
    chord->RemoveNoteHead(a);
    EXPECT_THROW(chord->RemoveNoteHead(a), COndrelException);
    delete a;
}

TEST_F(Chords, LedgerLinesAboveAndBelowTheStaff) {
    // Steps count downwards and ledger lines lie on even ones, so a head in a space takes the line
    // next to it on the staff's side: -5 gives -4 and 13 gives 12.
    struct Case {
        std::vector<LONG> steps;
        LONG stem;
        std::vector<std::pair<LONG, bool>> lines;
    };
    const Case cases[] = {
        // Own line at -4, a filler at -2, nothing for -1 (its line is the top
        // line).
        {{-5, -1}, kStemUp, {{-4, false}, {-2, false}}},
        // Below the staff: the own line at 12, then 10 and 12 again as fillers.
        {{13}, kStemDown, {{12, false}, {10, false}, {12, false}}},
        {{-2}, kStemDown, {{-2, false}}},
        {{4}, kStemUp, {}},
    };
    for (const Case& c : cases) {
        // The distance of c from the start of the array is its index, so the four cases stand in
        // cells of their own at ticks 0, 480, 960 and 1440.
        auto* chord = new LedgerProbe(scene.Cell(1, 0, 480 * LONG(&c - cases)), kVoiceSingle);
        chord->m_stemDirection = c.stem;
        // Subtracting the step from 100 gives higher heads higher pitches, so pitch order agrees
        // with the steps: -5 becomes 105 and -1 becomes 101.
        for (LONG s : c.steps) new CNoteHead(chord, s, NewNote(100 - int(s)));
        EXPECT_EQ(chord->Lines(), c.lines) << "first step " << c.steps.front();
    }
}

TEST_F(Chords, StemsFollowFlagCountsAndBeams) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 1);
    CRect withFlag;
    chord->GetBounds(withFlag, scene.DC(), 0, false);
    // The flag count also says whether there is a stem: -2 takes it away, and the next GetBounds
    // already reflects that without a new layout.
    chord->m_flags = -2;
    CRect noStem;
    chord->GetBounds(noStem, scene.DC(), 0, false);
    // Without a stem only the head remains, which the chord's own sides leave
    // out.
    EXPECT_TRUE(noStem.IsRectEmpty() || noStem.Height() < withFlag.Height());
    // The + 1 lets equal tops pass; the stemmed chord must only not begin lower than the stemless
    // one.
    EXPECT_LT(withFlag.top, noStem.top + 1);
    EXPECT_EQ(chord->GetStemBaseNoteHead(), chord->GetFirstNoteHead());
    // Smaller values lie higher. The head at step 5 sits at 5 * 32 = 160, and seven steps of 32
    // above it the stem ends at 160 - 224 = -64.
    EXPECT_EQ(chord->m_stemDirection, kStemUp);
    // An up stem ends three and a half spaces above the head (at least at the
    // middle line).
    EXPECT_EQ(chord->m_stemEnd, 5 * 32 - 224);
}

TEST_F(Chords, VoicesAndFinders) {
    CChordCell* cell = scene.Cell(2, 0, 0);
    CRest* rest = scene.AddRest(2, 0, 0, kVoiceSingle, 0);
    CChord* lower = scene.AddChord(2, 0, 0, kVoiceLower, {{55, 10}}, 0);
    CChord* upper = scene.AddChord(2, 0, 0, kVoiceUpper, {{72, 3}}, 0);
    // The upper chord wins for any voice, although the rest and the lower chord were added to the
    // cell before it.
    EXPECT_EQ(cell->FindChordForVoice(kAnyVoice), upper);
    EXPECT_EQ(cell->FindExactChordOfVoice(kVoiceLower), lower);
    CChord *single = nullptr, *u = nullptr, *l = nullptr;
    // The last argument decides whether rests count. The single voice holds just a rest, so false
    // leaves it null and true delivers the rest.
    cell->GetVoiceChords(single, u, l, false);
    EXPECT_EQ(single, nullptr);
    cell->GetVoiceChords(single, u, l, true);
    EXPECT_EQ(single, rest);
    EXPECT_EQ(cell->GetTopNoteHead(), upper->GetFirstNoteHead());
    EXPECT_EQ(cell->FindNoteHeadAtStep(10), lower->GetFirstNoteHead());
    // The step must match exactly; the head at step 10 is not taken for 9.
    EXPECT_EQ(cell->FindNoteHeadAtStep(9), nullptr);

    CTrack* track = scene.m_tracks[0];
    EXPECT_EQ(FindChordAt(scene.Score(), track, 2, CSlice(0, 1920), kVoiceLower), lower);
    EXPECT_EQ(FindChordAt(scene.Score(), track, 3, CSlice(0, 1920), kVoiceLower), nullptr);
    // Voice 0 is only a rest: the preferred voice, then the other one.
    EXPECT_EQ(FindSoundingChordAt(scene.Score(), track, 2, CSlice(0, 1920), kVoiceLower), lower);
    CChordCell* other = scene.Cell(3, 0, 480);
    scene.AddRest(3, 0, 480, kVoiceSingle, 0);
    CChord* low = scene.AddChord(3, 0, 480, kVoiceLower, {{55, 10}}, 0);
    // The single voice has only a rest here and there is no upper chord, so the search goes on to
    // the lower voice.
    EXPECT_EQ(FindSoundingChordAt(scene.Score(), track, 3, CSlice(480, 1920), kVoiceSingle), low);
    EXPECT_EQ(other->GetChords().size(), 2u);
    // Pitch 0 asks for no particular pitch and finds the head of pitch 55, while 56 has to match
    // and finds nothing.
    EXPECT_EQ(FindNoteHeadAt(scene.Score(), track, 3, CSlice(480, 1920), 0, kAnyVoice), low->GetFirstNoteHead());
    EXPECT_EQ(FindNoteHeadAt(scene.Score(), track, 3, CSlice(480, 1920), 56, kAnyVoice), nullptr);
}

TEST_F(Chords, PitchNamesAndLetters) {
    CChord* chord = scene.AddChord(0, 0, 0, 0, {{62, 9}, {60, 10}}, 0);
    chord->m_clef = 1377;
    EXPECT_EQ(chord->GetPitchNamesText(), "D\nC");
    CNoteHead* top = scene.Head(chord, 0);
    top->SetAccidentalCode(11);  // a courtesy natural names no accidental
    // Both results come back through references, so the calls below overwrite the same two
    // variables. Code 11 is reported as 16, whereas 3 comes back unchanged.
    char letter = 0;
    LONG accidental = 0;
    top->GetLetterAndAccidental(letter, accidental);
    EXPECT_EQ(letter, 'D');
    EXPECT_EQ(accidental, 16);
    top->SetAccidentalCode(3);
    top->GetLetterAndAccidental(letter, accidental);
    EXPECT_EQ(accidental, 3);
    top->SetAccidentalCode(1);
    EXPECT_EQ(chord->GetPitchNamesText(), "D#\nC");
    // A clef no song should hold names nothing rather than failing.
    chord->m_clef = 12345;
    top->GetLetterAndAccidental(letter, accidental);
    EXPECT_EQ(letter, ' ');
}

TEST_F(Chords, CollapsingTiesNeedsEqualLengthsInTheVoice) {
    // Each head is tied to a different chord, one a quarter of 480 ticks and the other an eighth
    // of 240, so no single length would suit the whole chord.
    CChord* first = scene.AddChord(0, 0, 0, 0, {{67, 5}, {64, 7}}, 0);
    CChord* a = scene.AddChord(0, 0, 480, 0, {{67, 5}}, 0);
    CChord* b = scene.AddChord(0, 0, 960, 0, {{64, 7}}, 1);
    new CTie(scene.Head(first, 0), a->GetFirstNoteHead());
    new CTie(scene.Head(first, 1), b->GetFirstNoteHead());
    // The tied-to chords last 480 and 240: no collapse (18228).
    EXPECT_EQ(first->GetCollapsedTieLength(false), 0);
    EXPECT_FALSE(first->CollapseTies());
    std::string message;
    // The refused collapse returns false and leaves its reason as the last engine error, which is
    // read here before another call can replace it.
    EXPECT_EQ(GetLastEngineError(&message, nullptr), 18228);

    CChord* c = scene.AddChord(1, 0, 0, 0, {{67, 5}}, 0);
    CChord* d = scene.AddChord(1, 0, 480, 0, {{67, 5}}, 0);
    new CTie(c->GetFirstNoteHead(), d->GetFirstNoteHead());
    // Asking for the length changes nothing yet: 480 + 480 gives 960. CollapseTies then stores
    // that length under track, location and voice, and clears the tie flags of the tied-to note
    // once.
    EXPECT_EQ(c->GetCollapsedTieLength(false), 960);
    EXPECT_TRUE(c->CollapseTies());
    EXPECT_EQ(scene.m_services.GetCollapsedLength(scene.m_tracks[0], c->GetChordLocation(), 0), 960);
    EXPECT_EQ(scene.NoteOf(d->GetFirstNoteHead())->m_tieFlagsCleared, 1);
}

TEST_F(Chords, TiedEndsReachThroughTheTiesAndStopAtTheBarline) {
    CChord* a = scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CChord* b = scene.AddChord(0, 0, 480, 0, {{67, 5}}, 0);
    CChord* c = scene.AddChord(0, 0, 1440, 0, {{72, 3}}, 0);
    scene.AddChord(1, 0, 0, 0, {{72, 3}}, 0);
    new CTie(a->GetFirstNoteHead(), b->GetFirstNoteHead());
    // The x positions compared below come from the layout, so it runs after the chords and the tie
    // are in place.
    scene.LayOut();
    CVerticalMeasure* first = FindVerticalMeasure(scene.Score(), 0);
    CVerticalMeasure* second = FindVerticalMeasure(scene.Score(), 1);
    bool before = false, after = false;
    // The tie carries the end of a past its own 480 ticks to the end of b, 480 + 480 = 960, so
    // both chords end at the same x. GetXOfTick counts from the measure's left edge, which is
    // therefore added.
    EXPECT_EQ(a->GetTiedEndX(), first->GetAbsoluteLeft() + first->GetXOfTick(960, before, after));
    EXPECT_EQ(b->GetTiedEndX(), first->GetAbsoluteLeft() + first->GetXOfTick(960, before, after));
    // Ending on the barline: the end of the first measure, not the start of the second.
    const LONG end = c->GetTiedEndX();
    EXPECT_EQ(end, first->GetAbsoluteLeft() + first->GetXOfTick(1920, before, after));
    EXPECT_LE(end, second->GetAbsoluteLeft());
    EXPECT_GT(end, c->GetAbsoluteOrigin().x);
}

TEST_F(Chords, GraceChordsLeadToTheirTarget) {
    // A minimal grace group whose range runs from tick 360, where the grace chord stands, to its
    // target at 480.
    struct Group : CEngraveOrnamentLink {
        COndrel* GetDrawnTwin() const override { return nullptr; }
        void SetDrawnTwin(COndrel*) override {}
        void DeleteFromSong(CUndoManager*, bool) override {}
        bool IsGraceNoteGroup() const override { return true; }
        CLocation GetTargetLocation() const override { return CLocation(0, CSlice(480, 1920)); }
        void GetRange(CLocation& start, CLocation& end) const override {
            start = CLocation(0, CSlice(360, 1920));
            end = CLocation(0, CSlice(480, 1920));
        }
    } group;
    CChord* grace = scene.AddChord(0, 0, 360, 0, {{69, 4}}, 1);
    CChord* target = scene.AddChord(0, 0, 480, 0, {{67, 5}}, 0);
    grace->m_ornamentGroup = &group;
    CLocation to, start, end;
    // A group alone does not make a grace chord; until m_ornamentKind is set there is no target.
    EXPECT_EQ(grace->GetGraceTarget(to, start, end), nullptr);  // not a grace chord
    grace->m_ornamentKind = 3;
    EXPECT_EQ(grace->FindGraceTarget(), target);
    EXPECT_EQ(grace->GetGraceTarget(to, start, end), target);
    EXPECT_EQ(to, CLocation(0, CSlice(480, 1920)));
    EXPECT_EQ(start, CLocation(0, CSlice(360, 1920)));
    // The group is a local of this test, while the chord lives on in the fixture's scene, so the
    // pointer is cleared before the group goes out of scope.
    grace->m_ornamentGroup = nullptr;
}

}  // namespace
}  // namespace symboltest
