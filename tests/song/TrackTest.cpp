// A track's settings: defaults, General MIDI program defaults, transposition
// against the measures' keys, initial controllers, drum settings, copying
// settings, and what undo restores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "undo/UndoManager.h"

using namespace KE;

namespace track_test {

// Gives each test a new song whose conductor has three 4/4 measures, and one added track brought
// to the same length. A 4/4 measure is 1920 ticks, so the measures begin at ticks 0, 1920 and
// 3840; the tick values in the tests count on that. Setup passes nullptr as the undo manager, so a
// test's first Undo meets the test's own edit and not the setup.
class TrackTest : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;

    void SetUp() override {
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four, 3, FinalBarline::Stays);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        // AddTrack alone gives a track without measures (EndLocations relies on that for its
        // second track), so the count is raised here. Without it the GetMeasure calls with
        // CreateMissing::No would have nothing to find.
        track->EnsureMeasureCount(nullptr, 3);
    }
    CUndoManager* undo() { return song.GetUndoManager(); }
    template <class F>
    void edit(F&& change) {
        // Wraps the change in one transaction, so that a single Undo takes back everything done in
        // it, however many setters ran. The setters must be given undo() for this; calls made with
        // nullptr outside edit() stay in place when the test undoes. A failing ASSERT leaves only
        // this helper, and the test itself goes on.
        song.BeginTransaction("Edit", 0);
        change();
        ASSERT_EQ(song.EndTransaction(0, false), 1);
    }
    // Controller events of a number as (tick, value).
    std::vector<std::pair<int, int>> controllers(int number) const {
        std::vector<std::pair<int, int>> out;
        // Walks the stream from its head, so the expected lists check the order of the events as
        // well as their values. The downcast gives null for notes and other kinds of event, which
        // are passed over.
        for (CMidiEvent* e = track->GetEventStream()->GetHead(); e; e = e->GetNext())
            if (auto* cc = DYNAMIC_DOWNCAST(CEventControlChange, e))
                if (cc->GetKey() == number) out.emplace_back(cc->GetTick(), cc->GetValue());
        return out;
    }
    void controller(int tick, int number, int value) {
        // The pointer is not kept: the constructor is handed the stream, and the tests find the
        // event again by walking that stream.
        new CEventControlChange(nullptr, track->GetEventStream(), tick, number, value, true);
    }
};

TEST_F(TrackTest, NewTrackDefaults) {
    EXPECT_EQ(track->GetName(), "Unnamed");
    EXPECT_EQ(track->GetStaffLineCount(), 5);
    EXPECT_EQ(track->GetMidiChannel(), kAutoMidiChannel);
    EXPECT_EQ(track->GetSecondChannel(), kAutoMidiChannel);
    EXPECT_EQ(track->GetThirdChannel(), kAutoMidiChannel);
    EXPECT_EQ(track->GetHideWhenEmpty(), 1);
    EXPECT_EQ(track->GetDrumKey(), 60);
    EXPECT_EQ(track->GetDrumNotehead(), 220);
    EXPECT_EQ(track->GetNoteheadFromDrumMap(), 1);
    EXPECT_EQ(track->GetTranscriptionClef(), 1);
    EXPECT_EQ(track->IsMuted(), 0);
    EXPECT_EQ(track->IsConductor(), 0);
    EXPECT_EQ(track->GetMeasureCount(), 3);
    EXPECT_TRUE(track->GetEventStream()->IsEmpty());
    EXPECT_EQ(track->HasSoundingEvents(), 0);
    // With no notes there is nothing to average, and the result is 96 instead of a division by
    // zero.
    EXPECT_EQ(track->GetAverageVelocity(), 96);
    int pitch = 0;
    // The pitch starts at 0 so that the 200 must come from the call. 200 lies above the highest
    // MIDI pitch, 127, so it cannot be mistaken for the pitch of a real note.
    EXPECT_EQ(track->HasSeveralPitches(&pitch), 0);
    EXPECT_EQ(pitch, 200);
    EXPECT_EQ(song.GetConductor()->IsMuted(), 1);
}

