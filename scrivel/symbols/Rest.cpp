/*
 * Draws, measures and exports rests, which are chords without note heads of their own. An ordinary
 * rest is drawn at its slice, a whole-measure rest is centred in its measure, and a multi-measure
 * rest becomes a bar with a count above it. The hidden state is kept by the engrave services under
 * track, location and voice. Removing a rest stretches the chord before it over the gap, and
 * export moves a time cursor for each measure so that gaps are written out.
 */
#include "scrivel/symbols/Rest.h"

#include <algorithm>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Barline.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/Tuplet.h"

namespace KE {

IMPLEMENT_DYNAMIC(CRest, CChord)

namespace {

// Falls back to five lines when there is no cell or staff, so the callers need no null check.
LONG LineCountOf(const CChordCell* cell) {
    CStaff* staff = cell ? cell->GetStaff() : nullptr;
    return staff ? staff->GetLineCount(-1) : 5;
}

// Code 48 is also the character '0', so 12 gives "12". The caller passes only counts above zero.
std::string MusicDigits(LONG n) {
    std::string digits;
    for (char c : std::to_string(n)) digits += char(48 + (c - '0'));
    return digits;
}

}  // namespace

CRest::CRest(CChordCell* cell, int voice) : CChord(cell, voice) {
    const LONG lines = LineCountOf(cell);
    // On five lines the upper voice gets step 0, a single voice 3 and the lower voice 6, which
    // keeps two voices apart. On one line the steps are -4, -1 and 2.
    m_step = voice == kVoiceUpper ? lines - 5 : (voice == kVoiceLower ? lines + 1 : lines - 2);
}

void CRest::SetHidden(bool hidden) {
    CEngraveServices::Require().SetRestHidden(GetSongUndoManager(), GetTrack(), GetChordLocation(), m_voice, hidden);
}

// Returns -1 when there are no engrave services to ask.
LONG CRest::GetHiddenValue() const {
    CEngraveServices* services = CEngraveServices::Get();
    return services ? services->GetRestHidden(GetTrack(), GetChordLocation(), m_voice) : -1;
}

// ---- CChord ----

LONG CRest::GetStemX(COndrelDC* dc) const {
    // The stem position is moved right by the rest's own right edge. A hidden rest has empty
    // bounds, so it adds nothing.
    CRect r;
    GetBounds(r, dc, 0, false);
    return CChord::GetStemX(dc) + r.right;
}

LONG CRest::GetStemDeviceX(COndrelDC* dc) const {
    CRect r;
    GetBounds(r, dc, 0, false);
    // The base value is already in device units, so only the rest's edge is converted before
    // adding.
    return CChord::GetStemDeviceX(dc) + GetScrivelDC(dc).LogToDevX(r.right);
}

void CRest::GetVerticalExtent(COndrelDC* odc, bool staff, bool, bool, LONG& top, LONG& bottom, LONG& spaceAbove,
                              LONG& spaceBelow) const {
    CScrivelDC& dc = GetScrivelDC(odc);
    const CRect r = dc.GetRestBounds(GetNoteValue(), m_step, std::clamp<LONG>(m_dots, 0, 4));
    top = r.top;
    bottom = r.bottom;
    if (staff) {
        // Widens the extent to take in the staff lines, never narrowing it: five lines reach from
        // 0 to 4 * 64 = 256, and one line gives 0.
        top = std::min<LONG>(top, 0);
        bottom = std::max<LONG>(bottom, std::max<LONG>(LineCountOf(GetChordCell()) - 1, 0) * 64);
    }
    spaceAbove = spaceBelow = 0;
}

// ---- COndrel ----

void CRest::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    if (IsHiddenRest()) {
        bounds = CRect();
        return;
    }
    const_cast<CRest*>(this)->GetExtentRect(bounds, dc, false, kSideAll);
}

void CRest::OnRemoved() {
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    if (score && conductor) {
        // Looks for the chord before this rest in the same voice. If there is none, or it is a
        // rest too, no duration changes.
        COndrel* before = score->FindAdjacentChord(GetChordLocation(), GetTrack(), false, m_voice, false, true);
        auto* chord = dynamic_cast<CChord*>(before);
        if (chord && !chord->IsRest()) {
            CLocation end = GetChordLocation();
            GetEndLocationByTicks(end);
            const LONG endTick = conductor->GetTickOfLocation(end);
            const std::vector<CNoteHead*> heads = chord->GetNoteHeads();
            for (CNoteHead* h : heads) {
                // The new length runs from the first head of the series, not from this one. With
                // the series starting at tick 0 and a rest from 480 to 720, the series gets 720
                // ticks.
                CNoteHead* first = h->GetFirstOfSeries();
                first->ChangeDuration(endTick - conductor->GetTickOfLocation(first->GetHeadLocation()), 2, false);
            }
        }
    }
    // Comes last because the steps above still read the rest's location, track and length.
    CChord::OnRemoved();
}

