#include "EditFixture.h"

#include <algorithm>
#include <ostream>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Engrave.h"
#include "scrivel/song/NoteChainOperations.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE::test {

// GoogleTest prints values of a failed comparison through this operator, which it finds only
// because it stands in the namespace of PlayedNote.
std::ostream& operator<<(std::ostream& out, const PlayedNote& n) {
    return out << "{track " << n.track << " " << n.on << ".." << n.off << " pitch " << n.pitch << " vel "
               << n.velocity << "}";
}

CConductor* EditFixture::Conductor() { return song.GetConductor(); }

void EditFixture::AddMeasures(const std::vector<CMeterDef>& meters) {
    // The measure count is read again for every meter, so each one goes in behind those added
    // before it and the list keeps its order.
    for (const CMeterDef& m : meters)
        Conductor()->AddMeasures(nullptr, m, m.GetDefaultBeatGrouping(), Conductor()->GetMeasureCount() + 1, FinalBarline::MovesToEnd);
    POSITION pos = nullptr;
    // Runs once all meters are in, so that tracks made earlier catch up with the final count. With
    // no track yet the loop does nothing.
    for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos))
        t->EnsureMeasureCount(nullptr, Conductor()->GetMeasureCount());
}

void EditFixture::AddMeasures(int count, const CMeterDef& meter) {
    AddMeasures(std::vector<CMeterDef>(static_cast<size_t>(count), meter));
}

CTrack* EditFixture::AddTrack(const std::string& name, int program) {
    CTrack* track = Conductor()->CreateTrack(nullptr, /*addToPart=*/true, Placement::After, nullptr);
    track->SetName(nullptr, name.c_str(), 0);
    track->SetInstrumentSound(nullptr, 0, program, 0);
    return track;
}

CTrackMeasureNote* EditFixture::AddNote(CTrack* track, std::int32_t from, std::int32_t to, int pitch, int voice,
                                   CUndoManager* undo) {
    // With 480 ticks to the quarter and 4/4 measures of 1920, tick 2400 becomes measure 1, offset
    // 480. Another meter before it would give another location.
    const CLocation start = Conductor()->GetLocationOfTick(from);
    const CLocation end = Conductor()->GetLocationOfTick(to);
    CTrackMeasureSlice* slice = track->GetSliceAtLocation(start, undo, SliceCreation::MeasureAndSlice);
    CNoteChainOperations& ops = CNoteChainOperations::Get();
    // Both velocities are fixed, so notes added here differ in track, ticks, pitch and voice only.
    CTrackMeasureNote* note = ops.CreateNote(undo, slice, end, voice, pitch, from, 80, to, 64);
    ops.NormaliseTies(undo, note);
    return note;
}

CTrackMeasureNote* EditFixture::NoteAt(CTrack* track, const CLocation& at, int pitch) {
    return track->FindNoteAt(at, pitch, kVoiceAny);
}

void EditFixture::AddLyric(CTrack* track, const CLocation& at, const std::string& text) {
    CTrackMeasureSlice* slice = track->GetSliceAtLocation(at, nullptr, SliceCreation::MeasureAndSlice);
    slice->FindOrAddEngraveLyric(nullptr, CreateMissing::Yes)->SetText(nullptr, text);
}

void EditFixture::UndoAll() {
    // Takes back the whole history and not just the latest step. The set-up passes a null undo
    // manager by default, so tests expect the song they built here, not an empty one.
    while (Undo()->Undo()) {
    }
}

std::vector<PlayedNote> EditFixture::Played(const CSong& s) {
    std::vector<PlayedNote> out;
    int index = 0;
    POSITION pos = nullptr;
    // The index moves on in the loop header, so a track skipped for want of a stream still takes
    // up a number and later tracks keep their list position.
    for (CTrack* t = s.GetFirstTrack(pos, 0); t; t = s.GetNextTrack(pos), ++index) {
        if (!t->GetEventStream()) continue;
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) {
            if (!e->IsNoteOn()) continue;
            auto* on = static_cast<CEventNoteOn*>(e);
            // A note-on without a note-off is listed with release -1, so it shows up as a
            // difference in a comparison and is not dropped.
            out.push_back(PlayedNote{index, on->GetTick(), on->GetNoteOff() ? on->GetNoteOff()->GetTick() : -1,
                                     on->GetPitch(), on->GetVelocity()});
        }
    }
    // Sorted by track, attack, release, pitch and velocity, so the order of simultaneous events
    // within a stream cannot make two equal performances differ.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint8_t> EditFixture::FileBytes() {
    std::vector<std::uint8_t> bytes;
    // Comparing two saves also catches changes in written state that Played and Meters leave out.
    song.SaveToMemory(bytes);
    return bytes;
}

std::vector<std::string> EditFixture::Meters() {
    std::vector<std::string> out;
    for (int i = 0; i < Conductor()->GetMeasureCount(); ++i) {
        const CMeterDef m = Conductor()->GetMeter(i);
        // The upper number is worked out from lengths: a 3/4 measure of 1440 ticks over a beat
        // unit of 480 gives 3.
        out.push_back(std::to_string(m.GetMeasureTicks() / m.GetBeatUnitTicks()) + "/" + std::to_string(m.m_den));
    }
    return out;
}

