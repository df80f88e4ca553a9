// Copying a range of a stream: which notes go along, that every copied
// note-on arrives with its note-off, and that a song copied within one of its
// tracks plays and saves and loads again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MidiTestSupport.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace {

// Every note-on with a note-off that points back, and no note-off alone.
::testing::AssertionResult NotesPaired(const CEventStream& stream) {
    for (const CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
        if (p->IsNoteOn()) {
            const CEventNoteOff* off = static_cast<const CEventNoteOn*>(p)->GetNoteOff();
            if (!off || off->GetNoteOn() != p || off->GetStream() != &stream || off->GetTick() < p->GetTick())
                return ::testing::AssertionFailure() << "note-on at " << p->GetTick() << " without its note-off";
        } else if (p->IsNoteOff()) {
            const CEventNoteOn* on = static_cast<const CEventNoteOff*>(p)->GetNoteOn();
            if (!on || on->GetNoteOff() != p)
                return ::testing::AssertionFailure() << "note-off at " << p->GetTick() << " without its note-on";
        }
    }
    return ::testing::AssertionSuccess();
}

// "pitch:on..off" of every note, sorted (notes of one tick may come in any order).
std::string Notes(const CEventStream& stream) {
    std::vector<std::string> notes;
    for (const CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
        if (!p->IsNoteOn()) continue;
        auto* on = static_cast<const CEventNoteOn*>(p);
        notes.push_back(std::to_string(on->GetPitch()) + ":" + std::to_string(on->GetTick()) + ".." +
                        std::to_string(on->GetNoteOff() ? on->GetNoteOff()->GetTick() : -1));
    }
    std::sort(notes.begin(), notes.end());
    std::string text;
    for (const std::string& n : notes) text += (text.empty() ? "" : " ") + n;
    return text;
}

void AddNote(CEventStream* stream, std::int32_t on, std::int32_t off, int pitch) {
    auto* n = new CEventNoteOn(nullptr, stream, nullptr, stream->GetOwner(), pitch, on, 100, true);
    new CEventNoteOff(nullptr, n, stream, off, true, 64);
}

}  // namespace

TEST(RangeCopy, NoteEndingAtTheRangeEndKeepsItsNoteOff) {
    CEventStream source(nullptr, nullptr);
    AddNote(&source, 480, 960, 60);
    CEventStream target(nullptr, nullptr);
    target.CopyRange(nullptr, nullptr, &source, false, 480, 960, 1920, nullptr);
    EXPECT_EQ(Notes(target), "60:1920..2400");
    EXPECT_TRUE(NotesPaired(target));
    CRecordingQueue queue;
    for (CMidiEvent* p = target.GetHead(); p; p = p->GetNext()) p->Play(nullptr, 0, queue, 0);
    EXPECT_EQ(queue.Messages(), (std::vector<std::string>{"90 3C 64", "80 3C 40"}));
}

TEST(RangeCopy, NotesStartingAndEndingAroundTheRange) {
    // The range is [480, 960): notes start before, at and inside it, and end
    // inside, at and after its end. Those that start in it and end by its end go.
    struct Case {
        std::int32_t on, off;
        bool copied;
    };
    const Case cases[] = {
        {240, 720, false},  {240, 960, false}, {240, 1200, false},  // start before
        {480, 720, true},   {480, 960, true},  {480, 1200, false},  // start at
        {600, 720, true},   {600, 960, true},  {600, 1200, false},  // start inside
        {960, 1200, false},                                         // start at the end
    };
    for (bool withMap : {false, true}) {
        SCOPED_TRACE(withMap ? "with a map" : "without a map");
        CEventStream source(nullptr, nullptr);
        CEventStream copies(nullptr, nullptr);
        int pitch = 40;
        for (const Case& c : cases) {
            AddNote(&source, c.on, c.off, pitch);
            if (c.copied) AddNote(&copies, c.on + 1440, c.off + 1440, pitch);
            ++pitch;
        }
        const std::string expected = Notes(copies);
        new CEventControlChange(nullptr, &source, 479, 7, 1, true);
        new CEventControlChange(nullptr, &source, 480, 7, 2, true);
        new CEventControlChange(nullptr, &source, 960, 7, 3, true);  // the range is half-open
        CEventStream target(nullptr, nullptr);
        CEventCopyMap map;
        CUndoManager undo;
        undo.BeginTransaction("Copy");
        target.CopyRange(&undo, nullptr, &source, false, 480, 960, 1920, withMap ? &map : nullptr);
        undo.EndTransaction();
        EXPECT_EQ(Notes(target), expected);
        EXPECT_TRUE(NotesPaired(target));
        ExpectConsistent(target);
        int controllers = 0;
        for (CMidiEvent* p = target.GetHead(); p; p = p->GetNext())
            if (p->IsControlChange()) {
                ++controllers;
                EXPECT_EQ(p->GetTick(), 1920);
            }
        EXPECT_EQ(controllers, 1);
        ASSERT_TRUE(undo.Undo());
        EXPECT_TRUE(target.IsEmpty());
        ASSERT_TRUE(undo.Redo());
        EXPECT_EQ(Notes(target), expected);
        EXPECT_TRUE(NotesPaired(target));
    }
}

