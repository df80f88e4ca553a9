// Objects attached to slices and voices: find-or-add, text lines, the
// articulation and tie rules, and their stored forms old and new.
#include "EngraveFixture.h"
#include "scrivel/engrave/EngraveArticulation.h"
#include "scrivel/engrave/EngraveBeamGroup.h"
#include "scrivel/engrave/EngraveBiabStyle.h"
#include "scrivel/engrave/EngraveChordName.h"
#include "scrivel/engrave/EngraveDynamicMark.h"
#include "scrivel/engrave/EngraveInstrumentSoundChange.h"
#include "scrivel/engrave/EngraveLyric.h"
#include "scrivel/engrave/EngraveTie.h"
#include "scrivel/engrave/EngravingFilter.h"
#include "scrivel/engrave/SliceObjects.h"
#include "scrivel/engrave/SoundChangeCells.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"

using namespace KE;
using namespace KE::test;

// Each test puts one kind of object on the slices of the fixture's track, edits it, and looks it
// up again. The lookups do two jobs: with a last argument of 1 they make what is missing, with 0
// they only look, so a null answer proves that an object is gone. Edits given null leave nothing
// to undo; those to be taken back go through undo() between Begin and End.
class SliceObjectsTest : public EngraveFixture {};

TEST_F(SliceObjectsTest, FindOrAddMatchesTheExactClassAndKeepsAttachOrder) {
    CTrackMeasureSlice* s = S(0, 0);
    // The constructor itself attaches the cell to the slice: it comes first in the expected list
    // below though no call adds it.
    auto* plain = new CEngraveTextCell(nullptr, s);
    plain->SetText(nullptr, "cell");
    CEngraveChordName* chord = FindOrAddEngraveChordName(s, nullptr, 1);
    CEngraveDynamicMark* dynamic = FindOrAddEngraveDynamicMark(s, nullptr, 1);
    CEngraveLyric* lyric = FindOrAddEngraveLyric(s, nullptr, 1);
    EXPECT_NE(static_cast<CEngraveTextCell*>(lyric), plain) << "a plain text cell is no lyric";
    EXPECT_EQ(FindOrAddEngraveLyric(s, nullptr, 1), lyric);
    EXPECT_EQ(FindOrAddEngraveTempo(s, nullptr, 0), nullptr);
    // The repeated lyric lookup and the tempo lookup that may not create must leave no trace, so
    // exactly four objects are listed, in the order they were made.
    const std::vector<CTrackMeasureSliceEngrave*> expected = {plain, chord, dynamic, lyric};
    EXPECT_EQ(s->GetAttachedObjects(), expected);
    EXPECT_EQ(lyric->GetOwner(), s);
    EXPECT_EQ(dynamic->GetCode(), kDynamicMf);
    EXPECT_EQ(dynamic->GetPlacement(), kDynamicBelowStaff);
    // The two offsets or-ed together give 0 only when both are 0.
    EXPECT_EQ(dynamic->GetOffsetX() | dynamic->GetOffsetY(), 0);
    EXPECT_THROW(plain->Clone(nullptr, S(1, 0)), COndrelException);

    // The track-level form makes the measure's slice first.
    CEngraveLyric* far = FindOrAddEngraveLyricAt(track, 2, T(720), nullptr, 1);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(static_cast<CTrackMeasureSlice*>(far->GetOwner())->GetLocation(), L(2, 720));
}

TEST_F(SliceObjectsTest, LyricLinesAndVerses) {
    CEngraveLyric* lyric = FindOrAddEngraveLyric(S(0, 0), nullptr, 1);
    struct Count {
        const char* text;
        int verses;
    };
    // A carriage return and a line feed side by side, in either order, are one break, while two
    // carriage returns are two: "la\r\rlo" is la, an empty verse and lo. Empty text still counts
    // as one verse.
    for (const Count& c :
         {Count{"", 1}, Count{"la", 1}, Count{"la\r\nlo", 2}, Count{"la\n\rlo", 2}, Count{"la\r\rlo", 3}}) {
        lyric->SetText(nullptr, c.text);
        EXPECT_EQ(lyric->CountVerses(), c.verses) << c.text;
    }
    lyric->SetText(nullptr, "la\r\nlo");
    // Lines count from 0, and asking past the last one gives empty text instead of failing.
    EXPECT_EQ(lyric->GetLine(1), "lo");
    EXPECT_EQ(lyric->GetLine(2), "");

    struct Set {
        const char* before;
        int line;
        const char* after;
    };
    for (const Set& c : {Set{"a", 2, "a\n\nX"}, Set{"a\r\nb\r\nc", 2, "a\r\nb\r\nX"}, Set{"a\n\nc", 1, "a\nX\nc"},
                         Set{"a\nb", 0, "X\nb"}}) {
        lyric->SetText(nullptr, c.before);
        lyric->SetLine(nullptr, c.line, "X");
        EXPECT_EQ(lyric->GetTextValue(), c.after) << c.before;
    }
    lyric->SetText(nullptr, "one");
    lyric->CopyLineFrom(nullptr, "x\r\ny\n", 1, 2);
    EXPECT_EQ(lyric->GetTextValue(), "one\n\ny");
    // Spaces and line breaks alone count as blank, and the blank lyric leaves its slice.
    lyric->SetText(nullptr, " \r\n");
    EXPECT_TRUE(lyric->DeleteIfBlank(nullptr));
    EXPECT_TRUE(S(0, 0)->GetAttachedObjects().empty());
}