// Gives the distance from the rest's slice to where a whole rest looks centred. The space runs
// from the measure's left edge, or from the slice at position 0 if something such as a clef or key
// stands before it, to the measure's right edge.
LONG CRest::GetCentringOffset(CScrivelDC& dc) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    CMeasure* measure = GetMeasure();
    CVerticalSlice* own = GetVerticalSlice();
    if (!vm || !measure || !own) return 0;
    LONG left = 0;
    const LONG right = measure->GetWidth();
    CVerticalSlice* zero = vm->GetVerticalSlice(CSlice(0, kSliceDenominator), false);
    for (CVerticalSlice* s : vm->GetSlices()) {
        if (s == zero || !(s->GetPosition() < CSlice(0, kSliceDenominator))) break;
        // Empty slices say nothing about whether a symbol takes up room at the start, so they are
        // passed over.
        if (!s->GetFirstObject()) continue;
        // The measure's own leading space objects do not count; a clef, key,
        // meter or barline of its own does.
        if (s->GetPosition().IsBeforeStartOfKind(kOrderTrailingSpace) ||
            s->GetPosition().IsBeforeStartOfKind(kOrderLeadingSpace))
            continue;
        left = zero ? zero->GetX() : left;
        break;
    }
    CRect glyph = dc.GetRestBounds(kRestWhole, m_step, 0);
    // Cutting two notehead widths off the right moves the glyph's reckoned centre one notehead
    // width left, so the offset grows by that much.
    glyph.right -= 2 * dc.Metrics().noteheadWidthLogical;
    // With left 200, right 1000, the slice at 200 and a glyph centre of 30, the offset is 600 -
    // 200 - 30 = 370.
    return (left + right) / 2 - own->GetX() - (glyph.left + glyph.right) / 2;
}

// Gives the bar's ends relative to the measure, a tenth of its width in from each side. With width
// 1000, position 0 at x 150 and a barline 20 wide, it runs from 250 to 880. Without a vertical
// measure both ends are 0.
void CRest::GetMultiRestBar(CScrivelDC& dc, LONG& start, LONG& end) const {
    CVerticalMeasure* vm = GetVerticalMeasure();
    start = end = 0;
    if (!vm) return;
    const LONG w = vm->GetWidthInSystem();
    start = w / 10;
    if (CVerticalSlice* zero = vm->GetVerticalSlice(CSlice(0, kSliceDenominator), false)) start = zero->GetX() + w / 10;
    end = w - w / 10;
    if (CVerticalSlice* bar = vm->GetVerticalSlice(CSlice(kSliceAfterEnd, kOrderEndBarline), false)) {
        LONG barWidth = 0;
        // The line alone: the barline's bounds also hold the measure number.
        for (CVerticalObject* o = bar->GetFirstObject(); o; o = o->GetNextInSlice())
            if (auto* line = dynamic_cast<CBarline*>(o))
                barWidth = std::max(barWidth, dc.GetBarlineExtent(0, 0, 256, line->GetShownStyle(), line->m_dotsAfter,
                                                                  line->m_dotsBefore)
                                                  .Width());
        end -= barWidth;
    }
}

void CRest::DrawSelf(COndrelDC* odc) {
    if (IsHiddenRest()) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const DWORD state = m_state;
    if (!m_wholeMeasure) {
        dc.DrawRest(GetNoteValue(), m_step, std::clamp<LONG>(m_dots, 0, 4), &state);
        return;
    }
    CVerticalMeasure* vm = GetVerticalMeasure();
    // Only state -2 draws the bar and count; other states go on to the centred whole rest.
    if (vm && vm->GetMultiRestState() == -2) {
        CVerticalSlice* own = GetVerticalSlice();
        LONG start = 0, end = 0;
        GetMultiRestBar(dc, start, end);
        const LONG x = own ? own->GetX() : 0;
        // The ends are relative to the measure but drawing is relative to the rest's slice, so the
        // slice's x is taken off.
        start -= x, end -= x;
        // The bar needs a layout dc, while the count below is drawn on any dc. The end strokes go
        // from 64 to 192, the second to the fourth line of a five-line staff.
        if (CLayoutDC* layout = dynamic_cast<CLayoutDC*>(odc)) {
            const LONG pen = dc.Metrics().stemThicknessLogical;
            layout->FillRect(CRect(start, 112, end, 160), state);
            layout->FillRect(CRect(start, 64, start + pen, 192), state);
            layout->FillRect(CRect(end - pen / 2 - pen, 64, end - pen / 2, 192), state);
        }
        LONG first = 0, count = 0;
        if (vm->GetMeasureNumber(first, count) && count > 0) {
            const std::string digits = MusicDigits(count);
            // The width is needed to centre the count over the bar: ends 0 and 600 with width 80
            // start it at 260.
            const LONG width = dc.GlyphTextWidth(digits);
            dc.DrawGlyphStringAtStep(dc.LogToDevX((start + end - width) / 2), -3, digits, &state);
        }
        return;
    }
    const LONG offset = GetCentringOffset(dc);
    const CPoint previous = dc.GetViewportOrigin();
    // DrawRest takes no x, so the viewport is moved instead. It has to be put back afterwards, or
    // later drawing on this dc would be shifted too.
    dc.SetViewportOrigin(CPoint(previous.x + dc.LogToDevX(offset), previous.y));
    dc.DrawRest(kRestWhole, m_step, 0, &state);
    dc.SetViewportOrigin(previous);
}

