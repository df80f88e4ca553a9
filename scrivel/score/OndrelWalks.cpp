// The walks over the drawn tree: each walk's Visit, which the containers'
// ForEachChild calls for every child they hand out, and the operations that
// start them.
#include <algorithm>
#include <cstdlib>

#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/DescendentIterator.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/score/SideProfile.h"

namespace KE {

namespace {

// Classes are compared by identity, so an object of a derived class is not accepted through its
// base. Without a list nothing is accepted.
bool IsAccepted(const COndrel::CSelectOndrels& walk, const CRuntimeClass* cls) {
    if (!walk.m_accepted) return false;
    return std::find(walk.m_accepted->begin(), walk.m_accepted->end(), cls) != walk.m_accepted->end();
}

// Only the first selected object is asked, and its class must match exactly. No score, no services
// or an empty selection gives false.
bool FirstSelectedIsNoteHead(CScore* score) {
    CScoreServices* services = CScoreServices::Get();
    if (!score || !services) return false;
    POSITION pos = nullptr;
    COndrel* first = score->GetFirstSelected(pos);
    return first && first->IsExactly(services->NoteHeadClass());
}

// Walks the children with the origin moved to this object, then restores the origin and the
// outside mark so that the object's siblings see the values their parent set. The result of
// ForEachChild can be ignored because CSelectOndrels::Visit never answers false.
void SelectGoDeeper(COndrel* o, COndrel::CSelectOndrels& walk, LONG outside) {
    CPoint savedOrigin = walk.m_origin;
    LONG savedOutside = walk.m_outside;
    walk.m_outside = outside;
    walk.m_origin = o->GetAbsoluteOrigin(savedOrigin);
    o->ForEachChild(walk);
    walk.m_origin = savedOrigin;
    walk.m_outside = savedOutside;
}

// An iterator without a class accepts whatever object it meets.
bool IteratorMatches(const CDescendentIterator& it, const COndrel* o) {
    if (!it.m_class) return true;
    return it.m_exact ? o->IsExactly(it.m_class) : o->IsKindOf(it.m_class);
}

}  // namespace

// ---- finding at a point ----

bool COndrel::CFindOndrelAtAbsPoint::Visit(COndrel* o) {
    // The flag is cleared by the first visit, so only the object the search starts from is treated
    // as the root.
    bool atRoot = m_atRoot != 0;
    m_atRoot = 0;
    LONG part = 0;
    if (m_classFilter) {
        // With a class filter the root is never a result, and objects of other classes are passed
        // through without a hit test.
        if (atRoot || !o->IsExactly(m_classFilter)) return o->ForEachChild(*this);
        if (o->HitTest(m_point.x, m_point.y, m_tolerance.x, m_tolerance.y, m_dc, part, kOriginSentinel)) {
            m_result = o;
            m_partIndex = part;
            // Answering false ends the walk, so with a filter the first hit wins. A filtered
            // object that is missed answers true, and its descendants are not searched.
            return false;
        }
        return true;
    }
    if (o->HitTest(m_point.x, m_point.y, m_tolerance.x, m_tolerance.y, m_dc, part, kOriginSentinel)) {
        CRect bounds = o->GetAbsoluteHitBounds(m_dc);
        // Without a filter the walk goes on after a hit, and a later hit replaces the best one
        // only if its bounds lie inside it. A small object drawn within a larger one is thus
        // preferred to the larger one.
        if (!m_result || RectInside(bounds, m_best)) {
            m_result = o;
            m_best = bounds;
            m_partIndex = part;
        }
    }
    // Descendants are searched even when the object itself was missed, since they may reach
    // outside its bounds.
    return o->ForEachChild(*this);
}

// ---- selecting by rectangle ----

bool COndrel::CSelectOndrels::Visit(COndrel* o) {
    // Answering true skips this object with all below it, while its siblings are still visited.
    if (o->HasFlags(kOndrelNotWalked)) return true;
    // The origin carried down the walk must agree with the tree, as the hit tests below are given
    // it instead of working it out again.
    if (o->GetParentAbsoluteOrigin() != m_origin) KE_INTERNAL_ERROR();

    LONG part = 0;
    // Some classes are selected by touching the rectangle, the others only by the point itself,
    // with zero tolerance.
    bool hit = o->SelectsByRectangle() ? o->IntersectsRect(m_dc, true, m_rect, part, m_origin)
                                       : o->HitTest(m_point.x, m_point.y, 0, 0, m_dc, part, m_origin);
    if (!hit) {
        // A miss does not rule out the descendants; they are walked with m_outside set to 1 to
        // mark that they lie below a missed object.
        SelectGoDeeper(o, *this, 1);
        return true;
    }

    const CRuntimeClass* cls = o->GetRuntimeClass();
    if (m_oneClass && m_selectionClass) {
        CScoreServices* services = CScoreServices::Get();
        // Once a selection class is known it alone decides, and the accepted list is no longer
        // consulted. The one exception lets rests in while the selection starts with a note head,
        // even though their class differs from m_selectionClass.
        bool take = cls == m_selectionClass || (m_restsWithNoteHeads && services && cls == services->RestClass() &&
                                                FirstSelectedIsNoteHead(m_score));
        if (!take) {
            SelectGoDeeper(o, *this, m_outside);
            return true;
        }
    } else {
        if (!IsAccepted(*this, cls)) {
            SelectGoDeeper(o, *this, m_outside);
            return true;
        }
        // In one-class mode with no class known yet, the first accepted hit fixes the class for
        // the rest of the walk.
        if (m_oneClass) {
            if (m_selectionClass) KE_INTERNAL_ERROR();
            m_selectionClass = cls;
        }
    }

    // Select (or deselect) the object; nothing below it is visited.
    if (!m_score) return true;
    // The first object taken decides for the whole walk: if it is already selected, it and all
    // later ones are deselected, otherwise they are selected. Clearing m_decideMode keeps later
    // objects from reversing that choice halfway.
    if (m_decideMode) {
        CSelectedOndrelList* selection = m_score->GetSelection();
        m_addMode = (selection && selection->IsSelected(o)) ? 0 : 1;
        m_decideMode = 0;
    }
    if (m_addMode) {
        m_score->SelectObject(o, part);
        // Only an object that was added is remembered, so a deselecting walk leaves
        // m_firstSelected null.
        if (!m_firstSelected) m_firstSelected = o;
    } else {
        m_score->Deselect(o);
    }
    return true;
}

// ---- drawing ----

bool COndrel::CDrawObjectAndDescendents::Visit(COndrel* o) {
    if (o->HasFlags(kOndrelNotWalked)) return true;
    // A walk may start without a known origin; the first visit then works it out, and deeper
    // visits use the origin carried down.
    if (IsOriginSentinel(m_origin)) m_origin = o->GetParentAbsoluteOrigin();

    CPoint previous;
    // This shifts the viewport for the object and hands back the old origin in previous. Both the
    // normal and the exception exit must restore it, or whatever is drawn next would be displaced.
    o->GetDeviceOrigin(previous, m_dc, m_origin);
    try {
        bool visible = true;
        // Printing bypasses the clip test, so there the whole tree is drawn.
        if (!m_dc->IsPrinting() && m_clipTest) {
            LONG part = 0;
            visible = o->IntersectsRect(m_dc, false, m_clip, part, m_origin);
        }
        bool after = o->DrawsAfterDescendents();
        if (visible && !after) o->DrawSelf(m_dc);
        // An object outside the clip is pruned only if it contains its descendants. One that does
        // not must still be walked, because a child may reach into the clip although its parent
        // does not.
        if (visible || !o->ContainsDescendents()) {
            CPoint saved = m_origin;
            m_origin = o->GetAbsoluteOrigin(saved);
            o->ForEachChild(*this);
            m_origin = saved;
            // An object that draws after its descendants paints over them, so it waits until the
            // child walk is done.
            if (visible && after) o->DrawSelf(m_dc);
        }
    } catch (...) {
        m_dc->SetViewportOrigin(previous);
        throw;
    }
    m_dc->SetViewportOrigin(previous);
    return true;
}

// ---- deleting ----

bool COndrel::CDeleteOndrelHierarchy::Visit(COndrel* o) {
    // Children go first, so no object is deleted while its descendants still hang below it. The
    // root is left out, which lets DeleteDescendents empty an object and keep it.
    o->ForEachChild(*this);
    if (o != m_root) o->DeleteHierarchy(false, false, 0, 1);
    return true;
}

// ---- side accumulation ----

bool COndrel::CAccumulateSide::Visit(COndrel* o) {
    if (o->HasFlags(kOndrelNotWalked)) return true;
    // The object adds its own rectangles under the offset set by its parent. Its own origin
    // relative to the root applies only to its children, so the offset changes after this call and
    // is put back for the siblings.
    o->AccumulateSides(*this);
    CPoint saved = m_offset;
    m_offset = o->GetOriginRelativeTo(m_root);
    o->ForEachChild(*this);
    m_offset = saved;
    return true;
}

// ---- iteration ----

bool CDescendentIterator::Visit(COndrel* o) {
    bool go = true;
    // m_path holds the objects from the root down to the current one, and m_depth is the index of
    // the last. To resume, the walk retraces that path from the root, skipping children that come
    // before the remembered one at each level. If the remembered object is no longer found there,
    // the walk ends without a result.
    if (m_resume) {
        if (m_resumeIndex >= kMaxDepth || o != m_path[m_resumeIndex]) return true;
        if (m_resumeIndex < m_depth) {
            ++m_resumeIndex;
            go = o->ForEachChild(*this);
        } else if (m_resumeIndex == m_depth) {
            // The last result: go on after it, without its descendants.
            m_resume = 0;
            return true;
        } else {
            KE_INTERNAL_ERROR();
        }
    } else {
        if (m_depth < 0 || m_depth >= kMaxDepth) KE_INTERNAL_ERROR();
        m_path[m_depth] = o;
        if (IteratorMatches(*this, o)) {
            m_result = o;
            // m_depth is left pointing at the result; GetNextDescendent checks this and retraces
            // from it.
            return false;
        }
        ++m_depth;
        go = o->ForEachChild(*this);
    }
    // A found result stops all levels above without touching m_depth, which must go on naming the
    // result's place.
    if (!go || m_result) return false;
    // The children are used up, so step back to this object's level. If the last result was at
    // depth 2 and its siblings are done, m_depth goes from 2 to 1 and the parent's next sibling is
    // stored in m_path[1].
    LONG before = m_depth;
    --m_depth;
    return before > 0;
}

// The search includes this object itself unless a class filter is given. A null tolerance means an
// exact hit, and null is returned when nothing is hit.
COndrel* COndrel::FindObjectAtAbsPoint(COndrelDC* dc, LONG x, LONG y, const CPoint* tolerance,
                                       const CRuntimeClass* classFilter, LONG route) {
    CFindOndrelAtAbsPoint info;
    info.m_dc = dc;
    info.m_point = CPoint(x, y);
    info.m_tolerance = tolerance ? *tolerance : CPoint(0, 0);
    info.m_classFilter = classFilter;
    info.m_route = route;
    info.Visit(this);
    return info.m_result;
}

// Both modes are read on entry and written back, so a caller that passes the same variables to a
// further call keeps the choice made in the first one. The accepted list is held by pointer and
// must outlive the walk.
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
    // The class comes from the caller, else from the first selected object, else from the first
    // accepted hit during the walk.
    if (oneClass) {
        info.m_selectionClass = selectionClass;
        if (!info.m_selectionClass && info.m_score) {
            POSITION pos = nullptr;
            if (COndrel* first = info.m_score->GetFirstSelected(pos)) info.m_selectionClass = first->GetRuntimeClass();
        }
    }
    info.Visit(this);
    decideMode = info.m_decideMode;
    addMode = info.m_addMode;
    firstSelected = info.m_firstSelected;
}