TEST(RangeCopy, OverlappingCopyWithinAStreamKeepsEveryNote) {
    // The first note's copy lands on the second note's tick before that note is copied.
    CEventStream stream(nullptr, nullptr);
    AddNote(&stream, 0, 240, 60);
    AddNote(&stream, 240, 480, 62);
    new CEventControlChange(nullptr, &stream, 0, 7, 1, true);
    new CEventControlChange(nullptr, &stream, 240, 7, 2, true);
    stream.CopyRange(nullptr, nullptr, &stream, false, 0, 960, 240, nullptr);
    EXPECT_EQ(Notes(stream), "60:0..240 60:240..480 62:240..480 62:480..720");
    EXPECT_TRUE(NotesPaired(stream));
    ExpectConsistent(stream);
    // The controller copied onto 240 replaced the one there, which is not copied again.
    EXPECT_EQ(Describe(stream).find("720:cc"), std::string::npos);
}

TEST(RangeCopy, SkippingNotesCopiesNoneOfThem) {
    CEventStream source(nullptr, nullptr);
    AddNote(&source, 480, 960, 60);
    new CEventControlChange(nullptr, &source, 600, 7, 2, true);
    CEventStream target(nullptr, nullptr);
    target.CopyRange(nullptr, nullptr, &source, true, 480, 960, 1920, nullptr);
    EXPECT_EQ(Describe(target), "2040:cc7=2");
}

TEST(RangeCopy, CopyWithinATrackPlaysAndSavesAndLoads) {
    CSong song(nullptr, nullptr, nullptr, 0);
    song.GetConductor()->AddMeasures(nullptr, CMeterDef(4, 4), CMeterDef(4, 4), 4, FinalBarline::MovesToEnd);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    CEventStream* stream = track->GetEventStream();
    stream->Clear(nullptr, false);
    // A measure's notes, one ending at the measure's end and one tied over it,
    // and notes already at the destination, one of them at the same tick.
    AddNote(stream, 0, 480, 60);
    AddNote(stream, 480, 1920, 62);
    AddNote(stream, 960, 2400, 64);
    AddNote(stream, 1920, 2400, 65);
    stream->CopyRange(nullptr, nullptr, stream, false, 0, 1920, 1920, nullptr);
    EXPECT_EQ(Notes(*stream), "60:0..480 60:1920..2400 62:2400..3840 62:480..1920 64:960..2400 65:1920..2400");
    EXPECT_TRUE(NotesPaired(*stream));
    ExpectConsistent(*stream);
    CRecordingQueue queue;
    for (CMidiEvent* p = stream->GetHead(); p; p = p->GetNext()) EXPECT_NO_THROW(p->Play(track, 0, queue, 0));

    std::vector<std::uint8_t> bytes;
    song.SaveToMemory(bytes);
    std::unique_ptr<CSong> loaded;
    CEngineResult result = CSong::LoadFromMemory(bytes.data(), bytes.size(), CSongLoadOptions{}, loaded);
    ASSERT_TRUE(result) << result.Text();
    ASSERT_TRUE(loaded);
    std::vector<CTrack*> tracks;
    loaded->GetTrackList()->CollectTracks(tracks, /*includeConductor=*/false);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(Notes(*tracks[0]->GetEventStream()), Notes(*stream));
    EXPECT_TRUE(NotesPaired(*tracks[0]->GetEventStream()));
}
