// Undo restores exactly what each class's snapshot lists: one row per
// undoable setter names the fields the setter changes; the setter runs in a
// transaction, undo must give back every listed field as it was and redo
// every field as the setter left it.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scrivel/events/EventChordName.h"
#include "scrivel/events/EventComment.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventEngraving.h"
#include "scrivel/events/EventInstrumentSoundChange.h"
#include "scrivel/events/EventKeySig.h"
#include "scrivel/events/EventLyric.h"
#include "scrivel/events/EventMarker.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPitchBend.h"
#include "scrivel/events/EventPressure.h"
#include "scrivel/events/EventProgramChange.h"
#include "scrivel/events/EventRPNorNRPN.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/EventTempo.h"
#include "scrivel/events/NamedSysEx.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/PickupBeatsOptions.h"
#include "scrivel/song/BranchInstruction.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ConductorMeasureHorzSpace.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/song/EngraveBarline.h"
#include "scrivel/song/Layout.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureLayoutItem.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceVoice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "tests/undo/SnapshotSongWorld.h"
#include "tests/undo/SnapshotTable.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace {

// Shortens tick positions in the rows, so that T(480) can stand where the constructors and setters
// want a CSlice.
CSlice T(LONG ticks) { return CSlice::FromTicks(ticks); }

// The controllers a track's volume and pan setters write.
constexpr int kControllerVolume = 7;
// 7 and 10 are MIDI's controller numbers for channel volume and pan. The SetVolume and SetPan rows
// plant an event with the matching number at tick 0, so that the track's setter has an existing
// value to change.
constexpr int kControllerPan = 10;

// An engraved piece that an event can point to; it does nothing itself.
class FakePiece : public CEventEngraving {
public:
    // The getters answer null and the setters drop what they are given, so linking an event to
    // this piece changes the event's side alone. A row that sets such a link then has one field to
    // name.
    CObject* GetPieceObject() override { return nullptr; }
    CMidiEvent* GetPieceEvent() const override { return nullptr; }
    void SetPieceEvent(CUndoManager*, CMidiEvent*) override {}
    // Null makes the piece a chain of one: code that walks from an event's first piece stops here.
    CEventEngraving* GetNextPiece() const override { return nullptr; }
    void SetNextPiece(CUndoManager*, CEventEngraving*) override {}
    // Release and delete do nothing because the piece is a plain member of World and not a heap
    // object. Freeing it here would end its life twice.
    void ReleaseFromEvent(CUndoManager*) override {}
    void DeleteFromSong(CUndoManager*) override {}
};

// A song of four 4/4 measures with one staff track, its staff in the current
// part, and a few events in the track's stream.
struct World {
    // Members are destroyed in reverse order of declaration, so a piece declared ahead of the song
    // is still there while the song goes down. The SetFirstPiece and SetEngraved rows leave an
    // event pointing at it after redo; declared below the song, it would be gone before that
    // event.
    FakePiece piece;  // outlives the song's events
    CSong song{nullptr, nullptr, nullptr, 0};
    // This initializer reads song, and default initializers run in declaration order, so it has to
    // stay below song.
    CConductor* conductor = song.GetConductor();
    // The plain pointers from here on are borrowed from the song and filled in by the constructor.
    // World does not delete them, and they are good for as long as the song is.
    CTrack* track = nullptr;
    CStaffArrangement* part = nullptr;
    CStaffDescription* staff = nullptr;
    CEventNoteOn* note = nullptr;

    // Builds in order of need: the track first, then the part's staff for it, then the note in its
    // stream. The calls made here pass null for the undo manager, so this setup is not handed to
    // it as an edit that a row's undo could take back.
    World() {
        track = AddFourMeasuresAndATrack(song);
        part = song.GetCurrentPart();
        // The part may already show the new track, so the staff is looked up first and added only
        // when the lookup finds none. Adding it blindly could give the track two staves, and the
        // staff rows need one known object to watch.
        staff = part->FindStaffDescriptionOfTrack(track);
        if (!staff) staff = part->AddStaffDescription(nullptr, track, Placement::After, nullptr);
        // The starting values matter to the rows, which have to set something else for a change to
        // show. Pitch 60 goes to 62 there, velocity 90 to 100, the note-off from tick 480 to 720,
        // and its release velocity from 64 to 30 or 20.
        note = new CEventNoteOn(nullptr, Stream(), nullptr, track, 60, 0, 90, true);
        // The note-off is built from the note and so has to come after it. Its pointer is not
        // kept, since the rows reach it through note->GetNoteOff().
        new CEventNoteOff(nullptr, note, Stream(), 480, true, 64);
    }
    // A copy would hold pointers into the first world's song, and the row lambdas capture a World
    // by reference, so copying is ruled out.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The manager belongs to the song. Passing this one, and not null, is what makes a setter call
    // undoable.
    CUndoManager* undo() { return song.GetUndoManager(); }
    CEventStream* Stream() { return track->GetEventStream(); }
    // CreateMissing::No means that an index past the end adds no measure. The rows use the result
    // unchecked, so they have to stay within 0 to 3.
    CTrackMeasure* M(int i) { return track->GetMeasure(i, nullptr, CreateMissing::No); }
    // The conductor's measure at the same index, with the same limits: the rows stay within 0 to 3
    // and do not test for null.
    CConductorMeasure* C(int i) { return conductor->GetMeasureAt(i); }
    // The single-voice record of measure 0's first slice.
    CTrackMeasureSliceVoice* Voice() {
        // The slice is made if measure 0 has none at tick 0, with no undo manager, so a row finds
        // it in place before its transaction starts.
        CTrackMeasureSlice* slice = M(0)->FindOrCreateSlice(T(0), nullptr, CreateMissing::Yes);
        // A new record is made on each call, not looked up, so a row calls Voice() once and keeps
        // the pointer. The record is attached to its slice by the constructor and is therefore not
        // added to loose.
        return new CTrackMeasureSliceVoice(nullptr, kVoiceSingle, slice);
    }
    // Objects the song does not own, freed with the world before the song.
    LooseObjects loose;
};

using Row = SetterRow<World>;

using SongS = CSongUndoSnapshot;
using TrackS = CTrackUndoSnapshot;
using PartS = CStaffArrangementUndoSnapshot;
using StaffS = CStaffDescriptionUndoSnapshot;
using MeasureS = CTrackMeasureUndoSnapshot;
using CondS = CConductorMeasureUndoSnapshot;
using EventS = CEventUndoSnapshot;
using NoteOnS = CEventNoteOnUndoSnapshot;
using NoteOffS = CEventNoteOffUndoSnapshot;

// Builds the row for a song setter that takes one string, from a pointer to the setter and a
// pointer to the snapshot field it fills. Song setters with other signatures spell out their own
// lambda.
Case SongText(World& w, void (CSong::*set)(CUndoManager*, const std::string&), std::string SongS::*field) {
    // The setter pointer is captured by value because the lambda runs after this function has
    // returned. A reference to the parameter would dangle by then.
    return One<SongS>(
        "song", &w.song, [set](CSong& s, CUndoManager* u) { (s.*set)(u, "Text"); }, field);
}

// ---- the rows ----

