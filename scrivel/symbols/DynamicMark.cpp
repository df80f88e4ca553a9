/*
 * Keeps the cell of one dynamic in step with the engraved dynamic behind it, which stores type,
 * placement and offset; the cell keeps the row derived from the placement. The constructor links
 * the two, derives the row and then enters the cell in its measure, and a change of placement
 * repeats the last two steps. Drawing and side accumulation share one draw point, so the ink and
 * the space kept for it agree. Export writes a mark placed at a note under that note and other
 * marks as directions of the measure. Handles store a location and search for the mark when asked.
 */
#include "scrivel/symbols/DynamicMark.h"

#include <string>

#include <tinyxml2.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveDynamicLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(CDynamicMark, CCell)

namespace {

// Types count from 1, so type 4 reads kNames[3], "p". Types outside 1 to 15, among them the words
// and the 0 of a mark without an engraved dynamic, give null, which callers must rule out before
// using the name.
const char* LetterName(LONG type) {
    static const char* const kNames[] = {"pppp", "ppp",  "pp", "p",  "mp",  "mf", "f", "ff",
                                         "fff",  "ffff", "sp", "sf", "sfz", "fz", "fp"};
    return type >= 1 && type <= 15 ? kNames[type - 1] : nullptr;
}

// These four types index kWords in ExportMusicXml after 16 is taken off, so this range and that
// table must change together.
bool IsWord(LONG type) { return type >= 16 && type <= 19; }

void AddDynamicElement(tinyxml2::XMLElement* dynamics, LONG type) {
    // MusicXML has no element named sp, so type 11 goes out as text in other-dynamics. The other
    // letter types use their name as the element name, so the type must already have passed
    // LetterName.
    if (type == 11) {
        AddXmlTextChild(dynamics, "other-dynamics", "sp");
        return;
    }
    GetOrAddXmlChild(dynamics, LetterName(type), true);
}

}  // namespace

CDynamicMark::CDynamicMark(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                           CEngraveDynamicLink* engraved) {
    if (!engraved) {
        // Without services the link stays null; the getters then answer type 0, placement 4 and
        // offset 0, and the setters do nothing.
        CEngraveServices* services = CEngraveServices::Get();
        engraved = services ? services->FindDynamic(track, CLocation(measure, slice), undo, true) : nullptr;
    }
    LinkEngrave(engraved);
    if (GetEngrave() != engraved) KE_INTERNAL_ERROR();
    // The row comes from the linked dynamic's placement, so this must follow LinkEngrave, and it
    // must precede InsertCell so that the cell enters its measure with its final kind.
    m_kind = KindOfPlacement(GetPlacement());
    m_target = score ? FindStaffMeasure(*score, track, measure) : nullptr;
    CVerticalMeasure* vm = m_target ? m_target->GetVerticalMeasure() : nullptr;
    // Without a vertical measure the mark stays out of any measure; AddDynamicMark recognises this
    // by GetMeasure being null.
    if (!vm) return;
    vm->GetVerticalSlice(slice, true)->PushVerticalObject(this);
    m_target->InsertCell(this);
}

LONG CDynamicMark::KindOfPlacement(LONG placement) {
    // Indexed by placement: 1 and 2 share the staff row because they hang on a chord, while 3, 4
    // and 5 have rows of their own. An index outside the table falls back to 16, the row of
    // placement 4.
    static const LONG kKinds[] = {0, kStaffRowKind, kStaffRowKind, 9, 16, 17};
    return placement >= 0 && placement <= 5 ? kKinds[placement] : 16;
}

CDynamicMark* CDynamicMark::AddDynamicMark(CScore& score, CTrack* track, const CLocation& location) {
    CUndoManager* undo = score.GetSongOfScore() ? score.GetSongOfScore()->GetEnabledUndoManager() : nullptr;
    auto* mark = new CDynamicMark(undo, &score, track, location.m_measure, location.m_slice, nullptr);
    // The mark found no measure to live in. The place itself is selected instead, through a handle
    // built from the location and not from the mark, so the mark can be deleted right after.
    if (!mark->GetMeasure()) {
        CDynamicMarkPtr handle(&score, track, location.m_measure, location.m_slice);
        score.SelectPtrIfAllowed(&handle);
        mark->DeleteHierarchy(false, true, 0, 0);
        return nullptr;
    }
    score.SelectObjectIfAllowed(mark);
    return mark;
}

CDynamicMark* CDynamicMark::FindDynamicMark(CScore& score, CTrack* track, LONG measure, const CSlice& slice) {
    return static_cast<CDynamicMark*>(FindCellAt(score, track, measure, slice, 1, RUNTIME_CLASS(CDynamicMark)));
}

LONG CDynamicMark::GetType() const { return m_engraved ? m_engraved->GetType() : 0; }

void CDynamicMark::SetType(LONG type) {
    if (m_engraved) m_engraved->SetType(GetSongUndoManager(), type);
}

