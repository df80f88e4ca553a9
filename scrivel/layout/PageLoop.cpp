/*
 * Lays out a score page by page, from the first shown measure to the last one wanted. LayOutPages
 * first collects what holds for the whole run in a CPageLayoutState: name widths, margins, the
 * bracket source and the index of old systems. For each page it then asks tryReusePage for an old
 * page; that page is kept, used as a source for rebuilding, or passed over for a new one. Pages
 * are appended in order, with continuation pages straight after the page they carry on, and the
 * job can end the run after each step.
 */
#include "scrivel/layout/PageLoop.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/BracketItem.h"
#include "scrivel/layout/ContinuationPages.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/LayoutHooks.h"
#include "scrivel/layout/LookBackIndex.h"
#include "scrivel/layout/NameFont.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageFiller.h"
#include "scrivel/layout/PageLayoutState.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/ShortNames.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/TrackControlsRequest.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace KE {

namespace {

// The room before the systems for the long and the short names, as the part
// measures it: the staff groups' labels come from the brackets stored with
// the first measure.
void MeasureNames(CPageLayoutState& state) {
    // Without a part or a measuring context both widths stay 0, so systems get no room for names.
    state.longNamesWidth = state.shortNamesWidth = 0;
    if (!state.part || !state.dc) return;
    const LONG font = GetNameFontIndex(state.song ? state.song->GetFontManager() : nullptr, state.part);
    SInstrumentNameMeasure measure;
    measure.textWidth = [&](const std::string& text) { return state.dc->GetTextWidth(font, text); };
    CConductorMeasure* first = state.conductor ? state.conductor->GetMeasureAt(0) : nullptr;
    if (first && state.hooks) {
        std::vector<CBracketItem*> items;
        state.hooks->GetBracketItems(*first, items);
        for (const CBracketItem* item : items)
            measure.groups.push_back(SStaffGroupLabel{item->GetFirstTrack(), item->GetLastTrack(),
                                                      item->GetLongGroupName(), item->GetShortGroupName()});
    }
    state.longNamesWidth = state.part->GetInstrumentNameWidth(state.song, measure, true);
    // Short names that only repeat the full name show abbreviated (ShownShortName);
    // the part measures the stored texts, so each is measured as it is shown.
    std::set<std::string> repeated, own;
    // One text can land in both sets: a track "Flute" with short name "Flute" and a track "Flauto"
    // with short name "Flute" show it abbreviated and as stored, so the wider of the two counts.
    const auto sort = [&](const std::string& full, const std::string& shortName) {
        (shortName == full ? repeated : own).insert(shortName);
    };
    std::vector<CTrack*> tracks;
    state.part->CollectStaffTracks(tracks, true, true);
    for (const CTrack* track : tracks) sort(track->GetName(), track->GetShortName());
    for (const SStaffGroupLabel& group : measure.groups) sort(group.fullLabel, group.shortLabel);
    // Replaced only after the long names are measured, since those must not be abbreviated.
    measure.textWidth = [&](const std::string& text) {
        LONG width = own.count(text) ? state.dc->GetTextWidth(font, text) : 0;
        if (repeated.count(text)) width = std::max(width, state.dc->GetTextWidth(font, AbbreviateName(text)));
        return width;
    };
    state.shortNamesWidth = state.part->GetInstrumentNameWidth(state.song, measure, false);
    // The window view leaves room for the host's buttons at the left of the staves.
    state.controlsWidth = 0;
    if (state.options && !state.options->pageView) {
        CTrackControlsRequest request;
        request.part = state.part;
        request.dc = state.dc;
        if (CallEngineHost(kHostTextMeasurements, &request) && request.width > 0) state.controlsWidth = request.width;
    }
}

// Converts a length as the side of a rectangle, so an offset of the origin would cancel out and
// only the scale counts.
LONG ToLogicalX(CLayoutDC* dc, LONG device) { return dc->DeviceToLogical(CRect(0, 0, device, 1)).Width(); }
LONG ToLogicalY(CLayoutDC* dc, LONG device) { return dc->DeviceToLogical(CRect(0, 0, 1, device)).Height(); }

struct Margins {
    LONG firstTop = 0, top = 0, bottom = 0, left = 0, right = 0, gutter = 0;
};

// The gutter changes sides but not the width: on a page 1000 wide with side margins of 100 and a
// gutter of 50, content runs from 150 to 900, or mirrored from 100 to 850. Old systems therefore
// still match in width when a page changes sides. Margins larger than the page give an empty
// rectangle, not a negative one.
CRect ContentRect(const CScore& score, const Margins& m, bool firstPage, bool mirror) {
    LONG left = m.left + (mirror ? 0 : m.gutter);
    LONG right = score.GetPageWidth() - m.right - (mirror ? m.gutter : 0);
    LONG top = firstPage ? m.firstTop : m.top;
    LONG bottom = score.GetPageHeight() - m.bottom;
    return CRect(left, top, std::max(left, right), std::max(top, bottom));
}

void ApplyGrey(CPage& page, const CRepaginationOptions& options) {
    if (options.greyAll || options.greyAllButPageTexts) {
        // The whole page is marked first and its texts cleared afterwards; the other way round the
        // texts would end up grey too.
        page.Highlight(kOndrelPageHighlight, kFlagsSet, 1, nullptr, nullptr, false);
        if (options.greyAllButPageTexts)
            for (COndrel* text : page.GetPageTexts())
                text->Highlight(kOndrelPageHighlight, kFlagsClear, 1, nullptr, nullptr, false);
    } else {
        page.Highlight(kOndrelPageHighlight, kFlagsClear, 1, nullptr, nullptr, false);
    }
}

}  // namespace

