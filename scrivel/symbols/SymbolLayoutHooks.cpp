/*
 * Keeps the symbols of a layout in step with the music while systems and pages are built. Staff
 * measures get their clef and key signature, and vertical measures their barlines, by comparing
 * what is there with what is needed and then deleting, keeping or creating. Because an existing
 * symbol is looked for first, these steps can run again on a kept measure. Endings, spans, page
 * texts and layout marks are handed on to their own classes, while free texts are spaced here,
 * over a whole staff at a time.
 */
#include "scrivel/symbols/SymbolLayoutHooks.h"

#include "scrivel/symbols/AdjustmentBarline.h"
#include "scrivel/symbols/VerticalMeasureLayoutObject.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/Clef.h"
#include "scrivel/symbols/Ending.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/FreeText.h"
#include "scrivel/symbols/KeySig.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/SpanningObject.h"

namespace KE {

namespace {

void DeleteCell(CCell* cell) { cell->DeleteHierarchy(true, true, 0, 0); }

// Compares with the score's first shown measure, not with measure 0: if that is 4, measure 4
// counts as first. Without a score, measure 0 does.
bool IsFirstInScore(const CMeasure& measure) {
    CScore* score = measure.FindScore();
    return measure.GetMeasureIndex() == (score ? score->GetFirstShownMeasure() : 0);
}

// Walks the column at the slice and gives the first object of class T or of one derived from it;
// null when there is no column or no match.
template <typename T>
T* FindBarlineAt(CVerticalMeasure& vm, const CSlice& slice) {
    CVerticalSlice* column = vm.GetVerticalSlice(slice, false);
    if (!column) return nullptr;
    for (CVerticalObject* o = column->GetFirstObject(); o; o = o->GetNextInSlice())
        if (o->IsKindOf(T::GetThisClass())) return static_cast<T*>(o);
    return nullptr;
}

void DeleteBarline(CVerticalMeasure& vm, const CSlice& slice) {
    if (CBarline* bar = FindBarlineAt<CBarline>(vm, slice)) {
        bar->DeleteHierarchy(true, true, 0, 0);
        // Removing the barline can leave its column with nothing in it, so empty slices go too;
        // when no barline was found the columns are left alone.
        vm.DeleteEmptySlices();
    }
}

// A clef with the wrong code is replaced rather than changed. Clearing the pointer after the
// deletion lets the last step make the new one, so one call covers removal, replacement and first
// creation.
void UpdateClefOf(CMeasure& measure, bool firstInScore, bool firstInSystem, const CMeasure* previous) {
    CClef* clef = DYNAMIC_DOWNCAST(CClef, measure.FindStartClef());
    const bool needed = measure.NeedsClef(firstInScore, firstInSystem, previous);
    const LONG code = measure.GetClef();
    if (clef && (!needed || clef->GetClefCode() != code)) {
        DeleteCell(clef);
        clef = nullptr;
    }
    if (needed && !clef) new CClef(CLocation(measure.GetMeasureIndex(), CSlice(0, kSliceDenominator)), &measure, code);
}

void UpdateKeySignatureOf(CMeasure& measure, bool firstInScore, bool firstInSystem, const CMeasure* previous) {
    CKeySig* key = DYNAMIC_DOWNCAST(CKeySig, measure.FindKeySignature());
    const bool needed = measure.NeedsKeySignature(firstInScore, firstInSystem, previous);
    // A part shown at concert pitch draws the sounding key.
    const CKeySigDef wanted = measure.GetKeyForDisplay();
    // With no previous measure, or at measure 0, the cancelled key equals the wanted one. It takes
    // part in the comparison below, so the signature is rebuilt even when only the measure before
    // it changed: if that goes from G to C before an unchanged D, the cancelled key differs.
    CKeySigDef cancelled = wanted;
    if (measure.GetMeasureIndex() > 0 && previous) cancelled = previous->GetKeyForDisplay();
    if (key && (!needed || key->GetKey() != wanted || key->GetCancelledKey() != cancelled)) {
        DeleteCell(key);
        key = nullptr;
    }
    if (needed && !key) {
        key = new CKeySig(&measure, wanted);
        key->SetCancelledKey(cancelled);
    }
}

}  // namespace

void CSymbolLayoutHooks::UpdateClef(CMeasure& measure, bool firstInSystem, const CMeasure* previous) {
    UpdateClefOf(measure, IsFirstInScore(measure), firstInSystem, previous);
}

void CSymbolLayoutHooks::UpdateKeySignature(CMeasure& measure, bool firstInSystem, const CMeasure* previous) {
    UpdateKeySignatureOf(measure, IsFirstInScore(measure), firstInSystem, previous);
}

void CSymbolLayoutHooks::UpdateMeasureSigns(CMeasure& measure, bool firstInSystem, const CMeasure* previous) {
    CStaff* staff = measure.GetStaff();
    if (staff && staff->IsConductorStaff()) return;
    // Every staff measure of a system's columns asks: the score is looked for once.
    const bool firstInScore = IsFirstInScore(measure);
    UpdateClefOf(measure, firstInScore, firstInSystem, previous);
    UpdateKeySignatureOf(measure, firstInScore, firstInSystem, previous);
}

// Asks the same questions as UpdateMeasureSigns without touching the measure. The two must agree
// on the conductor staff and on the arguments, or the answer would not match the signs made.
bool CSymbolLayoutHooks::MeasureShowsSigns(const CMeasure& measure, bool firstInSystem, const CMeasure* previous) {
    CStaff* staff = measure.GetStaff();
    if (staff && staff->IsConductorStaff()) return false;
    const bool firstInScore = IsFirstInScore(measure);
    return measure.NeedsClef(firstInScore, firstInSystem, previous) ||
           measure.NeedsKeySignature(firstInScore, firstInSystem, previous);
}

void CSymbolLayoutHooks::SetMeasureBarlines(CSystem& system, CVerticalMeasure& vm, bool firstInSystem,
                                            bool lastToLayOut) {
    CScore* score = vm.FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    const LONG u = vm.GetMeasureIndex();
    CConductorMeasure* cm = conductor ? conductor->GetMeasureAt(u) : nullptr;
    CConductorMeasure* next = conductor ? conductor->GetMeasureAt(u + 1) : nullptr;

    const CSlice start(kSliceBeforeStart, kOrderStartBarline);
    // A start barline belongs to the system's first measure, and also to one in multi-rest state
    // -2 whose rest begins at the system's first measure.
    const bool startNeeded = firstInSystem ||
                             (vm.GetMultiRestState() == -2 && vm.GetMultiRestFirst() == system.GetFirstMeasure());
    if (startNeeded && !FindBarlineAt<CBarline>(vm, start)) new CBarline(&vm, start, nullptr);
    if (!startNeeded) DeleteBarline(vm, start);

    const CSlice repeat(kSliceBeforeStart, kOrderStartRepeat);
    // A separate start-repeat barline is made just at a system's start. Elsewhere the end barline
    // of the measure before carries the dots, through m_dotsAfter below.
    if (cm && cm->IsRepeatStart() && firstInSystem) {
        if (!FindBarlineAt<CBarline>(vm, repeat)) {
            auto* bar = new CBarline(&vm, repeat, nullptr);
            bar->SetOwnStyle(kBarStart);
            bar->m_dotsAfter = true;
        }
    } else {
        DeleteBarline(vm, repeat);
    }

    const CSlice end(kSliceAfterEnd, kOrderEndBarline);
    // A folded measure keeps no end barline. For the others the engraved link may be null, for
    // instance without services, and is passed on as it is.
    if (!vm.IsFolded()) {
        CEngraveServices* services = CEngraveServices::Get();
        auto* song = score ? dynamic_cast<CSong*>(score->GetSongOfScore()) : nullptr;
        CEngraveBarlineLink* engraved = services ? services->FindEndBarline(song, u, nullptr, false) : nullptr;
        CBarline* bar = FindBarlineAt<CBarline>(vm, end);
        // A kept measure follows its barline: an edit at the song's end moves the final one.
        if (bar)
            bar->FollowEngraved(engraved);
        else
            bar = new CBarline(&vm, end, engraved);
        // Both flags are set again on each pass, so a kept barline loses its dots once a repeat is
        // removed. lastToLayOut suppresses the dots of a repeat that begins in the next measure.
        bar->m_dotsAfter = !lastToLayOut && next && next->IsRepeatStart();
        bar->m_dotsBefore = cm && cm->IsRepeatEnd();
    } else {
        DeleteBarline(vm, end);
    }
}

void CSymbolLayoutHooks::PlaceEndings(CStaff& firstStaff, CLayoutDC*) { CEnding::BuildEndings(firstStaff); }

void CSymbolLayoutHooks::ContinueSpanningObjects(CSystem& system, CSystem* previous, CLayoutDC*) {
    if (previous)
        CSpanningObject::ContinueSpans(system, *previous);
    else
        CSpanningObject::AddSpansFromEarlierMeasures(system);
}

void CSymbolLayoutHooks::CreateSpanningPieces(CSystem& system, CLayoutDC*) {
    CSpanningObject::PopulateSpans(system, system.GetFirstMeasure(), system.GetLastMeasure());
}

void CSymbolLayoutHooks::RebuildPageTexts(CPage& page, bool pageView, CLayoutDC* dc) {
    CPageText::RebuildPageTexts(page, pageView, dc);
}

LONG CSymbolLayoutHooks::GetHeadingRoom(CPage& page, bool pageView, CLayoutDC* dc) {
    CPageText::RebuildPageTexts(page, pageView, dc);
    return page.GetHeadingRoom(dc);
}

LONG CSymbolLayoutHooks::GetSpanningRow(const COndrel& piece) {
    const auto* spanning = dynamic_cast<const CSpanningObject*>(&piece);
    return spanning ? spanning->GetKindRow() : 0;
}

// The first pass measures the texts and splits them into fixed ones and ones at their anchor; the
// second raises the latter one by one. The fixed texts must all be known before a raise is worked
// out, since a text may also meet one from a later measure.
void CSymbolLayoutHooks::SpaceFreeTexts(CStaff& staff, CLayoutDC* dc) {
    // Clear space kept between two texts, in layout units (a staff step is 32).
    constexpr LONG kGap = 16;
    std::vector<CRect> placed;
    std::vector<std::pair<CRect, CFreeText*>> raised;
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot) {
        CMeasure* m = staff.GetMadeMeasureAtSlot(slot);
        if (!m) continue;
        for (COndrel* object : m->GetFreeTexts()) {
            auto* text = dynamic_cast<CFreeText*>(object);
            if (!text || !text->GetEngravedFreeText()) continue;
            // An earlier raise is cleared before measuring, so that a repeated call starts from
            // the unraised position.
            text->SetLayoutRaise(0);
            CRect r;
            text->GetBounds(r, dc, 0, false);
            if (r.IsRectEmpty()) continue;
            // Adding the measure's left edge puts the texts of the whole staff on one x axis, so
            // that those of different measures can be compared.
            r.OffsetRect(m->GetLeftX(), 0);
            if (text->IsAtItsAnchor())
                raised.emplace_back(r, text);
            else
                placed.push_back(r);
        }
    }
    // From the left, as the music is read: the later text goes above.
    std::stable_sort(raised.begin(), raised.end(),
                     [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
    for (auto& [r, text] : raised) {
        // Each move puts the text's bottom above a text it met: the raise only
        // grows, so the search ends.
        LONG raise = 0;
        // A raise that clears one text may run into another already checked, so the list is gone
        // through until a pass moves nothing.
        for (bool moved = true; moved;) {
            moved = false;
            for (const CRect& other : placed) {
                const CRect at(r.left, r.top - raise, r.right, r.bottom - raise);
                if (at.left < other.right + kGap && other.left < at.right + kGap && at.top < other.bottom + kGap &&
                    other.top < at.bottom + kGap) {
                    // With r from 100 to 140 and the other text from 90 to 130, the raise is 140 -
                    // (90 - 16) = 66. The bottom lands at 74, exactly the gap above 90, which the
                    // strict comparisons no longer count as a meeting.
                    raise = r.bottom - (other.top - kGap);
                    moved = true;
                }
            }
        }
        text->SetLayoutRaise(raise);
        // Joins the obstacles at its raised place, so the texts after it keep clear of it too.
        placed.emplace_back(r.left, r.top - raise, r.right, r.bottom - raise);
    }
}

void CSymbolLayoutHooks::RebuildAdjustmentBarlines(CSystem& system, LONG& number) {
    CAdjustmentBarline::RebuildForSystem(system, number);
}

void CSymbolLayoutHooks::RebuildLayoutMarks(CSystem& system) { CVerticalMeasureLayoutObject::RebuildForSystem(system); }

bool CSymbolLayoutHooks::StaffHasContent(const CStaff& staff) {
    if (CLayoutHooks::StaffHasContent(staff)) return true;
    // Slots whose measure has not been made are skipped, so a chord name counts just where its
    // measure exists.
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot)
        if (CMeasure* m = staff.GetMadeMeasureAtSlot(slot); m && !m->GetCellsOfKind(kChordNameKind).empty())
            return true;
    return false;
}

}  // namespace KE
