/*
 * Places a barline in a time column of a vertical measure and draws it through the visible staves
 * of its system, with repeat dots and the measure number. Its role (system start, start repeat or
 * end) is not stored but read from its slice, and that steers numbering, drawing and handles. The
 * style comes from the linked engraved record while there is one, otherwise from the barline's own
 * copy, which linking refreshes. A sideways drag gathers an offset that the end of the drag turns
 * into a spacing percentage on the conductor's measure. The handle class identifies a barline by
 * location and looks it up through the score.
 */
#include "scrivel/symbols/Barline.h"

#include <algorithm>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureNumbering.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/symbols/EngraveBarlineLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CBarline, CVerticalObject)

namespace {

constexpr LONG kMaxGroupStaves = 128;

// Null when the object has no score or the score has no conductor, so callers test the result
// before using it.
CConductorMeasure* ConductorMeasureOf(const COndrel* object, LONG measure) {
    CScore* score = object->FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    return conductor ? conductor->GetMeasureAt(measure) : nullptr;
}

}  // namespace

// The barline enters the column last, after the check that the record really became its engraved
// link, so the column does not list a half-linked object.
CBarline::CBarline(CVerticalMeasure* vm, const CSlice& slice, CEngraveBarlineLink* engraved) {
    if (!vm) KE_INTERNAL_ERROR();
    CVerticalSlice* column = vm->GetVerticalSlice(slice, true);
    LinkEngrave(engraved);
    if (GetEngrave() != engraved) KE_INTERNAL_ERROR();
    column->PushVerticalObject(this);
}

// The result lies in 0..7 whatever is stored; ExportMusicXml relies on this when it indexes its
// tables.
LONG CBarline::GetStyle() const {
    const LONG style = m_engraved ? m_engraved->GetStyle() : m_style;
    // A stored style outside the table shows as single.
    return style >= kBarSingle && style <= kBarNone ? style : kBarSingle;
}

LONG CBarline::GetShownStyle() const {
    const LONG style = GetStyle();
    if (style == kBarSingle) return style;
    CSystem* system = GetSystem();
    if (IsEnd() && system && system->GetLastMeasure() == GetMeasureIndex()) {
        if (style == kBarStart) return kBarSingle;
        if (style == kBarEndAndStart) return kBarEnd;
    }
    return style;
}

// Setting an unlinked barline to single creates no record, since single is already what a missing
// record means.
void CBarline::SetStyle(LONG style) {
    CUndoManager* undo = GetSongUndoManager();
    if (!m_engraved && style != kBarSingle) {
        CScore* score = FindScore();
        auto* song = score ? dynamic_cast<CSong*>(score->GetSongOfScore()) : nullptr;
        CEngraveBarlineLink* link = CEngraveServices::Require().FindEndBarline(song, GetMeasureIndex(), undo, true);
        if (link) LinkEngrave(link);
    }
    // Must follow LinkEngrave, which overwrites m_style with the style the record had before this
    // change.
    m_style = style;
    if (m_engraved) m_engraved->SetStyle(undo, style);
}

// The old record is unlinked before the new one is linked; when both are the same nothing is
// relinked and the style stays.
void CBarline::FollowEngraved(CEngraveBarlineLink* engraved) {
    if (m_engraved != engraved) {
        if (m_engraved) UnlinkEngrave(false);
        if (engraved) LinkEngrave(engraved);
    }
    // A deleted record unlinks its twins but leaves them the style they showed.
    if (!m_engraved) m_style = kBarSingle;
}

bool CBarline::IsSystemStart() const { return GetSlice().IsBeforeStartOfKind(kOrderStartBarline); }

bool CBarline::IsStartRepeat() const { return GetSlice().IsBeforeStartOfKind(kOrderStartRepeat); }

bool CBarline::IsEnd() const { return GetSlice().IsAfterEnd(); }

LONG CBarline::GetMeasureIndex() const {
    CVerticalMeasure* vm = GetOwnerObject();
    return vm ? vm->GetMeasureIndex() : -1;
}

CSystem* CBarline::GetSystem() const {
    CVerticalMeasure* vm = GetOwnerObject();
    return vm ? vm->GetSystem() : nullptr;
}

