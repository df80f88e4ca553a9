/*
 * Takes a snapshot of the track's slices with their ticks, attacks and lyrics, then pairs lyrics
 * on slices without an attack with the nearest free attack. Strays are handled in slice order, and
 * an attack taken by one is closed to those after it. The snapshot is updated when counting as
 * well as when moving, so both modes make the same choices.
 */
#include "scrivel/song/LyricNoteAlignment.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "scrivel/song/Conductor.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureSliceEngrave.h"

namespace KE {

namespace {

struct SPosition {
    CTrackMeasureSlice* slice = nullptr;
    LONG tick = 0;
    bool attack = false;
    CTrackMeasureSliceEngrave* lyric = nullptr;
};

CTrackMeasureSliceEngrave* LyricOf(CTrackMeasureSlice* slice) {
    for (CTrackMeasureSliceEngrave* o : slice->GetAttachedObjects())
        if (o->IsLyric()) return o;
    return nullptr;
}

// Tied continuations do not count, so a slice where notes merely sound on is treated as having no
// note.
bool HasAttack(const CTrackMeasureSlice* slice) {
    for (CTrackMeasureNote* n = slice->GetFirstNote(); n; n = n->GetNextInSlice())
        if (!n->GetPrevPiece()) return true;
    return false;
}

}  // namespace

int AttachLyricsToNearNotes(CTrack& track, CUndoManager* undo, LONG leftLimit, LONG rightLimit, bool countOnly) {
    CConductor* conductor = track.GetConductor();
    if (!conductor) return 0;
    std::vector<SPosition> positions;
    for (CTrackMeasureSlice* s = track.FindSliceAtOrAfter(CLocation(0, CSlice::FromTicks(0))); s;
         s = track.GetNextSlice(s))
        positions.push_back({s, conductor->GetTickOfLocation(s->GetLocation()), HasAttack(s), LyricOf(s)});
    int moved = 0;
    for (SPosition& stray : positions) {
        if (!stray.lyric || stray.attack) continue;
        SPosition* best = nullptr;
        for (SPosition& p : positions) {
            if (!p.attack || p.lyric) continue;
            const LONG distance = p.tick - stray.tick;
            // Both limits are inclusive: with a left limit of 120, a note 120 ticks before the
            // lyric still qualifies and one 121 before does not.
            if (distance < -leftLimit || distance > rightLimit) continue;
            // The strict comparison keeps the earlier slice on equal distance: for a lyric at 480
            // and attacks at 360 and 600, 360 wins.
            if (!best || std::labs(distance) < std::labs(best->tick - stray.tick)) best = &p;
        }
        if (!best) continue;
        ++moved;
        if (countOnly) {
            // Marks the note as taken, or a second stray could be counted for it too.
            best->lyric = stray.lyric;
            continue;
        }
        const std::string text = stray.lyric->GetText();
        CTrackMeasureSliceEngrave* target = best->slice->FindOrAddEngraveLyric(undo, CreateMissing::Yes);
        target->SetText(undo, text);
        stray.lyric->SetText(undo, std::string());
        stray.lyric->DeleteIfBlank(undo);
        stray.lyric = nullptr;
        best->lyric = target;
    }
    return moved;
}

}  // namespace KE
