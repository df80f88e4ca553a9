#include "scrivel/layout/SystemBuilder.h"

#include <vector>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/BlockRegion.h"
#include "scrivel/layout/Bracket.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/BracketList.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/MeasureWidth.h"
#include "scrivel/layout/PageLayoutState.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/SystemJustification.h"
#include "scrivel/layout/SystemStaves.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

// Barlines are drawn through a group from its first staff to its last.
void SetGroupFlags(CSystem& system) {
    const auto& staves = system.GetStaves();
    for (CStaff* s : staves) s->SetGroupFlags(true, true);
    CBracketList* list = system.GetBrackets();
    if (!list) return;
    for (CBracket* b : list->GetBrackets()) {
        CStaff* first = system.FindStaffOfTrack(b->GetFirstTrack());
        CStaff* last = system.FindStaffOfTrack(b->GetLastTrack());
        if (!first || !last) continue;
        LONG i = system.GetStaffIndex(first), j = system.GetStaffIndex(last);
        for (LONG k = i; k <= j; ++k) staves[static_cast<size_t>(k)]->SetGroupFlags(k == i, k == j);
    }
}

CMeasureSpacing SpacingOf(CPageLayoutState& state, LONG measure) {
    CMeasureSpacing spacing;
    spacing.dc = state.dc;
    spacing.percent = state.percent;
    if (!state.options->pageView) spacing.minimum = state.options->minimumSpace;
    if (CConductorMeasure* cm = state.conductor ? state.conductor->GetMeasureAt(measure) : nullptr) {
        spacing.conductorMeasure = cm;
        spacing.measurePercent = cm->GetSpacingPercent(state.part);
    }
    return spacing;
}

void ClearOldStaffFlags(CSystem& old) {
    for (CStaff* s : old.GetStaves())
        if (s->HasFlags(kOndrelNotWalked)) s->Highlight(kOndrelNotWalked, kFlagsClear, 0, nullptr, nullptr, false);
}

}  // namespace