// Works out which measure's number belongs at this barline, whether the song's mode lets it show,
// and where it goes. With draw false it measures without painting, which is how AccumulateSides
// gets the rectangle. On a false return the rectangle may be taken as empty.
bool CBarline::DrawMeasureNumber(COndrelDC* odc, bool draw, CRect& rect) {
    rect = CRect();
    CScore* score = FindScore();
    auto* song = score ? dynamic_cast<CSong*>(score->GetSongOfScore()) : nullptr;
    CStaffArrangement* part = GetStaffArrangement();
    CSystem* system = GetSystem();
    if (!song || !part || !system || part->HasStaffWithFlag()) return false;
    const int mode = song->GetMeasureNumberMode();
    const int interval = song->GetMeasureNumberInterval();
    if (mode == 1 && interval == 0) return false;
    LONG measure = GetMeasureIndex();
    const bool systemStart = IsSystemStart();
    // A system start or start repeat numbers its own measure, an end barline the one that follows:
    // the end of index 8 asks for the number of index 9. If the measure opens with a repeat, the
    // system-start line leaves the number to the start-repeat barline, so it does not appear
    // twice. The end of a system's last measure shows none, because the next measure starts on
    // another system.
    if (systemStart) {
        CConductorMeasure* cm = ConductorMeasureOf(this, measure);
        if (cm && cm->IsRepeatStart()) return false;
    } else if (!IsStartRepeat()) {
        if (measure == system->GetLastMeasure()) return false;
        ++measure;
    }
    // The song's first measure, index 0, gets no number.
    if (measure <= 0) return false;
    int same = 0;
    int number = 0;
    try {
        number = CMeasureNumbering::GetMeasureNumber(*song, measure, &same);
    } catch (const COndrelException&) {
        return false;
    }
    // A pickup is bar 0: the song's first number counts the first full bar
    // (a song that starts its numbers at 0 has its pickup numbered already).
    if (CConductorMeasure* first = ConductorMeasureOf(this, 0);
        first && first->IsUpbeat() && song->GetFirstMeasureNumber() > 0)
        --number;
    // With a pickup, a computed 2 has become 1 by now, and a computed 1 has become 0 and is
    // dropped here.
    if (same || number <= 0) return false;
    const bool atSystemStart = measure == system->GetFirstMeasure();
    // In mode 1 multiples of the interval show: with interval 5, number 10 does and 11 does not.
    // Other modes number just the first measure of a system. The modulo cannot divide by zero,
    // since mode 1 with interval 0 returned at the top.
    if (mode == 1 ? number % interval != 0 : !atSystemStart) return false;
    CScrivelDC* dc = FindScrivelDC(odc);
    const LONG font = PurposeFontIndex(this, kFontSlotMeasureNumbers);
    if (!dc || font < 0) return false;
    const std::string text = std::to_string(number);
    const CSize size = MeasureSongText(*dc, font, text);
    CStaff* first = system->GetFirstStaff();
    const LONG bottom = first ? first->GetTopLine() : 0;
    // At the system start the text begins at the barline; elsewhere it is centred on it. Its lower
    // edge rests on the top line of the system's first staff.
    const LONG left = systemStart ? 0 : -size.cx / 2;
    rect = CRect(left, bottom - size.cy, left + size.cx, bottom);
    if (draw) DrawSongText(*dc, font, rect.left, rect.top, text, m_state);
    return true;
}

// A measure without a conductor entry counts as having the default width.
bool CBarline::HasDefaultWidth() const {
    CConductorMeasure* cm = ConductorMeasureOf(this, GetMeasureIndex());
    return !cm || cm->GetSpacingPercent(GetStaffArrangement()) == 100;
}

void CBarline::ResetWidth() {
    if (CConductorMeasure* cm = ConductorMeasureOf(this, GetMeasureIndex()))
        cm->SetSpacingPercent(GetSongUndoManager(), GetStaffArrangement(), 100);
}

// Both divisions drop the fraction: width 300, offset 100 and an old 80 give 400 * 100 / 300 =
// 133, then 133 * 80 / 100 = 106. A zero width cannot be scaled, so the offset is added to 100
// instead: offset 20 gives 120. The floor of 1 catches drags to the left past the measure's whole
// width.
LONG CBarline::DraggedPercentage(LONG width, LONG offset, LONG oldPercentage) {
    const LONG ratio = width == 0 ? (offset == 0 ? 100 : 100 + offset) : (width + offset) * 100 / width;
    return std::max<LONG>(1, ratio * oldPercentage / 100);
}

// ---- COndrel ----

COndrelPtr* CBarline::CreatePtr() { return new CBarlinePtr(this); }

// While the handles are enabled, the handle's square alone is hit, not the line.
bool CBarline::IntersectsRect(COndrelDC* dc, bool forHitTest, const CRect& rect, LONG& partIndex, CPoint parentOrigin) {
    if (HasEnabledHandles()) return RectsIntersect(GetHandleRect(dc, 0), rect);
    return CVerticalObject::IntersectsRect(dc, forHitTest, rect, partIndex, parentOrigin);
}

