/*
 * Groups selected notes, rests and chords into time spans per track, and goes the other way by
 * selecting the objects of a class that lie in those spans. Building takes the objects one at a
 * time: an object either widens the first region that accepts it, after which regions that now
 * meet are folded together, or starts a region of its own. The list holds raw pointers, so code
 * that drops a pointer from it must delete the region too.
 */
#include "scrivel/score/SelectionRegionList.h"

#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/ScoreSong.h"

namespace KE {

void CSelectionRegionList::RemoveAllRegions() {
    // Pointers obtained earlier from AddRegion, GetHead or the iterators dangle after this.
    for (CSelectionRegion* r : m_regions) delete r;
    m_regions.clear();
}

CSelectionRegion* CSelectionRegionList::AddRegion(CTrack* track, const CLocation& start, const CLocation& end) {
    auto* r = new CSelectionRegion;
    r->m_track = track;
    r->m_start = start;
    r->m_end = end;
    m_regions.push_back(r);
    return r;
}

void CSelectionRegionList::BuildFromSelection(const CSelectedOndrelList& selection, bool touchingMerges, bool skipRests,
                                              bool separateVoices, bool playedLengths) {
    RemoveAllRegions();
    CScoreServices* s = CScoreServices::Get();
    // Without the services the list stays empty, since the old regions are already gone.
    if (!s) return;
    CScore* score = selection.GetScore();
    POSITION pos = nullptr;
    for (COndrel* o = selection.GetFirstSelected(pos); o; o = selection.GetNextSelected(pos)) {
        CLocation start, end;
        if (!o->GetLocation(start)) continue;
        if (o->IsExactly(s->NoteHeadClass())) {
            COndrel* chord = s->GetChordOfNoteHead(o);
            end = playedLengths && chord ? s->OffsetLocation(score, start, s->GetPlayedLength(chord))
                                         : s->GetNoteHeadEndLocation(o);
        } else if (o->IsKindOf(s->RestClass())) {
            if (skipRests) continue;
            end = s->OffsetLocation(score, start, s->GetPlayedLength(o));
        } else if (o->IsKindOf(s->ChordClass())) {
            if (playedLengths) {
                end = s->OffsetLocation(score, start, s->GetPlayedLength(o));
            } else {
                // A chord lasts as long as its longest note head: with heads ending at 3 and 5 the
                // end is 5. A chord without heads keeps its end equal to its start.
                end = start;
                for (COndrel* h = s->GetFirstNoteHead(o); h; h = s->GetNextNoteHead(h)) {
                    CLocation e = s->GetNoteHeadEndLocation(h);
                    if (e > end) end = e;
                }
            }
        } else {
            continue;
        }
        CTrack* track = o->GetTrack();
        LONG voice = s->GetVoice(o);

        CSelectionRegion* found = nullptr;
        for (CSelectionRegion* r : m_regions) {
            if (separateVoices && r->HoldsVoiceOtherThan(voice)) continue;
            if (r->m_track != track) continue;
            // Both tests must hold for the spans to meet. Against a region 0..4, a note 4..6 is
            // accepted only with touchingMerges, because 4 < 4 fails and 4 == 4 passes.
            bool startsBeforeEnd = start < r->m_end || (touchingMerges && start == r->m_end);
            bool endsAfterStart = end > r->m_start || (touchingMerges && end == r->m_start);
            if (startsBeforeEnd && endsAfterStart) {
                found = r;
                break;
            }
        }
        if (found) {
            // Compared before m_start is lowered below; afterwards an object that starts earlier
            // would look as if it had started with the region.
            if (start != found->m_start) found->m_raggedStart = 1;
            if (start < found->m_start) found->m_start = start;
            if (end > found->m_end) found->m_end = end;
            // The wider region may now reach another one. With regions 3..5 and 0..2 in the list,
            // a note 1..4 widens the first to 1..5, and folding then takes in the second to give
            // 0..5.
            FoldOverlaps(separateVoices);
        } else {
            auto* r = new CSelectionRegion;
            r->m_track = track;
            r->m_start = start;
            r->m_end = end;
            r->SetVoice(voice);
            m_regions.push_front(r);
        }
    }
}

void CSelectionRegionList::FoldOverlaps(bool separateVoices) {
    for (auto g = m_regions.begin(); g != m_regions.end(); ++g) {
        CSelectionRegion* G = *g;
        for (auto l = std::next(g); l != m_regions.end();) {
            CSelectionRegion* L = *l;
            bool overlaps = L->m_track == G->m_track && L->m_start <= G->m_end && L->m_end >= G->m_start &&
                            (!separateVoices || G->HasSameVoices(*L));
            if (!overlaps) {
                ++l;
                continue;
            }
            if (L->m_start < G->m_start) G->m_start = L->m_start;
            if (L->m_end > G->m_end) G->m_end = L->m_end;
            delete L;
            l = m_regions.erase(l);
        }
    }
}

void CSelectionRegionList::SelectObjectsOfClassInRegions(CSelectedOndrelList& selection, const CRuntimeClass* cls) {
    CScore* score = selection.GetScore();
    if (!score) return;
    score->ClearSelection(false);
    CScoreSong* song = score->GetSongOfScore();
    CTrack* conductor = song ? song->GetConductorTrack() : nullptr;
    for (CSelectionRegion* r : m_regions) {
        CDescendentIterator it;
        for (COndrel* o = score->GetFirstDescendentOfClass(it, cls, true, 1, true); o;
             o = score->GetNextDescendent(it)) {
            CLocation at;
            // Objects of the class are expected to stand at a time of their own.
            if (!o->GetOwnLocation(at)) return;
            CTrack* track = o->GetTrack();
            // Objects on the conductor count for every region, whichever track it covers.
            if (track != r->m_track && (!conductor || track != conductor)) continue;
            // The end is exclusive: with regions 0..4 and 4..8 on a track, an object at 4 belongs
            // to the second only.
            if (at >= r->m_start && at < r->m_end) selection.SelectObject(o, 0, false);
        }
    }
}

}  // namespace KE