TEST_F(SliceObjectsTest, HidingFollowsTheFilterAndTheStaff) {
    CTrackMeasureSlice* s = S(0, 0);
    CEngraveChordName* chord = FindOrAddEngraveChordName(s, nullptr, 1);
    CEngraveInstrumentSoundChange* change = FindOrAddEngraveInstrumentSoundChange(s, nullptr, 1);
    CEngravingFilter filter;
    EXPECT_EQ(chord->IsHidden(nullptr, filter), 0) << "a default filter hides nothing";
    filter.m_bHideChordNames = filter.m_bHideInstrumentSoundChanges = 1;
    EXPECT_EQ(chord->IsHidden(nullptr, filter), 1);
    EXPECT_EQ(change->IsHidden(nullptr, filter), 1);
    // The filter's flag stays set; the text alone brings the sound change back.
    change->SetText(nullptr, "Strings");
    EXPECT_EQ(change->IsHidden(nullptr, filter), 0) << "a labelled sound change is still drawn";
}

TEST_F(SliceObjectsTest, ArticulationKeepsTheTwoLargestCodes) {
    CTrackMeasureSliceVoice* voice = S(0, 0)->GetVoiceRecord(kVoiceSingle, nullptr, CreateMissing::Yes);
    CEngraveArticulation* a = FindOrAddEngraveArticulation(voice, nullptr, 1);
    EXPECT_EQ(a->GetPlacement(), 1) << "single-voice records sit at the note heads";
    struct Step {
        int code;
        int first, second;
    };
    // The steps build on one another. A new code gets in, the larger of the codes already there
    // stays, and the pair is kept larger first. So 4 joining 3 and 0 drops the 0, and 1 joining 4
    // and 3 drops the 3, giving 4 and 1. A slot without a mark reads 99.
    for (const Step& step : {Step{0, 0, 99}, Step{3, 3, 0}, Step{4, 4, 3}, Step{1, 4, 1}}) {
        a->AddArticulation(nullptr, step.code, 1);
        EXPECT_EQ(a->GetFirstCode(), step.first) << step.code;
        EXPECT_EQ(a->GetSecondCode(), step.second) << step.code;
    }
    Begin();
    a->AddArticulation(undo(), 4, 1);
    EXPECT_FALSE(a->IsRecordedIn(undo())) << "a mark already there changes nothing";
    // Taking away the first code moves the second one up: 4 and 1 become 1 and 99.
    a->RemoveArticulation(undo(), 4);
    End();
    EXPECT_EQ(a->GetFirstCode(), 1);
    EXPECT_EQ(a->GetSecondCode(), 99);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(a->GetFirstCode(), 4);

    // Files before schema 477 numbered the fermatas one lower.
    for (int schema : {476, 477}) {
        for (int code = 0; code <= 10; ++code) {
            Bytes b;
            b.newClass("CEngraveArticulation", schema).null().w(code).w(99).w(0).w(0).w(0);
            Loaded in(b.Take());
            const int read = in.Read<CEngraveArticulation>()->GetFirstCode();
            // At schema 476 a stored 8 reads as 9 and a stored 9 as 10, while 10 stays 10. At 477
            // every code reads as stored.
            EXPECT_EQ(read, schema < 477 && (code == 8 || code == 9) ? code + 1 : code) << schema << " " << code;
        }
    }
}