// Copies the record's style so that the barline still has it if the record goes away later.
void CBarline::LinkEngrave(CEngraveLink* engrave) {
    COndrelLinkedToEngrave::LinkEngrave(engrave);
    if (m_engraved) m_style = m_engraved->GetStyle();
}

// Rejects a link of another type before m_engraved changes; null is accepted and clears it.
void CBarline::SetEngrave(CEngraveLink* engrave) {
    auto* barline = dynamic_cast<CEngraveBarlineLink*>(engrave);
    if (engrave && !barline) KE_INTERNAL_ERROR();
    m_engraved = barline;
    CVerticalObject::SetEngrave(engrave);
}

void CBarline::DrawSelf(COndrelDC* odc) {
    if (HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CSystem* system = GetSystem();
    if (!system) return;
    CRect numberRect;
    DrawMeasureNumber(odc, true, numberRect);
    CDrawModeGuard mode(dc, EDrawMode::Scaled);
    const DWORD state = m_state;
    // Start repeats and the barline closing a system are drawn leftwards from x; a start repeat's
    // x is moved to the right edge of its own bounds to make up for that.
    const bool leftwards = IsStartRepeat() || (IsEnd() && system->GetLastMeasure() == GetMeasureIndex());
    LONG x = 0;
    if (IsStartRepeat()) {
        CRect own;
        GetBounds(own, odc, 0, false);
        x = own.right;
    }
    const bool beforeStart = GetSlice().IsBeforeStart();
    const LONG style = GetShownStyle();
    std::vector<LONG> dotYs;
    LONG top = 0, bottom = 0;
    bool open = false;
    // Draws the collected run of staves as one line and empties it; without an open run it draws
    // nothing, so calling it twice in a row is harmless.
    auto flush = [&] {
        if (open) dc.DrawBarline(x, top, bottom, style, m_dotsAfter, m_dotsBefore, dotYs, leftwards, &state);
        open = false;
        dotYs.clear();
    };
    for (CStaff* staff : system->GetStaves()) {
        // The conductor's staff has rows of marks but no lines to join.
        // A page that shows a piece of a taller system ends its groups at its edges.
        if (staff->IsHiddenInSystem() || staff->IsConductorStaff() || !system->DrawsStaff(staff)) continue;
        // Before the start of the measure the group limits are ignored, so one line joins the
        // staves of the system. Elsewhere a group start closes the previous run and a group end
        // closes its own: with staves A and B grouped and C outside, A to B is one line and C
        // another.
        if (!beforeStart && staff->IsGroupStart()) flush();
        const LONG lines = staff->GetLineCount(-1);
        const LONG staffTop = staff->GetTopLine();
        // Staff lines are 64 apart: five lines put the bottom 256 below the top and the dots'
        // centre, at 32 per gap, 128 below it. A staff with one line or none has no height.
        const LONG staffBottom = staffTop + std::max<LONG>(lines - 1, 0) * 64;
        if (!open) top = staffTop;
        open = true;
        bottom = staffBottom;
        dotYs.push_back(staffTop + std::max<LONG>(lines - 1, 0) * 32);
        if ((!beforeStart && staff->IsGroupEnd()) || LONG(dotYs.size()) >= kMaxGroupStaves) flush();
    }
    flush();
    if (GetHandleCount() > 0 && HasEnabledHandles() && !dc.IsPrinting()) {
        CPoint at;
        DWORD filled = 0;
        GetHandlePos(odc, 0, at, filled);
        DrawHandle(odc, at.x, at.y, HasFlags(kOndrelSelected), filled != 0);
    }
}

LONG CBarline::GetHandleCount() const { return IsSystemStart() ? 0 : 1; }

// Centres the square on the line and on the system's height. The word is 1 when the measure's
// width is not the default, which DrawSelf shows as a filled handle.
bool CBarline::GetHandlePos(COndrelDC* dc, LONG, CPoint& pos, DWORD& word) {
    const CRect square = dc->DeviceToLogical(CRect(0, 0, g_handleWidth, g_handleHeight));
    CSystem* system = GetSystem();
    const LONG height = system ? system->GetHeight() : 0;
    pos = CPoint(-square.Width() / 2, (height - square.Height()) / 2);
    word = HasDefaultWidth() ? 0 : 1;
    return true;
}

// Just gathers the offset, which GetOffset reports as the barline's shift; the measure's spacing
// changes in EndDrag.
void CBarline::MoveBy(LONG dx, LONG, COndrelDC*, LONG& outFlag, DWORD) {
    m_dragOffset += dx;
    outFlag = 1;
}

void CBarline::EndDrag(COndrelDC*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {
    CVerticalMeasure* vm = GetOwnerObject();
    CConductorMeasure* cm = ConductorMeasureOf(this, GetMeasureIndex());
    if (vm && cm) {
        CStaffArrangement* part = GetStaffArrangement();
        const LONG percentage = DraggedPercentage(vm->GetWidthInSystem(), m_dragOffset, cm->GetSpacingPercent(part));
        cm->SetSpacingPercent(GetSongUndoManager(), part, percentage);
    }
    // Cleared even when no measure was found, so the barline does not stay shifted and the next
    // drag starts from zero.
    m_dragOffset = 0;
}

void CBarline::ExportMusicXml(CMusicXmlExportContext& context) {
    static const char* const kLeft[] = {nullptr,       "light-light", nullptr,  "heavy-light",
                                        "heavy-light", "dotted",      "dashed", "none"};
    static const char* const kRight[] = {nullptr,       nullptr, "light-heavy", nullptr,
                                         "light-heavy", nullptr, nullptr,       nullptr};
    tinyxml2::XMLElement* barline = context.GetCurrentBarline();
    if (!barline) return;
    // Uses the stored style, not the shown one, so the export does not depend on where systems
    // break.
    const LONG style = GetStyle();
    // Pass 16 takes the left table and pass 17 the right. An end-and-start barline is thus split
    // into heavy-light on the left and light-heavy on the right, and a null entry writes no
    // element.
    const char* text = context.GetPass() == 16 ? kLeft[style] : (context.GetPass() == 17 ? kRight[style] : nullptr);
    if (text) SetXmlText(GetOrAddXmlChild(barline, "bar-style", false), text, true);
}

void CBarline::AccumulateSides(CAccumulateSide& info) {
    CScrivelDC& dc = GetScrivelDC(info.m_dc);
    CSystem* system = GetSystem();
    CStaff* first = system ? system->GetFirstVisibleStaff() : nullptr;
    CStaff* last = system ? system->GetLastVisibleStaff() : nullptr;
    if (first && last) {
        const LONG top = first->GetTopLine();
        const LONG bottom = last->GetTopLine() + std::max<LONG>(last->GetLineCount(-1) - 1, 0) * 64;
        CRect r = dc.GetBarlineExtent(0, top, bottom, GetShownStyle(), m_dotsAfter, m_dotsBefore);
        // Room added after the line, three times as much behind a start repeat as behind other
        // barlines.
        r.right += IsStartRepeat() ? 96 : 32;
        info.AddRect(r.left, r.top, r.right, r.bottom);
    }
    CRect number;
    if (!m_numberLeftOut && DrawMeasureNumber(info.m_dc, false, number))
        info.AddRect(number.left, number.top, number.right, number.bottom);
}

// The flag is up just while the base class measures, so that AccumulateSides leaves the number
// out, and must be down again for other callers.
LONG CBarline::GetStackOffset(const CBlockRegion& profile, bool real, CLayoutDC* dc) {
    m_numberLeftOut = true;
    const LONG offset = CVerticalObject::GetStackOffset(profile, real, dc);
    m_numberLeftOut = false;
    return offset;
}

void CBarline::AddToStackProfile(CBlockRegion& profile, LONG x, CLayoutDC* dc) {
    m_numberLeftOut = true;
    CVerticalObject::AddToStackProfile(profile, x, dc);
    m_numberLeftOut = false;
}

// ---- handle ----

CBarlinePtr::CBarlinePtr(CBarline* barline)
    : COndrelPtr(barline), m_location(barline->GetMeasureIndex(), barline->GetSlice()) {}

CBarlinePtr::CBarlinePtr(CScore* score, const CLocation& location) : COndrelPtr(score), m_location(location) {}

const CRuntimeClass* CBarlinePtr::GetTargetClass() const { return RUNTIME_CLASS(CBarline); }

// Compares the stored numerator, denominator and offset one by one, not the value of the fraction.
bool CBarlinePtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CBarlinePtr*>(&other);
    return o && o->m_location.m_measure == m_location.m_measure &&
           o->m_location.m_slice.m_num == m_location.m_slice.m_num &&
           o->m_location.m_slice.m_den == m_location.m_slice.m_den &&
           o->m_location.m_slice.m_offset == m_location.m_slice.m_offset;
}

// Searches by measure and slice at the time of the call; null without a score.
COndrel* CBarlinePtr::LookUp() const {
    CScore* score = GetScore();
    return score ? FindBarline(*score, m_location.m_measure, m_location.m_slice) : nullptr;
}

}  // namespace KE
