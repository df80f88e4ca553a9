// The note-duration table learnt from and applied to the written notes of a
// region of a part's staves, and of the note heads selected in a score.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngraveFixture.h"
#include "GuiApplication.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/events/NoteDurationAdjustmentTable.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/NoteDurationSelection.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace KE::test {
namespace {

// The part shows three staves, in the order track, others[0], others[1]. The tests name the first
// two as the region and keep the third for notes that must be left alone.
class NoteDurations : public EngraveFixture {
protected:
    void SetUp() override {
        EngraveFixture::SetUp();
        part = song.GetCurrentStaffArrangement();
        part->AddStaffDescription(nullptr, track, Placement::After, nullptr);
        for (int i = 0; i < 2; ++i) {
            CTrack* t = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
            // Played looks measures up without creating them, so they have to exist beforehand.
            t->EnsureMeasureCount(nullptr, 8);
            part->AddStaffDescription(nullptr, t, Placement::After, nullptr);
            others.push_back(t);
        }
    }
    // A note written from `at` to `end` whose played end lies `late` ticks
    // after its written end (early when negative).
    CEngraveNote* Played(CTrack* t, int measure, LONG at, const CLocation& end, LONG late, LONG attackLate = 0) {
        CTrackMeasureSlice* slice =
            t->GetMeasure(measure, nullptr, CreateMissing::No)->FindOrCreateSlice(T(at), nullptr, CreateMissing::Yes);
        // The written end and the played times are given apart from each other: attack and release
        // are the written ticks plus attackLate and late. The difference at the end is what the
        // table learns and sets.
        CEngraveNote* note = CEngraveNote::CreateNote(nullptr, slice, end, 0, 60 + measure,
                                                      Tick(L(measure, at)) + attackLate, 100, Tick(end) + late, 64);
        // Splits a note that crosses a barline into tied pieces, which the tests with tied notes
        // rely on.
        note->NormaliseTies(nullptr);
        return note;
    }
    // Counted in ticks from the start of the song, not of the measure: a note ending at 480 in
    // measure 1 ends at 1920 + 480 = 2400.
    static LONG PlayedEnd(CEngraveNote* note) { return note->GetEvent()->GetEndTime(); }

