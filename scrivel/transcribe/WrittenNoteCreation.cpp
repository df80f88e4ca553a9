/*
 * Turns the played notes of each cluster into written notes in the slice at the cluster's
 * location, passing over those already cleared. A pitch can appear once per slice, so a repeat is
 * folded into the note that came first.
 */
#include "scrivel/transcribe/WrittenNoteCreation.h"

#include <algorithm>

#include "scrivel/events/EventNoteOn.h"
#include "scrivel/transcribe/NoteClusterArray.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

void CreateWrittenNotes(CNoteClusterArray& clusters, CWrittenTrack& written) {
    std::vector<STranscribeNote>& notes = clusters.GetNotes().GetNotes();
    for (const CNoteCluster& c : clusters.GetClusters()) {
        for (int k = 0; k < c.noteCount; ++k) {
            const int index = c.firstNote + k;
            STranscribeNote& played = notes[index];
            if (played.cleared) continue;
            CWrittenSlice* slice = written.GetSlice(c.location, true);
            if (CWrittenSegment* older = slice->FindPiece(played.pitch, kWrittenVoiceAny)) {
                CWrittenNote* keeper = older->note;
                SMergedNote merged;
                merged.absorbed = played.note;
                merged.keeper = keeper->event;
                // The later release wins: ends at 480 and 500 leave the keeper ending at 500. Its
                // start and velocity stay its own.
                merged.releaseTick = std::max(keeper->endTick, played.endTick);
                written.AddMergedNote(merged);
                keeper->endTick = merged.releaseTick;
                keeper->workEnd = std::max(keeper->workEnd, played.workEnd);
                // The absorbed note gets no written note under its index; the merge record above
                // is what links it to its keeper.
                played.cleared = true;
                continue;
            }
            CWrittenNote n;
            n.event = played.note;
            n.noteIndex = index;
            n.pitch = played.pitch;
            n.velocity = played.velocity;
            if (played.note) n.releaseVelocity = played.note->GetOffVelocity();
            n.tick = played.tick;
            n.endTick = played.endTick;
            n.workStart = played.workStart;
            n.workEnd = played.workEnd;
            written.SetNoteOfIndex(index, written.NewNote(slice, n));
        }
    }
}

}  // namespace KE
