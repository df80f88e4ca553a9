#include "scrivel/transcribe/CutSameVoiceOverlaps.h"

#include <algorithm>
#include <vector>

#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

void CutSameVoiceOverlaps(CWrittenTrack& written, CWrittenMeasure& measure) {
    std::vector<CWrittenSegment*> sounding;
    std::vector<CWrittenSlice*> slices;
    for (const auto& s : measure.GetSlices()) slices.push_back(s.get());
    for (size_t i = 0; i < slices.size(); ++i) {
        CWrittenSlice* slice = slices[i];
        const SMeasurePos here = slice->GetPos();
        const std::vector<CWrittenSegment*> pieces = slice->GetPieces();
        for (CWrittenSegment* r : pieces) {
            if (r->slice != slice || (r->IsTied() && i != 0)) continue;
            std::vector<CWrittenSegment*> kept;
            for (CWrittenSegment* x : sounding) {
                if (x->note->deleted || !x->note->end.IsDefined() || x->note->end <= here) continue;
                if (x->note != r->note && x->GetPitch() == r->GetPitch() && x->voice == r->voice) {
                    if (x->note->GetStart() < here)
                        written.SetNoteEnd(x->note, here, nullptr);
                    else
                        written.DeleteNote(x->note, nullptr);
                    continue;
                }
                kept.push_back(x);
            }
            sounding.swap(kept);
            sounding.push_back(r);
        }
    }
}

}  // namespace KE
