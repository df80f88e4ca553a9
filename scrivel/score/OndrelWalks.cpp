// The walks over the drawn tree: each is a record and a step that the
// containers' ForEachChild calls for every child they hand out.
#include <algorithm>
#include <cstdlib>

#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/score/SideProfile.h"

namespace KE {

namespace {

// ---- finding at a point ----

bool FindAtPointStep(COndrel* o, CListDescendentInfo& base) {
    auto& info = static_cast<COndrel::CFindOndrelAtAbsPoint&>(base);
    bool atRoot = info.m_atRoot != 0;
    info.m_atRoot = 0;
    LONG part = 0;
    if (info.m_classFilter) {
        if (atRoot || !o->IsExactly(info.m_classFilter)) return o->ForEachChild(&FindAtPointStep, info);
        if (o->HitTest(info.m_point.x, info.m_point.y, info.m_tolerance.x, info.m_tolerance.y, info.m_dc, part,
                       kOriginSentinel)) {
            info.m_result = o;
            info.m_partIndex = part;
            return false;
        }
        return true;
    }
    if (o->HitTest(info.m_point.x, info.m_point.y, info.m_tolerance.x, info.m_tolerance.y, info.m_dc, part,
                   kOriginSentinel)) {
        CRect bounds = o->GetAbsoluteHitBounds(info.m_dc);
        if (!info.m_result || RectInside(bounds, info.m_best)) {
            info.m_result = o;
            info.m_best = bounds;
            info.m_partIndex = part;
        }
    }
    return o->ForEachChild(&FindAtPointStep, info);
}

// ---- selecting by rectangle ----

bool SelectStep(COndrel* o, CListDescendentInfo& base);

void SelectGoDeeper(COndrel* o, COndrel::CSelectOndrels& info, LONG outside) {
    CPoint savedOrigin = info.m_origin;
    LONG savedOutside = info.m_outside;
    info.m_outside = outside;
    info.m_origin = o->GetAbsoluteOrigin(savedOrigin);
    o->ForEachChild(&SelectStep, info);
    info.m_origin = savedOrigin;
    info.m_outside = savedOutside;
}

bool IsAccepted(const COndrel::CSelectOndrels& info, const CRuntimeClass* cls) {
    if (!info.m_accepted) return false;
    return std::find(info.m_accepted->begin(), info.m_accepted->end(), cls) != info.m_accepted->end();
}

bool FirstSelectedIsNoteHead(CScore* score) {
    CScoreServices* services = CScoreServices::Get();
    if (!score || !services) return false;
    POSITION pos = nullptr;
    COndrel* first = score->GetFirstSelected(pos);
    return first && first->IsExactly(services->NoteHeadClass());
}

bool SelectStep(COndrel* o, CListDescendentInfo& base) {
    auto& info = static_cast<COndrel::CSelectOndrels&>(base);
    if (o->HasFlags(kOndrelNotWalked)) return true;
    if (o->GetParentAbsoluteOrigin() != info.m_origin) KE_INTERNAL_ERROR();

    LONG part = 0;
    bool hit = o->SelectsByRectangle()
                   ? o->IntersectsRect(info.m_dc, true, info.m_rect, part, info.m_origin)
                   : o->HitTest(info.m_point.x, info.m_point.y, 0, 0, info.m_dc, part, info.m_origin);
    if (!hit) {
        SelectGoDeeper(o, info, 1);
        return true;
    }

    const CRuntimeClass* cls = o->GetRuntimeClass();
    if (info.m_oneClass && info.m_selectionClass) {
        CScoreServices* services = CScoreServices::Get();
        bool take = cls == info.m_selectionClass ||
                    (info.m_restsWithNoteHeads && services && cls == services->RestClass() &&
                     FirstSelectedIsNoteHead(info.m_score));
        if (!take) {
            SelectGoDeeper(o, info, info.m_outside);
            return true;
        }
    } else {
        if (!IsAccepted(info, cls)) {
            SelectGoDeeper(o, info, info.m_outside);
            return true;
        }
        if (info.m_oneClass) {
            if (info.m_selectionClass) KE_INTERNAL_ERROR();
            info.m_selectionClass = cls;
        }
    }

    // Select (or deselect) the object; nothing below it is visited.
    if (!info.m_score) return true;
    if (info.m_decideMode) {
        CSelectedOndrelList* selection = info.m_score->GetSelection();
        info.m_addMode = (selection && selection->IsSelected(o)) ? 0 : 1;
        info.m_decideMode = 0;
    }
    if (info.m_addMode) {
        info.m_score->SelectObject(o, part);
        if (!info.m_firstSelected) info.m_firstSelected = o;
    } else {
        info.m_score->Deselect(o);
    }
    return true;
}

// ---- drawing ----

bool DrawStep(COndrel* o, CListDescendentInfo& base) {
    auto& info = static_cast<COndrel::CDrawObjectAndDescendents&>(base);
    if (o->HasFlags(kOndrelNotWalked)) return true;
    if (IsOriginSentinel(info.m_origin)) info.m_origin = o->GetParentAbsoluteOrigin();

    CPoint previous;
    o->GetDeviceOrigin(previous, info.m_dc, info.m_origin);
    try {
        bool visible = true;
        if (!info.m_dc->IsPrinting() && info.m_clipTest) {
            LONG part = 0;
            visible = o->IntersectsRect(info.m_dc, false, info.m_clip, part, info.m_origin);
        }
        bool after = o->DrawsAfterDescendents();
        if (visible && !after) o->DrawSelf(info.m_dc);
        if (visible || !o->ContainsDescendents()) {
            CPoint saved = info.m_origin;
            info.m_origin = o->GetAbsoluteOrigin(saved);
            o->ForEachChild(&DrawStep, info);
            info.m_origin = saved;
            if (visible && after) o->DrawSelf(info.m_dc);
        }
    } catch (...) {
        info.m_dc->SetViewportOrigin(previous);
        throw;
    }
    info.m_dc->SetViewportOrigin(previous);
    return true;
}

// ---- deleting ----

bool DeleteStep(COndrel* o, CListDescendentInfo& base) {
    auto& info = static_cast<COndrel::CDeleteOndrelHierarchy&>(base);
    o->ForEachChild(&DeleteStep, info);
    if (o != info.m_root) o->DeleteHierarchy(false, false, 0, 1);
    return true;
}

// ---- side accumulation ----

bool AccumulateStep(COndrel* o, CListDescendentInfo& base) {
    auto& info = static_cast<COndrel::CAccumulateSide&>(base);
    if (o->HasFlags(kOndrelNotWalked)) return true;
    o->AccumulateSides(info);
    CPoint saved = info.m_offset;
    info.m_offset = o->GetOriginRelativeTo(info.m_root);
    o->ForEachChild(&AccumulateStep, info);
    info.m_offset = saved;
    return true;
}

// ---- iteration ----

bool IteratorMatches(const CDescendentIterator& it, const COndrel* o) {
    if (!it.m_class) return true;
    return it.m_exact ? o->IsExactly(it.m_class) : o->IsKindOf(it.m_class);
}

bool IterateStep(COndrel* o, CListDescendentInfo& base) {
    auto& it = static_cast<CDescendentIterator&>(base);
    bool go = true;
    if (it.m_resume) {
        if (it.m_resumeIndex >= CDescendentIterator::kMaxDepth || o != it.m_path[it.m_resumeIndex]) return true;
        if (it.m_resumeIndex < it.m_depth) {
            ++it.m_resumeIndex;
            go = o->ForEachChild(&IterateStep, it);
        } else if (it.m_resumeIndex == it.m_depth) {
            // The last result: go on after it, without its descendants.
            it.m_resume = 0;
            return true;
        } else {
            KE_INTERNAL_ERROR();
        }
    } else {
        if (it.m_depth < 0 || it.m_depth >= CDescendentIterator::kMaxDepth) KE_INTERNAL_ERROR();
        it.m_path[it.m_depth] = o;
        if (IteratorMatches(it, o)) {
            it.m_result = o;
            return false;
        }
        ++it.m_depth;
        go = o->ForEachChild(&IterateStep, it);
    }
    if (!go || it.m_result) return false;
    LONG before = it.m_depth;
    --it.m_depth;
    return before > 0;
}

}  // namespace

COndrel* COndrel::FindObjectAtAbsPoint(COndrelDC* dc, LONG x, LONG y, const CPoint* tolerance,
                                       const CRuntimeClass* classFilter, LONG route) {
    CFindOndrelAtAbsPoint info;
    info.m_dc = dc;
    info.m_point = CPoint(x, y);
    info.m_tolerance = tolerance ? *tolerance : CPoint(0, 0);
    info.m_classFilter = classFilter;
    info.m_route = route;
    FindAtPointStep(this, info);
    return info.m_result;
}

void COndrel::SelectObjectsInRect(COndrelDC* dc, LONG& decideMode, LONG& addMode, LONG left, LONG top, LONG right,
                                  LONG bottom, LONG x, LONG y, const std::vector<const CRuntimeClass*>& accepted,
                                  bool oneClass, bool restsWithNoteHeads, COndrel*& firstSelected,
                                  const CRuntimeClass* selectionClass) {
    CSelectOndrels info;
    info.m_dc = dc;
    info.m_decideMode = decideMode;
    info.m_addMode = addMode;
    info.m_score = FindScore();
    info.m_origin = GetParentAbsoluteOrigin();
    info.m_rect = CRect(left, top, right, bottom);
    info.m_point = CPoint(x, y);
    info.m_accepted = &accepted;
    info.m_oneClass = oneClass ? 1 : 0;
    info.m_restsWithNoteHeads = restsWithNoteHeads ? 1 : 0;
    info.m_firstSelected = nullptr;
    if (oneClass) {
        info.m_selectionClass = selectionClass;
        if (!info.m_selectionClass && info.m_score) {
            POSITION pos = nullptr;
            if (COndrel* first = info.m_score->GetFirstSelected(pos)) info.m_selectionClass = first->GetRuntimeClass();
        }
    }
    SelectStep(this, info);
    decideMode = info.m_decideMode;
    addMode = info.m_addMode;
    firstSelected = info.m_firstSelected;
}

bool COndrel::Draw(COndrelDC* dc, const CRect& clip, bool clipTest, const CRuntimeClass* eventClass, LONG eventKind,
                   BYTE display, CPoint parentOrigin) {
    CScorePage* page = FindPage();
    if (!page) return false;
    // The page stays in use for the whole walk, so that re-pagination neither
    // reuses nor rebuilds it meanwhile.
    page->SetInUse(true);
    try {
        CDrawObjectAndDescendents info;
        info.m_dc = dc;
        info.m_origin = parentOrigin;
        info.m_clip = clip;
        info.m_clipTest = clipTest ? 1 : 0;
        info.m_eventClass = eventClass;
        info.m_eventKind = eventKind;
        info.m_display = display;
        DrawStep(this, info);
    } catch (...) {
        page->SetInUse(false);
        throw;
    }
    page->SetInUse(false);
    return true;
}

void COndrel::DeleteDescendents() {
    CDeleteOndrelHierarchy info;
    info.m_root = this;
    DeleteStep(this, info);
}

void COndrel::AccumulateFromHere(CAccumulateSide& info) {
    info.m_root = this;
    info.m_offset = CPoint(0, 0);
    AccumulateStep(this, info);
}

void COndrel::AccumulateLeftSide(COndrelDC* dc, LONG& leftOverhang, CSideProfile* region, LONG extraX, LONG extraY) {
    CAccumulateSide info(FindScore());
    info.m_dc = dc;
    info.m_extra = CPoint(extraX, extraY);
    info.m_side = kSideLeft;
    info.m_extents = 1;
    info.m_regions = 1;
    info.m_leftRegion = region;
    AccumulateFromHere(info);
    leftOverhang = info.m_left;
}

void COndrel::AccumulateRightSide(COndrelDC* dc, LONG& rightOverhang, CSideProfile* region, LONG extraX, LONG extraY,
                                  bool stopAfterNoteHeads) {
    CAccumulateSide info(FindScore());
    info.m_dc = dc;
    info.m_extra = CPoint(extraX, extraY);
    info.m_side = kSideRight;
    info.m_extents = 1;
    info.m_regions = 1;
    info.m_rightRegion = region;
    info.m_stopAfterNoteHeads = stopAfterNoteHeads ? 1 : 0;
    AccumulateFromHere(info);
    rightOverhang = info.m_right;
}

void COndrel::AccumulateTopBottom(COndrelDC* dc, CSideProfile* top, CSideProfile* bottom, LONG extraX, LONG extraY) {
    CAccumulateSide info(FindScore());
    info.m_dc = dc;
    info.m_extra = CPoint(extraX, extraY);
    info.m_side = kSideTopBottom;
    info.m_regions = 1;
    info.m_topRegion = top;
    info.m_bottomRegion = bottom;
    AccumulateFromHere(info);
}

void COndrel::GetExtentRect(CRect& out, COndrelDC* dc, bool bareChord, LONG side) {
    out = CRect();
    if (side != kSideLeftRight && side != kSideTopBottom && side != kSideAll) KE_INTERNAL_ERROR();
    CAccumulateSide info(FindScore());
    info.m_dc = dc;
    info.m_side = side;
    info.m_extents = 1;
    info.m_bareChord = bareChord ? 1 : 0;
    AccumulateFromHere(info);
    switch (side) {
        case kSideLeftRight: out = CRect(-info.m_left, info.m_leastY, info.m_right, info.m_greatestY); break;
        case kSideTopBottom: out = CRect(info.m_leastX, -info.m_top, info.m_greatestX, info.m_bottom); break;
        default: out = CRect(-info.m_left, -info.m_top, info.m_right, info.m_bottom); break;
    }
}

void COndrel::CAccumulateSide::AddRect(LONG left, LONG top, LONG right, LONG bottom) {
    CRect r(left, top, right, bottom);
    switch (m_side) {
        case kSideAll:
            AddOneSide(kSideLeft, r);
            AddOneSide(kSideRight, r);
            AddOneSide(kSideTop, r);
            AddOneSide(kSideBottom, r);
            break;
        case kSideTopBottom:
            AddOneSide(kSideTop, r);
            AddOneSide(kSideBottom, r);
            break;
        case kSideLeftRight:
            AddOneSide(kSideLeft, r);
            AddOneSide(kSideRight, r);
            break;
        default: AddOneSide(m_side, r); break;
    }
}

void COndrel::CAccumulateSide::AddOneSide(LONG side, CRect r) {
    r.OffsetRect(m_offset);
    r.OffsetRect(m_extra);
    if (!m_regions && !m_extents) KE_INTERNAL_ERROR();
    // With regions only what sticks out counts; with extents alone the spread
    // along the side is taken from every rectangle.
    bool onlyOut = m_regions != 0;
    switch (side) {
        case kSideLeft:
            if (onlyOut && r.left >= 0) return;
            if (m_regions && m_leftRegion) m_leftRegion->AddSegment(r.top, r.bottom, -r.left);
            if (m_extents) {
                m_left = std::max(m_left, -r.left);
                m_leastY = std::min(m_leastY, r.top);
                m_greatestY = std::max(m_greatestY, r.bottom);
            }
            break;
        case kSideRight:
            if (onlyOut && r.right <= 0) return;
            if (m_regions && m_rightRegion) m_rightRegion->AddSegment(r.top, r.bottom, r.right);
            if (m_extents) {
                m_right = std::max(m_right, r.right);
                m_leastY = std::min(m_leastY, r.top);
                m_greatestY = std::max(m_greatestY, r.bottom);
            }
            break;
        case kSideTop:
            if (onlyOut && r.top >= 0) return;
            if (m_regions && m_topRegion) m_topRegion->AddSegment(r.left, r.right, -r.top);
            if (m_extents) {
                m_top = std::max(m_top, -r.top);
                m_leastX = std::min(m_leastX, r.left);
                m_greatestX = std::max(m_greatestX, r.right);
            }
            break;
        case kSideBottom:
            if (onlyOut && r.bottom <= 0) return;
            if (m_regions && m_bottomRegion) m_bottomRegion->AddSegment(r.left, r.right, r.bottom);
            if (m_extents) {
                m_bottom = std::max(m_bottom, r.bottom);
                m_leastX = std::min(m_leastX, r.left);
                m_greatestX = std::max(m_greatestX, r.right);
            }
            break;
        default: KE_INTERNAL_ERROR();
    }
}

void COndrel::CAccumulateSide::AddSlope(bool top, LONG x0, LONG y0, LONG x1, LONG y1) {
    LONG w = x1 - x0;
    if (w < 1) return;
    if (top) {
        if (y0 >= 0 && y1 >= 0) return;
        if (y0 >= 0) {
            x0 = x1 - (y0 == y1 ? w : (-y1 * w) / (y0 - y1));
            y0 = 0;
        }
        if (y1 >= 0) y1 = 0;
    } else {
        if (y0 < 1 && y1 < 1) return;
        if (y0 < 0) {
            x0 = x1 - (y0 == y1 ? w : (y1 * w) / (y1 - y0));
            y0 = 0;
        }
        if (y1 < 0) y1 = 0;
    }
    CSideProfile* region = top ? m_topRegion : m_bottomRegion;
    LONG dy = y1 - y0;
    LONG n = std::max<LONG>(std::abs(dy) / 32, 1);
    LONG from = x0;
    for (LONG i = 1; i <= n; ++i) {
        LONG to = x0 + i * w / n;
        LONG h = y0 + dy * i / n;
        LONG extent;
        if (top) {
            if (h > 0) break;
            extent = -h;
        } else {
            if (h < 0) break;
            extent = h;
        }
        if (region) region->AddSegment(from, to, extent);
        from = to;
    }
}

COndrel* COndrel::GetFirstDescendentOfClass(CDescendentIterator& it, const CRuntimeClass* cls, bool forward,
                                            LONG route, bool exact) {
    if (cls == GetRuntimeClass()) KE_INTERNAL_ERROR();
    it.m_forward = forward ? 1 : 0;
    it.m_route = route;
    it.m_class = cls;
    it.m_exact = exact ? 1 : 0;
    it.m_depth = 0;
    it.m_path[0] = this;
    it.m_resume = 0;
    it.m_resumeIndex = 0;
    it.m_result = nullptr;
    IterateStep(this, it);
    return it.m_result;
}

COndrel* COndrel::GetNextDescendent(CDescendentIterator& it) {
    if (it.m_path[0] != this) KE_INTERNAL_ERROR();
    if (it.m_depth < 0 || it.m_depth >= CDescendentIterator::kMaxDepth || !it.m_result ||
        it.m_result != it.m_path[it.m_depth])
        KE_INTERNAL_ERROR();
    it.m_resume = 1;
    it.m_resumeIndex = 0;
    it.m_result = nullptr;
    IterateStep(this, it);
    return it.m_result;
}

void COndrel::SetIteratorPosition(CDescendentIterator& it, COndrel* object, bool forward, LONG route, bool exact) {
    COndrel* chain[CDescendentIterator::kMaxDepth];
    int n = 0;
    for (COndrel* o = object;; o = o->GetParent()) {
        if (!o || n >= CDescendentIterator::kMaxDepth) KE_INTERNAL_ERROR();
        chain[n++] = o;
        if (o == this) break;
    }
    it.m_forward = forward ? 1 : 0;
    it.m_route = route;
    it.m_exact = exact ? 1 : 0;
    it.m_class = object->GetRuntimeClass();
    for (int i = 0; i < n; ++i) it.m_path[i] = chain[n - 1 - i];
    it.m_depth = n - 1;
    it.m_resume = 0;
    it.m_resumeIndex = 0;
    it.m_result = object;
}

void COndrel::DeleteDescendentsOfClass(const CRuntimeClass* cls, bool forward) {
    // Collect first: deleting detaches the object from its container, which
    // would invalidate an iterator that still points into it.
    std::vector<COndrel*> matches;
    CDescendentIterator it;
    for (COndrel* o = GetFirstDescendentOfClass(it, cls, forward, 1, true); o; o = GetNextDescendent(it))
        matches.push_back(o);
    for (COndrel* o : matches) {
        if (!o->IsExactly(cls)) KE_INTERNAL_ERROR();
        o->DeleteHierarchy(true, false, forward ? 1 : 0, 1);
    }
}

}  // namespace KE
