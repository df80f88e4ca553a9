/*
 * Makes, finds and reshapes slurs on a laid-out score. The functions that join notes look up the
 * two chords and pass them to AddSlurBetweenChords, which gets a provisional slur from AddSlur, or
 * reuses one at a grace chord, and lets Relayout anchor it. Widths come from
 * GetDistanceBetweenLocations, so the measures must already belong to a system: without one,
 * creation gives null and a distance gives 0. The move and bow steps work on a plain geometry and
 * leave writing it back to their caller.
 */
#include "scrivel/symbols/SlurEdits.h"

#include <algorithm>
#include <memory>

#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveSlurLink.h"
#include "scrivel/symbols/ScoreEditSupport.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

namespace {

// A new slur's control points stand this far over (under) its start.
constexpr LONG kNewSlurArch = 256;
// Provisional distance of the ends from their chords until they are anchored.
constexpr LONG kProvisionalGap = 24;

CLocation MeasureStart(LONG measure) { return CLocation(measure, CSlice(0, kSliceDenominator)); }

}  // namespace

// Heights grow downwards, so Up subtracts. All four heights are measured from the same staff top
// and must shift together to keep the shape.
void MoveSlurGeometry(CSlurGeometry& g, ESlurMove direction) {
    constexpr LONG kStep = 8;
    switch (direction) {
    case ESlurMove::Up:
    case ESlurMove::Down: {
        const LONG dy = direction == ESlurMove::Up ? -kStep : kStep;
        g.startY += dy, g.endY += dy, g.control1.y += dy, g.control2.y += dy;
        break;
    }
    case ESlurMove::Left:
    case ESlurMove::Right: {
        const LONG dx = direction == ESlurMove::Left ? -kStep : kStep;
        // The control points' x values are offsets from their ends, so they follow by themselves;
        // adding dx to them too would shift them twice.
        g.startX += dx, g.endX += dx;
        break;
    }
    }
}

// Bowing out has no limit. Bowing in stops 64 units from each end's own height: above with startY
// 0, a control point at -70 would go to -62 but is held at -64. One that is already nearer, say at
// -40, is put at -64 as well.
void BowSlurGeometry(CSlurGeometry& g, bool out, bool above) {
    constexpr LONG kStep = 8, kNearest = 64;
    if (out) {
        const LONG dy = above ? -kStep : kStep;
        g.control1.y += dy, g.control2.y += dy;
    } else if (above) {
        g.control1.y = std::min(g.control1.y + kStep, g.startY - kNearest);
        g.control2.y = std::min(g.control2.y + kStep, g.endY - kNearest);
    } else {
        g.control1.y = std::max(g.control1.y - kStep, g.startY + kNearest);
        g.control2.y = std::max(g.control2.y - kStep, g.endY + kNearest);
    }
}

LONG GetDistanceBetweenLocations(CScore& score, const CLocation& from, const CLocation& to) {
    // A reversed pair gives the negated distance; the swapped call cannot recurse again.
    if (to < from) return -GetDistanceBetweenLocations(score, to, from);
    CSystem* first = SystemOf(score, from.m_measure);
    CSystem* last = SystemOf(score, to.m_measure);
    if (!first || !last) return 0;
    if (first == last) return first->GetXOfLocation(to) - first->GetXOfLocation(from);
    // The rest of the first system, the systems between, the start of the last.
    LONG distance = first->GetXOfLocation(MeasureStart(first->GetLastMeasure() + 1)) - first->GetXOfLocation(from);
    // Whole systems in between count from their first measure's start to the end of their last.
    // With 300 left in the first system, 1000 in a middle one and 120 into the last, the result is
    // 1420.
    for (CSystem* s = SystemOf(score, first->GetLastMeasure() + 1); s && s != last;
         s = SystemOf(score, s->GetLastMeasure() + 1))
        distance += s->GetXOfLocation(MeasureStart(s->GetLastMeasure() + 1)) -
                    s->GetXOfLocation(MeasureStart(s->GetFirstMeasure()));
    // Measured from the first measure's start, not from x 0, so that space ahead of it in the
    // system does not count.
    return distance + last->GetXOfLocation(to) - last->GetXOfLocation(MeasureStart(last->GetFirstMeasure()));
}

CSlur* AddSlur(CScore& score, CTrack* track, const CLocation& start, LONG startXOffset, LONG startYOffset, bool above,
               bool extendToPhrase) {
    CEngraveServices* services = CEngraveServices::Get();
    CSystem* system = SystemOf(score, start.m_measure);
    if (!services || !system || !track || !system->FindStaffOfTrack(track)) return nullptr;
    CUndoManager* undo = SongUndo(score);
    CEngraveSlurLink* engraved = services->AddSlur(undo, track, start, startXOffset, startYOffset);
    if (!engraved) return nullptr;
    const LONG arch = above ? -kNewSlurArch : kNewSlurArch;
    // Placeholder shape, replaced by the default curve below.
    engraved->SetControlPoint(undo, 0, CPoint(0, startYOffset + arch));
    engraved->SetControlPoint(undo, 1, CPoint(0, startYOffset + arch));
    auto* slur = static_cast<CSlur*>(CSpanningObject::MakePiece(*system, engraved));
    if (!slur) return nullptr;
    // The end must be settled first, because the default curve is computed from the width up to
    // it.
    if (extendToPhrase) slur->ExtendToPhrase();
    slur->SetDefaultControlPoints(GetDistanceBetweenLocations(score, start, slur->GetEndLocation()), above);
    std::unique_ptr<COndrelPtr> handle(slur->CreatePtr());
    score.SelectPtrIfAllowed(handle.get());
    return slur;
}