    CStaffArrangement* part = nullptr;
    std::vector<CTrack*> others;
    CNoteDurationAdjustmentTable table;
};

// The region runs from tick 480 of measure 0 up to measure 2 on the first two staves. The quarter
// at 0 lies before it and the note of -100 on a staff below it, so neither enters the averages.
// The half note counts once, by its full 960 ticks.
TEST_F(NoteDurations, LearningFromARegionTakesItsStavesAndEachNoteOnce) {
    CTrack* second = others[0];
    Played(track, 0, 0, L(0, 480), -20);
    Played(track, 0, 480, L(0, 960), -10);
    Played(track, 0, 1440, L(1, 480), -40);  // a half note tied over the barline
    Played(second, 0, 960, L(0, 1440), -30);
    Played(others[1], 0, 480, L(0, 960), -100);  // a staff after the region's last

    std::int32_t values[14] = {};
    table.LearnFromRegion(part, track, second, L(0, 480), L(2, 0), values);
    EXPECT_EQ(table.GetOffset(480), -20) << "(-10 - 30) / 2: the tied half's second piece is not a note";
    EXPECT_EQ(table.GetOffset(960), -40);
    EXPECT_EQ(table.GetOffset(240), -7) << "a class without notes keeps its offset";
    // The array is shifted by one against the classes: a quarter is class 8 in the table and entry
    // 9 here.
    EXPECT_EQ(values[9], -20);
    EXPECT_EQ(values[11], -40);
    EXPECT_EQ(values[7], -7);

    // Without a last track only the first is read; the region's end is not in it.
    table.SetDefaults();
    // The half note starts exactly at 1440, where the region ends, and is left out.
    table.LearnFromRegion(part, track, nullptr, L(0, 0), L(0, 1440));
    EXPECT_EQ(table.GetOffset(480), -15);  // (-20 - 10) / 2
    EXPECT_EQ(table.GetOffset(960), -30);
}

// The table is fresh, so its defaults apply: -15 for a quarter and -30 for a half. The new played
// end is counted from the written end, and the old played end does not matter.
TEST_F(NoteDurations, ApplyingToARegionMovesPlayedEndsAndUndoes) {
    CTrack* second = others[0];
    CEngraveNote* quarter = Played(track, 0, 0, L(0, 480), +50);
    CEngraveNote* half = Played(track, 0, 1440, L(1, 480), 0);
    CEngraveNote* lower = Played(second, 0, 960, L(0, 1440), -200);
    CEngraveNote* outside = Played(others[1], 0, 0, L(0, 480), +50);
    // The attack lies at 3840 + 470 = 4310. The offset alone would put the end at 4320 - 15 =
    // 4305, before the attack, so the end is held at one tick after it, 4311.
    CEngraveNote* late = Played(track, 2, 0, L(2, 480), 0, /*attackLate=*/470);

    Begin("Apply Durations");
    table.ApplyToRegion(undo(), part, track, second, L(0, 0), L(3, 0));
    End();
    EXPECT_EQ(PlayedEnd(quarter), 480 - 15);
    EXPECT_EQ(PlayedEnd(half), 2400 - 30);
    EXPECT_EQ(PlayedEnd(lower), 1440 - 15);
    EXPECT_EQ(PlayedEnd(outside), 480 + 50);
    EXPECT_EQ(PlayedEnd(late), 2 * 1920 + 471) << "never at or before its attack";

    // One undo brings back the played ends of all notes, with their earlier differences from the
    // written ends.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(PlayedEnd(quarter), 480 + 50);
    EXPECT_EQ(PlayedEnd(half), 2400);
    EXPECT_EQ(PlayedEnd(lower), 1440 - 200);
    EXPECT_EQ(PlayedEnd(late), 2 * 1920 + 480);
}

class SelectedNoteDurations : public NoteDurations {
protected:
    void SetUp() override {
        NoteDurations::SetUp();
        // The GUI application and the symbols layer are set up before a score exists, as engraving
        // creates measuring contexts and note heads.
        EnsureGuiApplication();
        RegisterSymbolsLayer();
        score = std::make_unique<CScore>(&song, nullptr);
    }
    // The score was given the fixture's song, so it is let go while that song still exists.
    void TearDown() override { score.reset(); }
    // Creates the note heads that Head looks for, so it has to run after the notes are written and
    // before anything is selected.
    void Engrave() {
        auto dc = CreateMeasuringContext(100);
        pass.EngraveMeasures(song, *score, *dc);
    }
    // The head of the first note of the chord at the tick.
    CNoteHead* Head(int measure, LONG tick) {
        // Chords without a head, such as rests, are passed over, and null is returned when no
        // chord with a head starts at the tick.
        for (CCell* cell : FindStaffMeasure(*score, track, measure)->GetCellsOfKind(kStaffRowKind))
            if (auto* c = dynamic_cast<CChordCell*>(cell))
                for (CChord* chord : c->GetChords())
                    if (chord->GetSlice().ToTicks() == tick && chord->GetFirstNoteHead())
                        return chord->GetFirstNoteHead();
        return nullptr;
    }
    void Select(int measure, LONG tick) {
        CNoteHead* head = Head(measure, tick);
        // A failed ASSERT leaves only this helper; the test itself runs on without the selection.
        ASSERT_NE(head, nullptr) << measure << ":" << tick;
        score->SelectObject(head, 1);
    }
    std::unique_ptr<CScore> score;
    CDrawnEngravingPass pass;
};

TEST_F(SelectedNoteDurations, LearningTakesEachSelectedNoteOnce) {
    Played(track, 0, 0, L(0, 480), -20);
    Played(track, 0, 480, L(0, 960), -11);
    Played(track, 0, 960, L(0, 1440), -100);  // not selected
    // The note lasts 480 ticks in measure 0 and 960 in measure 1. Selecting both heads must still
    // count it once, as a quarter: counted twice, the average would no longer be -36 / 3 = -12.
    Played(track, 0, 1440, L(1, 960), -5);    // tied over the barline: both heads selected
    Engrave();
    Select(0, 0);
    Select(0, 480);
    Select(0, 1440);
    Select(1, 0);

    std::int32_t values[14] = {};
    CNoteDurationSelection::LearnFromSelection(table, *score, values);
    // The tied note counts once, in the class of its first chord's value.
    EXPECT_EQ(table.GetOffset(480), -12);  // (-20 - 11 - 5) / 3
    EXPECT_EQ(values[9], -12);
    const CNoteDurationAdjustmentTable defaults;
    // Every other class has to keep its default. This also shows that the tied note's second
    // chord, a half, has taught the table nothing.
    for (int c = 0; c < CNoteDurationAdjustmentTable::kClassCount; ++c) {
        if (c == 8) continue;
        EXPECT_EQ(table.GetClassOffset(c), defaults.GetClassOffset(c)) << c;
    }
}

// The selected quarter moves from 380 to 465 and the half from 2020 to 1890, while the quarter
// between them keeps its end at 860.
TEST_F(SelectedNoteDurations, ApplyingMovesTheSelectedNotesOnly) {
    CEngraveNote* first = Played(track, 0, 0, L(0, 480), -100);
    CEngraveNote* unselected = Played(track, 0, 480, L(0, 960), -100);
    CEngraveNote* half = Played(track, 0, 960, L(0, 1920), +100);
    Engrave();
    Select(0, 0);
    Select(0, 960);

    Begin("Apply Durations");
    CNoteDurationSelection::ApplyToSelection(table, undo(), *score);
    End();
    EXPECT_EQ(PlayedEnd(first), 480 - 15);
    EXPECT_EQ(PlayedEnd(half), 1920 - 30);
    EXPECT_EQ(PlayedEnd(unselected), 960 - 100);
    // Both notes were changed between one Begin and End, so a single undo restores them together.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(PlayedEnd(first), 480 - 100);
    EXPECT_EQ(PlayedEnd(half), 1920 + 100);
}

}  // namespace
}  // namespace KE::test
