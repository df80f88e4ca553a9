/*
 * Supplies the default answers of a drawn object and the shared helpers built on them for placing,
 * searching upward, highlighting, drawing and dragging. Most helpers climb the GetParent chain:
 * offsets add up to a page position, and the score at the root leads to the song and its services.
 * Drawing and hit testing take the parent's origin as an argument, with a sentinel that makes them
 * work it out themselves. A handle drag runs BeginHandleDrag, then DragHandle for each move, then
 * FinishDrag, and the drag record carries the state between these calls.
 */
#include "scrivel/score/Ondrel.h"

#include "scrivel/events/EventPool.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/OndrelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/score/OndrelWindow.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/song/ScoreSong.h"

namespace KE {

IMPLEMENT_DYNAMIC(COndrel, CObject)

LONG g_handleWidth = 11;
LONG g_handleHeight = 11;

namespace {

// The drag-handle square in logical units of the context.
CSize HandleSize(COndrelDC* dc) {
    // The globals are device pixels, so converting through the context keeps a handle the same
    // size on screen at any zoom.
    CRect r = dc->DeviceToLogical(CRect(0, 0, g_handleWidth, g_handleHeight));
    return CSize(r.Width(), r.Height());
}

}  // namespace

void* COndrel::operator new(std::size_t size) { return CEventPool::AllocateObject(size); }

void COndrel::operator delete(void* p, std::size_t size) noexcept { CEventPool::FreeObject(p, size); }

// ---- virtual operations: base behaviour ----

COndrelPtr* COndrel::CreatePtr() { return nullptr; }

std::string COndrel::GetTypeName() const { return "Ondrel Object"; }

COndrel* COndrel::GetParent() const { return nullptr; }

void COndrel::ExportMusicXml(CMusicXmlExportContext&) {}

// Climbs until an override names its track; a chain without one ends in null.
CTrack* COndrel::GetTrack() const {
    COndrel* parent = GetParent();
    return parent ? parent->GetTrack() : nullptr;
}

bool COndrel::GetOwnLocation(CLocation&) const { return false; }

// No neutral answer exists for place or extent, so a class that is asked for either must override
// GetOffset and GetBounds.
void COndrel::GetOffset(CPoint&) const { KE_INTERNAL_ERROR(); }

void COndrel::GetBounds(CRect&, COndrelDC*, LONG, bool) const { KE_INTERNAL_ERROR(); }

bool COndrel::ContainsDescendents() const { return true; }

void COndrel::GetRedrawBounds(CRect& bounds, COndrelDC* dc) const { bounds = GetAbsoluteBounds(dc); }

// Builds the hit rectangle in page units. With parent origin (100,200), offset (10,5) and bounds
// (0,0,8,8) it is (110,205,118,213); an inflation of 2 widens it to (108,203,120,215).
bool COndrel::HitTest(LONG x, LONG y, LONG inflateX, LONG inflateY, COndrelDC* dc, LONG& partIndex,
                      CPoint parentOrigin) {
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    partIndex = 0;
    CPoint offset;
    GetOffset(offset);
    CRect r;
    GetBounds(r, dc, 0, true);
    r.OffsetRect(parentOrigin + offset);
    r.InflateRect(inflateX, inflateY);
    return r.PtInRect(CPoint(x, y));
}

// Here partIndex is an input that picks the bounds to test, whereas HitTest overwrites it with 0.
// There is no inflation either.
bool COndrel::IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex, CPoint parentOrigin) {
    if (IsOriginSentinel(parentOrigin)) parentOrigin = GetParentAbsoluteOrigin();
    CPoint offset;
    GetOffset(offset);
    CRect r;
    GetBounds(r, dc, partIndex, forHitTest);
    r.OffsetRect(parentOrigin + offset);
    return RectsIntersect(r, rect);
}

bool COndrel::SelectsByRectangle() const { return true; }

void COndrel::MoveBy(LONG, LONG, COndrelDC*, LONG&, DWORD) {}

// The nearest ancestor that overrides this decides the size; without one the result is 64, which
// is normal size.
LONG COndrel::GetSizeScale() const {
    COndrel* parent = GetParent();
    return parent ? parent->GetSizeScale() : 64;
}

