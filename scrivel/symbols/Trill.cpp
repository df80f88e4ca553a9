/*
 * Measures, draws and exports a trill sign and its wavy line for one chord. IsContinuation and
 * GetWaveEnd feed both TrillRect and DrawSelf, so the measured area and the drawing follow the
 * same start and end. Bounds, redraw area and stacking all pass through TrillRect and differ in
 * whether the wave counts. Export looks up note elements already stored in the context, so the
 * heads must be written in an earlier step than the trill.
 */
#include "scrivel/symbols/Trill.h"

#include <algorithm>

#include <tinyxml2.h>

#include "scrivel/layout/Cell.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SpanningMusicXml.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTrill, COrnament)

namespace {

// The last chord of the track at or before the location in its measure whose
// top head was written, with that head's element.
CChord* LastWrittenChordAtOrBefore(CScore& score, CTrack* track, const CLocation& at, CMusicXmlExportContext& context,
                                   tinyxml2::XMLElement*& note) {
    // Cleared first, so the caller can test the element alone: it stays null whenever the result
    // is null.
    note = nullptr;
    CMeasure* measure = FindStaffMeasure(score, track, at.m_measure);
    if (!measure) return nullptr;
    CChord* best = nullptr;
    for (CCell* cell : measure->GetCellsOfKind(kStaffRowKind)) {
        auto* chordCell = dynamic_cast<CChordCell*>(cell);
        if (!chordCell) continue;
        for (CChord* chord : chordCell->GetChords()) {
            if (at.m_slice < chord->GetSlice()) continue;
            CNoteHead* head = chord->GetFirstNoteHead();
            tinyxml2::XMLElement* element = head ? context.FindNodeOf(head) : nullptr;
            if (!element) continue;
            // Strictly earlier is required to replace the best chord, so of two chords at the same
            // slice the one met first stays.
            if (!best || best->GetSlice() < chord->GetSlice()) {
                best = chord;
                note = element;
            }
        }
    }
    return best;
}

}  // namespace

bool CTrill::GetWavyLine() const {
    const COrnamentRecord* record = GetRecord();
    return record && record->GetWavyLine();
}

// Without a record there is nothing to store the flag in, and the call does nothing.
void CTrill::SetWavyLine(CUndoManager* undo, bool on) {
    if (COrnamentRecord* record = GetRecord()) record->SetWavyLine(undo, on);
}

std::string CTrill::GetTypeName() const { return GetWavyLine() ? "Trill (tr~~~)" : "Trill"; }

// A trill piece is a continuation when its chord does not stand at the trill's start location. A
// missing chord or chord cell counts as no continuation, and firstOfStaff is then false.
bool CTrill::IsContinuation(bool& firstOfStaff) const {
    firstOfStaff = false;
    CChord* chord = GetChord();
    if (!chord || !chord->GetChordCell() || chord->GetChordLocation() == GetStartLocation()) return false;
    CMeasure* measure = chord->GetMeasure();
    firstOfStaff = measure && measure->IsFirstOfStaff();
    return true;
}

int CTrill::AboveAccidental() const {
    bool aboveOnly = false, belowOnly = false;
    int above = 16, below = 16;
    GetAccidentals(aboveOnly, belowOnly, above, below);
    return above;
}

// Measured from the chord's origin, not from the sign. With a tied end at 900, an origin at 500
// and a notehead width of 40, the result is 900 - 500 - 20 = 380.
LONG CTrill::GetWaveEnd(COndrelDC* dc) const {
    CChord* chord = GetChord();
    if (!chord) return 0;
    bool firstOfStaff = false;
    const bool continuation = IsContinuation(firstOfStaff);
    CScrivelDC& sdc = GetScrivelDC(dc);
    const LONG lead = sdc.GetTrillLeadWidth(AboveAccidental(), GetWavyLine(), continuation);
    // The wave's last turn stays clear of the next note or barline.
    const LONG gap = sdc.Metrics().noteheadWidthLogical / 2;
    // On a short note the lead width wins, so the end does not fall before the room taken by the
    // sign: a tied end 50 past the origin leaves 30, and a lead of 60 gives 60.
    return std::max(chord->GetTiedEndX() - chord->GetAbsoluteOrigin().x - gap, lead);
}

// The rectangle is empty for a continuation inside a system, matching the early return in
// DrawSelf. Without the wave, the end goes in as 0 and the wave flag as false, even if the trill
// has a wavy line.
CRect CTrill::TrillRect(COndrelDC* dc, bool withWave) const {
    bool firstOfStaff = false;
    const bool continuation = IsContinuation(firstOfStaff);
    if (continuation && !firstOfStaff) return CRect();
    const CPoint at = GetSymbolPosition(dc);
    const bool wave = GetWavyLine();
    return GetScrivelDC(dc).GetTrillBounds(at.x, at.y, AboveAccidental(), withWave ? GetWaveEnd(dc) : 0,
                                           wave && withWave, continuation);
}

void CTrill::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool forHitTest) const {
    bounds = TrillRect(dc, forHitTest);
}