TEST(TrackProgramDefaults, GeneralMidiTable) {
    struct Case {
        int program, transposition, clef;
    } cases[] = {
        {-1, 0, 1},      {0, 0, 1},      {8, 0, 1380},   {21, 0, 1377},  {24, -12, 1377},
        {31, -12, 1377}, {32, -12, 354}, {43, -12, 354}, {41, 0, 867},   {42, 0, 354},
        {56, -2, 1377},  {60, -7, 1377}, {64, 3, 1377},  {65, -9, 1377}, {66, -14, 1377},
        {67, -21, 1377}, {72, 12, 1377}, {127, 0, 1},    {128, 0, 1},
    };
    // Programs count from 0. The cases -1 and 128 lie just outside the range 0 to 127 and give the
    // same as program 0, no transposition and clef 1, so a caller may pass an unset program.
    // Transposition is in semitones, sounding minus written: 56 gives -2.
    for (const Case& c : cases) {
        SProgramDefaults d = GetProgramDefaults(c.program);
        EXPECT_EQ(d.transposition, c.transposition) << c.program;
        EXPECT_EQ(d.clef, c.clef) << c.program;
    }
}

TEST_F(TrackTest, ProgramDefaultsSetTranspositionAndClefs) {
    // The sound is set without the undo manager and outside the edit, so the later Undo concerns
    // the applied defaults alone.
    track->SetInstrumentSound(nullptr, 0, 56, /*updateEvents=*/false);  // trumpet
    edit([&] { track->ApplyProgramDefaults(undo(), /*alsoClefs=*/true); });
    EXPECT_EQ(track->GetTransposition(), -2);
    EXPECT_EQ(track->GetTranscriptionClef(), 1377);
    // With alsoClefs the new clef goes into the existing measures too, not just into the track's
    // transcription clef.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(track->GetMeasure(i, nullptr, CreateMissing::No)->GetClef(), 1377);
    track->SetInstrumentSound(nullptr, 0, 33, /*updateEvents=*/false);  // bass
    edit([&] { track->ApplyProgramDefaults(undo(), /*alsoClefs=*/true); });
    EXPECT_EQ(track->GetMeasure(2, nullptr, CreateMissing::No)->GetClef(), 354);
    // Takes back the second edit only: the values return to those of program 56, -2 and 1377, not
    // to the defaults of a new track.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(track->GetTransposition(), -2);
    EXPECT_EQ(track->GetMeasure(2, nullptr, CreateMissing::No)->GetClef(), 1377);
}

TEST_F(TrackTest, TranspositionKeepsTheSoundingKey) {
    // Written and sounding C major at concert pitch.
    for (int i = 0; i < 3; ++i)
        track->GetMeasure(i, nullptr, CreateMissing::No)
            ->SetKeySignature(nullptr, 0, kKeyNoAccidentals, /*givenIsWritten=*/true);
    // Twelve semitones are a whole octave, so the written key keeps its name and C major still has
    // no accidentals.
    edit([&] { track->SetTransposition(undo(), 12); });
    EXPECT_EQ(track->GetMeasure(1, nullptr, CreateMissing::No)->GetWrittenKey().m_count, 0);

    // A B-flat instrument (sounding = written - 2) writes a whole tone up: D major.
    edit([&] { track->SetTransposition(undo(), -2); });
    // The sounding key is the fixed side and the written key is worked out from it: C raised by
    // two semitones is D, which has two sharps. Every measure has to be rewritten, hence the loop
    // over all three.
    for (int i = 0; i < 3; ++i) {
        CTrackMeasure* m = track->GetMeasure(i, nullptr, CreateMissing::No);
        EXPECT_EQ(m->GetSoundingKey().m_count, 0) << i;
        EXPECT_EQ(m->GetWrittenKey().m_count, 2) << i;
        EXPECT_EQ(m->GetWrittenKey().m_kind, kKeySharps) << i;
    }
    // The first edit stays, so the transposition goes back to 12 and not to 0, and the written key
    // follows it back to C.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(track->GetTransposition(), 12);
    EXPECT_EQ(track->GetMeasure(0, nullptr, CreateMissing::No)->GetWrittenKey().m_count, 0);
}

TEST_F(TrackTest, VolumeIsSetAtTheStartAndPanWithinTheFirstMeasures) {
    // Controller 7 is the MIDI volume and 10 the pan. Both get an event at tick 100 and none at
    // the start, which brings out the difference between the two setters.
    controller(100, 7, 50);
    controller(100, 10, 20);
    edit([&] {
        track->SetVolume(undo(), 80);
        track->SetPan(undo(), 90);
    });
    // SetVolume adds an event at tick 0 and leaves the 50 at tick 100 alone. SetPan accepts the
    // event at tick 100 as the initial one and changes its value from 20 to 90 without adding
    // another.
    EXPECT_EQ(controllers(7), (std::vector<std::pair<int, int>>{{0, 80}, {100, 50}}));
    EXPECT_EQ(controllers(10), (std::vector<std::pair<int, int>>{{100, 90}}));
    int set = 0, constant = 0;
    // The first flag tells that an initial value was found, the second that the value does not
    // change later. The volume goes from 80 to 50, so it is not constant; the single pan event is.
    EXPECT_EQ(track->GetVolume(&set, &constant), 80);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(constant, 0);
    EXPECT_EQ(track->GetPan(&set, &constant), 90);
    EXPECT_EQ(constant, 1);
    // Both setters ran in one transaction, so one Undo removes the added volume event and also
    // restores the old pan value.
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(controllers(7), (std::vector<std::pair<int, int>>{{100, 50}}));
    EXPECT_EQ(controllers(10), (std::vector<std::pair<int, int>>{{100, 20}}));
}