LONG CSystem::BuildFromMeasures(CPageLayoutState& state, const CSystemBuild& build) {
    CSystem& system = *this;
    CLayoutDC* dc = state.dc;
    bool pageView = state.options->pageView;
    system.SetIndent(build.indent);
    system.SetWidthLaidOutFor(build.contentWidth);
    system.SetPageView(pageView);
    system.BuildBracketList(state);

    // One staff per staff description the part shows, in its order.
    const CSystem* source = build.first <= state.lastMeasure ? state.old.FindSystem(build.first) : nullptr;
    if (source && source->MakesMeasuresOnDemand()) system.SetMeasuresOnDemand(true);
    if (source && source->DropsHiddenStaves()) system.SetDropsHiddenStaves(true);
    // A system mostly takes as many measures as the one before it.
    const LONG expectedMeasures = build.rebuildLast >= 0 ? build.rebuildLast - build.first + 1
                                  : build.previous       ? build.previous->GetMeasureCount()
                                                         : 0;
    const CShownStaffList shown = ShownStaffDescriptions(state.part);
    system.ReserveStaves(shown.size());
    LONG k = 0;
    for (CStaffDescription* d : shown) {
        auto* staff = new CStaff(&system, d);
        staff->SetBandOffset(StaffBandOffset(k++));
        staff->ReserveMeasureSlots(expectedMeasures);
        system.AddStaff(staff);
    }

    LONG available = build.contentWidth - build.indent - system.GetBracketIndent();
    system.SetRect(build.indent + system.GetBracketIndent(), 0, build.contentWidth, 0);
    LONG remaining = available;
    LONG lastTaken = build.first - 1;
    const auto& staves = system.GetStaves();
    std::vector<CMeasure*> previous(staves.size(), nullptr);
    // The old system's staff of each new staff, looked up once per old system.
    const CSystem* matched = nullptr;
    std::vector<CStaff*> oldStaves(staves.size(), nullptr);
    for (LONG u = build.first; u <= state.lastMeasure; ++u) {
        CSystem* old = state.old.FindSystem(u);
        if (!old) KE_INTERNAL_ERROR();
        if (old != matched) {
            for (size_t i = 0; i < staves.size(); ++i) oldStaves[i] = old->FindStaffOfTrack(staves[i]->GetTrack());
            matched = old;
            // Once for each old system: nothing in this loop hides one of its staves again.
            ClearOldStaffFlags(*old);
        }
        state.TouchOldPage(state.old.GetHomePage(old));
        CVerticalMeasure* vm = old->GetVerticalMeasure(u);
        if (!vm) KE_INTERNAL_ERROR();
        bool first = lastTaken < build.first;
        state.hooks->SetMeasureBarlines(system, *vm, first, u == state.lastMeasure);
        const bool onDemand = old->MakesMeasuresOnDemand();
        for (size_t i = 0; i < staves.size(); ++i) {
            CStaff* oldStaff = oldStaves[i];
            // What waits in the old staff waits in the new one.
            CMeasure* m = oldStaff ? oldStaff->GetMadeMeasure(u) : nullptr;
            // A measure not made yet is made only for the signs it shows. A
            // stand-in asks first, so that the many that show none cost no object.
            if (!m && oldStaff && onDemand) {
                const CMeasure standIn(u, oldStaff, oldStaff->GetHeldTrackMeasure(u));
                if (state.hooks->MeasureShowsSigns(standIn, first, previous[i])) m = oldStaff->MakeMeasure(u);
            }
            if (m) state.hooks->UpdateMeasureSigns(*m, first, previous[i]);
        }
        LONG width = vm->IsFolded() ? 0 : vm->ComputeWidth(SpacingOf(state, u));

        if (!first) {
            bool ends;
            if (build.rebuildLast < 0) {
                CConductorMeasure* cm = state.conductor ? state.conductor->GetMeasureAt(u) : nullptr;
                ends = width > remaining;
                if (cm && cm->HasPageBreak(state.part)) ends = true;
                if (cm && pageView && cm->HasSystemBreak(state.part)) ends = true;
                if (ends && cm && pageView && cm->HasKeepMeasureWithPrevious(state.part)) ends = false;
                // A multi-measure rest that began earlier stays whole.
                if (vm->GetMultiRestState() < 0) ends = false;
            } else {
                ends = u > build.rebuildLast;
            }
            if (ends) {
                if (u == old->GetFirstMeasure()) {
                    state.hooks->SetMeasureBarlines(*old, *vm, true, u == state.lastMeasure);
                    if (!vm->IsFolded()) vm->ComputeWidth(SpacingOf(state, u));
                }
                CConductorMeasure* cm = state.conductor ? state.conductor->GetMeasureAt(u) : nullptr;
                if (cm && cm->GetLayoutState() != kLayoutChanged) cm->SetLayoutMoved();
                break;
            }
        }

        old->TakeVerticalMeasure(u);
        system.AddVerticalMeasure(vm);
        for (size_t i = 0; i < staves.size(); ++i) {
            CMeasure* taken = oldStaves[i] ? oldStaves[i]->TakeMeasure(u) : nullptr;
            // The last measure made stands for those between: they show the same signs.
            if (!taken && oldStaves[i] && onDemand)
                staves[i]->AddEmptySlot();
            else
                previous[i] = staves[i]->AddMeasure(taken);
        }
        remaining -= width;
        lastTaken = u;
        if (build.rebuildLast >= 0 && u >= build.rebuildLast) break;
    }

    SetGroupFlags(system);
    state.hooks->LinkEndBarline(system);
    UpdateEmptyStaffVisibility(system, state, build.firstOnPage);
    system.ModifyLayoutFlags(kSystemEndsLayout, lastTaken != state.lastMeasure);
    system.Justify(dc, available, lastTaken == state.lastMeasure);
    if (CStaff* staff = system.GetFirstStaff()) state.hooks->PlaceEndings(*staff, dc);
    const size_t spans = system.GetSpanningObjects().size();
    state.hooks->ContinueSpanningObjects(system, build.previous, dc);
    state.continuedSpans = build.previous && system.GetSpanningObjects().size() != spans;
    for (CStaff* staff : system.GetStaves())
        for (LONG slot = 0; slot < staff->GetMeasureSlotCount(); ++slot)
            if (CMeasure* m = staff->GetMadeMeasureAtSlot(slot)) state.hooks->LayOutBeams(*m, dc);

    system.GetTopSkyline().RemoveAll();
    system.GetBottomSkyline().RemoveAll();
    for (CStaff* staff : system.GetStaves()) staff->ClearOutlines();
    system.StackStaffContents(dc);
    state.hooks->CreateSpanningPieces(system, dc);
    system.StackStaffContentsFinal(dc, state.options->minimumStaffHeight, *state.hooks);
    if (system.CountShownStaves(false, true) > 0) system.StackStaves(dc, pageView);
    return lastTaken;
}