// False means only that the object is on no page; an exception from drawing is passed on after the
// page is released.
bool COndrel::Draw(COndrelDC* dc, const CRect& clip, bool clipTest, const CRuntimeClass* eventClass, LONG eventKind,
                   BYTE display, CPoint parentOrigin) {
    CScorePage* page = FindPage();
    if (!page) return false;
    // The page stays in use for the whole walk, so that re-pagination neither
    // reuses nor rebuilds it meanwhile.
    page->SetBusy(true);
    try {
        CDrawObjectAndDescendents info;
        info.m_dc = dc;
        info.m_origin = parentOrigin;
        info.m_clip = clip;
        info.m_clipTest = clipTest ? 1 : 0;
        info.m_eventClass = eventClass;
        info.m_eventKind = eventKind;
        info.m_display = display;
        info.Visit(this);
    } catch (...) {
        page->SetBusy(false);
        throw;
    }
    page->SetBusy(false);
    return true;
}

void COndrel::DeleteDescendents() {
    CDeleteOndrelHierarchy info;
    info.m_root = this;
    info.Visit(this);
}

// The walk measures from this object: it is the root, and its own rectangles get no offset beyond
// m_extra.
void COndrel::AccumulateFromHere(CAccumulateSide& info) {
    info.m_root = this;
    info.m_offset = CPoint(0, 0);
    info.Visit(this);
}