TEST_F(TrackTest, SettingTheVolumeLeavesOneControllerAtTheStart) {
    controller(0, 7, 10);
    controller(0, 7, 11);
    // 300 is 0x12C, so 0x2C, or 44, is stored. The two events already at tick 0 are replaced by
    // one; otherwise their order would decide which volume is heard.
    track->SetVolume(nullptr, 300);  // the low byte is kept
    EXPECT_EQ(controllers(7), (std::vector<std::pair<int, int>>{{0, 300 & 0xFF}}));
}

TEST_F(TrackTest, InitialControllersCopyTheFirstValueToTheStart) {
    controller(960, 10, 30);
    // The pan at tick 960, half way through the first measure, is copied to tick 0 and itself
    // stays. There is no volume event to copy, so the volume gets 96.
    track->CreateInitialControllers(nullptr);
    EXPECT_EQ(controllers(10), (std::vector<std::pair<int, int>>{{0, 30}, {960, 30}}));
    EXPECT_EQ(controllers(7), (std::vector<std::pair<int, int>>{{0, 96}}));
    // A second call finds controllers at the start and adds none, so it may be repeated without
    // piling up events.
    track->CreateInitialControllers(nullptr);
    EXPECT_EQ(controllers(7).size(), 1u);
    // Beyond the first measures the pan does not count as initial.
    CTrack* late = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    new CEventControlChange(nullptr, late->GetEventStream(), 8000, 10, 5, true);
    int set = 1, constant = 0;
    // Tick 8000 is past four 4/4 measures (7680 ticks), so its value 5 is ignored and the centre,
    // 64, is returned. The flag starts at 1 to show that GetPan clears it.
    EXPECT_EQ(late->GetPan(&set, &constant), 64);
    EXPECT_EQ(set, 0);
}

TEST_F(TrackTest, UndoRestoresSettingsButNotTheMuteFlag) {
    edit([&] {
        track->SetName(undo(), "Flute");
        track->SetShortName(undo(), "Fl.");
        track->SetMidiChannel(undo(), 4);
        track->SetMuted(undo(), true);
        track->SetHideWhenEmpty(undo(), false);
    });
    // The edit leaves the song's mark for changed staves set.
    EXPECT_EQ(song.GetStavesChanged(), 1);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(track->GetName(), "Unnamed");
    EXPECT_EQ(track->GetShortName(), "");
    EXPECT_EQ(track->GetMidiChannel(), kAutoMidiChannel);
    EXPECT_EQ(track->GetHideWhenEmpty(), 1);
    // SetMuted was given the undo manager like the other setters, yet its value outlives the Undo.
    // Code that needs the old mute state back cannot rely on undo for it.
    EXPECT_EQ(track->IsMuted(), 1);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(track->GetName(), "Flute");
}

TEST_F(TrackTest, DrumFlagFollowsTheDrumChannel) {
    track->SetMidiChannel(nullptr, 9);
    // Channels count from 0, so 9 is General MIDI's drum channel 10. The flag is worked out from
    // the channel when InitDrumFlag is called, so the test calls it after each change of channel.
    track->InitDrumFlag(nullptr);
    EXPECT_EQ(track->IsDrumTrack(), 1);
    EXPECT_EQ(track->GetDrumKey(), kNoDrumKey);
    EXPECT_EQ(track->GetKeepPitches(), 0);
    track->SetMidiChannel(nullptr, 3);
    track->InitDrumFlag(nullptr);
    EXPECT_EQ(track->IsDrumTrack(), 0);
    CConductor* conductor = song.GetConductor();
    // The conductor carries no drum staff: even on channel 9 its flag stays 0.
    conductor->SetMidiChannel(nullptr, 9);
    conductor->InitDrumFlag(nullptr);
    EXPECT_EQ(conductor->IsDrumTrack(), 0);
}