TEST_F(SliceObjectsTest, TieDirectionsAndTheirOldRecords) {
    CEngraveTie* tie = FindOrAddEngraveTie(S(0, 0), nullptr, 1);
    int up = -1;
    tie->SetDirection(nullptr, 60, 1);
    // A second direction for the same pitch replaces the first.
    tie->SetDirection(nullptr, 60, 0);
    ASSERT_TRUE(tie->GetDirection(60, up));
    EXPECT_EQ(up, 0);
    tie->SetDirection(nullptr, 200, 1);
    EXPECT_FALSE(tie->GetDirection(200, up)) << "pitches outside 0..127 are not stored";
    tie->SetDirection(nullptr, 100, 1);
    tie->ClearDirection(nullptr, 60, 1);
    EXPECT_EQ(FindOrAddEngraveTie(S(0, 0), nullptr, 0), tie) << "pitch 100 keeps the record";
    // Clearing the last stored pitch removes the whole record from the slice, so tie must not be
    // used after this.
    tie->ClearDirection(nullptr, 100, 1);
    EXPECT_EQ(FindOrAddEngraveTie(S(0, 0), nullptr, 0), nullptr);

    Bytes b;
    // Each old entry holds the pitch in its low byte and the direction in bit 0x100: 0x13C is
    // pitch 60 up, 0x040 is pitch 64 down, and 0x1C8 is pitch 200, out of range.
    b.newClass("CEngraveTie", 446).null().w(3).d(0x13C).d(0x040).d(0x1C8);
    Loaded in(b.Take());
    CEngraveTie* old = in.Read<CEngraveTie>();
    ASSERT_TRUE(old->GetDirection(60, up));
    EXPECT_EQ(up, 1);
    ASSERT_TRUE(old->GetDirection(64, up));
    EXPECT_EQ(up, 0);
    // 200 & 0x7F is 72, the pitch the bad entry would land on if its high bit were merely cut off.
    EXPECT_FALSE(old->GetDirection(200 & 0x7F, up)) << "an entry above pitch 127 is ignored";

    Bytes huge;
    // The count announces 65535 entries but only one follows; the read has to end in an engine
    // error.
    huge.newClass("CEngraveTie", 446).null().w(0xFFFF).d(1);
    Loaded bad(huge.Take());
    EXPECT_EQ(TryRead([&] { bad.Read<CEngraveTie>(); }), ReadResult::engineError);
}

TEST_F(SliceObjectsTest, SoundChangeCellAndItsEventAreBoundBothWays) {
    CEngraveInstrumentSoundChange* cell = FindOrAddEngraveInstrumentSoundChangeAt(track, 1, T(0), nullptr, 1);
    CEventInstrumentSoundChange* event = cell->GetEvent();
    ASSERT_NE(event, nullptr);
    // Measure 1 begins after four quarters of 480 ticks, at 1920.
    EXPECT_EQ(event->GetTick(), 1920);
    EXPECT_EQ(event->GetBank(), 0);
    EXPECT_EQ(event->GetProgram(), 0);
    EXPECT_EQ(event->GetEngraved(), cell);
    cell->SetKeySwitch(nullptr, 36);
    EXPECT_EQ(cell->GetKind(), 1);
    EXPECT_EQ(cell->GetKeySwitch(), 36);

    Begin();
    cell->Delete(undo(), 1);
    End();
    EXPECT_EQ(track->GetEventStream()->FindFirstOfClass(RUNTIME_CLASS(CEventInstrumentSoundChange)), nullptr);
    ASSERT_TRUE(undo()->Undo());
    // Undo brings back the same two objects, not copies, and ties them together again, so the old
    // pointers can be compared.
    EXPECT_EQ(cell->GetEvent(), event);
    EXPECT_EQ(event->GetEngraved(), cell);

    // Deleting the event takes the cell with it.
    event->Delete(nullptr);
    EXPECT_EQ(FindOrAddEngraveInstrumentSoundChange(S(1, 0), nullptr, 0), nullptr);
}

TEST_F(SliceObjectsTest, BeamGroupKindsCountsAndScaling) {
    CEngraveBeamGroup* group = FindBeamGroup(track, 0, T(480), kVoiceSingle, nullptr, 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCount(), 1);
    group->SetKind(nullptr, kBeamGroupSecondaryChange);
    group->IncrementCount(nullptr);
    group->IncrementCount(nullptr);
    EXPECT_EQ(group->GetCount(), 3);
    // Changing to this kind drops the count of 3 back to 1.
    group->SetKind(nullptr, kBeamGroupBreak);
    EXPECT_EQ(group->GetCount(), 1);
    group->SetStart({track, 0, T(480), 0});
    // The start is multiplied by 3/2, the second argument over the first: 480 becomes 720, and the
    // denominator stays 1920.
    group->ScaleSlice(nullptr, 2, 3);
    EXPECT_EQ(group->GetStart().slice.m_num, 720);
    EXPECT_EQ(group->GetStart().slice.m_den, 1920);
    // The group is still found at 480, so the lookup does not go by the start that was just
    // scaled.
    EXPECT_EQ(FindBeamGroup(track, 0, T(480), kVoiceSingle, nullptr, 0), group);
}

