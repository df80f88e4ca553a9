// A track's note, tuplet and lyric operations.
#include "EditFixture.h"

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE::test {
namespace {

// Exercises a track's note edits: conversion to a tuplet, lyric text and reattachment, chord
// overlap and cutting notes at a location. Each test lays out measures, adds a track and notes at
// known ticks, runs one operation and reads back slices, file bytes or played notes. A quarter
// note is 480 ticks. The fixture's track pointer starts null, so a test must assign it before it
// calls SlicesWithNotes.
class NoteOperationsTest : public EditFixture {
protected:
    CTrack* track = nullptr;
    // Walks the slice list of a measure that must already exist and keeps the ticks of slices
    // holding a note, so slices without notes do not show in the result.
    std::vector<LONG> SlicesWithNotes(int measure) {
        std::vector<LONG> out;
        for (CTrackMeasureSlice* s = track->GetMeasure(measure, nullptr, CreateMissing::No)->GetFirstSlice(); s; s = s->GetNext())
            if (s->GetFirstNote()) out.push_back(s->GetValue().ToTicks());
        return out;
    }
};

TEST_F(NoteOperationsTest, FourEighthsBecomeATripletOfTwoFour) {
    AddMeasures(2, CMeterDef(2, 4));
    track = AddTrack("Flute");
    for (LONG at : {0, 240, 480, 720}) AddNote(track, at, at + 240, 72);
    Begin("Convert to Tuplet");
    // The three units span 0 to 960, so each is 320 ticks long. The end, L(1, 0), is the barline
    // that closes measure 0.
    track->ConvertNotesToTuplet(Undo(), L(0, 0), L(1, 0), 3, kVoiceSingle, 0, false);
    ASSERT_EQ(End(), 1);
    // 240 rounds up to 320, 480 (half a unit off) up to 640; 720 takes 640
    // first (error 80 before -160), so 480 lands on 480 in the second pass.
    EXPECT_EQ(SlicesWithNotes(0), (std::vector<LONG>{0, 320, 480, 640}));
    CTrackMeasureZone* zone = track->GetMeasure(0, nullptr, CreateMissing::No)->FindZoneAt(kVoiceSingle, T(0));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetTupletNumber(), 3);
    EXPECT_EQ(zone->GetStart(), T(0));
    EXPECT_EQ(zone->GetEndSlice(), T(960));
    LONG shortest = 0;
    EXPECT_TRUE(track->HasTupletsInRange(L(0, 0), L(2, 0), shortest));
    // The length reported is that of the whole tuplet, 960, not of one 320 tick unit.
    EXPECT_EQ(shortest, 960);
}

TEST_F(NoteOperationsTest, TupletConversionsThatCannotBeMadeAreRefusedBeforeAnyChange) {
    struct Case {
        CLocation start, end;
        int voice;
        int code;
        // The first range crosses the barline, the second starts at 240, half a beat off, and the
        // third is aligned but asks for a voice without notes.
        const char* message;
    } const cases[] = {
        {L(0, 480), L(1, 480), kVoiceSingle, 1200, "Cannot convert notes to tuplet across barline."},
        {L(0, 240), L(0, 1200), kVoiceSingle, 1201,
         "Cannot convert notes to tuplet not properly aligned on beats in measure."},
        {L(0, 0), L(0, 960), kVoiceLower, 1202, "There are no notes in selected voice to convert to tuplet."},
    };
    AddMeasures(2, CMeterDef(4, 4));
    track = AddTrack("Flute");
    for (LONG at : {0, 240, 480, 720}) AddNote(track, at, at + 240, 72);
    const auto bytes = FileBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        try {
            // No undo manager is passed, so nothing could roll back a partial edit; equal bytes
            // afterwards mean the refusal came first.
            track->ConvertNotesToTuplet(nullptr, c.start, c.end, 3, c.voice, 0, false);
            ADD_FAILURE() << "no error";
        } catch (const COndrelException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_EQ(e.GetMessage(), c.message);
        }
        EXPECT_EQ(FileBytes(), bytes);
    }
}