LONG CDynamicMark::GetPlacement() const {
    const LONG placement = m_engraved ? m_engraved->GetPlacement() : 4;
    // Every reader of the placement goes through this clamp, so a stored 7 behaves as 4 in the
    // row, the drawing and the export alike.
    return placement >= 0 && placement <= 5 ? placement : 4;
}

void CDynamicMark::SetPlacement(LONG placement) {
    if (!m_engraved) return;
    CMeasure* measure = GetMeasure();
    // The cell leaves its measure under the old kind and returns under the new one; changing
    // m_kind while it is still inserted would leave it filed under a row it no longer reports. A
    // mark without a measure just changes its placement.
    if (measure) measure->RemoveCell(this);
    m_engraved->SetPlacement(GetSongUndoManager(), placement);
    m_kind = KindOfPlacement(GetPlacement());
    if (measure) measure->InsertCell(this);
    // An offset is relative to the point its placement gives, so the old one would misplace the
    // mark at the new point.
    m_engraved->SetOffset(GetSongUndoManager(), 0, 0);
}

void CDynamicMark::GetMarkOffset(LONG& x, LONG& y) const {
    x = m_engraved ? m_engraved->GetOffsetX() : 0;
    y = m_engraved ? m_engraved->GetOffsetY() : 0;
}

void CDynamicMark::SetMarkOffset(LONG x, LONG y) {
    if (m_engraved) m_engraved->SetOffset(GetSongUndoManager(), x, y);
}

bool CDynamicMark::IsAbove() const {
    const LONG placement = GetPlacement();
    return placement == 1 || placement == 3;
}

// Marks at a note take their height from the chord and not from a row, so they have no part in the
// row's spacing.
bool CDynamicMark::StaysOutOfRowSpacing() const {
    const LONG placement = GetPlacement();
    return placement == 1 || placement == 2;
}

// Starts from the stored offset and adds a height that depends on the placement. Placements 1 and
// 2 add the chord's top or bottom: with offset y 10 and a chord bottom of 300, placement 2 gives
// 310. Placement 5 adds the staff's between-staves offset, and 0, 3 and 4 leave the offset as it
// is.
CPoint CDynamicMark::GetDrawPoint(COndrelDC* dc) const {
    LONG x = 0, y = 0;
    GetMarkOffset(x, y);
    const LONG placement = GetPlacement();
    if (placement == 1 || placement == 2) {
        CMeasure* measure = GetMeasure();
        CChordCell* cell = measure ? FindChordCellAt(*measure, GetSlice()) : nullptr;
        CChord* chord = cell ? cell->FindExactChordOfVoice(kVoiceSingle) : nullptr;
        LONG top = 0, bottom = 0, a = 0, b = 0;
        if (chord) {
            chord->GetVerticalExtent(dc, false, false, false, top, bottom, a, b);
        } else {
            // With no chord to hang on, both edges collapse to one staff step, so above and below
            // give the same height.
            top = bottom = GetScrivelDC(dc).StaffStepToY(4);
        }
        y += placement == 1 ? top : bottom;
    } else if (placement == 5) {
        CStaff* staff = GetStaff();
        y += staff ? staff->GetBetweenStavesOffset() : 0;
    }
    return CPoint(x, y);
}

// ---- COndrel ----

COndrelPtr* CDynamicMark::CreatePtr() { return new CDynamicMarkPtr(this); }

bool CDynamicMark::GetOwnLocation(CLocation& location) const { return GetLocation(location); }

void CDynamicMark::SetEngrave(CEngraveLink* engrave) {
    // m_engraved is the typed copy of the base class's link, and both are set here so that they
    // name the same object. Null clears them; a link of another type is an internal error.
    auto* dynamic = dynamic_cast<CEngraveDynamicLink*>(engrave);
    if (engrave && !dynamic) KE_INTERNAL_ERROR();
    m_engraved = dynamic;
    CVerticalObject::SetEngrave(engrave);
}

void CDynamicMark::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CollectedExtent(const_cast<CDynamicMark*>(this), dc, kSideLeftRight);
}

void CDynamicMark::DrawSelf(COndrelDC* odc) {
    const LONG font = PurposeFontIndex(this, 0);
    // A negative font index means there is no font to draw with; AccumulateSides tests the same,
    // so an undrawn mark takes no space either.
    if (font < 0 || HasFlags(kOndrelNotWalked)) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    // The draw point holds the between-staves offset once, as the bounds do.
    const CPoint point = GetDrawPoint(odc);
    const DWORD state = m_state;
    dc.DrawDynamic(GetType(), font, IsAbove(), HasExtraSpace(), point, &state);
}