TEST_F(SliceObjectsTest, AccompanimentStyleIsStoredOnlyInItsPass) {
    CEngraveBiabStyle style(nullptr, nullptr);
    const std::vector<std::uint8_t> base = Save(&style, 600);
    const std::vector<std::uint8_t> late = Save(&style, 609);
    EXPECT_LT(base.size(), late.size()) << "the base pass writes the class record alone";
    Loaded in(late, 600, 609);
    // No variation was set above, so the "A" read back is the one a new style starts with.
    CEngraveBiabStyle* back = in.Read<CEngraveBiabStyle>();
    EXPECT_EQ(back->GetVariation(), "A");
}

TEST_F(SliceObjectsTest, SoundChangeCellsForTheTrack) {
    CEventStream* stream = track->GetEventStream();
    for (std::int32_t tick : {0, 1920, 1920, 4000})
        new CEventInstrumentSoundChange(nullptr, stream, tick, CEventInstrumentSoundChange::kBankProgram, 0, 5, nullptr,
                                        nullptr);
    CreateSoundChangeCells(track, nullptr);
    int cells = 0;
    for (CTrackMeasureSliceEngrave* o : S(1, 0)->GetAttachedObjects())
        if (dynamic_cast<CEngraveInstrumentSoundChange*>(o)) ++cells;
    EXPECT_EQ(cells, 2) << "two changes on one slice give two cells";
    // Tick 4000 is two measures of 1920 and 160 more, which puts its cell in measure 2 at 160.
    EXPECT_NE(FindOrAddEngraveInstrumentSoundChange(S(2, 160), nullptr, 0), nullptr);

    DeleteSoundChangeCells(track, nullptr);
    EXPECT_EQ(FindOrAddEngraveInstrumentSoundChange(S(0, 0), nullptr, 0), nullptr);
}

TEST_F(SliceObjectsTest, KeySwitchesSoundJustBeforeTheirNotes) {
    Note(0, 960, 60, L(0, 1440));
    CEngraveInstrumentSoundChange* cell = FindOrAddEngraveInstrumentSoundChange(S(0, 960), nullptr, 1);
    cell->SetKeySwitch(nullptr, 24);
    PrepareSoundChangesForMidiFile(track, nullptr);
    // The event moves one tick ahead of the note at 960. The key switch's own note fills just that
    // tick, from 959 to 960, so it has ended when the played note begins.
    EXPECT_EQ(cell->GetEvent()->GetTick(), 959);
    bool found = false;
    for (CMidiEvent* e = track->GetNextEvent(nullptr); e; e = track->GetNextEvent(e))
        if (auto* on = dynamic_cast<CEventNoteOn*>(e); on && on->GetPitch() == 24) {
            found = true;
            EXPECT_EQ(on->GetTick(), 959);
            EXPECT_EQ(on->GetEndTime(), 960);
            EXPECT_EQ(on->GetVelocity(), 64);
            EXPECT_EQ(on->GetOffVelocity(), 64);
        }
    EXPECT_TRUE(found);
}

TEST_F(SliceObjectsTest, ASoundChangeCellWithoutItsEventAnswersDefaults) {
    // Outside a slice the binding fails and the cell stays unbound.
    CEngraveInstrumentSoundChange lonely(nullptr, nullptr, nullptr);
    EXPECT_EQ(lonely.GetEvent(), nullptr);
    // Starting both at -1 shows that the call writes its results even when there is no event to
    // read them from.
    int bank = -1, program = -1;
    lonely.GetBankAndProgram(bank, program);
    EXPECT_EQ(bank + program, 0);
    EXPECT_EQ(lonely.GetKind(), 0);
    EXPECT_EQ(lonely.GetKeySwitch(), 0);
    // With no event to hold it, the new value is dropped and the getter still answers 0.
    lonely.SetChannelSwitch(nullptr, 3);
    EXPECT_EQ(lonely.GetChannelSwitch(), 0);
}
