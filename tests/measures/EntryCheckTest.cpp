// The entry checks the song runs when an edit ends: a measure the written
// score cannot show fails and the whole edit is rolled back.
#include <gtest/gtest.h>

#include <string>

#include "MeasureFixture.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using namespace KE::test;

namespace entry_check_test {

// Each test writes notes through the fixture, asks a measure for its check with RequestEntryCheck,
// and reads the outcome from End: 1 when the edit was kept, 0 when it was rolled back. The code
// and text of the refusal are read afterwards through LastError.
class EntryChecks : public MeasureFixture {
protected:
    // Adds a note inside an edit that asks for the measure's check; true when the edit was kept.
    bool AddNoteEdit(int measure, LONG at, int pitch, const CLocation& end, int voice = 0) {
        Begin("Add Note");
        Note(measure, at, pitch, end, voice, undo());
        M(measure)->RequestEntryCheck();
        return End() == 1;
    }
    int LastError(std::string* message = nullptr) { return GetLastEngineError(message, nullptr); }
};

TEST_F(EntryChecks, OverlappingNotesOfOnePitchAndVoiceRollTheEditBack) {
    // Pitch 60 in voice 0 now sounds from 0 to 480. The three edits that follow each differ in one
    // respect, time, voice or pitch, so each is kept.
    ASSERT_TRUE(AddNoteEdit(0, 0, 60, L(0, 480)));
    EXPECT_TRUE(AddNoteEdit(0, 480, 60, L(0, 960))) << "starting where the first ends";
    EXPECT_TRUE(AddNoteEdit(0, 240, 60, L(0, 720), kVoiceLower)) << "another voice";
    EXPECT_TRUE(AddNoteEdit(0, 240, 62, L(0, 720))) << "another pitch";

    // The span 240 to 720 crosses both earlier notes of pitch 60 in voice 0: 240 to 480 of the
    // first and 480 to 720 of the second.
    EXPECT_FALSE(AddNoteEdit(0, 240, 60, L(0, 720)));
    std::string message;
    EXPECT_EQ(LastError(&message), 10050);
    EXPECT_EQ(message, "Cannot add note overlapping  another with the same pitch, voice, and track");
    // The slice outlives the rollback because the lower-voice 60 and the 62 kept earlier also
    // start at 240.
    CTrackMeasureSlice* s = S(0, 240);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FindNote(60, kVoiceSingle), nullptr) << "the refused note is gone";
    EXPECT_NE(s->FindNote(62, kVoiceSingle), nullptr);
}

TEST_F(EntryChecks, ANoteOverTheBarlineMustHaveItsPieceAtTheNextMeasure) {
    Begin();
    // The note runs from beat 3 of measure 0 over the barline to beat 3 of measure 1, so measure 1
    // needs a continuation at tick 0.
    FakeNote* whole = Note(0, 960, 60, L(1, 960), 0, undo());
    FakeNote* piece = Piece(whole, 1, 0, undo());
    M(1)->RequestEntryCheck();
    ASSERT_EQ(End(), 1);

    Begin("Delete Piece");
    // Deleting the piece also clears the link from the first piece, while the note's end stays at
    // beat 3 of measure 1. That mismatch is what the check of measure 1 refuses.
    piece->Delete(undo(), 1);
    M(1)->RequestEntryCheck();
    EXPECT_EQ(End(), 0);
    std::string message;
    EXPECT_EQ(LastError(&message), 10002);
    EXPECT_EQ(message, "Command is unexpectedly complex (warning 10002)");
    EXPECT_EQ(whole->GetNextPiece(), piece) << "rolled back";
}

TEST_F(EntryChecks, APassedMeasureIsCheckedAgainAndRequestsClearAfterAFailure) {
    ASSERT_TRUE(AddNoteEdit(0, 0, 60, L(0, 960)));
    EXPECT_EQ(M(0)->HasEntryCheckRequest(), 1) << "a passed measure keeps its request";

    // Break measure 0 without asking for its check, but ask for measure 1's.
    Begin();
    // This overlaps the first note from 480 to 960. Measure 0 is still checked, because its
    // request stayed set after the first edit passed.
    Note(0, 480, 60, L(0, 1440), 0, undo());
    Note(1, 0, 64, L(1, 480), 0, undo());
    M(1)->RequestEntryCheck();
    EXPECT_EQ(End(), 0);
    EXPECT_EQ(LastError(), 10050);
    // The failure clears the request of measure 1 too, although the note written there breaks no
    // rule.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(M(i)->HasEntryCheckRequest(), 0) << i;
    EXPECT_EQ(track->HasMeasureToCheck(), 0);
}

TEST_F(EntryChecks, TouchingGraceNoteGroupsAreRefused) {
    Begin("Add Grace Notes");
    // The spans are 0 to 240 and 240 to 480. They share nothing but tick 240, and that is enough
    // for a refusal.
    for (LONG at : {0, 240}) Ornament(0, at, L(0, at), L(0, at + 240), 1, undo());
    M(0)->RequestEntryCheck();
    EXPECT_EQ(End(), 0);
    std::string message;
    EXPECT_EQ(LastError(&message), 10091);
    EXPECT_EQ(message, "Invalid attempt to overlap grace notes");
}

TEST_F(EntryChecks, ZoneChecksRunAtTheEndOfTheEdit) {
    // The triplet divides 960 to 1440 into thirds of 160 ticks, at 960, 1120 and 1280. A start at
    // 1010 misses them, while 1120 to 1280 is exactly the middle third. The zone is made outside
    // the edit, so the rollback leaves it in place for the second attempt.
    M(0)->ClipTupletZones(nullptr, kVoiceSingle, 3, T(960), T(1440), /*makeSlices=*/false, /*fitAllNotes=*/false);
    EXPECT_FALSE(AddNoteEdit(0, 1010, 60, L(0, 1120)));
    std::string message;
    EXPECT_EQ(LastError(&message), 11001);
    EXPECT_EQ(message, "Note does not lie within proper division of tuplet.");
    EXPECT_TRUE(AddNoteEdit(0, 1120, 60, L(0, 1280)));
}

TEST_F(EntryChecks, WithoutUndoAFailedCheckReachesTheCaller) {
    // With undo off there is no recorded state to roll back to, so End throws where the other
    // tests get 0.
    song.SetUndoEnabled(0);
    Note(0, 0, 60, L(0, 480));
    Note(0, 240, 60, L(0, 720));
    M(0)->RequestEntryCheck();
    Begin();
    EXPECT_THROW(End(), COndrelException);
}

}  // namespace entry_check_test