void EditFixture::ExpectSound(const std::string& step) {
    // A failed ASSERT below leaves this function only. The calling test runs on, with the step
    // named in the failure.
    SCOPED_TRACE(step);
    CConductor* conductor = Conductor();
    const int count = conductor->GetMeasureCount();
    // The conductor's clock.
    LONG start = 0;
    for (int i = 0; i < count; ++i) {
        CConductorMeasure* m = conductor->GetMeasureAt(i);
        ASSERT_EQ(m->GetIndex(), i);
        ASSERT_EQ(m->GetStartTick(), start) << "measure " << i;
        ASSERT_EQ(m->GetLengthTicks(), m->GetMeter().GetMeasureTicks());
        // The running sum is where the next measure must start: lengths 1920, 960, 960 demand
        // starts at 0, 1920 and 2880.
        start += m->GetLengthTicks();
    }
    POSITION pos = nullptr;
    for (CTrack* t = song.GetFirstTrack(pos, 1); t; t = song.GetNextTrack(pos)) {
        SCOPED_TRACE(t->GetName());
        // Tracks make their measures when they need them: never more than the conductor's.
        ASSERT_LE(t->GetMeasureCount(), count);
        for (int i = 0; i < t->GetMeasureCount(); ++i) {
            // Asks without creating, so the check cannot fill the very gap it is looking for.
            CTrackMeasure* m = t->GetMeasure(i, nullptr, CreateMissing::No);
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->GetIndex(), i);
            ASSERT_EQ(m->GetConductorMeasure(), conductor->GetMeasureAt(i));
            // A raised check is turned into a failure that does not end the walk, so the slices of
            // this measure and the later measures are still looked at.
            try {
                m->EntryCheck(1, 1);
            } catch (const COndrelException& e) {
                ADD_FAILURE() << "entry check of measure " << i << ": " << e.GetCode() << " " << e.GetMessage();
            }
            // Every piece belongs to a played note whose ticks agree with where it is written.
            for (CTrackMeasureSlice* s = m->GetFirstSlice(); s; s = s->GetNext()) {
                ASSERT_EQ(s->GetTrackMeasure(), m);
                // An offset equal to the length is already the next measure at 0; in 4/4 the last
                // allowed tick is 1919.
                ASSERT_LT(s->GetValue(), m->GetLength()) << "a slice at the barline of measure " << i;
                for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
                    auto* note = dynamic_cast<EditNote*>(n);
                    ASSERT_NE(note, nullptr);
                    ASSERT_EQ(note->slice, s);
                    ASSERT_NE(note->event, nullptr) << "a piece without a played note at " << s->GetLocation().Format(1);
                    ASSERT_EQ(note->event->GetStream(), t->GetEventStream());
                    // Attack is compared at the first piece whichever piece the walk is on, since
                    // a tied piece starts later than the note sounds.
                    EditNote* first = note->First();
                    ASSERT_EQ(note->event->GetFirstPiece(), static_cast<CEventEngraving*>(first));
                    EXPECT_EQ(note->event->GetTick(), conductor->GetTickOfLocation(first->GetStartLocation()))
                        << "attack of pitch " << int(note->GetPitch()) << " at " << s->GetLocation().Format(1);
                    ASSERT_NE(note->event->GetNoteOff(), nullptr);
                    // Each piece carries the release of the whole note, not the barline where its
                    // own part stops. A note from 2400 to 3360 cut at 2880 has two pieces that
                    // both end at 3360.
                    EXPECT_EQ(note->event->GetNoteOff()->GetTick(), conductor->GetTickOfLocation(note->end))
                        << "release of pitch " << int(note->GetPitch()) << " at " << s->GetLocation().Format(1);
                    if (note->nextPiece) {
                        // Strictly later, so two pieces of one note never share a place.
                        EXPECT_LT(note->GetStartLocation(), note->nextPiece->GetStartLocation());
                        EXPECT_EQ(note->nextPiece->end, note->end);
                    }
                }
            }
        }
        // Every played note is written.
        for (CMidiEvent* e = t->GetEventStream()->GetHead(); e; e = e->GetNext()) {
            // The walk over slices cannot meet a note that has no piece, so the played notes are
            // gone through from the stream as well.
            if (!e->IsNoteOn()) continue;
            auto* on = static_cast<CEventNoteOn*>(e);
            EXPECT_NE(on->GetFirstPiece(), nullptr) << "an unwritten note at tick " << on->GetTick();
            EXPECT_NE(on->GetNoteOff(), nullptr);
        }
    }
}

std::vector<LONG> PieceTicks(CTrackMeasureNote* note) {
    std::vector<LONG> out;
    CConductor* conductor = note->GetSlice()->GetTrackMeasure()->GetTrack()->GetConductor();
    // Starts from the first piece of the event, so the result is the same whichever piece is
    // passed. The note must be on a slice, through which the conductor is reached.
    for (CTrackMeasureNote* p = note->GetFirstPieceOfEvent(); p; p = p->GetNextPiece())
        out.push_back(conductor->GetTickOfLocation(p->GetStartLocation()));
    return out;
}

}  // namespace KE::test