// Null hooks are replaced here, so m_hooks can be called without a check.
CPageLoop::CPageLoop(CStaffArrangement* part, const CRepaginationOptions& options, CLayoutHooks* hooks)
    : m_part(part), m_options(options), m_hooks(hooks ? hooks : &DefaultLayoutHooks()) {}

CPageLoop::~CPageLoop() = default;

// The callback judges an old page system by system, and one failed condition refuses the whole
// page. It needs the layout copy of the job; without one there is nothing to reuse.
CPage* CPageLoop::tryReusePage(CPageLayoutState& state, LONG first, LONG contentWidth, bool& rebuild) {
    rebuild = false;
    CScore* copy = state.job ? state.job->GetLayoutCopy() : nullptr;
    if (!copy) return nullptr;
    auto check = [&](CScorePage& oldPage) {
        auto* page = dynamic_cast<CPage*>(&oldPage);
        if (!page || page->GetSystemCount() == 0) return CPageReuse::No;
        bool rebuildSystems = false;
        LONG expected = first;
        for (CSystem* s : page->GetSystems()) {
            // The systems must still belong to this page and follow each other without a gap: 0 to
            // 3 and 4 to 7 pass for a page starting at 0, 0 to 3 and 5 to 7 do not.
            if (s->GetPage() != page || s->GetFirstMeasure() != expected) return CPageReuse::No;
            for (LONG m = s->GetFirstMeasure(); m <= s->GetLastMeasure(); ++m) {
                int layout = state.LayoutState(m);
                if (!s->GetVerticalMeasure(m) || layout == kLayoutChanged || layout < 0) return CPageReuse::No;
                // Only noted, because a later measure may still refuse the page altogether.
                if (layout == kLayoutMoved || layout == kLayoutAttached) rebuildSystems = true;
            }
            // The song's end moved: the system that ended it, or the one that now does, is built anew.
            const bool endedSong = (s->GetLayoutFlags() & kSystemEndsLayout) != 0;
            if (endedSong != (s->GetLastMeasure() == state.lastMeasure)) return CPageReuse::No;
            // The expected indent depends on the place: with names 300 wide and 100 more for the
            // first system on a page, the top system must have 400 and the next one 300, if no
            // other indents apply.
            bool firstOnPage = s == page->GetTopSystem();
            LONG names = state.NamesWidth(state.NamesMode(s->GetFirstMeasure() == 0));
            // Systems of the other view follow other breaks.
            if (s->GetWidthLaidOutFor() != contentWidth || s->IsPageView() != m_options.pageView ||
                s->GetIndent() != state.Indent(names, firstOnPage, s->GetFirstMeasure() == 0))
                return CPageReuse::No;
            expected = s->GetLastMeasure() + 1;
        }
        if (expected - 1 > state.lastMeasure) return CPageReuse::No;
        return rebuildSystems ? CPageReuse::RebuildSystems : CPageReuse::Keep;
    };
    return dynamic_cast<CPage*>(state.score->TryReusePage(first, *copy, check, rebuild));
}