CSlur* AddSlurBetweenChords(CScore& score, CTrack* track, CChord* first, const CLocation& firstAt, CChord* second,
                            const CLocation& secondAt, ESlurPlacement placement, COndrelDC* dc) {
    if (!first || !second) return nullptr;
    if (first->m_ornamentKind == 4 || second->m_ornamentKind == 3) {
        // A grace-note slur: one that starts at the grace chord near its middle is reused.
        const CRect b = first->GetAbsoluteBounds(dc);
        // Bounds are absolute but slur heights are relative to the chord's origin: top 100, bottom
        // 140 and origin 90 give 30.
        const LONG middle = (b.top + b.bottom) / 2 - first->GetAbsoluteOrigin().y;
        CSlur* slur = FindSlurAt(score, track, firstAt.m_measure, firstAt.m_slice, middle);
        // Height, side and end are provisional here, since Relayout sets them from the two chords;
        // that is why the phrase extension is turned off.
        if (!slur) slur = AddSlur(score, track, firstAt, 0, 0, true, false);
        if (slur) slur->Relayout(dc, first, firstAt, second, secondAt, ESlurPlacement::Automatic);
        return slur;
    }
    // The first chord's voice decides the side only for an automatic placement; an explicit one
    // overrides it.
    bool above = first->m_voice == kVoiceUpper;
    if (placement == ESlurPlacement::Above || placement == ESlurPlacement::Below)
        above = placement == ESlurPlacement::Above;
    const CRect b = first->GetAbsoluteBounds(dc);
    const LONG y = (above ? b.top - kProvisionalGap : b.bottom + kProvisionalGap) - first->GetAbsoluteOrigin().y;
    CSlur* slur = AddSlur(score, track, firstAt, 0, y, above, false);
    if (slur)
        slur->Relayout(dc, first, firstAt, second, secondAt, above ? ESlurPlacement::Above : ESlurPlacement::Below);
    return slur;
}

CSlur* AddSlurBetweenLocations(CScore& score, CTrack* track, const CLocation& from, const CLocation& to,
                               ESlurPlacement placement, COndrelDC* dc) {
    // Automatic placement searches with the upper voice, like Above; the side itself is chosen
    // later from the chord found.
    const int voice = placement == ESlurPlacement::Below ? kVoiceLower : kVoiceUpper;
    CChord* first = FindSoundingChordAt(score, track, from.m_measure, from.m_slice, voice);
    CChord* second = FindSoundingChordAt(score, track, to.m_measure, to.m_slice, voice);
    if (!first || !second) return nullptr;
    return AddSlurBetweenChords(score, track, first, from, second, to, placement, dc);
}

CSlur* AddSlurToNextNote(CScore& score, CTrack* track, const CLocation& at, bool above, COndrelDC* dc) {
    if (!track) return nullptr;
    const CLocation nextMeasure = MeasureStart(at.m_measure + 1);
    const CLocation limit(at.m_measure + 1, CSlice::FromTicks(15));
    const CLocation next = track->FindNextAttack(at, false, limit, kAnyVoice);
    // An attack exactly on the next measure's start is still accepted; only a later one is
    // refused, although the search limit reaches 15 ticks further.
    if (nextMeasure < next) return nullptr;
    // The start is searched backwards from the next attack, not from the given place. With attacks
    // on beats 1 and 3 and a place on beat 2, the slur runs from 1 to 3.
    const CLocation before = track->FindPreviousAttack(next, false, MeasureStart(at.m_measure), kAnyVoice);
    const int voice = above ? kVoiceUpper : kVoiceLower;
    CChord* first = FindSoundingChordAt(score, track, before.m_measure, before.m_slice, voice);
    CChord* second = FindSoundingChordAt(score, track, next.m_measure, next.m_slice, voice);
    if (!first || !second) return nullptr;
    return AddSlurBetweenChords(score, track, first, before, second, next,
                                above ? ESlurPlacement::Above : ESlurPlacement::Below, dc);
}

CSlur* FindSlurAt(CScore& score, CTrack* track, LONG measure, const CSlice& slice, LONG startYOffset) {
    CSystem* system = SystemOf(score, measure);
    if (!system) return nullptr;
    // The cast relies on the runtime class passed to the lookup, which restricts it to slurs.
    return static_cast<CSlur*>(
        CSpanningObject::FindSpanAt(*system, track, CLocation(measure, slice), startYOffset, RUNTIME_CLASS(CSlur)));
}

int FitSlursOfOldFile(CScore& score, COndrelDC*) {
    int converted = 0;
    for (LONG i = 0; i < score.GetPageCount(); ++i) {
        auto* page = dynamic_cast<CPage*>(score.GetPage(i));
        if (!page) continue;
        for (CSystem* system : page->GetSystems())
            for (COndrel* o : system->GetSpanningObjects()) {
                auto* slur = dynamic_cast<CSlur*>(o);
                // A slur over a system break has a piece in each system; skipping those with a
                // source piece handles the engraved slur once, through its first piece.
                if (!slur || !slur->HasSpan() || slur->GetSourcePiece()) continue;
                CEngraveSlurLink& link = slur->Slur();
                if (!link.HasOldControlLocations()) continue;
                CLocation first, second;
                link.GetOldControlLocations(first, second);
                // The first distance runs from the start to its control place, the second from its
                // control place to the end, so both are positive while the places lie inside the
                // span.
                link.ConvertOldControlLocations(GetDistanceBetweenLocations(score, slur->GetStartLocation(), first),
                                                GetDistanceBetweenLocations(score, second, slur->GetEndLocation()));
                ++converted;
            }
    }
    return converted;
}

}  // namespace KE
