#pragma once
// What the song model's and the engraved layer's snapshot tables both stand
// on: a song of four 4/4 measures with one staff track, objects the song
// does not own, and the rows of setters run against a world of the test's
// own.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "tests/undo/SnapshotTable.h"
#include "undo/UndoObj.h"

namespace KE::test {

// Four 4/4 measures and one staff track of them in an empty song; the track.
inline CTrack* AddFourMeasuresAndATrack(CSong& song) {
    const CMeterDef four(4, 4);
    song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 4, FinalBarline::Stays);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    track->EnsureMeasureCount(nullptr, 4);
    return track;
}

// Objects the song does not own, freed with the holder: declared after the
// song, they go before it.
class LooseObjects {
public:
    LooseObjects() = default;
    LooseObjects(const LooseObjects&) = delete;
    LooseObjects& operator=(const LooseObjects&) = delete;
    ~LooseObjects() {
        for (CUndoObj* o : m_objects) o->DeleteUndoable(nullptr);
    }
    template <class T>
    T* Add(T* object) {
        m_objects.push_back(object);
        return object;
    }

private:
    std::vector<CUndoObj*> m_objects;
};

// One undoable setter: its name and how it is set up in a new world.
template <class World>
struct SetterRow {
    const char* setter;
    std::function<Case(World&)> make;
};

template <class World>
void PrintTo(const SetterRow<World>& row, std::ostream* os) {
    *os << row.setter;
}

// The row's setter run in a world of its own.
template <class World>
void CheckSetterRow(const SetterRow<World>& row) {
    World w;
    CheckUndoRestoresTheSnapshotFields(w.song, row.setter, row.make(w));
}

}  // namespace KE::test