// Since regions are on, only rectangles that reach left of zero count, even when no profile is
// passed.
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

// Extents stay off, so the result goes only into the two profiles.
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
    // Checked before the walk, because a single side would fill only one of the values that the
    // rectangles below are built from.
    if (side != kSideLeftRight && side != kSideTopBottom && side != kSideAll) KE_INTERNAL_ERROR();
    CAccumulateSide info(FindScore());
    info.m_dc = dc;
    info.m_side = side;
    // Regions stay off, so rectangles that do not stick out still widen the span along the side.
    info.m_extents = 1;
    info.m_bareChord = bareChord ? 1 : 0;
    AccumulateFromHere(info);
    // With nothing added the least and greatest values still hold their
    // starting limits; the span is then empty at 0.
    if (info.m_leastX > info.m_greatestX) info.m_leastX = info.m_greatestX = 0;
    if (info.m_leastY > info.m_greatestY) info.m_leastY = info.m_greatestY = 0;
    // Overhangs are kept as distances outward, so left and top are negated to become coordinates:
    // a left of 5 and a right of 12 give x from -5 to 12.
    switch (side) {
    case kSideLeftRight:
        out = CRect(-info.m_left, info.m_leastY, info.m_right, info.m_greatestY);
        break;
    case kSideTopBottom:
        out = CRect(info.m_leastX, -info.m_top, info.m_greatestX, info.m_bottom);
        break;
    default:
        out = CRect(-info.m_left, -info.m_top, info.m_right, info.m_bottom);
        break;
    }
}