const Row kRows[] = {
    // song
    {"CSong::SetTitle", [](World& w) { return SongText(w, &CSong::SetTitle, &SongS::title); }},
    {"CSong::SetCopyright", [](World& w) { return SongText(w, &CSong::SetCopyright, &SongS::copyright); }},
    {"CSong::SetMusicAuthor", [](World& w) { return SongText(w, &CSong::SetMusicAuthor, &SongS::musicAuthor); }},
    {"CSong::SetArranger", [](World& w) { return SongText(w, &CSong::SetArranger, &SongS::arranger); }},
    {"CSong::SetLyricist", [](World& w) { return SongText(w, &CSong::SetLyricist, &SongS::lyricist); }},
    {"CSong::SetCopyist", [](World& w) { return SongText(w, &CSong::SetCopyist, &SongS::copyist); }},
    {"CSong::SetOtherInformation",
     [](World& w) { return SongText(w, &CSong::SetOtherInformation, &SongS::otherInformation); }},
    {"CSong::SetPageTurnAnticipation",
     [](World& w) {
         // One takes a name for messages, the object to watch, the setter call and the snapshot
         // fields expected to change. Building the row does not run the setter; it runs later,
         // when the check hands the lambda an undo manager.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager* u) { s.SetPageTurnAnticipation(u, 2); },
                           &SongS::pageTurnAnticipation);
     }},
    {"CSong::SetStaffAndSystemGap",
     [](World& w) {
         // One call writes both gaps, so both fields are named. With just one of them listed, the
         // other would be a change the row does not account for.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager* u) { s.SetStaffAndSystemGap(u, 70, 110); },
                           &SongS::staffGap, &SongS::systemGap);
     }},
    {"CSong::SetViewRangeStart",
     [](World& w) {
         // The start goes to 1 and, in the next row, the end to 2, both inside the four measures.
         // Each row names its own end of the range, so moving one end is not expected to move the
         // other.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager* u) { s.SetViewRangeStart(u, 1); },
                           &SongS::viewRangeFirst);
     }},
    {"CSong::SetViewRangeEnd",
     [](World& w) {
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager* u) { s.SetViewRangeEnd(u, 2); },
                           &SongS::viewRangeLast);
     }},
    {"CSong::SetCurrentStaffArrangement",
     [](World& w) {
         // The second part is made here, before the transaction and without an undo manager. Its
         // creation is thus no part of the edit, and undo has just the song's choice of current
         // part to take back.
         auto* other = new CStaffArrangement(nullptr, w.song.GetPartList(), Placement::After);
         // The lambda captures the pointer by value, since the local variable is gone when the
         // setter runs.
         return One<SongS>("song", &w.song,
                           [other](CSong& s, CUndoManager* u) { s.SetCurrentStaffArrangement(u, other); },
                           &SongS::currentPart);
     }},
    {"CSong::SetMeasureNumbering",
     [](World& w) {
         // This setter takes no undo manager, so the lambda leaves its parameter unnamed. The
         // fields must come back on undo all the same, which means the song has to record the
         // change by itself. The rows below that ignore the manager work the same way.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager*) { s.SetMeasureNumbering(2, 5); },
                           &SongS::measureNumberMode, &SongS::measureNumberInterval);
     }},
    {"CSong::SetFirstMeasureNumber",
     [](World& w) {
         // Takes no manager either. The new number has to differ from the song's own first number
         // for the field to count as changed.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager*) { s.SetFirstMeasureNumber(7); },
                           &SongS::firstMeasureNumber);
     }},
    {"CSong::SetCollapseMultiMeasureRests",
     [](World& w) {
         // Switched on here, while the row for resting staves switches its setting off. The value
         // a row sets has to be the opposite of what a new song starts with.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager*) { s.SetCollapseMultiMeasureRests(1); },
                           &SongS::collapseMultiMeasureRests);
     }},
    {"CSong::SetHideRestingStaves",
     [](World& w) {
         // Setting 0 is a change only because a new song starts with resting staves hidden. If
         // that default were turned round, this value would have to follow.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager*) { s.SetHideRestingStaves(0); },
                           &SongS::hideRestingStaves);
     }},
    {"CSong::SetTempoGraphRange",
     [](World& w) {
         // The two bounds are written by one call and saved as two fields, so undo has to bring
         // back both.
         return One<SongS>("song", &w.song, [](CSong& s, CUndoManager*) { s.SetTempoGraphRange(30, 200); },
                           &SongS::tempoGraphLow, &SongS::tempoGraphHigh);
     }},
    {"CSong::SetChordNameDisplayOptions",
     [](World& w) {
         // Starts from default options and alters a single entry, so the saved options differ from
         // the new ones in one place. The snapshot holds them as one field, which is named whole.
         SChordNameDisplayOptions options;
         options.values[2] = 3;
         // The options are captured by copy, because the local object ends when the row has been
         // built.
         return One<SongS>("song", &w.song,
                           [options](CSong& s, CUndoManager*) { s.SetChordNameDisplayOptions(options); },
                           &SongS::chordNameOptions);
     }},
    {"CSong::SetAllOutputDeviceNames",
     [](World& w) {
         // One call on the song reaches both the staff track and the conductor, so two objects are
         // watched and the song itself is not. The cast presents the conductor as the CTrack it
         // is, so that it is watched through the track's snapshot fields like the other.
         return Case{{Watch<TrackS>("track", w.track, &TrackS::outputDeviceName),
                      Watch<TrackS>("conductor", static_cast<CTrack*>(w.conductor), &TrackS::outputDeviceName)},
                     [&w](CUndoManager* u) { w.song.SetAllOutputDeviceNames(u, "Synth"); },
                     {}};
     }},

    // track
    {"CTrack::SetName",
     [](World& w) {
         // The name alone is listed: the short name and the instrument text have setters and rows
         // of their own and are not expected to follow it.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetName(u, "Flute"); },
                            &TrackS::name);
     }},
    {"CTrack::SetShortName",
     [](World& w) {
         // The counterpart of the row above: changing the short name must leave the full name as
         // it is, so just the one field is named.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetShortName(u, "Fl."); },
                            &TrackS::shortName);
     }},
    {"CTrack::SetInstrumentName",
     [](World& w) {
         // The setter and the field differ in name: what SetInstrumentName writes is saved as
         // instrumentText.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetInstrumentName(u, "Flute"); },
                            &TrackS::instrumentText);
     }},
    {"CTrack::SetStaffLineCount",
     [](World& w) {
         // The line count is saved with the track and not with its measures, so no measure is
         // watched here.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetStaffLineCount(u, 1); },
                            &TrackS::staffLineCount);
     }},
    {"CTrack::SetMidiChannel",
     [](World& w) {
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetMidiChannel(u, 3); },
                            &TrackS::midiChannel);
     }},
    {"CTrack::SetSecondChannels",
     [](World& w) {
         // Both extra channels come in one call and are saved in two fields. The track's main
         // channel has its own setter and is not named.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetSecondChannels(u, 4, 5); },
                            &TrackS::secondChannel, &TrackS::thirdChannel);
     }},
    {"CTrack::SetOutputDeviceName",
     [](World& w) {
         // The single-track form of the song-wide device setter above; both end in the same
         // snapshot field.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetOutputDeviceName(u, "Synth"); },
                            &TrackS::outputDeviceName);
     }},
    {"CTrack::SetMuted",
     [](World& w) {
         // No field is named because the mute flag is not part of the track's snapshot. Undo
         // therefore has nothing to give back for it.
         Case c = One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetMuted(u, true); });
         // Pins the omission down: after undo the track is still muted, so the flag reads 1.
         // Adding the flag to the snapshot would mean dropping this check and naming the field in
         // the row.
         c.afterUndo = [&w] { EXPECT_EQ(w.track->IsMuted(), 1) << "the mute flag is left out"; };
         return c;
     }},
    {"CTrack::SetPlayFlag",
     [](World& w) {
         // Unlike the mute flag, the play flag is in the snapshot, so undo restores it and the row
         // names its field.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetPlayFlag(u, true); },
                            &TrackS::playFlag);
     }},
    {"CTrack::SetHideWhenEmpty",
     [](World& w) {
         // Set to false because a new track starts with it on; setting true would change nothing.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetHideWhenEmpty(u, false); },
                            &TrackS::hideWhenEmpty);
     }},
    {"CTrack::SetTranscriptionClef",
     [](World& w) {
         // Another value kept out of the snapshot, so the row names no field and checks the clef
         // by hand afterwards.
         Case c = One<TrackS>("track", w.track,
                              [](CTrack& t, CUndoManager* u) { t.SetTranscriptionClef(u, kClefBass); });
         // After undo the clef is still the bass clef that the setter gave it. The check holds a
         // reference to w, which has to be alive when it runs.
         c.afterUndo = [&w] {
             EXPECT_EQ(w.track->GetTranscriptionClef(), kClefBass) << "the transcription clef is left out";
         };
         return c;
     }},
    {"CTrack::SetTransposition",
     [](World& w) {
         // Each measure keeps its sounding key (G); the written key follows (F).
         w.M(0)->SetKeySignature(nullptr, 1, kKeySharps, /*givenIsWritten=*/false);
         // With one sharp sounding (G), a transposition of 2 writes the part two semitones lower,
         // in F with one flat. So the track's transposition and the measure's written key both
         // change, and undo must restore the two together. The sounding key is not named because
         // it stays.
         return Case{{Watch<TrackS>("track", w.track, &TrackS::transposition),
                      Watch<MeasureS>("measure 0", w.M(0), &MeasureS::writtenKey)},
                     [&w](CUndoManager* u) { w.track->SetTransposition(u, 2); },
                     {}};
     }},
    {"CTrack::SetClefForMeasures",
     [](World& w) {
         // The range 1 to 2 includes both ends. Measures 0 and 3 are watched with no field named,
         // which states that they must not change, so a range that is one too wide on either side
         // would show.
         return Case{{Watch<MeasureS>("measure 0", w.M(0)), Watch<MeasureS>("measure 1", w.M(1), &MeasureS::clef),
                      Watch<MeasureS>("measure 2", w.M(2), &MeasureS::clef), Watch<MeasureS>("measure 3", w.M(3))},
                     [&w](CUndoManager* u) { w.track->SetClefForMeasures(u, 1, 2, kClefAlto); },
                     {}};
     }},
    {"CTrack::SetDrumSettings",
     [](World& w) {
         // Switching a track to drums reaches beyond the track: the clef of its measures changes
         // too. Measure 0 is watched for that, and undo has to restore both objects from one
         // transaction.
         return Case{{Watch<TrackS>("track", w.track, &TrackS::drumFlag, &TrackS::keepPitches, &TrackS::drumKey),
                      Watch<MeasureS>("measure 0", w.M(0), &MeasureS::clef)},
                     [&w](CUndoManager* u) { w.track->SetDrumSettings(u, /*drumFlag=*/true, 5, /*keepPitches=*/true, 38); },
                     {}};
     }},
    {"CTrack::SetNoteheadFromDrumMap",
     [](World& w) {
         // Turned off, since a new track starts with it on. The notehead itself is a separate
         // field with the row that follows.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetNoteheadFromDrumMap(u, false); },
                            &TrackS::noteheadFromDrumMap);
     }},
    {"CTrack::SetDrumNotehead",
     [](World& w) {
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetDrumNotehead(u, 230); },
                            &TrackS::drumNotehead);
     }},
    {"CTrack::SetAccompanimentPartNumber",
     [](World& w) {
         // The part number and the tag in the next row are independent: setting one is not
         // expected to touch the other.
         return One<TrackS>("track", w.track,
                            [](CTrack& t, CUndoManager* u) { t.SetAccompanimentPartNumber(u, 2); },
                            &TrackS::accompanimentPartNumber);
     }},
    {"CTrack::SetAccompanimentPartTag",
     [](World& w) {
         return One<TrackS>("track", w.track,
                            [](CTrack& t, CUndoManager* u) { t.SetAccompanimentPartTag(u, "Bass"); },
                            &TrackS::accompanimentPartTag);
     }},
    {"CTrack::SetVolume",
     [](World& w) {
         // The volume is not a field of the track but the value of a controller event in its
         // stream, so the row plants one at tick 0 with the value 100.
         auto* volume = new CEventControlChange(nullptr, w.Stream(), 0, kControllerVolume, 100, true);
         // The watched object is the event, while the setter is the track's. The lambda therefore
         // ignores the event it is handed and calls w.track; the planted value goes from 100 to 90
         // and back on undo.
         return One<CEventControlChangeUndoSnapshot>(
             "volume", volume, [&w](CEventControlChange&, CUndoManager* u) { w.track->SetVolume(u, 90); },
             &CEventControlChangeUndoSnapshot::value);
     }},
    {"CTrack::SetPan",
     [](World& w) {
         // The same arrangement for pan: the event starts at 64, SetPan gives it 20, and undo has
         // to bring back 64 in that same event.
         auto* pan = new CEventControlChange(nullptr, w.Stream(), 0, kControllerPan, 64, true);
         return One<CEventControlChangeUndoSnapshot>(
             "pan", pan, [&w](CEventControlChange&, CUndoManager* u) { w.track->SetPan(u, 20); },
             &CEventControlChangeUndoSnapshot::value);
     }},
    {"CTrack::SetInstrumentSound",
     [](World& w) {
         // With updateEvents false the change is confined to the track's own bank and program, so
         // no event of the stream is watched.
         return One<TrackS>("track", w.track, [](CTrack& t, CUndoManager* u) { t.SetInstrumentSound(u, 1, 40, /*updateEvents=*/false); },
                            &TrackS::bank, &TrackS::program);
     }},

    // conductor
    {"CConductor::SetMeterVisibility",
     [](World& w) {
         // Measures 1 and 2 are the range, both ends included. Measure 0 is watched with no field
         // named, to show that the setter leaves the measure in front of the range alone.
         return Case{{Watch<CondS>("measure 0", w.C(0)), Watch<CondS>("measure 1", w.C(1), &CondS::meterVisibility),
                      Watch<CondS>("measure 2", w.C(2), &CondS::meterVisibility)},
                     [&w](CUndoManager* u) { w.conductor->SetMeterVisibility(u, 1, 2, kMeterShow); },
                     {}};
     }},
    {"CConductor::SetUpbeat",
     [](World& w) {
         // The conductor passes the flag on to the measure at the given index, so the measure's
         // snapshot is watched and not the conductor's. The measure's own SetUpbeat has a row of
         // its own with the same field.
         return Case{{Watch<CondS>("measure 0", w.C(0), &CondS::upbeat)},
                     [&w](CUndoManager* u) { w.conductor->SetUpbeat(u, 0, true); },
                     {}};
     }},

    // part
    {"CStaffArrangement::SetOwnerList",
     [](World& w) {
         // Clears just the part's pointer to its list. It is no unlinking: the row names neither
         // prev nor next, so the part keeps its neighbours.
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetOwnerList(u, nullptr); },
                           &PartS::ownerList);
     }},
    {"CStaffArrangement::SetName",
     [](World& w) {
         // The name is the one field expected to change, with uniqueness not asked for.
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetName(u, "Score", /*unique=*/false); },
                           &PartS::name);
     }},
    {"CStaffArrangement::SetHorizontalSpacing",
     [](World& w) {
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetHorizontalSpacing(u, 120); },
                           &PartS::horizontalSpacing);
     }},
    {"CStaffArrangement::SetVerticalSpacing",
     [](World& w) {
         // The part has staff and system gaps of its own, apart from the song's. The values match
         // those of the song's row, but they are saved in the part's snapshot.
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetVerticalSpacing(u, 70, 110); },
                           &PartS::staffGap, &PartS::systemGap);
     }},
    {"CStaffArrangement::SetPageOptions",
     [](World& w) {
         // Starts from the options the part already has and alters the gutter alone, so the
         // difference between before and after comes from that one member.
         CPageOptions options = w.part->GetPageOptions();
         options.Gutter = 40;
         return One<PartS>("part", w.part,
                           [options](CStaffArrangement& p, CUndoManager* u) { p.SetPageOptions(u, options); },
                           &PartS::pageOptions);
     }},
    {"CStaffArrangement::SetPortraitOrientation",
     [](World& w) {
         // Takes the opposite of the current orientation instead of assuming a default, so the
         // setter has something to change whichever way the part starts. It is read while the row
         // is built, before the transaction.
         const int portrait = w.part->GetPageOptions().PortraitOrientation ? 0 : 1;
         return One<PartS>("part", w.part,
                           [portrait](CStaffArrangement& p, CUndoManager* u) { p.SetPortraitOrientation(u, portrait); },
                           &PartS::pageOptions);
     }},
    {"CStaffArrangement::SetPaperSize",
     [](World& w) {
         // Page options, orientation, paper size and margins have four setters but one snapshot
         // field. Undo of a single setting restores the options as a whole.
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetPaperSize(u, 9); },
                           &PartS::pageOptions);
     }},
    {"CStaffArrangement::SetMargins",
     [](World& w) {
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) {
                               // The six values differ from one another, so a margin restored into
                               // the wrong place would not pass unnoticed.
                               const int margins[6] = {800, 700, 600, 500, 400, 300};
                               p.SetMargins(u, 1, margins, 0);
                           },
                           &PartS::pageOptions);
     }},
    {"CStaffArrangement::SetFirstPageNumber",
     [](World& w) {
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetFirstPageNumber(u, 3); },
                           &PartS::firstPageNumber);
     }},
    {"CStaffArrangement::SetFirstSystemTop",
     [](World& w) {
         // Names the position alone. The flag for choosing it automatically has its own setter and
         // row, and is not expected to switch off when a position is given.
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetFirstSystemTop(u, 250); },
                           &PartS::firstSystemTop);
     }},
    {"CStaffArrangement::SetAutoFirstSystemTop",
     [](World& w) {
         // Turned off, because a new part starts with the automatic position on.
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetAutoFirstSystemTop(u, false); },
                           &PartS::autoFirstSystemTop);
     }},
    {"CStaffArrangement::SetFixedSystemHeights",
     [](World& w) {
         // The flag and the gap of the next row are separate settings: turning fixed heights on
         // does not change the saved gap.
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetFixedSystemHeights(u, true); },
                           &PartS::fixedSystemHeights);
     }},
    {"CStaffArrangement::SetFixedSystemGap",
     [](World& w) {
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetFixedSystemGap(u, 200); },
                           &PartS::fixedSystemGap);
     }},
    {"CStaffArrangement::SetHiddenObjectTypes",
     [](World& w) {
         // A default set with one type hidden. The snapshot keeps the whole set as a single field,
         // so one altered member is enough to make it differ.
         CHideTypesOfObjects types;
         types.m_HideLyrics = 1;
         return One<PartS>("part", w.part,
                           [types](CStaffArrangement& p, CUndoManager* u) { p.SetHiddenObjectTypes(u, types); },
                           &PartS::hiddenTypes);
     }},
    {"CStaffArrangement::SetHideInstrumentNames",
     [](World& w) {
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetHideInstrumentNames(u, 1); },
                           &PartS::hideInstrumentNames);
     }},
    {"CStaffArrangement::SetShortNameBesideGroupLabel",
     [](World& w) {
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetShortNameBesideGroupLabel(u, true); },
                           &PartS::shortNameBesideGroupLabel);
     }},
    {"CStaffArrangement::SetInstrumentNameAlign",
     [](World& w) {
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetInstrumentNameAlign(u, 2); },
                           &PartS::instrumentNameAlign);
     }},
    {"CStaffArrangement::SetInstrumentNameModes",
     [](World& w) {
         // The four modes travel in one call and are saved in one field, nameModes, so undo brings
         // them back together.
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetInstrumentNameModes(u, 1, 0, 1, 0); },
                           &PartS::nameModes);
     }},
    {"CStaffArrangement::SetShowTransposedPitches",
     [](World& w) {
         // Set to 0 as a new part starts with this on; the same goes for the question about new
         // staves in the next row, which is set to false.
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetShowTransposedPitches(u, 0); },
                           &PartS::showTransposedPitches);
     }},
    {"CStaffArrangement::SetAskAboutNewStaves",
     [](World& w) {
         return One<PartS>("part", w.part,
                           [](CStaffArrangement& p, CUndoManager* u) { p.SetAskAboutNewStaves(u, false); },
                           &PartS::askAboutNewStaves);
     }},
    {"CStaffArrangement::SetBreaksFrozen",
     [](World& w) {
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetBreaksFrozen(u, true); },
                           &PartS::breaksFrozen);
     }},
    {"CStaffArrangement::SetAccompanimentPart",
     [](World& w) {
         // No field is named, since the accompaniment mark is left out of the part's snapshot, as
         // the mute flag is left out of the track's.
         Case c = One<PartS>("part", w.part,
                             [](CStaffArrangement& p, CUndoManager* u) { p.SetAccompanimentPart(u, true); });
         // After undo the mark still reads 1, which records that undo passes it by. If the mark
         // joins the snapshot, this check has to give way to a named field.
         c.afterUndo = [&w] { EXPECT_EQ(w.part->GetAccompanimentPart(), 1) << "the accompaniment mark is left out"; };
         return c;
     }},
    {"CStaffArrangement::SetFontSlot",
     [](World& w) {
         // One slot is changed, but the slots are saved as one field, so undo restores the whole
         // set and not the single entry.
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetFontSlot(u, 3, 7); },
                           &PartS::fontSlots);
     }},
    {"CStaffArrangement::SetBaseFont",
     [](World& w) {
         return One<PartS>("part", w.part, [](CStaffArrangement& p, CUndoManager* u) { p.SetBaseFont(u, 2); },
                           &PartS::baseFont);
     }},

    // staff
    {"CStaffDescription::SetPlays",
     [](World& w) {
         // Set to 0 because a new staff plays. Solo and play-along, which follow, start off and
         // are set to 1.
         return One<StaffS>("staff", w.staff, [](CStaffDescription& s, CUndoManager* u) { s.SetPlays(u, 0); },
                            &StaffS::plays);
     }},
    {"CStaffDescription::SetSolo",
     [](World& w) {
         return One<StaffS>("staff", w.staff, [](CStaffDescription& s, CUndoManager* u) { s.SetSolo(u, 1); },
                            &StaffS::solo);
     }},
    {"CStaffDescription::SetPlayAlong",
     [](World& w) {
         return One<StaffS>("staff", w.staff, [](CStaffDescription& s, CUndoManager* u) { s.SetPlayAlong(u, 1); },
                            &StaffS::playAlong);
     }},
    {"CStaffDescription::SetHiddenState",
     [](World& w) {
         // Names hiddenState, the field that SetTemporaryVisibility in a later row also writes.
         return One<StaffS>("staff", w.staff,
                            [](CStaffDescription& s, CUndoManager* u) { s.SetHiddenState(u, kStaffHiddenForNow); },
                            &StaffS::hiddenState);
     }},
    {"CStaffDescription::SetHideLyrics",
     [](World& w) {
         return One<StaffS>("staff", w.staff, [](CStaffDescription& s, CUndoManager* u) { s.SetHideLyrics(u, 1); },
                            &StaffS::hideLyrics);
     }},
    {"CStaffDescription::SetPitchNamesInNoteheads",
     [](World& w) {
         return One<StaffS>("staff", w.staff,
                            [](CStaffDescription& s, CUndoManager* u) { s.SetPitchNamesInNoteheads(u, 1); },
                            &StaffS::pitchNames);
     }},
    {"CStaffDescription::SetShowCourtesyAccidentals",
     [](World& w) {
         return One<StaffS>("staff", w.staff,
                            [](CStaffDescription& s, CUndoManager* u) { s.SetShowCourtesyAccidentals(u, 1); },
                            &StaffS::courtesyAccidentals);
     }},
    {"CStaffDescription::SetNewStaff",
     [](World& w) {
         return One<StaffS>("staff", w.staff, [](CStaffDescription& s, CUndoManager* u) { s.SetNewStaff(u, 1); },
                            &StaffS::newStaff);
     }},
    {"CStaffDescription::SetFixedStaffSize",
     [](World& w) {
         // Height and gap are set by one call and saved as two fields, so both are named.
         return One<StaffS>("staff", w.staff,
                            [](CStaffDescription& s, CUndoManager* u) { s.SetFixedStaffSize(u, 700, 200); },
                            &StaffS::fixedStaffHeight, &StaffS::fixedStaffGap);
     }},
    {"CStaffDescription::SetStoredWordA",
     [](World& w) {
         return One<StaffS>("staff", w.staff, [](CStaffDescription& s, CUndoManager* u) { s.SetStoredWordA(u, 9); },
                            &StaffS::storedWordA);
     }},
    {"CStaffDescription::SetStoredByteA",
     [](World& w) {
         return One<StaffS>("staff", w.staff, [](CStaffDescription& s, CUndoManager* u) { s.SetStoredByteA(u, 3); },
                            &StaffS::storedByteA);
     }},
    {"CStaffDescription::SetTemporaryVisibility",
     [](World& w) {
         // There is no field for temporary visibility as such: it is folded into hiddenState,
         // together with the lasting states that SetHiddenState takes.
         return One<StaffS>("staff", w.staff,
                            [](CStaffDescription& s, CUndoManager* u) { s.SetTemporaryVisibility(u, false); },
                            &StaffS::hiddenState);
     }},

    // track measure
    {"CTrackMeasure::SetConductorMeasure",
     [](World& w) {
         // Points measure 0 of the track at measure 1 of the conductor. The link is one field of
         // the track measure, and the row watches neither conductor measure. w.C(1) is looked up
         // when the setter runs, through the captured reference.
         return One<MeasureS>("measure", w.M(0),
                              [&w](CTrackMeasure& m, CUndoManager* u) { m.SetConductorMeasure(u, w.C(1)); },
                              &MeasureS::conductorMeasure);
     }},
    {"CTrackMeasure::SetLayoutList",
     [](World& w) {
         // It is not added to loose because the measure takes it over; loose would free it a
         // second time.
         auto* layout = new CLayout();  // the measure's from then on
         return One<MeasureS>("measure", w.M(0),
                              [layout](CTrackMeasure& m, CUndoManager* u) { m.SetLayoutList(u, layout); },
                              &MeasureS::layout);
     }},
    {"CTrackMeasure::SetLayoutItemValue",
     [](World& w) {
         // The item is made before the transaction, so the setter finds it and changes its value.
         // Had the setter to create it, there would be no object to watch from the start.
         CTrackMeasureLayoutItem* item = w.M(0)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // A layout item is its own snapshot type, and its fields are named by position and not by
         // member pointer. Going by the rows, a track measure's item has its part at 0, the next
         // item at 1 and the value at 2. A field added in front would shift the numbers after it.
         return Case{{Watch<CTrackMeasureLayoutItem>("item", item, At{2})},
                     [&w](CUndoManager* u) { w.M(0)->SetLayoutItemValue(u, w.part, 40); },
                     {}};
     }},
    {"CTrackMeasure::SetClef",
     [](World& w) {
         // This is the clef at the start of the measure. A clef change inside a measure is an
         // object with its own snapshot and its own row.
         return One<MeasureS>("measure", w.M(0), [](CTrackMeasure& m, CUndoManager* u) { m.SetClef(u, kClefBass); },
                              &MeasureS::clef);
     }},
    {"CTrackMeasure::SetKeySignature",
     [](World& w) {
         // The key is given as written and the sounding key is worked out from it, so one call
         // changes both fields and undo must restore them as a pair.
         return One<MeasureS>("measure", w.M(0),
                              [](CTrackMeasure& m, CUndoManager* u) { m.SetKeySignature(u, 2, kKeySharps, /*givenIsWritten=*/true); },
                              &MeasureS::writtenKey, &MeasureS::soundingKey);
     }},
    {"CTrackMeasure::SetKeyChangeFlag",
     [](World& w) {
         // Set to false, which is a change because measure 0 starts with the flag on.
         return One<MeasureS>("measure", w.M(0), [](CTrackMeasure& m, CUndoManager* u) { m.SetKeyChangeFlag(u, false); },
                              &MeasureS::keyChange);
     }},
    {"CTrackMeasure::SetSpacingAdjustment",
     [](World& w) {
         return One<MeasureS>("measure", w.M(0),
                              [](CTrackMeasure& m, CUndoManager* u) { m.SetSpacingAdjustment(u, 5); },
                              &MeasureS::spacing);
     }},

    // conductor measure
    {"CConductorMeasure::SetStartTick",
     [](World& w) {
         // Names the start of this one measure. The setter is not expected to change its length or
         // any other saved field of it.
         return One<CondS>("measure", w.C(1), [](CConductorMeasure& m, CUndoManager* u) { m.SetStartTick(u, 1900); },
                           &CondS::startTick);
     }},
    {"CConductorMeasure::SetMeterAndGrouping",
     [](World& w) {
         // Uses the last of the four measures. 3/4 is shorter than 4/4, so the length changes
         // along with the meter, and here no later measure follows whose start would depend on it.
         return One<CondS>("measure", w.C(3),
                           [](CConductorMeasure& m, CUndoManager* u) {
                               const CMeterDef three(3, 4);
                               // The grouping has to fit the new meter, so it is taken from the
                               // meter's own default. The meter, the grouping and the length
                               // derived from them are three saved fields, and all three are
                               // named.
                               m.SetMeterAndGrouping(u, three, three.GetDefaultBeatGrouping());
                           },
                           &CondS::meter, &CondS::grouping, &CondS::length);
     }},
    {"CConductorMeasure::SetBeatGrouping",
     [](World& w) {
         // 2/2 fills a 4/4 measure exactly, so the beats can be grouped that way while meter and
         // length stay as they are. Only the grouping is named.
         return One<CondS>("measure", w.C(0),
                           [](CConductorMeasure& m, CUndoManager* u) { m.SetBeatGrouping(u, CMeterDef(2, 2)); },
                           &CondS::grouping);
     }},
    {"CConductorMeasure::SetDisplayedMeter",
     [](World& w) {
         // Changes what is shown and not what is counted: the measure displays 2/2, while its
         // meter stays 4/4 and is not named here.
         return One<CondS>("measure", w.C(0),
                           [](CConductorMeasure& m, CUndoManager* u) { m.SetDisplayedMeter(u, CMeterDef(2, 2)); },
                           &CondS::displayedMeter);
     }},
    {"CConductorMeasure::SetMeterVisibility",
     [](World& w) {
         // The measure's own setter, for one measure. The conductor's row covers a range and uses
         // the opposite value, kMeterShow.
         return One<CondS>("measure", w.C(0),
                           [](CConductorMeasure& m, CUndoManager* u) { m.SetMeterVisibility(u, kMeterHide); },
                           &CondS::meterVisibility);
     }},
    {"CConductorMeasure::SetUpbeat",
     [](World& w) {
         return One<CondS>("measure", w.C(0), [](CConductorMeasure& m, CUndoManager* u) { m.SetUpbeat(u, true); },
                           &CondS::upbeat);
     }},
    {"CConductorMeasure::SetAccompanimentSection",
     [](World& w) {
         return One<CondS>("measure", w.C(0),
                           [](CConductorMeasure& m, CUndoManager* u) { m.SetAccompanimentSection(u, 2); },
                           &CondS::accompanimentSection);
     }},
    {"CConductorMeasure::SetSpacingPercent",
     [](World& w) {
         // As with the track measure's item, this one exists before the transaction, so the setter
         // alters it instead of adding one.
         CConductorMeasureLayoutItem* item = w.C(0)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // Positions in a conductor measure's item, as the rows use them: 2 spacing, 3 system
         // extent, 4 system offset, 5 page break, 6 system break, 7 keep measure, 8 keep system, 9
         // frozen breaks. A field inserted among them means renumbering the At values behind it.
         return Case{{Watch<CConductorMeasureLayoutItem>("item", item, At{2})},
                     [&w](CUndoManager* u) { w.C(0)->SetSpacingPercent(u, w.part, 120); },
                     {}};
     }},
    {"CConductorMeasure::SetSystemExtent",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(0)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // The measure finds the item for the given part and sets the extent there, so the item is
         // watched and the measure is not.
         return Case{{Watch<CConductorMeasureLayoutItem>("item", item, At{3})},
                     [&w](CUndoManager* u) { w.C(0)->SetSystemExtent(u, w.part, 300); },
                     {}};
     }},
    {"CConductorMeasure::SetSystemOffset",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(0)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return Case{{Watch<CConductorMeasureLayoutItem>("item", item, At{4})},
                     [&w](CUndoManager* u) { w.C(0)->SetSystemOffset(u, w.part, 50); },
                     {}};
     }},
    {"CConductorMeasure::SetPageBreak",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(1)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // A break that is not frozen goes to position 5 alone here, because the item had no
         // system break that it could clear.
         return Case{{Watch<CConductorMeasureLayoutItem>("item", item, At{5})},
                     [&w](CUndoManager* u) { w.C(1)->SetPageBreak(u, w.part, true, /*frozen=*/false); },
                     {}};
     }},
    {"CConductorMeasure::SetSystemBreak",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(1)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // With frozen false the break is kept at position 6. The item's own row for this setter
         // passes true and names position 9 instead.
         return Case{{Watch<CConductorMeasureLayoutItem>("item", item, At{6})},
                     [&w](CUndoManager* u) { w.C(1)->SetSystemBreak(u, w.part, true, /*frozen=*/false); },
                     {}};
     }},
    {"CConductorMeasure::SetKeepMeasureWithPrevious",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(1)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // The two keep-with-previous settings, for a measure here and for a system in the next
         // row, have separate positions, so setting one does not disturb the other.
         return Case{{Watch<CConductorMeasureLayoutItem>("item", item, At{7})},
                     [&w](CUndoManager* u) { w.C(1)->SetKeepMeasureWithPrevious(u, w.part, true, /*frozen=*/false); },
                     {}};
     }},
    {"CConductorMeasure::SetKeepSystemWithPrevious",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(1)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return Case{{Watch<CConductorMeasureLayoutItem>("item", item, At{8})},
                     [&w](CUndoManager* u) { w.C(1)->SetKeepSystemWithPrevious(u, w.part, true, /*frozen=*/false); },
                     {}};
     }},
    {"CConductorMeasure::SetRepeatStart",
     [](World& w) {
         // The previous measure's barline turns into a repeat start.
         CEngraveBarline* barline = w.C(0)->GetOrAddEngraveBarline(nullptr, CreateMissing::Yes);
         // The flag is on measure 1, but the barline that shows it belongs to measure 0. The
         // barline is made beforehand so that the watch has an object to hold on to, and one undo
         // has to restore flag and style in two different objects.
         return Case{{Watch<CondS>("measure", w.C(1), &CondS::repeatStart),
                      Watch<CEngraveBarlineUndoSnapshot>("barline", barline, &CEngraveBarlineUndoSnapshot::style)},
                     [&w](CUndoManager* u) { w.C(1)->SetRepeatStart(u, true, /*recompile=*/false); },
                     {}};
     }},
    {"CConductorMeasure::SetRepeatEnd",
     [](World& w) {
         // The end of a repeat shows in the measure's own barline, so here it is taken from
         // measure 1 and not from the measure before, as for the start.
         CEngraveBarline* barline = w.C(1)->GetOrAddEngraveBarline(nullptr, CreateMissing::Yes);
         return Case{{Watch<CondS>("measure", w.C(1), &CondS::repeatEnd),
                      Watch<CEngraveBarlineUndoSnapshot>("barline", barline, &CEngraveBarlineUndoSnapshot::style)},
                     [&w](CUndoManager* u) { w.C(1)->SetRepeatEnd(u, true, /*recompile=*/false); },
                     {}};
     }},
    {"CConductorMeasure::SetEndingMask",
     [](World& w) {
         // Names the mask alone. The length of the ending and its open end are separate fields
         // with setters of their own, covered by the next two rows.
         return One<CondS>("measure", w.C(1), [](CConductorMeasure& m, CUndoManager* u) { m.SetEndingMask(u, 1, /*recompile=*/false); },
                           &CondS::endingMask);
     }},
    {"CConductorMeasure::SetEndingLength",
     [](World& w) {
         return One<CondS>("measure", w.C(1), [](CConductorMeasure& m, CUndoManager* u) { m.SetEndingLength(u, 2); },
                           &CondS::endingLength);
     }},
    {"CConductorMeasure::SetOpenEnding",
     [](World& w) {
         return One<CondS>("measure", w.C(1), [](CConductorMeasure& m, CUndoManager* u) { m.SetOpenEnding(u, true); },
                           &CondS::openEnding);
     }},
    {"CConductorMeasure::SetHandEdited",
     [](World& w) {
         return One<CondS>("measure", w.C(1), [](CConductorMeasure& m, CUndoManager* u) { m.SetHandEdited(u, true); },
                           &CondS::handEdited);
     }},

    // layout items
    {"CConductorMeasureLayoutItem::SetPageBreak",
     [](World& w) {
         // A page break clears a system break.
         CConductorMeasureLayoutItem* item = w.C(2)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // Sets the system break first, without an undo manager, so that it is part of the state
         // before the edit. Without this line there would be nothing for the page break to clear.
         item->SetSystemBreak(nullptr, true, /*frozen=*/false);
         // The page break at position 5 goes on and the system break at 6 goes off in one call.
         // Undo has to reverse both: clearing the page break without bringing the system break
         // back would lose the user's earlier break.
         return One<CConductorMeasureLayoutItem>(
             "item", item, [](CConductorMeasureLayoutItem& i, CUndoManager* u) { i.SetPageBreak(u, true, /*frozen=*/false); }, At{5},
             At{6});
     }},
    {"CConductorMeasureLayoutItem::SetSystemBreak",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(2)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // A frozen break is recorded apart from an ordinary one, so position 6 is not named and
         // has to stay as it was.
         return One<CConductorMeasureLayoutItem>(
             "item", item, [](CConductorMeasureLayoutItem& i, CUndoManager* u) { i.SetSystemBreak(u, true, /*frozen=*/true); },
             At{9});  // frozen: only the frozen-break bits
     }},
    {"CConductorMeasureLayoutItem::SetKeepMeasureWithPrevious",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(2)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         // Calls the item directly, where the earlier row went through the measure; both lead to
         // position 7.
         return One<CConductorMeasureLayoutItem>(
             "item", item,
             [](CConductorMeasureLayoutItem& i, CUndoManager* u) { i.SetKeepMeasureWithPrevious(u, true, /*frozen=*/false); }, At{7});
     }},
    {"CConductorMeasureLayoutItem::SetKeepSystemWithPrevious",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(2)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return One<CConductorMeasureLayoutItem>(
             "item", item,
             [](CConductorMeasureLayoutItem& i, CUndoManager* u) { i.SetKeepSystemWithPrevious(u, true, /*frozen=*/false); }, At{8});
     }},
    {"CConductorMeasureLayoutItem::SetSpacingPercent",
     [](World& w) {
         // The same position as in the measure's SetSpacingPercent row, reached here without the
         // measure looking up the item.
         CConductorMeasureLayoutItem* item = w.C(2)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return One<CConductorMeasureLayoutItem>(
             "item", item, [](CConductorMeasureLayoutItem& i, CUndoManager* u) { i.SetSpacingPercent(u, 90); },
             At{2});
     }},
    {"CConductorMeasureLayoutItem::SetSystemExtent",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(2)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return One<CConductorMeasureLayoutItem>(
             "item", item, [](CConductorMeasureLayoutItem& i, CUndoManager* u) { i.SetSystemExtent(u, 300); },
             At{3});
     }},
    {"CConductorMeasureLayoutItem::SetSystemOffset",
     [](World& w) {
         CConductorMeasureLayoutItem* item = w.C(2)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return One<CConductorMeasureLayoutItem>(
             "item", item, [](CConductorMeasureLayoutItem& i, CUndoManager* u) { i.SetSystemOffset(u, 40); },
             At{4});
     }},
    {"CTrackMeasureLayoutItem::SetStaffOffset",
     [](World& w) {
         // Position 2 is also what CTrackMeasure::SetLayoutItemValue writes, so the measure's
         // layout value is this staff offset.
         CTrackMeasureLayoutItem* item = w.M(1)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return One<CTrackMeasureLayoutItem>(
             "item", item, [](CTrackMeasureLayoutItem& i, CUndoManager* u) { i.SetStaffOffset(u, 30); }, At{2});
     }},
    {"CLayoutItem::SetPart",
     [](World& w) {
         // The setter belongs to the base class, so a track measure's item can stand for the other
         // kinds. The item loses its part but stays where it is in the measure's list: the next
         // link is not named.
         CTrackMeasureLayoutItem* item = w.M(1)->FindLayoutItem(w.part, CreateMissing::Yes, nullptr);
         return One<CTrackMeasureLayoutItem>(
             "item", item, [](CTrackMeasureLayoutItem& i, CUndoManager* u) { i.SetPart(u, nullptr); }, At{0});
     }},
    {"CLayoutItem::SetNext",
     [](World& w) {
         // Neither item belongs to a measure, so the song would not free them; loose does. It is
         // declared last in World and is therefore destroyed first, while the song and the part
         // that the items refer to still exist.
         auto* item = w.loose.Add(new CTrackMeasureLayoutItem(nullptr, w.part));
         auto* next = w.loose.Add(new CTrackMeasureLayoutItem(nullptr, w.part));
         return One<CTrackMeasureLayoutItem>(
             "item", item, [next](CTrackMeasureLayoutItem& i, CUndoManager* u) { i.SetNext(u, next); }, At{1});
     }},

    // play order, spacing, barlines, zones
    {"CBranchInstruction::SetNext",
     [](World& w) {
         // Both instructions stand outside the song's own play order and are handed to loose.
         // Setting the link changes a alone; b is just the target.
         auto* a = w.loose.Add(new CBranchInstruction(nullptr, 0, 2, "A", 1, 1));
         auto* b = w.loose.Add(new CBranchInstruction(nullptr, 0, 3, "B", 1, 1));
         return One<CBranchInstructionUndoSnapshot>(
             "instruction", a, [b](CBranchInstruction& i, CUndoManager* u) { i.SetNext(u, b); },
             &CBranchInstructionUndoSnapshot::next);
     }},
    {"CBranchInstruction::SetContinuation",
     [](World& w) {
         auto* a = w.loose.Add(new CBranchInstruction(nullptr, 0, 2, "A", 1, 1));
         // Continuation, pass and label each have a field, so these rows can share the same
         // starting instruction and differ in the setter alone.
         return One<CBranchInstructionUndoSnapshot>(
             "instruction", a, [](CBranchInstruction& i, CUndoManager* u) { i.SetContinuation(u, kContinueAtSongEnd); },
             &CBranchInstructionUndoSnapshot::continuation);
     }},
    {"CBranchInstruction::SetPass",
     [](World& w) {
         auto* a = w.loose.Add(new CBranchInstruction(nullptr, 0, 2, "A", 1, 1));
         return One<CBranchInstructionUndoSnapshot>(
             "instruction", a, [](CBranchInstruction& i, CUndoManager* u) { i.SetPass(u, 2); },
             &CBranchInstructionUndoSnapshot::pass);
     }},
    {"CBranchInstruction::SetLabel",
     [](World& w) {
         // The label goes from A to Coda. The snapshot has to hold the old text itself for undo to
         // bring it back.
         auto* a = w.loose.Add(new CBranchInstruction(nullptr, 0, 2, "A", 1, 1));
         return One<CBranchInstructionUndoSnapshot>(
             "instruction", a, [](CBranchInstruction& i, CUndoManager* u) { i.SetLabel(u, "Coda"); },
             &CBranchInstructionUndoSnapshot::label);
     }},
    {"CConductorMeasureHorzSpace::SetAmount",
     [](World& w) {
         auto* space = w.loose.Add(new CConductorMeasureHorzSpace(nullptr, 10, T(0), T(480), nullptr));
         return One<CConductorMeasureHorzSpaceUndoSnapshot>(
             "space", space, [](CConductorMeasureHorzSpace& s, CUndoManager* u) { s.SetAmount(u, 20); },
             &CConductorMeasureHorzSpaceUndoSnapshot::amount);
     }},
    {"CConductorMeasureHorzSpace::SetRange",
     [](World& w) {
         // Both ends move, from 0 to 480 into 240 to 960, so both fields are named. If one end
         // stayed where it was, its field could not be listed as changed.
         auto* space = w.loose.Add(new CConductorMeasureHorzSpace(nullptr, 10, T(0), T(480), nullptr));
         return One<CConductorMeasureHorzSpaceUndoSnapshot>(
             "space", space, [](CConductorMeasureHorzSpace& s, CUndoManager* u) { s.SetRange(u, T(240), T(960)); },
             &CConductorMeasureHorzSpaceUndoSnapshot::from, &CConductorMeasureHorzSpaceUndoSnapshot::to);
     }},
    {"CConductorMeasureHorzSpace::SetNext",
     [](World& w) {
         // The two spaces cover 0 to 480 and 960 to 1440, so they follow each other in order
         // without overlapping. The link is set by hand, and the later space is not changed by it.
         auto* space = w.loose.Add(new CConductorMeasureHorzSpace(nullptr, 10, T(0), T(480), nullptr));
         auto* next = w.loose.Add(new CConductorMeasureHorzSpace(nullptr, 10, T(960), T(1440), nullptr));
         return One<CConductorMeasureHorzSpaceUndoSnapshot>(
             "space", space, [next](CConductorMeasureHorzSpace& s, CUndoManager* u) { s.SetNext(u, next); },
             &CConductorMeasureHorzSpaceUndoSnapshot::next);
     }},
    {"CEngraveBarline::SetStyle",
     [](World& w) {
         // Makes the barline before the transaction, as the watch needs an object that is there
         // from the start.
         CEngraveBarline* barline = w.C(0)->GetOrAddEngraveBarline(nullptr, CreateMissing::Yes);
         return One<CEngraveBarlineUndoSnapshot>(
             "barline", barline, [](CEngraveBarline& b, CUndoManager* u) { b.SetStyle(u, kBarlineDotted); },
             &CEngraveBarlineUndoSnapshot::style);
     }},
    {"CEngraveBarline::SetStyleWords",
     [](World& w) {
         CEngraveBarline* barline = w.C(0)->GetOrAddEngraveBarline(nullptr, CreateMissing::Yes);
         return One<CEngraveBarlineUndoSnapshot>("barline", barline,
                                                 [](CEngraveBarline& b, CUndoManager* u) {
                                                     // The three words are saved together in the field
                                                     // style, the same one that SetStyle fills from a
                                                     // single value. The array lives as long as the call
                                                     // does.
                                                     const int words[3] = {kBarlineFinal, 1, 2};
                                                     b.SetStyleWords(u, words);
                                                 },
                                                 &CEngraveBarlineUndoSnapshot::style);
     }},
    {"CEngraveAdjustmentBarline::SetNext",
     [](World& w) {
         // The two marks sit at different positions, 0 and 480, and are linked by hand. They are
         // given to loose because no measure holds them.
         auto* mark = w.loose.Add(new CEngraveAdjustmentBarline(nullptr, nullptr, T(0), 1, 0));
         auto* next = w.loose.Add(new CEngraveAdjustmentBarline(nullptr, nullptr, T(480), 1, 0));
         return One<CEngraveAdjustmentBarlineUndoSnapshot>(
             "mark", mark, [next](CEngraveAdjustmentBarline& b, CUndoManager* u) { b.SetNext(u, next); },
             &CEngraveAdjustmentBarlineUndoSnapshot::next);
     }},
    {"CEngraveAdjustmentBarline::SetMeters",
     [](World& w) {
         auto* mark = w.loose.Add(new CEngraveAdjustmentBarline(nullptr, nullptr, T(0), 1, 0));
         return One<CEngraveAdjustmentBarlineUndoSnapshot>(
             "mark", mark,
             [](CEngraveAdjustmentBarline& b, CUndoManager* u) { b.SetMeters(u, CMeterDef(3, 4), CMeterDef(3, 4)); },
             &CEngraveAdjustmentBarlineUndoSnapshot::meter, &CEngraveAdjustmentBarlineUndoSnapshot::grouping);
     }},
    {"CTrackMeasureZone::SetStart",
     [](World& w) {
         // Works on the zone the measure already has, so nothing needs to be built first. The zone
         // has its own snapshot, and the measure is not watched.
         return One<CTrackMeasureZoneUndoSnapshot>(
             "zone", w.M(0)->GetFirstZone(),
             [](CTrackMeasureZone& z, CUndoManager* u) { z.SetStart(u, T(480)); },
             &CTrackMeasureZoneUndoSnapshot::start);
     }},
    {"CTrackMeasureZone::SetVoiceGroup",
     [](World& w) {
         // Start, voice group and tuplet number are independent fields of one zone; each of the
         // three rows names just its own.
         return One<CTrackMeasureZoneUndoSnapshot>(
             "zone", w.M(0)->GetFirstZone(),
             [](CTrackMeasureZone& z, CUndoManager* u) { z.SetVoiceGroup(u, kVoiceUpper); },
             &CTrackMeasureZoneUndoSnapshot::voiceGroup);
     }},
    {"CTrackMeasureZone::SetTupletNumber",
     [](World& w) {
         return One<CTrackMeasureZoneUndoSnapshot>(
             "zone", w.M(0)->GetFirstZone(), [](CTrackMeasureZone& z, CUndoManager* u) { z.SetTupletNumber(u, 3); },
             &CTrackMeasureZoneUndoSnapshot::tupletNumber);
     }},

    {"CTrackMidMeasureClef::SetClef",
     [](World& w) {
         // Built with the measure as its place, so it is not added to loose. It starts as a bass
         // clef and turns into an alto clef.
         auto* clef = new CTrackMidMeasureClef(nullptr, T(480), kClefBass, w.M(0));
         // The measure is watched with no field named: changing a clef inside it must leave the
         // measure's own saved fields, its opening clef among them, untouched.
         return Case{{Watch<CTrackMidMeasureClefSnapshot>("clef", clef, &CTrackMidMeasureClefSnapshot::clef),
                      Watch<MeasureS>("measure", w.M(0))},
                     [clef](CUndoManager*) { clef->SetClef(kClefAlto); },
                     {}};
     }},
    {"CTrackMeasureSliceVoice::SetRestMark",
     [](World& w) {
         // The three rest and tie setters take no undo manager, yet undo has to restore what they
         // change. Each row asks for the voice once, because a second call to Voice() would make a
         // second record.
         CTrackMeasureSliceVoice* voice = w.Voice();
         return One<CTrackMeasureSliceVoiceUndoSnapshot>(
             "voice", voice, [](CTrackMeasureSliceVoice& v, CUndoManager*) { v.SetRestMark(2); },
             &CTrackMeasureSliceVoiceUndoSnapshot::restMark);
     }},
    {"CTrackMeasureSliceVoice::SetHiddenRest",
     [](World& w) {
         CTrackMeasureSliceVoice* voice = w.Voice();
         return One<CTrackMeasureSliceVoiceUndoSnapshot>(
             "voice", voice, [](CTrackMeasureSliceVoice& v, CUndoManager*) { v.SetHiddenRest(1); },
             &CTrackMeasureSliceVoiceUndoSnapshot::hiddenRest);
     }},
    {"CTrackMeasureSliceVoice::SetCollapsedTie",
     [](World& w) {
         CTrackMeasureSliceVoice* voice = w.Voice();
         return One<CTrackMeasureSliceVoiceUndoSnapshot>(
             "voice", voice, [](CTrackMeasureSliceVoice& v, CUndoManager*) { v.SetCollapsedTie(1); },
             &CTrackMeasureSliceVoiceUndoSnapshot::collapsedTie);
     }},
    {"CListStaffArrangement::LinkPart",
     [](World& w) {
         // A second part at the tail: the list, the old tail and the part take their links.
         CListStaffArrangement* list = w.song.GetPartList();
         // Made with no list, so that it is not linked yet; the linking itself is the edit under
         // test.
         auto* part = new CStaffArrangement(nullptr, nullptr, Placement::After);
         // Three objects change together: the list gets a new tail and count, the old tail a next,
         // and the new part a prev. GetTail() is read while the row is built, so it gives the tail
         // from before the linking. Undoing just some of the links would leave the list broken.
         return Case{{Watch<CListStaffArrangementUndoSnapshot>("list", list, &CListStaffArrangementUndoSnapshot::tail,
                                                                &CListStaffArrangementUndoSnapshot::count),
                      Watch<PartS>("old tail", list->GetTail(), &PartS::next),
                      Watch<PartS>("new part", part, &PartS::prev)},
                     [list, part](CUndoManager* u) { list->LinkPart(u, part, Placement::After); },
                     {}};
     }},

    // options and fonts of the song
    {"CPickupBeatsOptions::SetOptions",
     [](World& w) {
         // The setter takes eight values, but the row names three fields. The other five arguments
         // repeat what a new song's options hold, so a changed default there would call for a
         // change here. The options object serves as its own snapshot type.
         return One<CPickupBeatsOptions>(
             "pickup options", w.song.GetPickupOptions(),
             [](CPickupBeatsOptions& o, CUndoManager* u) { o.SetOptions(u, 2, 1, 1, 1, 1, 1, 1, 3); },
             &CPickupBeatsOptions::m_additionalPickupBeats, &CPickupBeatsOptions::m_fullMeasures,
             &CPickupBeatsOptions::m_practicePickupMeasures);
     }},
    {"CFontDescription::InheritFrom",
     [](World& w) {
         auto* font = w.loose.Add(new CFontDescription(nullptr, 0, "", 120, 700, 0));
         // This is a local object, so the lambda keeps a copy of it for the later call. The two
         // fonts also differ in their numbers, 120 against 100 and 700 against 400, but only the
         // face is named: the font keeps its own numbers when it inherits.
         CFontDescription base(nullptr, 0, "Serif", 100, 400, 0);
         return One<CFontDescription>(
             "font", font, [base](CFontDescription& f, CUndoManager* u) { f.InheritFrom(u, base); },
             &CFontDescription::m_face);
     }},

    // events
    {"CMidiEvent::SetTime",
     [](World& w) {
         // Tick 10 is still before the note-off at 480, so the order of the stream holds and the
         // tick alone changes. The field comes from the base event snapshot and is read through
         // the note-on's.
         return One<NoteOnS>("note-on", w.note, [](CEventNoteOn& e, CUndoManager* u) { e.SetTime(u, 10, false); },
                             &EventS::tick);
     }},
    {"CMidiEvent::MoveToTime",
     [](World& w) {
         // Past its note-off: both change places in the stream.
         CEventNoteOff* off = w.note->GetNoteOff();
         // Before, the stream runs note-on at 0, note-off at 480; after, note-off at 480, note-on
         // at 960. Head and tail trade places, and so do the links of both events. The note-off's
         // tick is not named, because it stays at 480 even though its note-on now comes later.
         return Case{{Watch<NoteOnS>("note-on", w.note, &EventS::tick, &EventS::next, &EventS::prev),
                      Watch<NoteOffS>("note-off", off, &EventS::next, &EventS::prev),
                      Watch<CEventStreamUndoSnapshot>("stream", w.Stream(), &CEventStreamUndoSnapshot::head,
                                                      &CEventStreamUndoSnapshot::tail)},
                     [&w](CUndoManager* u) { w.note->MoveToTime(u, 960); },
                     {}};
     }},
    {"CEventNoteOn::SetNoteTime",
     [](World& w) {
         // Moves the start of the note without its end: the row names the note-on's tick and does
         // not watch the note-off.
         return One<NoteOnS>("note-on", w.note,
                             [](CEventNoteOn& e, CUndoManager* u) { e.SetNoteTime(u, 20, false); }, &EventS::tick);
     }},
    {"CEventNoteOn::SetNoteOffTime",
     [](World& w) {
         // The call is made on the note-on but the change lands in its note-off, which goes from
         // 480 to 720. So the note-off is the watched object and the lambda leaves its own
         // parameter unused.
         return One<NoteOffS>("note-off", w.note->GetNoteOff(),
                              [&w](CEventNoteOff&, CUndoManager* u) { w.note->SetNoteOffTime(u, 720, false); },
                              &EventS::tick);
     }},
    {"CEventNoteOn::SetOffVelocity",
     [](World& w) {
         // Again set through the note-on and saved in the note-off, from 64 to 30. The row for
         // SetReleaseVelocity reaches the same field directly.
         return One<NoteOffS>(
             "note-off", w.note->GetNoteOff(),
             [&w](CEventNoteOff&, CUndoManager* u) { w.note->SetOffVelocity(u, 30); },
             &NoteOffS::releaseVelocity);
     }},
    {"CEventNoteOn::SetPitch",
     [](World& w) {
         // Changes the pitch of the note-on from 60 to 62. The note-off is not watched, as the
         // pitch is saved in the note-on's snapshot.
         return One<NoteOnS>("note-on", w.note,
                                              [](CEventNoteOn& e, CUndoManager* u) { e.SetPitch(u, 62); },
                                              &NoteOnS::pitch);
     }},
    {"CEventNoteOn::SetVelocity",
     [](World& w) {
         return One<NoteOnS>("note-on", w.note,
                                              [](CEventNoteOn& e, CUndoManager* u) { e.SetVelocity(u, 100); },
                                              &NoteOnS::velocity);
     }},
    {"CEventOneToManyEngrave::SetFirstPiece",
     [](World& w) {
         // The setter comes from a base class and is tried on a note-on. After redo the note still
         // points at w.piece, which is why the piece has to outlive the song.
         return One<NoteOnS>("note-on", w.note,
                             [&w](CEventNoteOn& e, CUndoManager* u) { e.SetFirstPiece(u, &w.piece); },
                             &NoteOnS::firstPiece);
     }},
    {"CEventNoteOff::SetReleaseVelocity",
     [](World& w) {
         return One<NoteOffS>(
             "note-off", w.note->GetNoteOff(),
             [](CEventNoteOff& e, CUndoManager* u) { e.SetReleaseVelocity(u, 20); },
             &NoteOffS::releaseVelocity);
     }},
    {"CEventControlChange::SetValue",
     [](World& w) {
         // Placed at tick 240, between the note's two events, and owned by the stream, so the row
         // does not free it.
         auto* e = new CEventControlChange(nullptr, w.Stream(), 240, 1, 20, true);
         return One<CEventControlChangeUndoSnapshot>(
             "control change", e, [](CEventControlChange& c, CUndoManager* u) { c.SetValue(u, 90); },
             &CEventControlChangeUndoSnapshot::value);
     }},
    {"CEventControlChange::SetDefaultValue",
     [](World& w) {
         // The value starts at 20, away from the default of controller 10, so that going back to
         // the default is a change to undo.
         auto* e = new CEventControlChange(nullptr, w.Stream(), 240, 10, 20, true);
         return One<CEventControlChangeUndoSnapshot>(
             "control change", e, [](CEventControlChange& c, CUndoManager* u) { c.SetDefaultValue(u); },
             &CEventControlChangeUndoSnapshot::value);
     }},
    {"CEventRPNorNRPN::SetDataValue",
     [](World& w) {
         // Changes the data and not the parameter it applies to; the parameter has its own setter
         // two rows below.
         auto* e = new CEventRPNorNRPN(nullptr, w.Stream(), 240, 101, 0, 256, false, true);
         return One<CEventRPNorNRPNUndoSnapshot>(
             "RPN", e, [](CEventRPNorNRPN& r, CUndoManager* u) { r.SetDataValue(u, 512); },
             &CEventRPNorNRPNUndoSnapshot::dataValue);
     }},
    {"CEventRPNorNRPN::SetAwaitingLowHalf",
     [](World& w) {
         auto* e = new CEventRPNorNRPN(nullptr, w.Stream(), 240, 101, 0, 256, false, true);
         return One<CEventRPNorNRPNUndoSnapshot>(
             "RPN", e, [](CEventRPNorNRPN& r, CUndoManager* u) { r.SetAwaitingLowHalf(u, true); },
             &CEventRPNorNRPNUndoSnapshot::awaitingLowHalf);
     }},
    {"CEventRPNorNRPN::SetParameter",
     [](World& w) {
         // The parameter number is saved in the field called value, while the data sits in
         // dataValue. Mixing the two up would restore the wrong one.
         auto* e = new CEventRPNorNRPN(nullptr, w.Stream(), 240, 101, 0, 256, false, true);
         return One<CEventRPNorNRPNUndoSnapshot>(
             "RPN", e, [](CEventRPNorNRPN& r, CUndoManager* u) { r.SetParameter(u, 2); },
             &CEventRPNorNRPNUndoSnapshot::value);
     }},
    {"CEventRPNorNRPN::SetDefaultValue",
     [](World& w) {
         // Built with 1 where the other RPN rows have 0, because the default resets the parameter
         // as well as the data. Both have to start away from it for both fields to change.
         auto* e = new CEventRPNorNRPN(nullptr, w.Stream(), 240, 101, 1, 256, false, true);
         return One<CEventRPNorNRPNUndoSnapshot>(
             "RPN", e, [](CEventRPNorNRPN& r, CUndoManager* u) { r.SetDefaultValue(u); },
             &CEventRPNorNRPNUndoSnapshot::value, &CEventRPNorNRPNUndoSnapshot::dataValue);
     }},
    {"CEventPitchBend::SetBytes",
     [](World& w) {
         // Both bytes move, the low one from 0 to 5 and the high one from 64 to 70, so both are
         // named.
         auto* e = new CEventPitchBend(nullptr, w.Stream(), 240, 0, 64, true);
         return One<CEventPitchBendUndoSnapshot>(
             "pitch bend", e, [](CEventPitchBend& b, CUndoManager* u) { b.SetBytes(u, 5, 70); },
             &CEventPitchBendUndoSnapshot::lsb, &CEventPitchBendUndoSnapshot::msb);
     }},
    {"CEventPitchBend::SetValue",
     [](World& w) {
         // 128 is a whole step of the high byte: its low seven bits are 0, the same as the event's
         // low byte already has. So msb changes and lsb does not. A value such as 130 would change
         // lsb too and need it in the list.
         auto* e = new CEventPitchBend(nullptr, w.Stream(), 240, 0, 64, true);
         return One<CEventPitchBendUndoSnapshot>(
             "pitch bend", e, [](CEventPitchBend& b, CUndoManager* u) { b.SetValue(u, 128); },
             &CEventPitchBendUndoSnapshot::msb);
     }},
    {"CEventPitchBend::SetDefaultValue",
     [](World& w) {
         // Starts at 5 and 70 because the centre of a MIDI pitch bend is 0 and 64; from there both
         // bytes have something to go back to.
         auto* e = new CEventPitchBend(nullptr, w.Stream(), 240, 5, 70, true);
         return One<CEventPitchBendUndoSnapshot>(
             "pitch bend", e, [](CEventPitchBend& b, CUndoManager* u) { b.SetDefaultValue(u); },
             &CEventPitchBendUndoSnapshot::lsb, &CEventPitchBendUndoSnapshot::msb);
     }},
    {"CEventPressure::SetValue",
     [](World& w) {
         // Key pressure carries a key as well as an amount. This row changes the amount from 40 to
         // 80 and leaves key 60 alone.
         auto* e = new CEventPressure(nullptr, w.Stream(), 240, CEventPressure::kKeyPressure, 60, 40, true);
         return One<CEventPressureUndoSnapshot>(
             "pressure", e, [](CEventPressure& p, CUndoManager* u) { p.SetValue(u, 80); },
             &CEventPressureUndoSnapshot::value);
     }},
    {"CEventPressure::SetPressureKey",
     [](World& w) {
         auto* e = new CEventPressure(nullptr, w.Stream(), 240, CEventPressure::kKeyPressure, 60, 40, true);
         return One<CEventPressureUndoSnapshot>(
             "pressure", e, [](CEventPressure& p, CUndoManager* u) { p.SetPressureKey(u, 64); },
             &CEventPressureUndoSnapshot::key);
     }},
    {"CEventPressure::SetDefaultValue",
     [](World& w) {
         // The default resets the key together with the amount, so both fields are named, where
         // the two rows above change one each.
         auto* e = new CEventPressure(nullptr, w.Stream(), 240, CEventPressure::kKeyPressure, 60, 40, true);
         return One<CEventPressureUndoSnapshot>(
             "pressure", e, [](CEventPressure& p, CUndoManager* u) { p.SetDefaultValue(u); },
             &CEventPressureUndoSnapshot::key, &CEventPressureUndoSnapshot::value);
     }},
    {"CEventProgramChange::SetProgram",
     [](World& w) {
         auto* e = new CEventProgramChange(nullptr, w.Stream(), 240, 5, true);
         return One<CEventProgramChangeUndoSnapshot>(
             "program change", e, [](CEventProgramChange& p, CUndoManager* u) { p.SetProgram(u, 40); },
             &CEventProgramChangeUndoSnapshot::program);
     }},
    {"CEventKeySig::SetKey",
     [](World& w) {
         // Key signatures go into the conductor's stream, not the track's. Starting without
         // accidentals, three flats change the kind as well as the count.
         auto* e = new CEventKeySig(nullptr, w.conductor->GetEventStream(), 0, 0, kKeyNoAccidentals, true);
         return One<CEventKeySigUndoSnapshot>(
             "key signature", e, [](CEventKeySig& k, CUndoManager* u) { k.SetKey(u, 3, kKeyFlats); },
             &CEventKeySigUndoSnapshot::count, &CEventKeySigUndoSnapshot::kind);
     }},
    {"CEventKeySig::SetMode",
     [](World& w) {
         // Switching to minor leaves count and kind alone, so the mode is the single field named.
         auto* e = new CEventKeySig(nullptr, w.conductor->GetEventStream(), 0, 0, kKeyNoAccidentals, true);
         return One<CEventKeySigUndoSnapshot>(
             "key signature", e, [](CEventKeySig& k, CUndoManager* u) { k.SetMode(u, CEventKeySig::kMinor); },
             &CEventKeySigUndoSnapshot::mode);
     }},
    {"CEventInstrumentSoundChange::SetBankProgram",
     [](World& w) {
         // Starts as a key switch on purpose: turning it into a bank and program change alters the
         // type, then value from key 36 to bank 2, and program from 0 to 40.
         auto* e = new CEventInstrumentSoundChange(nullptr, w.Stream(), 240, CEventInstrumentSoundChange::kKeySwitch,
                                                   36, 0, nullptr, nullptr);
         return One<CEventInstrumentSoundChangeUndoSnapshot>(
             "sound change", e,
             [](CEventInstrumentSoundChange& s, CUndoManager* u) { s.SetBankProgram(u, 2, 40); },
             &CEventInstrumentSoundChangeUndoSnapshot::type, &CEventInstrumentSoundChangeUndoSnapshot::value,
             &CEventInstrumentSoundChangeUndoSnapshot::program);
     }},
    {"CEventInstrumentSoundChange::SetKeySwitch",
     [](World& w) {
         // The opposite direction. The type changes and value goes from bank 1 to key 36, but the
         // program is not named: the 5 stays behind, unused by a key switch, and undo does not
         // have to restore it.
         auto* e = new CEventInstrumentSoundChange(nullptr, w.Stream(), 240,
                                                   CEventInstrumentSoundChange::kBankProgram, 1, 5, nullptr, nullptr);
         return One<CEventInstrumentSoundChangeUndoSnapshot>(
             "sound change", e, [](CEventInstrumentSoundChange& s, CUndoManager* u) { s.SetKeySwitch(u, 36); },
             &CEventInstrumentSoundChangeUndoSnapshot::type, &CEventInstrumentSoundChangeUndoSnapshot::value);
     }},
    {"CEventInstrumentSoundChange::SetChannelSwitch",
     [](World& w) {
         // As with the key switch, type and value change and the old program number is left in
         // place. What value means depends on the type, so the two have to be restored together.
         auto* e = new CEventInstrumentSoundChange(nullptr, w.Stream(), 240,
                                                   CEventInstrumentSoundChange::kBankProgram, 1, 5, nullptr, nullptr);
         return One<CEventInstrumentSoundChangeUndoSnapshot>(
             "sound change", e, [](CEventInstrumentSoundChange& s, CUndoManager* u) { s.SetChannelSwitch(u, 4); },
             &CEventInstrumentSoundChangeUndoSnapshot::type, &CEventInstrumentSoundChangeUndoSnapshot::value);
     }},
    {"CEventInstrumentSoundChange::SetName",
     [](World& w) {
         auto* e = new CEventInstrumentSoundChange(nullptr, w.Stream(), 240,
                                                   CEventInstrumentSoundChange::kBankProgram, 1, 5, nullptr, nullptr);
         return One<CEventInstrumentSoundChangeUndoSnapshot>(
             "sound change", e, [](CEventInstrumentSoundChange& s, CUndoManager* u) { s.SetName(u, "Strings"); },
             &CEventInstrumentSoundChangeUndoSnapshot::name);
     }},
    {"CEventInstrumentSoundChange::SetEngraved",
     [](World& w) {
         // The event ends up pointing at the world's fake piece after redo, another reason for the
         // piece to outlive the song.
         auto* e = new CEventInstrumentSoundChange(nullptr, w.Stream(), 240,
                                                   CEventInstrumentSoundChange::kBankProgram, 1, 5, nullptr, nullptr);
         return One<CEventInstrumentSoundChangeUndoSnapshot>(
             "sound change", e,
             [&w](CEventInstrumentSoundChange& s, CUndoManager* u) { s.SetEngraved(u, &w.piece); },
             &CEventInstrumentSoundChangeUndoSnapshot::engraved);
     }},
    {"CEventLyric::SetText",
     [](World& w) {
         // Lyrics and chord names share one snapshot type for their text, while markers have a
         // type of their own, since they carry settings besides the text.
         auto* e = new CEventLyric(nullptr, w.Stream(), 240, "la", true);
         return One<CEventTextUndoSnapshot>("lyric", e, [](CEventLyric& l, CUndoManager* u) { l.SetText(u, "lu"); },
                                            &CEventTextUndoSnapshot::text);
     }},
    {"CEventChordName::SetText",
     [](World& w) {
         auto* e = new CEventChordName(nullptr, w.Stream(), 240, "C", true);
         return One<CEventTextUndoSnapshot>("chord name", e,
                                            [](CEventChordName& c, CUndoManager* u) { c.SetText(u, "G7"); },
                                            &CEventTextUndoSnapshot::text);
     }},
    {"CEventMarker::SetText",
     [](World& w) {
         // Markers belong to the conductor's stream, like key signatures and tempo changes.
         auto* e = new CEventMarker(nullptr, w.conductor->GetEventStream(), 0, "A", true);
         return One<CEventMarkerUndoSnapshot>("marker", e, [](CEventMarker& m, CUndoManager* u) { m.SetText(u, "B"); },
                                              &CEventMarkerUndoSnapshot::text);
     }},
    {"CEventMarker::SetFirstSettings",
     [](World& w) {
         // The first three settings and the last two have separate setters but share one field, so
         // undo of either call restores the five together.
         auto* e = new CEventMarker(nullptr, w.conductor->GetEventStream(), 0, "A", true);
         return One<CEventMarkerUndoSnapshot>("marker", e,
                                              [](CEventMarker& m, CUndoManager* u) { m.SetFirstSettings(u, 1, 2, 3); },
                                              &CEventMarkerUndoSnapshot::settings);
     }},
    {"CEventMarker::SetLastSettings",
     [](World& w) {
         auto* e = new CEventMarker(nullptr, w.conductor->GetEventStream(), 0, "A", true);
         return One<CEventMarkerUndoSnapshot>("marker", e,
                                              [](CEventMarker& m, CUndoManager* u) { m.SetLastSettings(u, 4, 5); },
                                              &CEventMarkerUndoSnapshot::settings);
     }},
    {"CEventComment::SetTexts",
     [](World& w) {
         auto* e = new CEventComment(nullptr, w.Stream(), 240, true);
         return One<CEventCommentUndoSnapshot>("comment", e,
                                               [](CEventComment& c, CUndoManager* u) {
                                                   // The setter takes all six texts at once. The array
                                                   // is default-made, so the entries that are not
                                                   // filled in below stay empty.
                                                   std::array<std::string, 6> texts;
                                                   // One changed entry is enough: the texts are saved
                                                   // as one field and compared as a whole.
                                                   texts[1] = "note";
                                                   c.SetTexts(u, texts);
                                               },
                                               &CEventCommentUndoSnapshot::texts);
     }},
    {"CEventSysEx::SetBatch",
     [](World& w) {
         auto* e = new CEventSysEx(nullptr, w.Stream(), 240, true);
         // The batch is added to the song's list ahead of the transaction, so the edit is just the
         // event's reference to it and undo does not remove the batch.
         CNamedSysEx* batch = w.song.GetNamedSysExList()->AddNew(nullptr);
         return One<CEventSysExUndoSnapshot>("SysEx", e,
                                             [batch](CEventSysEx& s, CUndoManager* u) { s.SetBatch(u, batch); },
                                             &CEventSysExUndoSnapshot::batch);
     }},
    {"CEventSysEx::SetData",
     [](World& w) {
         auto* e = new CEventSysEx(nullptr, w.Stream(), 240, true);
         return One<CEventSysExUndoSnapshot>("SysEx", e,
                                             [](CEventSysEx& s, CUndoManager* u) {
                                                 // A SysEx message opens with 0xF0 and closes with
                                                 // 0xF7. The length is passed separately and has to
                                                 // match the array, here 3.
                                                 const BYTE bytes[] = {0xF0, 0x7E, 0xF7};
                                                 s.SetData(u, bytes, 3);
                                             },
                                             &CEventSysExUndoSnapshot::data);
     }},
    {"CNamedSysEx::SetName",
     [](World& w) {
         // The batch belongs to the song's list and is not given to loose. It is watched through
         // its own snapshot, not through that of an event that uses it.
         CNamedSysEx* batch = w.song.GetNamedSysExList()->AddNew(nullptr);
         return One<CNamedSysExUndoSnapshot>("batch", batch,
                                             [](CNamedSysEx& b, CUndoManager* u) { b.SetName(u, "Reset", nullptr); },
                                             &CNamedSysExUndoSnapshot::name);
     }},
    {"CNamedSysEx::SetData",
     [](World& w) {
         CNamedSysEx* batch = w.song.GetNamedSysExList()->AddNew(nullptr);
         return One<CNamedSysExUndoSnapshot>("batch", batch,
                                             [](CNamedSysEx& b, CUndoManager* u) {
                                                 // Framed by 0xF0 and 0xF7 like the event's own data,
                                                 // but saved in the batch. The two SetData rows cover
                                                 // two different snapshot types.
                                                 const BYTE bytes[] = {0xF0, 0x41, 0xF7};
                                                 b.SetData(u, bytes, 3);
                                             },
                                             &CNamedSysExUndoSnapshot::data);
     }},
    {"CNamedSysEx::SetDevice",
     [](World& w) {
         CNamedSysEx* batch = w.song.GetNamedSysExList()->AddNew(nullptr);
         return One<CNamedSysExUndoSnapshot>("batch", batch,
                                             [](CNamedSysEx& b, CUndoManager* u) { b.SetDevice(u, "Synth"); },
                                             &CNamedSysExUndoSnapshot::device);
     }},
    {"CNamedSysEx::SetSendAutomatically",
     [](World& w) {
         // A batch starts without automatic sending, so true is a change; name, data and device
         // are not expected to move with it.
         CNamedSysEx* batch = w.song.GetNamedSysExList()->AddNew(nullptr);
         return One<CNamedSysExUndoSnapshot>(
             "batch", batch, [](CNamedSysEx& b, CUndoManager* u) { b.SetSendAutomatically(u, true); },
             &CNamedSysExUndoSnapshot::sendAutomatically);
     }},
    {"CEventTempo::SetTempo",
     [](World& w) {
         // MIDI gives tempo in microseconds per quarter note: 600000 is 100 beats a minute, since
         // 60000000 / 600000 = 100, and 400000 is 150. The event goes into the conductor's stream.
         auto* e = new CEventTempo(nullptr, w.conductor->GetEventStream(), 960, 600000, true);
         return One<CEventTempoUndoSnapshot>("tempo", e, [](CEventTempo& t, CUndoManager* u) { t.SetTempo(u, 400000); },
                                             &CEventTempoUndoSnapshot::tempo);
     }},
    {"CEventTempo::SetValue",
     [](World& w) {
         // SetValue is a second way to the same saved field, tempo, so one snapshot entry serves
         // both setters.
         auto* e = new CEventTempo(nullptr, w.conductor->GetEventStream(), 960, 600000, true);
         return One<CEventTempoUndoSnapshot>("tempo", e, [](CEventTempo& t, CUndoManager* u) { t.SetValue(u, 150); },
                                             &CEventTempoUndoSnapshot::tempo);
     }},
    {"CEventTempo::SetDefaultValue",
     [](World& w) {
         // 600000 differs from 500000, the tempo MIDI assumes where none is given, so that taking
         // the default is a real change.
         auto* e = new CEventTempo(nullptr, w.conductor->GetEventStream(), 960, 600000, true);
         return One<CEventTempoUndoSnapshot>("tempo", e, [](CEventTempo& t, CUndoManager* u) { t.SetDefaultValue(u); },
                                             &CEventTempoUndoSnapshot::tempo);
     }},
};

