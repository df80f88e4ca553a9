// The checks the song runs at the end of an edit on every track measure that
// asked for one: a measure the written score cannot show fails, and the song
// rolls the whole edit back. Also the tuplet-conflict check asked before a
// tuplet member or a note is placed.
#include <string>
#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureNote.h"
#include "scrivel/song/TrackMeasureOrnament.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

// Runs the checks in turn; the first failure raises an engine error, so the later ones do not run.
// Zones are checked only on request, the other three checks every time.
void CTrackMeasure::EntryCheck(bool checkZones, bool checkZoneTies) {
    CheckNoteOverlaps();
    CheckTiesFromPreviousMeasure();
    if (checkZones) {
        for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext())
            if (!z->CheckZone(/*checkEnds=*/true, checkZoneTies)) ThrowEngineException();
    }
    CheckGraceNoteGroups();
}

// Raises an error when two different notes of the same pitch and voice sound together. Walks the
// slices in order and compares each note with those still sounding, including ones already met in
// the same slice.
void CTrackMeasure::CheckNoteOverlaps() {
    // Notes that may still sound at the slice being walked.
    std::vector<CTrackMeasureNote*> sounding;
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext()) {
        const CLocation here = s->GetLocation();
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice()) {
            std::vector<CTrackMeasureNote*> still;
            for (CTrackMeasureNote* e : sounding) {
                // A note that ends exactly here is dropped, so a repeated pitch may start where
                // the last one stops: an end at tick 480 allows a start at 480 but not at 360.
                if (e->GetEndLocation() <= here) continue;
                still.push_back(e);
                if (e->GetPitch() == n->GetPitch() && e->GetVoice() == n->GetVoice() &&
                    e->GetFirstPieceOfEvent() != n->GetFirstPieceOfEvent())
                    RaiseEngineError(kErrEntryNoteOverlap, kEntryNoteOverlapMessage, nullptr);
            }
            still.push_back(n);
            sounding.swap(still);
        }
    }
}

void CTrackMeasure::CheckTiesFromPreviousMeasure() {
    // The first measure has nothing before it that could sound into it.
    if (m_nIndex < 1) return;
    CTrackMeasure* previous = GetMeasureAt(m_nIndex - 1);
    if (!previous) RaiseEngineError(kErrEntryMissingPreviousMeasure, nullptr, nullptr);
    const CLocation start(m_nIndex, g_sliceZero);
    for (CTrackMeasureSlice* s = previous->GetFirstSlice(); s; s = s->GetNext())
        for (CTrackMeasureNote* n = s->GetFirstNote(); n; n = n->GetNextInSlice())
            if (n->GetEndLocation() > start && !n->HasPieceStartingAt(start))
                RaiseEngineError(kErrEntryNoteNotSplitAtBarline, nullptr, nullptr);
}

// Raises an error when the spans of two grace note groups collide, comparing every pair.
void CTrackMeasure::CheckGraceNoteGroups() {
    struct Span {
        CLocation start, end;
        int included;
    };
    std::vector<Span> spans;
    auto collect = [&](CTrackMeasureSlice* s) {
        if (CTrackMeasureOrnament* g = s->FindGraceNoteGroup()) {
            Span span{};
            g->GetSpan(span.start, span.end, span.included);
            spans.push_back(span);
        }
    };
    for (CTrackMeasureSlice* s = m_pFirstSlice; s; s = s->GetNext()) collect(s);
    // The group on the next measure's first slice is compared too, since its span may reach back
    // over the barline. The lookup creates no slice, so the check leaves the score unchanged.
    if (CTrackMeasure* next = GetMeasureAt(m_nIndex + 1))
        if (CTrackMeasureSlice* s = next->FindOrCreateSlice(g_sliceZero, nullptr, CreateMissing::No)) collect(s);
    for (size_t i = 0; i < spans.size(); ++i) {
        for (size_t j = i + 1; j < spans.size(); ++j) {
            const Span& x = spans[i];
            const Span& y = spans[j];
            // Spans that merely touch collide only if the one that ends there includes its end:
            // 0-120 and 120-240 are fine unless the first includes 120. Real overlap always
            // collides.
            if ((y.end == x.start && y.included) || (x.end == y.start && x.included) ||
                (y.end > x.start && y.start < x.end))
                RaiseEngineError(kErrEntryGraceNotesOverlap, kEntryGraceOverlapMessage, nullptr);
        }
    }
}

// Returns 1 and fills the message on a conflict, otherwise 0 with the message untouched. A tuplet
// of 0 means that a plain note is to be placed.
int CTrackMeasure::CheckTupletConflict(const CSlice& start, const CSlice& end, int tuplet, int voiceGroup,
                                       std::string& message) const {
    for (CTrackMeasureZone* z = m_pFirstZone; z; z = z->GetNext()) {
        // Relies on the zones being linked in order of start: once one begins at or after the end,
        // the rest cannot overlap.
        if (z->GetStart() >= end) return 0;
        if (z->GetTupletNumber() == tuplet || z->GetVoiceGroup() != voiceGroup) continue;
        // The ranges are half open, so a zone ending at 480 does not touch a range starting at
        // 480.
        if (!(z->GetEndSlice() > start)) continue;
        bool holdsAttack = false;
        const CSlice zoneEnd = z->GetEndSlice();
        for (CTrackMeasureSlice* s = z->FirstSliceFrom(); s && s->GetValue() < zoneEnd && !holdsAttack;
             s = s->GetNext())
            for (CTrackMeasureNote* n = s->GetFirstNote(); n && !holdsAttack; n = n->GetNextInSlice())
                holdsAttack = n->GetVoice() == voiceGroup && !n->GetPrevPiece();
        // A zone in which no note of the voice starts does not block, even if a tied note sounds
        // through it.
        if (!holdsAttack) continue;
        if (tuplet == 0) {
            const std::string where = FormatLocationText(CLocation(m_nIndex, z->GetStart()));
            message = "This note would conflict with a " + std::to_string(z->GetTupletNumber()) +
                      "-tuplet starting at: " + where;
            return 1;
        }
        // A different tuplet conflicts wherever its attack lies in the zone; a plain zone
        // conflicts only when an attack falls inside the requested range, start included and end
        // excluded.
        if (z->IsTuplet() || HasAttackBetween(voiceGroup, start, /*firstIncluded=*/true, end, /*lastIncluded=*/false,
                                              /*firstPiecesOnly=*/true)) {
            message = "This tuplet would overlap nearby non-tuplet notes";
            return 1;
        }
    }
    return 0;
}

}  // namespace KE