namespace {

// Staves of one braced instrument (a piano's two hands) are read as one: a
// resting hand stays while the other plays, so that no brace stands over a
// single staff. Square brackets join different instruments and leave each
// staff to itself.
void KeepBracedStavesTogether(const CSystem& system, std::vector<bool>& hide) {
    const CBracketList* brackets = system.GetBrackets();
    if (!brackets) return;
    const auto indexOf = [&](const CTrack* track) {
        const CStaff* staff = track ? system.FindStaffOfTrack(track) : nullptr;
        return std::ptrdiff_t(staff ? system.GetStaffIndex(staff) : -1);
    };
    for (const CBracket* bracket : brackets->GetBrackets()) {
        if (bracket->GetType() == kSquareBracket) continue;
        const std::ptrdiff_t top = indexOf(bracket->GetFirstTrack()), bottom = indexOf(bracket->GetLastTrack());
        if (top < 0 || bottom < top) continue;
        bool anyShown = false;
        for (std::ptrdiff_t i = top; i <= bottom; ++i) anyShown = anyShown || !hide[size_t(i)];
        if (anyShown)
            for (std::ptrdiff_t i = top; i <= bottom; ++i) hide[size_t(i)] = false;
    }
}

// Measures of nothing that hold no more than the clef, key and meter at their start.
void ReleaseSignsOnlyMeasures(CStaff& staff) {
    for (LONG slot = 0; slot < staff.GetMeasureSlotCount(); ++slot) {
        CMeasure* m = staff.GetMadeMeasureAtSlot(slot);
        if (!m || !m->GetKeptState() || !m->GetFreeTexts().empty()) continue;
        bool signsOnly = true;
        for (LONG kind = 0; kind < kCellKindCount && signsOnly; ++kind)
            for (const CCell* c : m->GetCellsOfKind(kind))
                if (kind != kStaffRowKind || c->HoldsNotes() || !c->GetSlice().IsBeforeStart()) {
                    signsOnly = false;
                    break;
                }
        if (signsOnly) staff.TakeMeasure(m->GetMeasureIndex())->DeleteHierarchy(false, true, 0, 0);
    }
}

}  // namespace

void UpdateEmptyStaffVisibility(CSystem& system, CPageLayoutState& state, bool) {
    const bool hideEmpty = state.song && state.song->GetHideRestingStaves();
    // The song's first system shows the staff of every instrument that plays
    // at all, so that each is met once by its full name, however late it enters.
    const bool firstOfSong = system.GetFirstMeasure() == 0;
    const auto& staves = system.GetStaves();
    std::vector<bool> hide(staves.size(), false);
    bool keptBelow = false;
    for (size_t n = staves.size(); n-- > 0;) {
        CStaff* staff = staves[n];
        CTrack* track = staff->GetTrack();
        CStaff* above = n > 0 ? staves[n - 1] : nullptr;
        bool candidate = hideEmpty && track && track->GetHideWhenEmpty() && !track->IsConductor() &&
                         (keptBelow || (above && !above->IsConductorStaff()));
        if (candidate && firstOfSong) candidate = !track->HasSoundingEvents() && !track->HasLyrics();
        hide[n] = candidate && !state.hooks->StaffHasContent(*staff);
        if (!hide[n]) keptBelow = true;
    }
    KeepBracedStavesTogether(system, hide);
    for (size_t n = 0; n < staves.size(); ++n)
        if (hide[n] != staves[n]->HasFlags(kOndrelLeftOutByLayout))
            staves[n]->Highlight(kOndrelLeftOutByLayout, hide[n] ? kFlagsSet : kFlagsClear, 0, nullptr, nullptr, false);
    // A staff shown now (a reused system's too) has every measure, with the
    // rests it waited for; a hidden one makes none it does not need. A
    // window's resting staff makes them when something asks for them.
    const bool later = system.MakesMeasuresOnDemand() && !system.DropsHiddenStaves();
    if (system.MakesMeasuresOnDemand())
        for (size_t n = 0; n < staves.size(); ++n) {
            CStaff& staff = *staves[n];
            const bool wait = !hide[n] && later && state.hooks->BuildsStaffRestsLater(staff);
            staff.SetMeasuresWait(wait);
            if (wait) system.SetRestHooks(state.hooks);
            if (!hide[n] && !wait) staff.FillEmptySlots();
        }
    // A window keeps the staves its systems hide, but not their measures of
    // nothing made only for the signs at the system's start: a build that
    // needs them makes them again.
    if (system.MakesMeasuresOnDemand() && !system.DropsHiddenStaves())
        for (size_t n = 0; n < staves.size(); ++n)
            if (hide[n]) ReleaseSignsOnlyMeasures(*staves[n]);
    state.hooks->BuildWaitingRests(system, state.dc);
}

void RebindMeasureToOldSystem(CSystem& system, CPageLayoutState& state, LONG m) {
    CSystem* old = state.old.FindSystem(m);
    if (!old) KE_INTERNAL_ERROR();
    if (CVerticalMeasure* vm = system.TakeVerticalMeasure(m)) old->PutBackVerticalMeasure(vm);
    for (CStaff* staff : system.GetStaves()) {
        CMeasure* measure = staff->TakeMeasure(m);
        if (!measure) continue;
        CStaff* oldStaff = old->FindStaffOfTrack(staff->GetTrack());
        if (oldStaff)
            oldStaff->PutBackMeasure(measure);
        else
            measure->DeleteHierarchy(false, true, 0, 0);
    }
}

void ShowLeftOutStaves(CSystem& system) {
    for (CStaff* staff : system.GetStaves())
        if (staff->HasFlags(kOndrelLeftOutByLayout))
            staff->Highlight(kOndrelLeftOutByLayout, kFlagsClear, 0, nullptr, nullptr, false);
}

}  // namespace KE
