/*
 * Lays out, draws and exports octave lines. The kind held by the engraved link decides the text,
 * the side of the staff and the MusicXML shift, while the ends come from LayoutEnds, so bounds,
 * drawing and handles agree with each other. A line that runs over several systems is a chain of
 * pieces: the first carries the plain text, later ones repeat it in parentheses, and the last
 * draws the hook. Export reuses the bounds for the vertical position and writes the whole line
 * from its first piece.
 */
#include "scrivel/symbols/Octave.h"

#include <string_view>
#include <utility>

#include <tinyxml2.h>

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/symbols/EngraveOctaveLink.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFonts.h"

namespace KE {

IMPLEMENT_DYNAMIC(COctave, CSpanningObject)

namespace {
constexpr int kOctaveFontPurpose = 16;
}

// The call to Octave is made for its check alone: a link of the wrong type fails when the object
// is built, not later while drawing.
COctave::COctave(CSystem& system, CEngraveSpanningLink* engraved) : CSpanningObject(system, engraved) { Octave(); }

COctave::COctave(CSystem& system, COctave& source) : CSpanningObject(system, source) {}

CSpanningObject* COctave::MakeContinuation(CSystem& system) { return new COctave(system, *this); }

CEngraveOctaveLink& COctave::Octave() const {
    auto* o = dynamic_cast<CEngraveOctaveLink*>(&Span());
    if (!o) KE_INTERNAL_ERROR();
    return *o;
}

LONG COctave::GetOctaveKind() const { return Octave().GetOctaveKind(); }
LONG COctave::GetLineHeight() const { return GetOctaveKind() == 1 ? 64 : -64; }
// HasSpan must be asked first, because reading the kind goes through the span. A line without one
// falls back to row 10.
LONG COctave::GetKindRow() const { return HasSpan() && GetOctaveKind() == 1 ? 12 : 10; }

std::string COctave::GetOctaveText(LONG kind, bool full) {
    if (kind == 1) return full ? "8va bassa" : "8";
    if (kind == 2) return full ? "15ma" : "15";
    // Any kind other than 1 and 2 is treated as a plain 8va.
    return full ? "8va" : "8";
}

std::string COctave::GetPieceText(LONG kind, bool full, bool continued) {
    const std::string text = GetOctaveText(kind, full);
    // A continued "8va bassa" becomes "(8va bassa)", or "(8)" in its short form.
    return continued ? "(" + text + ")" : text;
}

void COctave::GetOffset(CPoint& offset) const { offset = CPoint(0, GetRowY(GetKindRow(), GetOctaveKind() == 1)); }

void COctave::GetBounds(CRect& bounds, COndrelDC*, LONG, bool) const {
    bounds = CRect();
    if (!HasSpan() || !GetSystem()) return;
    const CEnds e = LayoutEnds();
    const LONG h = GetLineHeight();
    // The box reaches 32 units to each side of the line: 32 to 96 for kind 1, -96 to -32 for the
    // others. Without a span or system it stays empty, which AccumulateSides relies on to skip the
    // piece.
    bounds = CRect(e.x0, h - 32, e.x1, h + 32);
}

void COctave::AccumulateSides(CAccumulateSide& info) {
    CRect r;
    GetBounds(r, info.m_dc, 0, false);
    if (!r.IsRectEmpty()) info.AddRect(r.left, r.top, r.right, r.bottom);
}

void COctave::DrawSelf(COndrelDC* odc) {
    if (!HasSpan() || !GetSystem() || HasFlags(kOndrelNotWalked)) return;
    const LONG font = PurposeFontIndex(this, kOctaveFontPurpose);
    if (font < 0) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    const CEnds e = LayoutEnds();
    const bool first = IsFirstOfSpan(), last = IsLastOfSpan();
    const LONG h = GetLineHeight();
    const DWORD state = m_state;
    LONG textWidth = 0;
    {
        std::string text = GetPieceText(GetOctaveKind(), true, !first);
        CSize size = MeasureSongText(dc, font, text);
        // Where the full text would run into the end hook the short one stands.
        if (size.cx > e.x1 - e.x0 - (last ? 128 : 0)) {
            text = GetPieceText(GetOctaveKind(), false, !first);
            size = MeasureSongText(dc, font, text);
        }
        DrawSongText(dc, font, e.x0, h - size.cy / 2, text, state);
        textWidth = size.cx;
    }
    const LONG pen = dc.Metrics().stemThicknessLogical;
    // The dots begin 32 after the text and stop 64 before the hook. From 0 to 400 with a text of
    // 100, the last piece gets 132 to 336; where nothing is left, no line is drawn.
    const LONG lineStart = e.x0 + textWidth + 32, lineEnd = e.x1 - (last ? 64 : 0);
    if (lineEnd > lineStart)
        dc.DrawStyledLine(CPoint(lineStart, h), CPoint(lineEnd, h), pen, ELineStyle::Dotted, &state);
    if (last) {
        // The end stroke runs between the object's origin and the line, and the second stroke goes
        // back along the line by the hook's length.
        dc.DrawStyledLine(CPoint(e.x1, 0), CPoint(e.x1, h), pen, ELineStyle::Solid, &state);
        dc.DrawStyledLine(CPoint(e.x1, h), CPoint(e.x1 - kHookLength, h), pen, ELineStyle::Solid, &state);
    }
    DrawHandles(odc);
}

bool COctave::HandlePosition(LONG index, CSize handle, CPoint& pos) const {
    if (index < 0 || index > 1) KE_INTERNAL_ERROR();
    // A handle exists only at a true end of the line: a piece with a source has none at its start,
    // and one with a continuation has none at its end.
    if (index == 0 ? GetSourcePiece() != nullptr : GetContinuation() != nullptr) return false;
    const CEnds e = LayoutEnds();
    // The handle lies on the side away from the staff: with a height of 20, y is 52 for kind 1 and
    // -116 otherwise.
    const LONG y = GetLineHeight() - 32 + (GetOctaveKind() == 1 ? handle.cy : -handle.cy);
    pos = CPoint(index == 0 ? e.x0 : e.x1 - handle.cx, y);
    return true;
}

COndrelPtr* COctave::CreatePtr() { return new COctavePtr(this); }

COndrelPtr* COctave::MakeStartPtr(CTrack* track, const CLocation& at, LONG startYOffset) {
    return new COctavePtr(FindScore(), track, at, startYOffset);
}

// The shift goes right before the first note under the line and its stop
// right after the last one's chord, so that readers which tie a direction to
// the notes around it (and ignore offsets) span the same notes.
// Only the piece holding the line's start writes it: the first system of a
// page makes its own piece for a line begun on an earlier page, one with no
// source piece.
void COctave::ExportMusicXml(CMusicXmlExportContext& context) {
    if (context.GetPass() != 21 || !IsFirstOfSpan() || !HasSpan()) return;
    const CLocation start = GetStartLocation(), end = GetEndLocation();
    CTrack* track = GetStartTrack();
    CLocation first, last;
    tinyxml2::XMLElement* startNote = context.FindChordNodeFrom(track, start, first, this);
    tinyxml2::XMLElement* endNote = context.FindChordNodeUpTo(track, end, last, this);
    // A line over no note of its own writes nothing.
    if (!startNote || !endNote || !startNote->Parent() || !endNote->Parent() || last < first) return;
    tinyxml2::XMLElement* m1 = startNote->Parent()->ToElement();
    tinyxml2::XMLElement* m2 = endNote->Parent()->ToElement();
    const LONG kind = GetOctaveKind();
    // One number is shared by start and stop so that readers can pair them, which is why both
    // measures are searched.
    const LONG number = FirstFreeSpanNumber("octave-shift", {m1, m2}, true);
    CRect bounds;
    GetBounds(bounds, context.GetDC(), 0, false);
    // The line's bottom above the staff's top line, in tenths.
    CStaff* staff = GetSystem() ? GetStartStaff() : nullptr;
    CPoint origin;
    if (staff) GetOffset(origin);
    const LONG row = staff ? origin.y - staff->GetTopLine() : 0;
    // Logical y grows downwards and MusicXML's default-y upwards, hence the minus sign.
    const LONG defaultY = TenthsFromLogical(-(bounds.bottom + row));
    auto direction = [&](const char* type) {
        // The element is made by the document that holds the measures, since tinyxml2 does not
        // insert nodes of another document. It stays unattached until it is inserted below.
        tinyxml2::XMLDocument* doc = m1->GetDocument();
        tinyxml2::XMLElement* d = doc->NewElement("direction");
        tinyxml2::XMLElement* shift = d->InsertNewChildElement("direction-type")->InsertNewChildElement("octave-shift");
        shift->SetAttribute("type", type);
        return std::make_pair(d, shift);
    };
    // MusicXML names the shift of the written notes against the sounding ones, so 8va is "down"
    // and 8va bassa is "up".
    auto [open, shift] = direction(kind == 1 ? "up" : "down");
    shift->SetAttribute("size", kind == 2 ? "15" : "8");
    SetXmlAttributeInt(shift, "default-y", defaultY);
    SetXmlAttributeInt(shift, "number", number);
    if (tinyxml2::XMLNode* before = startNote->PreviousSibling())
        m1->InsertAfterChild(before, open);
    else
        m1->InsertFirstChild(open);
    auto [close, stop] = direction("stop");
    // Some readers take a stop without its size for a shift of none.
    stop->SetAttribute("size", kind == 2 ? "15" : "8");
    SetXmlAttributeInt(stop, "default-y", defaultY);
    SetXmlAttributeInt(stop, "number", number);
    tinyxml2::XMLElement* after = endNote;
    // Notes with a chord child belong to the chord of the note before them. For a chord of three
    // the loop steps over two more notes, so that the stop does not split the chord.
    while (tinyxml2::XMLElement* next = after->NextSiblingElement()) {
        if (std::string_view(next->Name()) != "note" || !next->FirstChildElement("chord")) break;
        after = next;
    }
    m2->InsertAfterChild(after, close);
}

// ---- handle ----

COctavePtr::COctavePtr(COctave* object) : CSpanningPtr(object, RUNTIME_CLASS(COctave)) {}

COctavePtr::COctavePtr(CScore* score, CTrack* track, const CLocation& at, LONG startYOffset)
    : CSpanningPtr(score, RUNTIME_CLASS(COctave), track, at, startYOffset) {}

}  // namespace KE