// An object without children returns true, because false would stop the whole walk and not just
// this branch.
bool COndrel::ForEachChild(CListDescendentInfo&) { return true; }

// The base ignores all four arguments. The object must come from new, and no pointer to it may be
// used after the call.
void COndrel::DeleteHierarchy(bool, bool, LONG, LONG) { delete this; }

// A plain drawn object has no engraved twin: linking, setting or unlinking one is an internal
// error, while asking through GetEngrave just gives null.
void COndrel::LinkEngrave(CEngraveLink*) { KE_INTERNAL_ERROR(); }

// Uses FindScore, not GetScore, so that an object already cut off from its score can be removed
// without an internal error.
void COndrel::OnRemoved() {
    if (CScore* score = FindScore()) score->Deselect(this);
}

void COndrel::SetEngrave(CEngraveLink*) { KE_INTERNAL_ERROR(); }

CEngraveLink* COndrel::GetEngrave() const { return nullptr; }

void COndrel::UnlinkEngrave(bool) { KE_INTERNAL_ERROR(); }

// An object that is not split is a chain of one piece, so loops over pieces such as the one in
// FindHandleAt run once.
COndrel* COndrel::GetFirstPiece() { return this; }

COndrel* COndrel::GetNextPiece() { return nullptr; }

COndrel* COndrel::GetLastPiece() { return this; }

// From state 0x41, setting 0x8 gives 0x49, clearing 0x40 then gives 0x09, and replacing with 0x1
// drops everything else.
void COndrel::SetFlags(DWORD bits, int mode) {
    switch (mode) {
    case kFlagsSet:
        m_state |= bits;
        break;
    case kFlagsClear:
        m_state &= ~bits;
        break;
    case kFlagsReplace:
        m_state = bits;
        break;
    default:
        break;
    }
}

// Recurses through ForEachChild and Visit, so each object reached sets its own bits and
// invalidates its own redraw area. The result stays true so that the walk goes on to the siblings.
bool COndrel::ApplyHighlight(CHighlightDescendentObjects& info) {
    SetFlags(info.m_bits, info.m_mode);
    // Without both a context and a window only the bits change, and the caller must see to any
    // repaint.
    if (info.m_invalidate && info.m_dc && info.m_window) {
        CRect r;
        GetRedrawBounds(r, info.m_dc);
        CPoint a = info.m_dc->LogicalToDevice(CPoint(r.left, r.top));
        CPoint b = info.m_dc->LogicalToDevice(CPoint(r.right, r.bottom));
        info.m_window->InvalidateRect(CRect(a.x, a.y, b.x, b.y), true);
    }
    ForEachChild(info);
    return true;
}

bool COndrel::CHighlightDescendentObjects::Visit(COndrel* object) { return object->ApplyHighlight(*this); }

void COndrel::Highlight(DWORD bits, int mode, LONG route, COndrelDC* dc, COndrelWindow* window, bool invalidate) {
    CHighlightDescendentObjects info;
    info.m_bits = bits;
    info.m_mode = mode;
    info.m_route = route;
    info.m_dc = dc;
    info.m_window = window;
    info.m_invalidate = invalidate ? 1 : 0;
    ApplyHighlight(info);
}

// Sets the bit below the object too, without invalidating; route 0 reaches the symbols through the
// staff measures' lists.
void COndrel::HideForDrag(COndrelDC* dc, COndrelWindow* window) {
    Highlight(kOndrelHiddenForDrag, kFlagsSet, 0, dc, window, false);
}

bool COndrel::DrawsAfterDescendents() const { return false; }

void COndrel::DrawSelf(COndrelDC*) {}

// GetDeviceOrigin moves the viewport to this object's origin, so DrawSelf can draw in the object's
// own coordinates. The old viewport origin must come back on the exception path as well, or later
// drawing would be shifted.
void COndrel::DrawSelfWithState(COndrelDC* dc, CScorePage*, DWORD state) {
    CPoint previous;
    GetDeviceOrigin(previous, dc);
    dc->SetOverrideState(state);
    try {
        DrawSelf(dc);
    } catch (...) {
        dc->SetViewportOrigin(previous);
        throw;
    }
    dc->SetViewportOrigin(previous);
}