TEST_F(TrackTest, OneLineDrumStaffRepitchesItsNotes) {
    track->CreateNoteOnOffEvents(nullptr, 0, 40, 90, 240, 64);
    track->CreateNoteOnOffEvents(nullptr, 480, 45, 70, 720, 64);
    int pitch = 0;
    EXPECT_EQ(track->HasSeveralPitches(&pitch), 1);
    // The mean of the velocities 90 and 70; the release velocity 64 does not count.
    EXPECT_EQ(track->GetAverageVelocity(), 80);
    // With keepPitches false and one line, the notes at 40 and 45 both move to the drum key 38.
    // HasSeveralPitches then returns 0 and hands back the one pitch they share.
    edit([&] { track->SetDrumSettings(undo(), /*drumFlag=*/true, 1, /*keepPitches=*/false, 38); });
    EXPECT_EQ(track->IsDrumTrack(), 1);
    EXPECT_EQ(track->GetStaffLineCount(), 1);
    EXPECT_EQ(track->GetDrumKey(), 38);
    EXPECT_EQ(track->HasSeveralPitches(&pitch), 0);
    EXPECT_EQ(pitch, 38);
    // The measures change with the track: they get the clef 96 and a written key without
    // accidentals.
    EXPECT_EQ(track->GetMeasure(1, nullptr, CreateMissing::No)->GetClef(), 96);
    EXPECT_EQ(track->GetMeasure(1, nullptr, CreateMissing::No)->GetWrittenKey().m_count, 0);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(track->HasSeveralPitches(&pitch), 1);
    EXPECT_EQ(track->GetStaffLineCount(), 5);
    // The measure's own earlier clef returns. It is 1377, which differs from the transcription
    // clef 1 of a new track.
    EXPECT_EQ(track->GetMeasure(1, nullptr, CreateMissing::No)->GetClef(), 1377);
}

TEST_F(TrackTest, CopiedSettingsAreRenamedOnlyWithinOneSong) {
    track->SetName(nullptr, "Piano");
    track->SetShortName(nullptr, "Pno.");
    track->SetTransposition(nullptr, -12);
    CTrack* sameSong = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    // Within one song the copy must be told apart from its source, so both names get the prefix
    // "Copy of ". Other settings, such as the transposition, come over unchanged.
    sameSong->CopyTrackSettings(nullptr, track, /*keepNames=*/false, /*freeChannel=*/false);
    EXPECT_EQ(sameSong->GetName(), "Copy of Piano");
    EXPECT_EQ(sameSong->GetShortName(), "Copy of Pno.");
    EXPECT_EQ(sameSong->GetTransposition(), -12);

    CSong other(nullptr, nullptr, nullptr, 0);
    CTrack* otherSong = other.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    // In another song there is no source track to confuse it with, so the name is taken as it is,
    // although keepNames is false here too.
    otherSong->CopyTrackSettings(nullptr, track, /*keepNames=*/false, /*freeChannel=*/false);
    EXPECT_EQ(otherSong->GetName(), "Piano");
    CTrack* kept = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    kept->CopyTrackSettings(nullptr, track, /*keepNames=*/true, /*freeChannel=*/false);
    EXPECT_EQ(kept->GetName(), "Piano");
}

TEST_F(TrackTest, DeletedTrackComesBackWithItsEventsAndMeasures) {
    track->CreateNoteOnOffEvents(nullptr, 0, 60, 90, 240, 64);
    // The addresses are taken before the deletion and compared after the Undo: the same stream and
    // measure objects must return, not equal copies, so that pointers to them are good again.
    CEventStream* stream = track->GetEventStream();
    CTrackMeasure* measure = track->GetMeasure(1, nullptr, CreateMissing::No);
    edit([&] { song.GetTrackList()->DeleteTrack(undo(), track); });
    // The conductor counts as a track in the list, so 1 means that it alone is left.
    EXPECT_EQ(song.GetTrackList()->GetCount(), 1);
    ASSERT_TRUE(undo()->Undo());
    ASSERT_EQ(song.GetTrackList()->GetCount(), 2);
    EXPECT_EQ(track->GetEventStream(), stream);
    EXPECT_EQ(track->GetMeasure(1, nullptr, CreateMissing::No), measure);
    EXPECT_EQ(track->HasSoundingEvents(), 1);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(song.GetTrackList()->GetCount(), 1);
}

