/*
 * Looks in one measure for slices where notes are held but none is struck, and moves the differing
 * ends of those notes onto one shared position, or onto two when they lie far apart. Only notes
 * ending after the slice take part.
 */
#include "scrivel/transcribe/UnifyHeldOverChordEnds.h"

#include <vector>

#include "scrivel/engrave/ScratchVector.h"
#include "scrivel/transcribe/StrongestPosition.h"
#include "scrivel/transcribe/WrittenTrack.h"

namespace KE {

void UnifyHeldOverChordEnds(CWrittenTrack& written, CWrittenMeasure& measure, CIncompleteNoteList* list) {
    const int m = measure.GetIndex();
    const std::int32_t length = measure.GetLength();
    const SMeasurePos next(m + 1, 0);
    // Ends are set here, never slices made: the measure's slices stay as they are.
    CScratchVector<CWrittenNote*> notes;
    for (const auto& slice : measure.GetSlices()) {
        CWrittenSlice* q = slice.get();
        if (q->IsEmpty() || q->HasStruckPiece(kWrittenVoiceAny)) continue;
        const SMeasurePos here = q->GetPos();
        notes->clear();
        SMeasurePos latest, earliest;
        for (CWrittenSegment* p : q->GetPieces()) {
            const SMeasurePos e = p->note->end;
            if (!e.IsDefined() || !(e > here)) continue;
            notes->push_back(p->note);
            if (!latest.IsDefined() || e > latest) latest = e;
            if (!earliest.IsDefined() || e < earliest) earliest = e;
        }
        if (notes->empty()) continue;
        if (earliest > next) earliest = next;
        // An end exactly on the next bar line still qualifies; one beyond it leaves the whole
        // chord alone.
        if (latest > next) continue;
        bool struckBefore = false;
        // A strike exactly at the latest end does not count, because the walk stops there.
        for (CWrittenSlice* s = written.GetNextSlice(q); s && s->GetPos() < latest && !struckBefore;
             s = written.GetNextSlice(s))
            struckBefore = s->HasStruckPiece(kWrittenVoiceAny);
        if (struckBefore) continue;
        // An end on the next bar line becomes this measure's length, so both ends compare as ticks
        // of one measure.
        const std::int32_t c = earliest.measure == m ? earliest.tick : length;
        const std::int32_t d = latest.measure == m ? latest.tick : length;
        auto at = [&](std::int32_t tick) { return written.Normalise(SMeasurePos(m, tick)); };
        // With ends at 480 and 1440, 960 < 1440 splits the chord: notes ending at 480 stay, all
        // later ones share a position sought between 960 and 1440. With 480 and 960 the test fails
        // and every note gets one position sought between the two.
        if (c + 480 < d) {
            const SMeasurePos late = at(GetStrongestPositionBetween(measure.GetMeter(), length, (c + d) / 2, d));
            const SMeasurePos early = at(c);
            for (CWrittenNote* n : *notes) written.SetNoteEnd(n, n->end > early ? late : early, list);
        } else {
            const SMeasurePos all = at(GetStrongestPositionBetween(measure.GetMeter(), length, c, d));
            for (CWrittenNote* n : *notes) written.SetNoteEnd(n, all, list);
        }
    }
}

}  // namespace KE
