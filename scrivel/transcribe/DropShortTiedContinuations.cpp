#include "scrivel/transcribe/DropShortTiedContinuations.h"

#include <vector>

#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

namespace {
bool inVoice(const CWrittenPiece* p, int voice) { return voice == kWrittenVoiceAny || p->voice == voice; }
}  // namespace

void DropShortTiedContinuations(CWrittenTrack& written, CWrittenMeasure& measure, CIncompleteNoteList* list,
                                int voice) {
    std::vector<CWrittenSlice*> slices;
    for (const auto& s : measure.GetSlices()) slices.push_back(s.get());
    for (CWrittenSlice* slice : slices) {
        if (!slice->HasStruckPiece(voice)) continue;
        const SMeasurePos here = slice->GetPos();
        const std::vector<CWrittenPiece*> pieces = slice->GetPieces();
        for (CWrittenPiece* p : pieces) {
            if (p->slice != slice || !p->IsTied() || !inVoice(p, voice)) continue;
            CWrittenNote* note = p->note;
            if (!note->end.IsDefined() || written.Distance(here, note->end) > 480) continue;
            bool keep = false;
            for (CWrittenPiece* q : note->pieces) {
                if (q == p) break;
                for (CWrittenPiece* r : q->slice->GetPieces())
                    if (!r->IsTied() && inVoice(r, voice) && r->note->end.IsDefined() && r->note->end < note->end)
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
