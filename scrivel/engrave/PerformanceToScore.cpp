/*
 * Moves played note-ons and note-offs to the ticks of their written places in two passes. The
 * first walks the tracks one by one, gathers the ranges of a track's ornaments and lists new times
 * for the notes outside them. The second applies the list, so nothing is changed while slices are
 * still being walked.
 */
#include "scrivel/engrave/PerformanceToScore.h"

#include <utility>
#include <vector>

#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"

namespace KE {

namespace {

// Every slice of the track in order.
template <class Visit>
void ForEachSlice(CTrack& track, Visit visit) {
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        if (CTrackMeasure* measure = track.GetMeasure(m, nullptr, CreateMissing::No))
            for (CTrackMeasureSlice* s = measure->GetFirstSlice(); s; s = s->GetNext()) visit(s);
}

// A range from start up to but not including end, unless endIncluded lets a slice exactly at end
// count as inside too.
struct SSpan {
    CLocation start;
    CLocation end;
    bool endIncluded = false;

    bool Holds(const CLocation& at) const { return !(at < start) && (at < end || (endIncluded && at == end)); }
};

// Where the track's grace notes and ornament figures lie. A grace group's
// end is its main note, which is played where it is written.
std::vector<SSpan> OrnamentSpans(CTrack& track) {
    std::vector<SSpan> spans;
    ForEachSlice(track, [&](CTrackMeasureSlice* s) {
        for (CTrackMeasureOrnament* o = s->GetFirstOrnament(); o; o = o->GetNextOrnament()) {
            SSpan span;
            int included = 0;
            o->GetSpan(span.start, span.end, included);
            span.endIncluded = included && !o->IsGraceNoteGroup();
            spans.push_back(span);
        }
    });
    return spans;
}

struct SChange {
    CEngraveNote* note;
    std::int32_t attack;
    std::int32_t release;
};

}  // namespace

int SetPerformanceToScore(CSong& song, CUndoManager* undo) {
    CConductor* conductor = song.GetConductor();
    std::vector<SChange> changes;
    POSITION pos = nullptr;
    for (CTrack* track = song.GetFirstTrack(pos, 0); track; track = song.GetNextTrack(pos)) {
        // An ornament can reach past the slice that holds it, so the ranges of the whole track
        // must be known before the first note is judged.
        const std::vector<SSpan> spans = OrnamentSpans(*track);
        ForEachSlice(*track, [&](CTrackMeasureSlice* s) {
            const CLocation at = s->GetLocation();
            for (const SSpan& span : spans)
                if (span.Holds(at)) return;
            for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
                auto* note = dynamic_cast<CEngraveNote*>(n);
                // Tied pieces share their first piece's played note.
                if (!note || note->GetPrevPiece() || !note->GetEvent() || !note->HasNoteOff()) continue;
                const std::int32_t attack = conductor->GetTickOfLocation(at);
                const std::int32_t release = conductor->GetTickOfLocation(note->GetWrittenEnd());
                // Skipping empty or backward lengths keeps release above attack in each stored
                // change, which the order of the two moves below relies on.
                if (release <= attack) continue;
                if (attack != note->GetAttackTime() || release != note->GetReleaseTime())
                    changes.push_back({note, attack, release});
            }
        });
    }
    for (const SChange& c : changes) {
        // The note-off never goes before its note-on, not even between the two moves.
        if (c.attack >= c.note->GetReleaseTime()) {
            // A note sounding from 100 to 200 but written from 240 to 480 moves its release first:
            // with the attack first, the note-on at 240 would stand after the note-off at 200.
            c.note->SetReleaseTime(undo, c.release, 1);
            c.note->SetAttackTime(undo, c.attack, 1);
        } else {
            c.note->SetAttackTime(undo, c.attack, 1);
            c.note->SetReleaseTime(undo, c.release, 1);
        }
    }
    return int(changes.size());
}

}  // namespace KE