TEST_F(NoteOperationsTest, LyricsAsTextHaveAHeaderPerVerseAndAMarkForAMissingSyllable) {
    AddMeasures(1, CMeterDef(4, 4));
    track = AddTrack("Voice");
    AddNote(track, 0, 480, 60);
    AddNote(track, 480, 960, 62);
    AddNote(track, 960, 1440, 64);
    // The line break separates verses, so the first and last notes carry two and the middle note
    // one, which gives the <> in verse 2.
    AddLyric(track, L(0, 0), "Hap-\r\nGood");
    AddLyric(track, L(0, 480), "py");
    AddLyric(track, L(0, 960), "day/\r\nnight");
    std::string text;
    track->GetLyricsAsText(text, L(0, 0), L(1, 0));
    EXPECT_EQ(text, "Verse>> 1: Hap- py day/\n\n\r\nVerse>> 2: Good <> night ");
    // Verses count from zero here, so the one headed 2 in the text is 1.
    EXPECT_EQ(track->GetHighestVerse(L(0, 0), L(1, 0)), 1);
}

TEST_F(NoteOperationsTest, AStrayLyricMovesOntoTheNoteWithinTheWindow) {
    // The lyric sits 30 ticks after the note, so 30 just reaches it and 29 does not.
    for (LONG after : {30, 29}) {
        SCOPED_TRACE(after);
        CSong other(nullptr, nullptr, nullptr, 0);
        other.GetConductor()->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4).GetDefaultBeatGrouping(), 1, FinalBarline::Stays);
        track = other.GetConductor()->CreateTrack(nullptr, /*addToPart=*/true, Placement::After, nullptr);
        CTrackMeasureSlice* slice = track->GetSliceAtLocation(L(0, 0), nullptr, SliceCreation::MeasureAndSlice);
        CNoteChainOperations::Get().CreateNote(nullptr, slice, L(0, 480), 0, 60, 0, 80, 480, 64);
        track->GetSliceAtLocation(L(0, 30), nullptr, SliceCreation::MeasureAndSlice)->FindOrAddEngraveLyric(nullptr, CreateMissing::Yes)->SetText(nullptr, "la");
        // With true, one stray is reported for both windows, even the one too small to move it.
        // The move itself is checked after the call with false.
        EXPECT_EQ(track->ReattachStrayLyrics(nullptr, 0, after, true), 1);
        track->ReattachStrayLyrics(nullptr, 0, after, false);
        // The lookup must not create, or a lyric would be found on the note in both passes.
        const bool moved = slice->FindOrAddEngraveLyric(nullptr, CreateMissing::No) != nullptr;
        EXPECT_EQ(moved, after >= 30);
    }
}

TEST_F(NoteOperationsTest, ChordOverlapAndNotesEndedWhereNoneSound) {
    AddMeasures(2, CMeterDef(4, 4));
    track = AddTrack("Piano");
    EXPECT_EQ(track->GetChordOverlapPercentage(), 0.0);
    AddNote(track, 0, 960, 60);
    AddNote(track, 0, 960, 64);
    EXPECT_DOUBLE_EQ(track->GetChordOverlapPercentage(), 100.0);
    // Starting from -1 shows that the call writes 0 itself when no note sounds at the location.
    LONG shortest = -1;
    track->EndNotesAt(nullptr, L(1, 480), kVoiceSingle, false, shortest);
    EXPECT_EQ(shortest, 0);
    track->EndNotesAt(nullptr, L(0, 480), kVoiceSingle, false, shortest);
    EXPECT_EQ(shortest, 480);
    EXPECT_EQ(Played(), (std::vector<PlayedNote>{{1, 0, 480, 60, 80}, {1, 0, 480, 64, 80}}));
}

}  // namespace
}  // namespace KE::test