bool COndrel::CanPlay() const { return false; }

bool COndrel::SetPlaying(bool) { return false; }

void COndrel::DrawPlaying(COndrelDC*, DWORD) {}

void COndrel::DrawAll(COndrelDC* dc) { Draw(dc, CRect(), false, nullptr, 0, 0, kOriginSentinel); }

LONG COndrel::GetHandleCount() const { return IsMovable() ? 1 : 0; }

bool COndrel::IsMovable() const { return false; }

void COndrel::DrawHandle(COndrelDC* dc, LONG x, LONG y, bool selected, bool filled) {
    CSize size = HandleSize(dc);
    dc->DrawHandleSquare(CRect(x, y, x + size.cx, y + size.cy), selected, filled);
}

// Places the single default handle in the lower left corner, its lower edge on the bounds' bottom:
// with a bottom of 40 and a handle height of 11 its y is 29. The position is relative to the
// object's own origin.
bool COndrel::GetHandlePos(COndrelDC* dc, LONG, CPoint& pos, DWORD& word) {
    if (!IsMovable()) KE_INTERNAL_ERROR();
    CRect bounds;
    GetBounds(bounds, dc, 0, false);
    pos = CPoint(bounds.left, bounds.bottom - HandleSize(dc).cy);
    word = 0;
    return true;
}

void COndrel::BeginDrag(COndrelDragRecord&, COndrelDC*) {}

// Moves by the step since the last call, not since the start. With the handle at 100 grabbed at
// 103, grab is 3; a pointer at 110 moves by 7 and sets current to 107, and a pointer at 112 then
// moves by 2.
bool COndrel::DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD, DWORD, DWORD, LONG& outWord,
                         DWORD, DWORD w5) {
    if (!IsMovable()) {
        outWord = 0;
        return false;
    }
    MoveBy(x - drag.grab.x - drag.current.x, y - drag.grab.y - drag.current.y, dc, outWord, w5);
    // Current follows the pointer even if MoveBy shifts the object by less, so the next step is
    // again measured from the pointer.
    drag.current = CPoint(x - drag.grab.x, y - drag.grab.y);
    return true;
}

// Makes the last move, lets EndDrag finish its work, and only then closes the edit opened by
// BeginHandleDrag, so that changes made in EndDrag still fall inside it. EndDrag and EndEdit run
// even when nothing moved.
bool COndrel::FinishDrag(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3,
                         LONG& outWord, DWORD w4, DWORD w5) {
    bool moved = DragHandle(dc, drag, x, y, w1, w2, w3, outWord, w4, w5);
    // The end of the drag sees the words of its last move: the slur's last
    // one asks for the re-fit on release.
    EndDrag(dc, w1, w2, w3, DWORD(outWord), w4, w5);
    if (CScore* score = FindScore()) score->EndEdit(10000, true);
    return moved;
}

