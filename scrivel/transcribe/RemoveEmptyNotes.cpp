/*
 * Gathers notes whose defined end is at or before one of their pieces' slices, and deletes them
 * only after the walk.
 */
#include "scrivel/transcribe/RemoveEmptyNotes.h"

#include <vector>

#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

void RemoveEmptyNotes(CWrittenTrack& written, CWrittenMeasure& measure) {
    std::vector<CWrittenNote*> empty;
    for (const auto& s : measure.GetSlices())
        for (CWrittenSegment* p : s->GetPieces())
            if (p->note->end.IsDefined() && p->note->end <= s->GetPos()) empty.push_back(p->note);
    // A note with several pieces can be listed more than once, hence the check of its flag.
    for (CWrittenNote* n : empty)
        if (!n->deleted) written.DeleteNote(n, nullptr);
}

}  // namespace KE
