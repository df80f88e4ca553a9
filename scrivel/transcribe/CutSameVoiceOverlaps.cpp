#include "scrivel/transcribe/CutSameVoiceOverlaps.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

void CutSameVoiceOverlaps(CWrittenTrack& written, CWrittenMeasure& measure) {
    // The sounding pieces by pitch and voice: a piece only ever cuts those of
    // its own pitch and voice, so a chord of many notes is not walked once per
    // note. A piece whose note has ended is dropped when its key is next met;
    // it could cut nothing, as ends only move earlier here.
    std::map<std::pair<int, int>, std::vector<CWrittenSegment*>> sounding;
    std::vector<CWrittenSlice*> slices;
    for (const auto& s : measure.GetSlices()) slices.push_back(s.get());
    for (size_t i = 0; i < slices.size(); ++i) {
        CWrittenSlice* slice = slices[i];
        const SMeasurePos here = slice->GetPos();
        const std::vector<CWrittenSegment*> pieces = slice->GetPieces();
        for (CWrittenSegment* r : pieces) {
            if (r->slice != slice || (r->IsTied() && i != 0)) continue;
            std::vector<CWrittenSegment*>& same = sounding[{r->GetPitch(), r->voice}];
            std::vector<CWrittenSegment*> kept;
            for (CWrittenSegment* x : same) {
                if (x->note->deleted || !x->note->end.IsDefined() || x->note->end <= here) continue;
                if (x->note != r->note) {
                    if (x->note->GetStart() < here)
                        written.SetNoteEnd(x->note, here, nullptr);
                    else
                        written.DeleteNote(x->note, nullptr);
                    continue;
                }
                kept.push_back(x);
            }
            same.swap(kept);
            same.push_back(r);
        }
    }
}

}  // namespace KE