TEST_F(TrackTest, SoundChangesRepeatingTheNewSoundGoUntilAnotherSoundAfterANote) {
    CEventStream* stream = track->GetEventStream();
    auto sound = [&](int tick, int bank, int program) {
        new CEventInstrumentSoundChange(nullptr, stream, tick, CEventInstrumentSoundChange::kBankProgram, bank, program,
                                        nullptr, nullptr);
    };
    sound(0, 0, 40);
    sound(100, 1, 5);
    track->CreateNoteOnOffEvents(nullptr, 200, 60, 90, 250, 64);
    sound(300, 0, 40);
    sound(400, 1, 5);
    sound(500, 0, 40);
    // Tick 0 repeats the new sound and goes. Tick 100 is another sound, but no note came before
    // it, so the search continues past it. Tick 300 goes as well. Tick 400 is another sound after
    // the note at 200 and ends the search, so the repeat at 500 stays.
    edit([&] { track->SetInstrumentSound(undo(), 0, 40, /*updateEvents=*/true); });
    EXPECT_EQ(track->GetProgram(), 40);
    std::vector<int> left;
    for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
        if (DYNAMIC_DOWNCAST(CEventInstrumentSoundChange, e)) left.push_back(e->GetTick());
    EXPECT_EQ(left, (std::vector<int>{100, 400, 500}));
    ASSERT_TRUE(undo()->Undo());
    // The sound events were put into the stream directly and never set the track's own program, so
    // Undo brings back 0 and not 40.
    EXPECT_EQ(track->GetProgram(), 0);
    left.clear();
    for (CMidiEvent* e = stream->GetHead(); e; e = e->GetNext())
        if (DYNAMIC_DOWNCAST(CEventInstrumentSoundChange, e)) left.push_back(e->GetTick());
    EXPECT_EQ(left, (std::vector<int>{0, 100, 300, 400, 500}));
}

TEST_F(TrackTest, ControllerValuesAtALocationAndTheirRemoval) {
    controller(0, 11, 100);
    controller(1920, 11, 60);
    controller(3000, 11, 20);
    controller(1920, 1, 5);
    EXPECT_EQ(
        track->FindControllerValueAt(CLocation(0, CSlice::FromTicks(960)), RUNTIME_CLASS(CEventControlChange), 11),
        100);
    // An event exactly at the asked location counts: measure 1, offset 0 is tick 1920, which gives
    // 60. Between events the last earlier value holds, hence 100 at tick 960.
    EXPECT_EQ(track->FindControllerValueAt(CLocation(1, CSlice::FromTicks(0)), RUNTIME_CLASS(CEventControlChange), 11),
              60);
    // The lookup keeps the event it found, here the one at tick 1920.
    ASSERT_NE(track->GetCachedControllerEvent(), nullptr);
    EXPECT_EQ(track->GetCachedControllerEvent()->GetTick(), 1920);

    int value = -1;
    edit([&] {
        EXPECT_EQ(track->RemoveMatchingEvents(undo(), RUNTIME_CLASS(CEventControlChange), 11, 1000, 3000, &value,
                                              nullptr, track->GetEventStream()->GetTail()),
                  1);
    });
    // The end of the range is included: the events at 1920 and 3000 both go, and the value handed
    // back is that of the later one. Controller 1 at tick 1920 has another number and stays.
    EXPECT_EQ(value, 20);
    EXPECT_EQ(controllers(11), (std::vector<std::pair<int, int>>{{0, 100}}));
    EXPECT_EQ(controllers(1).size(), 1u);
    EXPECT_EQ(track->RemoveMatchingEvents(nullptr, RUNTIME_CLASS(CEventControlChange), 11, 1000, 3000, &value, nullptr,
                                          nullptr),
              0);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(controllers(11).size(), 3u);
}

TEST_F(TrackTest, EndLocations) {
    // The end is given as the full length of the last measure, 1920 ticks into measure 2, not as
    // the start of a measure 3 that does not exist.
    EXPECT_EQ(track->GetEndLocation(), CLocation(2, CSlice::FromTicks(1920)));
    EXPECT_EQ(track->GetLastNoteEndLocation(), g_locationStart);
    track->CreateNoteOnOffEvents(nullptr, 100, 60, 90, 5000, 64);
    EXPECT_EQ(track->GetEndTick(), 5000);
    // The note ends at tick 5000, which is 1160 ticks into measure 2, since that measure begins at
    // 3840.
    EXPECT_EQ(track->GetEndTickLocation(), CLocation(2, CSlice::FromTicks(5000 - 3840)));
    CTrack* empty = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    EXPECT_EQ(empty->GetEndLocation(), g_locationStart);
    EXPECT_EQ(empty->GetEndTick(), 0);
}

}  // namespace track_test