void CTrill::GetRedrawBounds(CRect& bounds, COndrelDC* dc) const {
    bounds = TrillRect(dc, true);
    // TrillRect works relative to the trill's origin; the redraw area is wanted in absolute
    // coordinates.
    bounds.OffsetRect(GetAbsoluteOrigin());
}

// The caller's hit test flag is replaced by true, so the base class tests the area with the wave
// and a trill is not skipped when just its wave meets the rectangle.
bool CTrill::IntersectsRect(COndrelDC* dc, bool, const CRect& rect, LONG& partIndex, CPoint parentOrigin) {
    return COrnament::IntersectsRect(dc, true, rect, partIndex, parentOrigin);
}

void CTrill::AccumulateSides(CAccumulateSide& info) {
    const CRect r = TrillRect(info.m_dc, false);
    // A continuation that draws nothing must not add a box at the origin to the stacking.
    if (r.IsRectEmpty()) return;
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

void CTrill::DrawSelf(COndrelDC* odc) {
    bool firstOfStaff = false;
    const bool continuation = IsContinuation(firstOfStaff);
    // The wave goes on only where a new system takes it up.
    if (continuation && !firstOfStaff) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const CPoint at = GetSymbolPosition(odc);
    const DWORD state = m_state;
    dc.DrawTrill(at.x, at.y, AboveAccidental(), GetWaveEnd(odc), GetWavyLine(), continuation, &state);
}

// The piece on the starting chord writes the trill mark and both ends of the wave; continuations
// add at most a "continue". Work happens in pass 6 alone, and a note without an element is passed
// over.
void CTrill::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    CChord* chord = GetChord();
    if (context.GetPass() != 6 || !chord) return;
    CNoteHead* head = chord->GetFirstNoteHead();
    XMLElement* note = head ? context.FindNodeOf(head) : nullptr;
    if (!note) return;
    bool firstOfStaff = false;
    const bool continuation = IsContinuation(firstOfStaff);
    // Checked before the ornaments element is requested, so a continuation without a wave does not
    // cause one to be added.
    if (continuation && !GetWavyLine()) return;
    XMLElement* ornaments = AddNoteAttachmentChild(note, "ornaments", false);
    if (!continuation) {
        GetOrAddXmlChild(ornaments, "trill-mark", true);
        WriteAccidentalMarks(ornaments);
    }
    if (!GetWavyLine()) return;
    if (continuation) {
        // A wavy-line already on this note, such as the stop written from the starting chord, is
        // kept and no "continue" is put beside it.
        if (!ornaments->FirstChildElement("wavy-line"))
            GetOrAddXmlChild(ornaments, "wavy-line", true)->SetAttribute("type", "continue");
        return;
    }
    // The wave stops on the last note written before the trill's end.
    CScore* score = FindScore();
    CConductor* conductor = score ? score->GetConductor() : nullptr;
    const CLocation end = GetEndLocation();
    XMLElement* endNote = nullptr;
    CChord* endChord = nullptr;
    if (conductor) {
        // The end location is exclusive, so the search starts one tick earlier. With an end at
        // tick 960 the target is 959: a chord at 960 is left out, and an end on a barline leads
        // into the measure before it.
        const CLocation target = conductor->GetLocationOfTick(conductor->GetTickOfLocation(end) - 1);
        endChord = LastWrittenChordAtOrBefore(*score, chord->GetTrack(), target, context, endNote);
    }
    // Without a note there, the trilled note itself ends the wave.
    if (!endNote) {
        endChord = chord;
        endNote = note;
    }
    XMLElement* start = GetOrAddXmlChild(ornaments, "wavy-line", true);
    start->SetAttribute("type", "start");
    SetXmlAttributeInt(start, "relative-x", 30);
    XMLElement* endOrnaments = AddNoteAttachmentChild(endNote, "ornaments", false);
    XMLElement* stop = GetOrAddXmlChild(endOrnaments, "wavy-line", true);
    // Always a stop: a "continue" here would leave the wave without an end
    // when the trilled note is tied on.
    stop->SetAttribute("type", "stop");
    // The number is looked for across both ornaments elements, since start and stop must carry the
    // same one to be read as a pair.
    const LONG number = FirstFreeSpanNumber("wavy-line", {ornaments, endOrnaments}, false);
    SetXmlAttributeInt(start, "number", number);
    SetXmlAttributeInt(stop, "number", number);
    if (!(endChord->GetChordLocation() == end)) {
        // From the end note to where the drawn wave ends, in tenths.
        COndrelDC* dc = context.GetDC();
        // GetWaveEnd is relative to the trilled chord, so its origin is added; the tied end is
        // absolute already. With an origin at 500, a wave end of 380 and the end chord at 700, 880
        // - 700 = 180 logical units are converted.
        const LONG waveEnd = dc ? chord->GetAbsoluteOrigin().x + GetWaveEnd(dc) : chord->GetTiedEndX();
        SetXmlAttributeInt(stop, "relative-x", TenthsFromLogical(waveEnd - endChord->GetAbsoluteOrigin().x));
    }
}

COndrelPtr* CTrill::CreatePtr() { return new CTrillPtr(this); }

const CRuntimeClass* CTrillPtr::GetTargetClass() const { return RUNTIME_CLASS(CTrill); }

}  // namespace KE