// Holds no World of its own, because a row's function takes the World to work on as an argument.
// The rows plant events and alter items, so they need a song that no other row has touched.
class UndoableSetter : public ::testing::TestWithParam<Row> {};

// Runs once for each row of the table. A new undoable setter gets its check by adding a row, with
// no new test body.
TEST_P(UndoableSetter, UndoRestoresExactlyTheSnapshotFieldsAndRedoReappliesThem) { CheckSetterRow(GetParam()); }

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// The setter names contain colons, so the naming function has to turn them into something valid,
// and two rows must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Table, UndoableSetter, ::testing::ValuesIn(kRows), SetterRowName<Row>);

// The fields a snapshot merges on restore instead of copying back.
TEST(SnapshotMerge, UndoingASongEditWidensTheLayoutToWhatItRecorded) {
    World w;
    // Outside a transaction there is no record to keep them in.
    w.song.SetUndoableLayoutValue(w.undo(), 1);
    // These two calls have to leave no trace. If the 1s were kept, undo would later report measure
    // 1 instead of 2, and flags 1 | 2 | 8 = 11 instead of 10.
    w.song.SetUndoableLayoutFlags(w.undo(), 1);
    w.song.BeginTransaction("Edit", 0);
    // An ordinary field, copied back on undo, changed in the same transaction as the merged ones
    // so that both kinds are restored from one record.
    w.song.SetTitle(w.undo(), "One");
    // A later, smaller request in the same edit does not narrow an earlier one.
    w.song.SetUndoableLayoutValue(w.undo(), 5);
    w.song.SetUndoableLayoutValue(w.undo(), 2);
    // The calls give 5, 2 and 7, and the lowest has to win. The order tells the rules apart:
    // keeping the first would give 5, keeping the last 7, and the minimum gives 2.
    w.song.SetUndoableLayoutValue(w.undo(), 7);
    w.song.SetUndoableLayoutFlags(w.undo(), 2);
    // Flags add up instead of replacing each other: 2 and then 8 make 10.
    w.song.SetUndoableLayoutFlags(w.undo(), 8);
    w.song.EndTransaction(0, false);
    // The edit itself must leave the song with nothing marked: INT_MAX stands for no changed
    // measure. The requests so far live in the undo record alone, so whatever the song reports
    // after Undo() has come from there.
    ASSERT_EQ(w.song.GetLowestChangedMeasure(), INT_MAX);
    ASSERT_EQ(w.song.GetChangeFlags(), 0);
    ASSERT_TRUE(w.undo()->Undo());
    // The title is put back as it was, unlike the two layout values below, which are merged into
    // what the song has.
    EXPECT_EQ(w.song.GetTitleText(), "");
    // The merge takes the lower of the song's INT_MAX and the recorded 2. Copying the old value
    // back would give INT_MAX, and the layout would not learn that measures from 2 on have to be
    // redone.
    EXPECT_EQ(w.song.GetLowestChangedMeasure(), 2);
    // The recorded flags are added to the song's 0, so both requests of the transaction survive.
    EXPECT_EQ(w.song.GetChangeFlags(), 2 | 8);
}

