// Reads arbitrary bytes as desktop text pasted as lyrics ("Paste Lyrics")
// over a short song, with undo on, as the command does. Pasting may place
// nothing, never crash or hang; undoing it gives the lyrics back as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"
#include "undo/UndoManager.h"

using namespace KE;

namespace {

// Joins the lyrics in slice order, each followed by '|', so two calls can be compared as plain
// strings. Slices without a lyric add nothing, and CreateMissing::No keeps the look-up from adding
// one.
std::string LyricsOf(CTrack* track) {
    std::string all;
    for (CTrackMeasureSlice* s = track->FindSliceAtOrAfter(CLocation(0, CSlice::FromTicks(0))); s;
         s = track->GetNextSlice(s))
        if (CTrackMeasureSliceEngrave* lyric = s->FindOrAddEngraveLyric(nullptr, CreateMissing::No))
            all += lyric->GetText() + '|';
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fuzzer calls this function many times in one process; the static initializer registers
    // the layer on the first call only.
    static const bool registered = (RegisterEngraveLayer(), true);
    (void)registered;
    CSong song{nullptr, nullptr, nullptr, 0};
    const CMeterDef four(4, 4);
    song.GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 3, FinalBarline::Stays);
    CTrack* track = song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
    track->EnsureMeasureCount(nullptr, 3);
    // Eight notes, four to a measure and 480 ticks apart, pitches 60 to 67. Note 3 starts at
    // measure 0, tick 1440 and ends at measure 1, tick 0; note 7 ends at the start of measure 2,
    // hence the three measures above.
    for (int i = 0; i < 8; ++i) {
        const CLocation at(i / 4, CSlice::FromTicks((i % 4) * 480));
        const CLocation end((i + 1) / 4, CSlice::FromTicks(((i + 1) % 4) * 480));
        CTrackMeasureSlice* slice = track->GetMeasure(at.m_measure, nullptr, CreateMissing::No)
                                        ->FindOrCreateSlice(at.m_slice, nullptr, CreateMissing::Yes);
        CConductor* conductor = song.GetConductor();
        CEngraveNote::CreateNote(nullptr, slice, end, 0, 60 + i, conductor->GetTickOfLocation(at), 100,
                                 conductor->GetTickOfLocation(end), 64);
    }
    const std::string before = LyricsOf(track);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Undo goes on only after the notes are built, so the paste is the one transaction made with
    // it on.
    song.SetUndoEnabled(1);
    song.BeginTransaction("Paste Lyrics", 0);
    track->ImportLyricText(song.GetActiveUndoManager(), text, CLocation(0, CSlice::FromTicks(0)),
                           CLocation(2, CSlice::FromTicks(0)));
    song.EndTransaction(0, false);
    // Undo must run before LyricsOf reads the track again; if it returns false, nothing is
    // compared.
    if (song.GetActiveUndoManager()->Undo() && LyricsOf(track) != before) std::abort();
    return 0;
}
