#include "scrivel/transcribe/DropShortTiedContinuations.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {
bool inVoice(const CWrittenSegment* p, int voice) { return voice == kWrittenVoiceAny || p->voice == voice; }
}  // namespace

void DropShortTiedContinuations(CWrittenTrack& written, CWrittenMeasure& measure, CIncompleteNoteList* list,
                                int voice) {
    // Ends are set here, never slices made: the measure's slices stay as they are.
    CScratchVector<CWrittenSegment*> pieces;
    CScratchVector<std::pair<CWrittenNote*, SMeasurePos>> before;
    for (const auto& s : measure.GetSlices()) {
        CWrittenSlice* slice = s.get();
        if (!slice->HasStruckPiece(voice)) continue;
        const SMeasurePos here = slice->GetPos();
        pieces->assign(slice->GetPieces().begin(), slice->GetPieces().end());
        // Every piece of the slice is judged by the ends as they were before
        // any of them was dropped, so a chord held over keeps one length.
        // Only the notes of this slice's pieces have their ends set here, so
        // they are the only ends kept; a note held for long is not walked.
        before->clear();
        for (CWrittenSegment* q : *pieces) before->emplace_back(q->note, q->note->end);
        std::sort(before->begin(), before->end(),
                  [](const auto& a, const auto& b) { return std::less<CWrittenNote*>()(a.first, b.first); });
        auto endBefore = [&](CWrittenNote* n) {
            const auto it = std::lower_bound(
                before->begin(), before->end(), n,
                [](const auto& entry, CWrittenNote* key) { return std::less<CWrittenNote*>()(entry.first, key); });
            return it != before->end() && it->first == n ? it->second : n->end;
        };
        for (CWrittenSegment* p : *pieces) {
            if (p->slice != slice || !p->IsTied() || !inVoice(p, voice)) continue;
            CWrittenNote* note = p->note;
            if (!note->end.IsDefined() || written.Distance(here, note->end) > 480) continue;
            bool keep = false;
            for (CWrittenSegment* q : note->pieces) {
                if (q == p) break;
                for (CWrittenSegment* r : q->slice->GetPieces())
                    if (!r->IsTied() && inVoice(r, voice) && endBefore(r->note).IsDefined() &&
                        endBefore(r->note) < endBefore(note))
                        keep = true;
                if (keep) break;
            }
            if (keep) continue;
            if (voice == kWrittenVoiceAny && !note->unclippedEnd.IsDefined()) note->unclippedEnd = note->end;
            written.SetNoteEnd(note, here, list);
        }
    }
}

}  // namespace KE