// Saves a measure while its layout state is clear and restores it after the state has changed. The
// restored measure must not claim the old, finished layout, because what is on the page may no
// longer match. The snapshot is driven by hand here, without a transaction or the undo manager.
TEST(SnapshotMerge, AConductorMeasureIsNeverRestoredAsLaidOut) {
    World w;
    CConductorMeasure* m = w.C(1);
    // Puts the measure in the laid-out state before saving. A snapshot that copied the state back
    // would return to this, which is what the test rules out.
    m->ClearLayoutState();
    // The caller owns the snapshot that CreateSnapshot returns, so a unique_ptr frees it even if a
    // check fails.
    std::unique_ptr<CUndoSnapshot> saved(m->CreateSnapshot());
    // One method works both ways: true writes the measure into the snapshot, false further down
    // reads it back. The snapshot has to be filled before it is restored from.
    m->SaveOrRestoreSnapshot(true, saved.get());
    m->SetLayoutMoved();
    // Clears the mark just before the restore, so that a set mark afterwards can only have been
    // put there by the restore.
    m->SetDirtyFlag(false);
    m->SaveOrRestoreSnapshot(false, saved.get());
    // The state from before the restore is still there: the layout still has to deal with the
    // move.
    EXPECT_EQ(m->GetLayoutState(), kLayoutMoved);
    // Restoring marks the measure dirty, so that it is worked on again with its restored contents.
    EXPECT_EQ(m->IsDirty(), 1);
}

}  // namespace