void CDynamicMark::AccumulateSides(CAccumulateSide& info) {
    const LONG font = PurposeFontIndex(this, 0);
    if (font < 0) return;
    CScrivelDC& dc = GetScrivelDC(info.m_dc);
    CRect r = dc.MeasureDynamic(GetType(), font, IsAbove(), HasExtraSpace(), GetDrawPoint(info.m_dc));
    // This must come before the widening, which would give an empty rectangle a width and reserve
    // space for nothing.
    if (r.IsRectEmpty()) return;
    // Each side grows by two thirds of a notehead, rounded down: a width of 100 adds 66 left and
    // 66 right.
    const LONG widen = dc.Metrics().noteheadWidthLogical * 2 / 3;
    r.InflateRect(widen, 0);
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

void CDynamicMark::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    const LONG pass = context.GetPass();
    const LONG type = GetType();
    const LONG placement = GetPlacement();
    CMeasure* measure = GetMeasure();
    CStaff* staff = GetStaff();
    if (!measure || !staff) return;
    XMLElement* measureNode = context.FindNodeOf(measure);
    const LONG bottom = context.GetDC() ? GetAbsoluteBounds(context.GetDC()).bottom : GetAbsoluteOrigin().y;
    // Scales 64 layout units to 10 MusicXML tenths, measured downwards from the staff's origin.
    // MusicXML counts upwards, so v is subtracted below: a bottom 320 units down gives v = 50,
    // hence default-y -50 for words and -30 for letters.
    const LONG v = (bottom - staff->GetAbsoluteOrigin().y) * 10 / 64;
    const LONG offset = GetSlice().ToTicks();
    // Words leave in pass 20 as a direction whatever their placement, so a word placed at a note
    // is not attached to that note.
    if (IsWord(type)) {
        if (pass != 20 || !measureNode) return;
        static const char* const kWords[] = {"cresc", "crescendo", "dim", "diminuendo"};
        XMLElement* direction = GetOrAddXmlChild(measureNode, "direction", true);
        XMLElement* words = AddXmlTextChild(GetOrAddXmlChild(direction, "direction-type", true), "words",
                                            kWords[type - 16]);
        SetXmlAttributeInt(words, "default-y", -v);
        AddXmlIntChild(direction, "offset", offset);
        return;
    }
    // Stops type 0 and other unknown types before AddDynamicElement would use a null name.
    if (!LetterName(type)) return;
    // A mark at a note becomes a notation of the chord's first notehead, and so needs that
    // notehead's XML node. Without a chord or node it writes nothing, and pass 20 does not pick it
    // up.
    if (placement == 1 || placement == 2) {
        if (pass != 9) return;
        CScore* score = FindScore();
        CLocation at;
        GetLocation(at);
        CChord* chord = score ? FindChordAt(*score, GetTrack(), at.m_measure, at.m_slice, kAnyVoice) : nullptr;
        XMLElement* note = chord && chord->GetFirstNoteHead() ? context.FindNodeOf(chord->GetFirstNoteHead()) : nullptr;
        if (!note) return;
        XMLElement* dynamics = AddNoteAttachmentChild(note, "dynamics", true);
        dynamics->SetAttribute("placement", placement == 1 ? "above" : "below");
        SetXmlAttributeInt(dynamics, "default-y", 20 - v);
        AddDynamicElement(dynamics, type);
        return;
    }
    if (pass != 20 || !measureNode) return;
    XMLElement* direction = GetOrAddXmlChild(measureNode, "direction", true);
    direction->SetAttribute("placement", placement == 3 ? "above" : "below");
    XMLElement* dynamics = GetOrAddXmlChild(GetOrAddXmlChild(direction, "direction-type", true), "dynamics", true);
    SetXmlAttributeInt(dynamics, "default-y", 20 - v);
    AddDynamicElement(dynamics, type);
    // A direction belongs to the measure and not to a note, so its time position has to be written
    // out as the slice's ticks.
    AddXmlIntChild(direction, "offset", offset);
}

// ---- handle ----

CDynamicMarkPtr::CDynamicMarkPtr(CDynamicMark* mark) : COndrelPtr(mark), m_track(mark->GetTrack()) {
    CMeasure* measure = mark->GetMeasure();
    // A mark outside any measure gets index 0 here, which is also the index of a real measure.
    m_measure = measure ? measure->GetMeasureIndex() : 0;
    m_slice = mark->GetSlice();
}

CDynamicMarkPtr::CDynamicMarkPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice)
    : COndrelPtr(score), m_track(track), m_measure(measure), m_slice(slice) {}

const CRuntimeClass* CDynamicMarkPtr::GetTargetClass() const { return RUNTIME_CLASS(CDynamicMark); }

// Two handles are equal when they name the same track, measure and slice, including the slice's
// offset; whether a mark exists there plays no part.
bool CDynamicMarkPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CDynamicMarkPtr*>(&other);
    return o && o->m_track == m_track && o->m_measure == m_measure && o->m_slice == m_slice &&
           o->m_slice.m_offset == m_slice.m_offset;
}

// Searches afresh by location, so the handle still works after the cell has been replaced, and
// gives null when no mark is there.
COndrel* CDynamicMarkPtr::LookUp() const {
    CScore* score = GetScore();
    return score ? CDynamicMark::FindDynamicMark(*score, m_track, m_measure, m_slice) : nullptr;
}

}  // namespace KE