void CRest::AccumulateSides(CAccumulateSide& info) {
    // A whole-measure rest is drawn away from its slice, so it must not claim room there.
    if (IsHiddenRest() || m_wholeMeasure) return;
    const CRect r = GetScrivelDC(info.m_dc).GetRestBounds(GetNoteValue(), m_step, std::clamp<LONG>(m_dots, 0, 4));
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

void CRest::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    if (context.GetPass() != 1) return;
    CVerticalMeasure* vm = GetVerticalMeasure();
    CMeasure* measure = GetMeasure();
    // Measures that take part in a multi-measure rest write no note from here.
    if (!vm || !measure || vm->GetMultiRestState() != 0) return;
    XMLElement* measureNode = context.FindNodeOf(measure);
    if (!measureNode) return;
    const LONG sliceTicks = GetSlice().ToTicks();
    const LONG written = GetWrittenLength();
    const LONG cursor = context.GetTimeCursor(measure);
    // Fills the gap before the rest: a cursor at 480 and a rest at 960 write a forward of 480. A
    // cursor at or past the rest writes none.
    if (cursor < sliceTicks)
        AddXmlIntChild(GetOrAddXmlChild(measureNode, "forward", true), "duration", sliceTicks - cursor);
    if (!m_wholeMeasure) context.SetTimeCursor(measure, sliceTicks + written);
    XMLElement* note = GetOrAddXmlChild(measureNode, "note", true);
    SetXmlAttributeInt(note, "default-x", (GetAbsoluteOrigin().x - measure->GetAbsoluteOrigin().x) * 10 / 64);
    context.RegisterNode(this, note);
    XMLElement* rest = GetOrAddXmlChild(note, "rest", true);
    // Only a one-line staff gets an explicit display position, worked out from the step and the
    // clef in force at this slice.
    if (LineCountOf(GetChordCell()) == 1) {
        char letter = 'B';
        LONG octave = 4, natural = 0;
        GetPitchAtStaffPosition(m_step, measure->GetClefAt(GetSlice()), letter, octave, natural);
        AddXmlTextChild(rest, "display-step", std::string(1, letter));
        AddXmlIntChild(rest, "display-octave", octave);
    }
    AddXmlIntChild(note, "duration", written);
    // Only the lower voice is number 2; the upper and a single voice both become 1.
    AddXmlIntChild(note, "voice", m_voice == kVoiceLower ? 2 : 1);
    if (m_wholeMeasure)
        AddXmlTextChild(note, "type", "whole");
    else if (const char* type = MusicXmlNoteTypeName(GetNoteValue()))
        AddXmlTextChild(note, "type", type);
    for (LONG i = 0; i < std::clamp<LONG>(m_dots, 0, 4); ++i) GetOrAddXmlChild(note, "dot", true);
    if (CTuplet* tuplet = GetTuplet(); tuplet && tuplet->GetActualCount() > 0) {
        const LONG n = tuplet->GetActualCount();
        // Finds the largest power of two that is not above the count: 3 gives 2, 5 to 7 give 4,
        // and 9 gives 8.
        LONG m = 1;
        while (m * 2 <= n) m *= 2;
        XMLElement* mod = GetOrAddXmlChild(note, "time-modification", true);
        AddXmlIntChild(mod, "actual-notes", n);
        AddXmlIntChild(mod, "normal-notes", m);
    }
    // A rest under a beam carries it on, or readers end the beam before it.
    if (CBeamNode* node = GetBeamNode()) AddXmlBeams(note, *node);
}

}  // namespace KE