// Splits a rectangle over the sides being collected. A single side goes straight through, and a
// value that is no known side ends as an internal error in AddOneSide.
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
    default:
        AddOneSide(m_side, r);
        break;
    }
}

// The rectangle comes by value, so AddRect can pass the same one for several sides without the
// offsets adding up.
void COndrel::CAccumulateSide::AddOneSide(LONG side, CRect r) {
    r.OffsetRect(m_offset);
    r.OffsetRect(m_extra);
    if (!m_regions && !m_extents) KE_INTERNAL_ERROR();
    // With regions only what sticks out counts; with extents alone the spread
    // along the side is taken from every rectangle.
    bool onlyOut = m_regions != 0;
    switch (side) {
    case kSideLeft:
        // A rectangle that merely touches the axis does not stick out. One with its left at -5
        // adds a segment of depth 5 over its height and raises m_left to at least 5.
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
    default:
        KE_INTERNAL_ERROR();
    }
}

// Feeds a sloping edge into the top or bottom profile as a row of flat steps. The ends are used as
// given, without m_offset and m_extra, and the extents are not changed.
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
    // One step for each full 32 units of rise, and at least one, so a level edge still gives a
    // segment.
    LONG n = std::max<LONG>(std::abs(dy) / 32, 1);
    LONG from = x0;
    for (LONG i = 1; i <= n; ++i) {
        LONG to = x0 + i * w / n;
        // A step takes the height at its right end. From (0,-32) to (96,-128) on the top side
        // there are 3 steps, ending at x 32, 64 and 96 with extents 64, 96 and 128.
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

COndrel* COndrel::GetFirstDescendentOfClass(CDescendentIterator& it, const CRuntimeClass* cls, bool forward, LONG route,
                                            bool exact) {
    // Looking for the starting object's own class is refused, since the walk begins by testing
    // that object. All fields are set afresh, so a used iterator can be passed again.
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
    it.Visit(this);
    return it.m_result;
}

COndrel* COndrel::GetNextDescendent(CDescendentIterator& it) {
    // Must be called on the object the search began with, while the iterator still holds its last
    // result. Asking again after null was returned is an internal error.
    if (it.m_path[0] != this) KE_INTERNAL_ERROR();
    if (it.m_depth < 0 || it.m_depth >= CDescendentIterator::kMaxDepth || !it.m_result ||
        it.m_result != it.m_path[it.m_depth])
        KE_INTERNAL_ERROR();
    it.m_resume = 1;
    it.m_resumeIndex = 0;
    it.m_result = nullptr;
    it.Visit(this);
    return it.m_result;
}

// Sets the iterator as if the object had just been found, so GetNextDescendent goes on with the
// next object of its class.
void COndrel::SetIteratorPosition(CDescendentIterator& it, COndrel* object, bool forward, LONG route, bool exact) {
    COndrel* chain[CDescendentIterator::kMaxDepth];
    int n = 0;
    for (COndrel* o = object;; o = o->GetParent()) {
        // Reaching the top without meeting this object means that the given object is not below
        // it.
        if (!o || n >= CDescendentIterator::kMaxDepth) KE_INTERNAL_ERROR();
        chain[n++] = o;
        if (o == this) break;
    }
    it.m_forward = forward ? 1 : 0;
    it.m_route = route;
    it.m_exact = exact ? 1 : 0;
    it.m_class = object->GetRuntimeClass();
    // The chain was gathered upward and the path runs downward: with 3 entries, chain[0], the
    // object itself, goes to m_path[2] and m_depth becomes 2.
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
    // The iterator does not enter a match, so no collected object lies inside another, and
    // deleting one cannot free a later entry along with its descendants.
    for (COndrel* o = GetFirstDescendentOfClass(it, cls, forward, 1, true); o; o = GetNextDescendent(it))
        matches.push_back(o);
    for (COndrel* o : matches) {
        if (!o->IsExactly(cls)) KE_INTERNAL_ERROR();
        o->DeleteHierarchy(true, false, forward ? 1 : 0, 1);
    }
}

}  // namespace KE
