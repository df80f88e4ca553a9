#pragma once
// A song with one staff track of four 4/4 measures, and helpers that write
// fake engraved notes into its measures.
#include <gtest/gtest.h>

#include "FakeEngrave.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"
#include "undo/UndoManager.h"

namespace KE::test {

inline CSlice T(LONG ticks) { return CSlice::FromTicks(ticks); }
inline CLocation L(int measure, LONG ticks) { return CLocation(measure, T(ticks)); }

class MeasureFixture : public ::testing::Test {
protected:
    CSong song{nullptr, nullptr, nullptr, 0};
    CTrack* track = nullptr;

    void SetUp() override {
        const CMeterDef four(4, 4);
        song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 4, FinalBarline::Stays);
        track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        track->EnsureMeasureCount(nullptr, 4);
    }

    CUndoManager* undo() { return song.GetUndoManager(); }
    CTrackMeasure* M(int index) { return track->GetMeasure(index, nullptr, CreateMissing::No); }
    CTrackMeasureSlice* S(int measure, LONG at) {
        return M(measure)->FindOrCreateSlice(T(at), nullptr, CreateMissing::No);
    }

    // A played note of one piece, registered through the slice as note entry does.
    FakeNote* Note(int measure, LONG at, int pitch, const CLocation& end, int voice = 0, CUndoManager* u = nullptr) {
        CTrackMeasureSlice* slice = M(measure)->FindOrCreateSlice(T(at), u, CreateMissing::Yes);
        auto* n = new FakeNote(u);
        n->pitch = static_cast<BYTE>(pitch);
        n->voice = voice;
        n->end = end;
        slice->AddEngraveObject(u, n);
        return n;
    }
    // A tie continuation of the note in another slice.
    FakeNote* Piece(FakeNote* note, int measure, LONG at, CUndoManager* u = nullptr) {
        CTrackMeasureSlice* slice = M(measure)->FindOrCreateSlice(T(at), u, CreateMissing::Yes);
        auto* p = static_cast<FakeNote*>(note->NewPiece(u, slice, note->end, note->voice));
        p->SetTieContinuation(u, 1);
        return p;
    }
    // An ornament (a grace-note group unless `grace` is 0) attached at a slice.
    FakeOrnament* Ornament(int measure, LONG at, const CLocation& start, const CLocation& end, int grace = 1,
                           CUndoManager* u = nullptr) {
        CTrackMeasureSlice* slice = M(measure)->FindOrCreateSlice(T(at), u, CreateMissing::Yes);
        auto* o = new FakeOrnament(u);
        o->slice = slice;
        o->start = start;
        o->end = end;
        o->grace = grace;
        slice->AddEngraveObject(u, o);
        return o;
    }
    // Start ticks of the pieces of the note's chain.
    static std::vector<CLocation> Pieces(CTrackMeasureNote* note) {
        std::vector<CLocation> out;
        for (CTrackMeasureNote* p = note->GetFirstPieceOfEvent(); p; p = p->GetNextPiece())
            out.push_back(p->GetStartLocation());
        return out;
    }
    void Begin(const char* name = "Edit") { song.BeginTransaction(name, 0); }
    int End() { return song.EndTransaction(0, false); }
};

}  // namespace KE::test