void CPageLoop::LayOutPages(CRepaginationJob& job) {
    // The song holds still for the run: what reaches into each system is
    // found from where the last look left off.
    CLookBackIndex::CRunScope lookBacks;
    CScore* score = job.GetScore();
    CScore* copy = job.GetLayoutCopy();
    // Its destructor gives back an overflow system, so the early returns and exceptions below need
    // no cleanup for it.
    CPageLayoutState state;
    state.score = score;
    state.job = &job;
    state.song = dynamic_cast<CSong*>(score->GetSongOfScore());
    state.part = m_part;
    state.conductor = score->GetConductor();
    state.dc = AsLayoutDC(job.GetDC());
    state.options = &m_options;
    state.hooks = m_hooks;
    if (copy) state.old.Build(*copy);

    LONG count = state.conductor ? state.conductor->GetMeasureCount() : 0;
    LONG last = score->GetLastMeasureToLayOut();
    // With 40 measures, a limit of -1 or 50 becomes 39 while 12 stays 12. Without a conductor the
    // result is -1 and the page loop never starts.
    state.lastMeasure = last < 0 || last > count - 1 ? count - 1 : last;
    if (m_part) {
        state.percent = m_part->GetHorizontalSpacing();
        state.systemGap = m_part->GetSystemGap();
    }
    MeasureNames(state);

    CPageLayoutMetrics metrics;
    score->GetPageLayoutMetrics(state.dc, true, metrics);
    Margins margins;
    margins.firstTop = ToLogicalY(state.dc, metrics.firstPageTop);
    margins.top = ToLogicalY(state.dc, metrics.top);
    margins.bottom = ToLogicalY(state.dc, metrics.bottom);
    margins.left = ToLogicalX(state.dc, metrics.left);
    margins.right = ToLogicalX(state.dc, metrics.right);
    margins.gutter = ToLogicalX(state.dc, metrics.gutter);

    LONG next = std::max<LONG>(0, score->GetFirstShownMeasure());
    // Walks back to the nearest measure at or before the start that has brackets; if none has, the
    // source stays -1.
    for (LONG m = next; m >= 0 && state.conductor; --m)
        if (CConductorMeasure* cm = state.conductor->GetMeasureAt(m); cm && m_hooks->HasBrackets(*cm)) {
            state.bracketSource = m;
            break;
        }
    // Cleared for all old systems first, so that a mark left by an earlier run does not count;
    // kept pages set it again below.
    for (CSystem* s : state.old.GetSystems()) s->SetReused(false);

    bool mirror = metrics.mirrorParity != 0;
    // An even first page number swaps the sides of all pages.
    if (m_part && m_part->GetFirstPageNumber() % 2 == 0) mirror = !mirror;
    const LONG needed = job.GetNeededMeasure();
    // Pages that carry on a system too tall for its page follow it, mirrored in turn.
    const auto nextContent = [&] {
        const CRect content = ContentRect(*score, margins, false, mirror);
        mirror = !mirror;
        return content;
    };
    // Changed page texts take other room on every page: no old page is kept.
    const bool textsChanged = m_options.pageView && state.song && state.song->GetPageTextsChanged();
    while (next <= state.lastMeasure) {
        // Taken before this page is appended; only the very first page gets the first-page top
        // margin.
        bool firstPage = score->GetPageCount() == 0;
        CRect content = ContentRect(*score, margins, firstPage, mirror);
        bool rebuild = false;
        CPage* old = m_options.sizeChanged || textsChanged ? nullptr
                                                           : tryReusePage(state, next, content.Width(), rebuild);
        if (old && !rebuild) {
            job.ReuseOldPage(old);
            for (CSystem* s : old->GetSystems()) s->SetReused(true);
            score->EnterPageLock();
            old->m_needsLayout = false;
            score->LeavePageLock();
            // Flipped before the continuation pages are made, since each of them takes the current
            // side and flips it again. After an unmirrored page with one mirrored continuation,
            // the next page is unmirrored.
            mirror = !mirror;
            for (CPage* next : MakeContinuationPages(*old, true, state, nextContent)) score->AppendPage(next);
            LONG after = old->GetLastMeasure() + 1;
            if (!job.PageDone(old->GetLastMeasure() >= needed)) return;
            // Stops when the page brought no progress, which would otherwise repeat the same
            // measure forever.
            if (after <= next) break;
            next = after;
            continue;
        }
        auto* page = new CPage(score, score->GetPageCount(), next);
        page->SetContentRect(content);
        mirror = !mirror;
        try {
            // An old page that needs rebuilding is passed along as a source; otherwise the filler
            // gets null.
            page->FillWithSystems(state, next, rebuild ? old : nullptr);
            ApplyGrey(*page, m_options);
        } catch (...) {
            // The page is not yet in the score, so it has to be deleted here before the error goes
            // on.
            page->DeleteHierarchy(false, true, 0, 0);
            throw;
        }
        // A run that makes measures on demand (page output) lays out no page
        // again: the staves its systems hide can go.
        for (CSystem* s : page->GetSystems())
            if (s->DropsHiddenStaves()) s->DropHiddenStaves();
        std::vector<CPage*> continued;
        try {
            continued = MakeContinuationPages(*page, false, state, nextContent);
        } catch (...) {
            page->DeleteHierarchy(false, true, 0, 0);
            throw;
        }
        // Complete before the user interface can see it.
        page->m_needsLayout = false;
        score->AppendPage(page);
        for (CPage* next : continued) score->AppendPage(next);
        LONG pageLast = page->GetLastMeasure();
        bool empty = page->GetMeasureCount() == 0;
        if (!job.PageDone(pageLast >= needed)) return;
        // A page without measures cannot move the start forward, so going on could add empty pages
        // without end.
        if (empty) break;
        next = pageLast + 1;
    }
    // A run ended by PageDone or an exception does not get here, so the flag stays set and the
    // next run again keeps no old page.
    if (textsChanged) state.song->SetPageTextsChanged(0);
}

}  // namespace KE