void COndrel::EndDrag(COndrelDC*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {}

bool COndrel::IsCell() const { return false; }

bool COndrel::HasText() const { return false; }

CMIText* COndrel::GetText() { return nullptr; }

// An object without a time of its own takes the location of the nearest ancestor that overrides
// this; false means none did, and the location is then not to be used.
bool COndrel::GetLocation(CLocation& location) const {
    COndrel* parent = GetParent();
    return parent ? parent->GetLocation(location) : false;
}

CMidiEvent* COndrel::GetEvent() const { return nullptr; }

// Passes the plain bounds, not the hit-test ones, in the object's own coordinates; AddRect expects
// them that way.
void COndrel::AccumulateSides(CAccumulateSide& info) {
    CRect r;
    GetBounds(r, info.m_dc, 0, false);
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

// ---- place ----

CPoint COndrel::GetAbsoluteOrigin(CPoint parentOrigin) const {
    CPoint offset;
    GetOffset(offset);
    // A known parent origin saves the climb to the root. Without it, offsets of 5, 20 and 100
    // along the chain add up to 125.
    if (!IsOriginSentinel(parentOrigin)) return parentOrigin + offset;
    for (const COndrel* o = GetParent(); o; o = o->GetParent()) {
        CPoint up;
        o->GetOffset(up);
        offset += up;
    }
    return offset;
}

CPoint COndrel::GetParentAbsoluteOrigin() const {
    COndrel* parent = GetParent();
    return parent ? parent->GetAbsoluteOrigin() : CPoint(0, 0);
}

// The ancestor's own offset is not counted, so an object relative to itself gives (0,0). Reaching
// the root without meeting a non-null ancestor is an internal error.
CPoint COndrel::GetOriginRelativeTo(const COndrel* ancestor) const {
    CPoint sum;
    for (const COndrel* o = this; o != ancestor; o = o->GetParent()) {
        if (!o) KE_INTERNAL_ERROR();
        CPoint offset;
        o->GetOffset(offset);
        sum += offset;
    }
    return sum;
}

CRect COndrel::GetAbsoluteBounds(COndrelDC* dc) const {
    CRect r;
    GetBounds(r, dc, 0, false);
    r.OffsetRect(GetAbsoluteOrigin());
    return r;
}

CRect COndrel::GetAbsoluteHitBounds(COndrelDC* dc) const {
    CRect r;
    GetBounds(r, dc, 0, true);
    r.OffsetRect(GetAbsoluteOrigin());
    return r;
}

// Matches the exact class, so an object of a derived class is passed over. The search starts with
// the object itself.
COndrel* COndrel::FindAncestorOfClass(const CRuntimeClass* cls) const {
    CScoreServices* services = CScoreServices::Get();
    const COndrel* o = this;
    while (o) {
        if (o->IsExactly(cls)) return const_cast<COndrel*>(o);
        // A cell hangs below its time column; its measure and staff are reached
        // through the measure that holds it.
        if (o->IsCell() && services && (cls == services->MeasureClass() || cls == services->StaffClass()))
            o = services->GetMeasureOfCell(o);
        else
            o = o->GetParent();
    }
    return nullptr;
}

CScorePage* COndrel::FindPage() const {
    // Unlike FindAncestorOfClass this accepts classes derived from the page class too.
    for (const COndrel* o = this; o; o = o->GetParent())
        if (o->IsKindOf(RUNTIME_CLASS(CScorePage))) return static_cast<CScorePage*>(const_cast<COndrel*>(o));
    return nullptr;
}

// Gives -1 when neither the object nor an ancestor knows a location, so callers must check before
// using it as an index.
LONG COndrel::GetMeasureIndex() const {
    CLocation location;
    return GetLocation(location) ? location.m_measure : -1;
}

// Also moves the viewport to the object's origin; the caller must put back the origin returned in
// previous. The device point is computed first, while the old viewport origin still applies.
CPoint COndrel::GetDeviceOrigin(CPoint& previous, COndrelDC* dc, CPoint parentOrigin) const {
    CPoint device = dc->LogicalToDevice(GetAbsoluteOrigin(parentOrigin));
    previous = dc->SetViewportOrigin(device);
    return device;
}

// ---- score and song ----

CScore* COndrel::GetScore() const {
    CScore* score = FindScore();
    if (!score) KE_INTERNAL_ERROR();
    return score;
}

// The exact class match in the search is what permits the static cast.
CScore* COndrel::FindScore() const {
    COndrel* found = FindAncestorOfClass(RUNTIME_CLASS(CScore));
    return found ? static_cast<CScore*>(found) : nullptr;
}

// This and the song helpers below return null outside a score, so their callers must check.
CScoreSong* COndrel::GetSong() const {
    CScore* score = FindScore();
    return score ? score->GetSongOfScore() : nullptr;
}

CUndoManager* COndrel::GetSongUndoManager() const {
    CScoreSong* song = GetSong();
    return song ? song->GetEnabledUndoManager() : nullptr;
}

CStaffArrangement* COndrel::GetStaffArrangement() const {
    CScoreSong* song = GetSong();
    return song ? song->GetCurrentPart() : nullptr;
}

CSongFontManager* COndrel::GetSongFontManager() const {
    CScoreSong* song = GetSong();
    return song ? song->GetSongFontManager() : nullptr;
}

LONG COndrel::NotifyScore(CScoreQuery& query) {
    CScore* score = FindScore();
    return score ? score->CallQuery(this, query) : 0;
}

// Having handles is not enough: the view, asked through the score, must also answer with something
// other than null.
bool COndrel::HasEnabledHandles() {
    if (GetHandleCount() == 0) return false;
    CScore* score = FindScore();
    return score && score->QueryViewRequest2(this) != nullptr;
}

// ---- drawing ----

LONG COndrel::DrawFeedbackOnPage(COndrelDC* dc, const CRect& clip, BYTE display) {
    // The draw walk keeps the page busy for its whole length.
    return Draw(dc, clip, !clip.IsRectEmpty(), nullptr, 0, display, GetParentAbsoluteOrigin()) ? 1 : 0;
}

// Measure-only mode is switched off again on both exits, since the context outlives this call and
// would otherwise keep it for later drawing.
void COndrel::DrawForMeasure(COndrelDC* dc) {
    dc->SetMeasureOnly(true);
    try {
        Draw(dc, CRect(), false, nullptr, 0, 0, GetParentAbsoluteOrigin());
    } catch (...) {
        dc->SetMeasureOnly(false);
        throw;
    }
    dc->SetMeasureOnly(false);
}

// ---- handles ----

CPoint COndrel::GetAbsoluteHandlePos(COndrelDC* dc, LONG index) {
    CPoint pos;
    DWORD word = 0;
    GetHandlePos(dc, index, pos, word);
    // The handle position is relative to the object, so its absolute origin is added to get page
    // units.
    return GetAbsoluteOrigin() + pos;
}

CRect COndrel::GetHandleRect(COndrelDC* dc, LONG index) {
    CPoint p = GetAbsoluteHandlePos(dc, index);
    CSize size = HandleSize(dc);
    return CRect(p.x, p.y, p.x + size.cx, p.y + size.cy);
}

bool COndrel::HitHandle(COndrelDC* dc, LONG index, LONG x, LONG y) {
    return GetHandleRect(dc, index).PtInRect(CPoint(x, y));
}

// Tries the pieces on the given page in chain order; the first handle hit wins where handles
// overlap. The record is filled only on a hit, and its object is the piece, which need not be this
// object.
bool COndrel::FindHandleAt(COndrelDC* dc, COndrelDragRecord& drag, CScorePage* page, LONG x, LONG y) {
    if (!FindScore() || GetHandleCount() == 0) return false;
    for (COndrel* piece = GetFirstPiece(); piece; piece = piece->GetNextPiece()) {
        if (piece->FindPage() != page) continue;
        LONG count = piece->GetHandleCount();
        for (LONG i = 0; i < count; ++i) {
            if (!piece->HitHandle(dc, i, x, y)) continue;
            CPoint at = piece->GetAbsoluteHandlePos(dc, i);
            drag.object = piece;
            drag.handleIndex = i;
            drag.start = at;
            drag.current = at;
            // Remembers where inside the handle the pointer landed, so the object does not jump on
            // the first move: a handle at (100,50) hit at (103,54) gives (3,4).
            drag.grab = CPoint(x - at.x, y - at.y);
            return true;
        }
    }
    return false;
}

// Refuses while the song plays. The record is already filled by then, so callers must go by the
// result and not by the record. On success an edit is open, which FinishDrag closes.
bool COndrel::BeginHandleDrag(COndrelDC* dc, COndrelDragRecord& drag, CScorePage* page, LONG x, LONG y) {
    if (!FindHandleAt(dc, drag, page, x, y)) return false;
    CScore* score = GetScore();
    if (CScoreSong* song = score->GetSongOfScore(); song && song->IsPlaying()) return false;
    drag.object->BeginDrag(drag, dc);
    score->BeginEdit("Move " + drag.object->GetTypeName(), 0, false);
    return true;
}

}  // namespace KE
