#pragma once
// A song to edit: a conductor of measures, tracks with played notes written
// out as chains of pieces, and the checks every edit must keep: the measures
// of each track line up with the conductor's, the written notes agree with
// the played ones, the entry checks pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "EditFakes.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {
class CConductor;
class CTrack;
class CTrackMeasureNote;
class CTrackMeasure;
}  // namespace KE

namespace KE::test {

inline CSlice T(LONG ticks) { return CSlice::FromTicks(ticks); }
inline CLocation L(int measure, LONG ticks) { return CLocation(measure, T(ticks)); }

// One played note as it sounds: track position in the list, ticks, pitch, velocity.
struct PlayedNote {
    int track;
    std::int32_t on, off;
    int pitch, velocity;
    auto Key() const { return std::tie(track, on, off, pitch, velocity); }
    bool operator==(const PlayedNote& o) const { return Key() == o.Key(); }
    bool operator<(const PlayedNote& o) const { return Key() < o.Key(); }
};
std::ostream& operator<<(std::ostream& out, const PlayedNote& n);

class EditFixture : public ::testing::Test {
protected:
    EditLayerScope layer;
    CSong song{nullptr, nullptr, nullptr, 0};

    CConductor* Conductor();
    CUndoManager* Undo() { return song.GetUndoManager(); }
    // Measures of the meters, in order; every track gets as many.
    void AddMeasures(const std::vector<CMeterDef>& meters);
    void AddMeasures(int count, const CMeterDef& meter);
    // A new track with a staff in the current part.
    CTrack* AddTrack(const std::string& name, int program = 0);
    // A played note from tick to tick, written as pieces in every measure it crosses.
    CTrackMeasureNote* AddNote(CTrack* track, std::int32_t from, std::int32_t to, int pitch, int voice = 0,
                               CUndoManager* undo = nullptr);
    CTrackMeasureNote* NoteAt(CTrack* track, const CLocation& at, int pitch);
    void AddLyric(CTrack* track, const CLocation& at, const std::string& text);

    void Begin(const char* name = "Edit") { song.BeginTransaction(name, 0); }
    int End() { return song.EndTransaction(0, false); }
    void UndoAll();

    std::vector<PlayedNote> Played(const CSong& s);
    std::vector<PlayedNote> Played() { return Played(song); }
    std::vector<std::uint8_t> FileBytes();
    std::vector<std::string> Meters();

    // Every check of a sound song; failures are reported with the step named.
    void ExpectSound(const std::string& step);
};

// Start ticks of the pieces of a played note.
std::vector<LONG> PieceTicks(CTrackMeasureNote* note);

}  // namespace KE::test
