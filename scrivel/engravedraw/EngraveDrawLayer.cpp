/*
 * Connects the engraved objects to the drawing code at start-up by handing them services, makers
 * and callbacks. The engraved side can then measure drawn distances and find highlight ranges
 * through plain function pointers.
 */
#include "scrivel/engravedraw/EngraveDrawLayer.h"

#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/engrave/EngraveLayer.h"
#include "scrivel/engrave/EngraveLayerServices.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engrave/TrackGraceNotes.h"
#include "scrivel/engravedraw/DrawnNoteSelection.h"
#include "scrivel/engravedraw/DrawnTextTwins.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Ornament.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

namespace {

LONG ToDevicePixels(CScrivelDC& dc, LONG units) { return dc.LogToDevX(units); }

bool DrawnDistance(CScore& score, CTrack& track, int measure, const CSlice& from, const CSlice& to, LONG& units) {
    CMeasure* staffMeasure = FindStaffMeasure(score, &track, measure);
    CVerticalMeasure* vm = staffMeasure ? staffMeasure->GetVerticalMeasure() : nullptr;
    if (!vm) return false;
    // Signed: x positions 300 and 340 give 40, and swapping the slices gives -40. When the
    // function returns false, units is left untouched.
    units = vm->GetXOfPosition(to) - vm->GetXOfPosition(from);
    return true;
}

// A figure's heads are lit by the score for the whole figure, not note by
// note; an ornamented note is lit while its ornament sounds.
bool FigureHighlightRange(const CEngraveNote& note, std::int32_t& start, std::int32_t& end) {
    // A note without a drawn head in a chord keeps the range passed in and still returns true.
    auto* head = dynamic_cast<CNoteHead*>(note.GetDrawnObject());
    CChord* chord = head ? head->GetChord() : nullptr;
    if (!chord) return true;
    // Kinds 0 and 1 are lit per note; other kinds return false, leaving the lighting to the score.
    if (chord->m_performanceKind != 0 && chord->m_performanceKind != 1) return false;
    if (auto* sign = dynamic_cast<COrnament*>(chord->GetOrnament())) {
        LONG first = 0, last = 0;
        sign->GetSoundingRange(first, last);
        // An empty sounding range has first above last and must not replace the note's own times.
        if (first <= last) start = std::int32_t(first), end = std::int32_t(last);
    }
    return true;
}

}  // namespace

void RegisterEngraveDrawLayer() {
    RegisterEngraveLayer();
    CEngraveServices::Register(&CEngraveLayerServices::Instance());
    RegisterDrawnTextTwins();
    RegisterDrawnNoteSelection();
    SGraceNoteGeometry geometry;
    geometry.toDevicePixels = ToDevicePixels;
    geometry.drawnDistance = DrawnDistance;
    // Stored as a copy, so both callbacks have to be set before this line.
    CTrackGraceNotes::s_geometry = geometry;
    CEngraveNote::SetHighlightRangeProc(&FigureHighlightRange);
}

}  // namespace KE
