/*
 * Places a clef in a staff measure, draws it, and carries edits and deletions through to the clefs
 * stored in the track. A cell is either at the measure's start or inside it, and nearly every
 * method branches on that: start clefs are stored per track measure and run on into later ones,
 * while inner clefs are separate objects found by slice. Removing a start clef reuses SetClef to
 * restore the previous clef. The handle class remembers track, measure and slice, and finds the
 * clef again by that place.
 */
#include "scrivel/symbols/Clef.h"

#include <tinyxml2.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMidMeasureClef.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/SymbolDC.h"
#include "scrivel/symbols/SymbolFinders.h"

namespace KE {

IMPLEMENT_DYNAMIC(CClef, CCell)

namespace {

// Both slice 0 and a slice already before the start map to the one start position, so callers can
// pass either. Any other slice is normalised and gets the clef offset last, replacing the offset
// it came with.
CSlice ClefSlice(const CSlice& slice) {
    if (slice.IsZero() || slice.IsBeforeStart()) return CSlice(kSliceBeforeStart, kOrderClef);
    CSlice s = slice;
    s.Normalise();
    s.m_offset = kMidMeasureClefOffset;
    return s;
}

// A cell without a staff is treated as standing on five lines.
LONG LineCount(const CCell* cell) {
    CStaff* staff = cell->GetStaff();
    return staff ? staff->GetLineCount(-1) : 5;
}

}  // namespace

CClef::CClef(const CLocation& location, CMeasure* measure, LONG clefCode) : m_code(clefCode) {
    CVerticalMeasure* vm = measure ? measure->GetVerticalMeasure() : nullptr;
    if (!vm) KE_INTERNAL_ERROR();
    // The slice is converted before the column is looked up, so the clef gets a column of its own
    // rather than that of the note it precedes.
    vm->GetVerticalSlice(ClefSlice(location.m_slice), true)->PushVerticalObject(this);
    measure->InsertCell(this);
}

bool CClef::IsChange() const {
    CMeasure* measure = GetMeasure();
    // A clef that has no measure counts as a change.
    return !(IsStartOfMeasure() && measure && measure->IsFirstOfStaff());
}

void CClef::SetClef(LONG clefCode) {
    CMeasure* measure = GetMeasure();
    CTrack* track = GetTrack();
    if (!measure || !track) return;
    CUndoManager* undo = GetSongUndoManager();
    CTrackMeasure* tm = track->GetMeasure(measure->GetMeasureIndex(), undo, CreateMissing::No);
    if (!tm) return;
    if (IsStartOfMeasure()) {
        tm->SetClef(undo, clefCode);
        // The new clef runs on while measures still hold the old one, and stops at the first that
        // differs or is missing. With codes 1, 1, 2, 1 and a new code 3 set on the first, the
        // result is 3, 3, 2, 1. The comparison uses m_code, which this method leaves at the old
        // clef.
        for (LONG i = measure->GetMeasureIndex() + 1; i < track->GetMeasureCount(); ++i) {
            CTrackMeasure* next = track->GetMeasure(i, undo, CreateMissing::No);
            if (!next || next->GetClef() != m_code) break;
            next->SetClef(undo, clefCode);
        }
        return;
    }
    if (CTrackMidMeasureClef* change = tm->FindMidMeasureClef(GetSlice(), 0)) change->SetClef(clefCode);
}

COndrelPtr* CClef::CreatePtr() { return new CClefPtr(this); }

void CClef::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    const CSlice slice = GetSlice();
    if (!slice.IsNormal() || slice.IsZero()) return;
    CMeasure* measure = GetMeasure();
    if (!measure) return;
    CLocation found;
    CSlice plain = slice;
    // The clef's own offset is removed so that the search starts from the slice of the note, not
    // from the clef's position just before it.
    plain.m_offset = 0;
    XMLElement* note = context.FindChordNodeFrom(GetTrack(), CLocation(measure->GetMeasureIndex(), plain), found,
                                                 measure);
    if (!note || !note->Parent()) return;
    XMLElement* attributes = note->GetDocument()->NewElement("attributes");
    attributes->InsertEndChild(BuildClefElement(note, m_code));
    // The clef must come before the note in document order to apply to it. A note without a
    // previous sibling is the first child, so the attributes element then goes to the front.
    if (tinyxml2::XMLNode* before = note->PreviousSibling())
        note->Parent()->InsertAfterChild(before, attributes);
    else
        note->Parent()->InsertFirstChild(attributes);
}

void CClef::OnRemoved() {
    CMeasure* measure = GetMeasure();
    CTrack* track = GetTrack();
    if (measure && track) {
        CUndoManager* undo = GetSongUndoManager();
        const LONG index = measure->GetMeasureIndex();
        // For a start clef, the clef in force at the end of the previous measure is written here
        // and through the run that followed this one. Measure 0 has nothing before it and keeps
        // its stored clef.
        if (IsStartOfMeasure()) {
            if (index > 0)
                if (CTrackMeasure* before = track->GetMeasure(index - 1, undo, CreateMissing::No))
                    SetClef(before->GetEndClef());
        } else if (CTrackMeasure* tm = track->GetMeasure(index, undo, CreateMissing::No)) {
            if (CTrackMidMeasureClef* change = tm->FindMidMeasureClef(GetSlice(), 0)) {
                // Deleted through undo, not only unlinked: the measure owns it.
                change->Delete(undo, 1);
                tm->MarkDirty();
            }
        }
    }
    // The base class comes last, since the steps above still need the cell's measure, track and
    // slice.
    COndrel::OnRemoved();
}

void CClef::DrawSelf(COndrelDC* odc) {
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    const DWORD state = m_state;
    dc.DrawClef(m_code, LineCount(this), IsChange(), &state);
}

void CClef::AccumulateSides(CAccumulateSide& info) {
    CScrivelDC& dc = GetScrivelDC(info.m_dc);
    CRect r = dc.GetClefBounds(m_code, LineCount(this), !IsStartOfMeasure());
    // Leaves a third of a notehead free to the right of the clef, so that the next symbol does not
    // touch it.
    r.right += dc.Metrics().noteheadThirdLogical;
    info.AddRect(r.left, r.top, r.right, r.bottom);
}

// ---- handle ----

CClefPtr::CClefPtr(CClef* clef) : COndrelPtr(clef), m_track(clef->GetTrack()) {
    // A clef without a measure is remembered as being in measure 0.
    CMeasure* measure = clef->GetMeasure();
    m_location = CLocation(measure ? measure->GetMeasureIndex() : 0, clef->GetSlice());
}

CClefPtr::CClefPtr(CScore* score, CTrack* track, const CLocation& location)
    : COndrelPtr(score), m_track(track), m_location(location) {}

const CRuntimeClass* CClefPtr::GetTargetClass() const { return RUNTIME_CLASS(CClef); }

bool CClefPtr::IsEqual(const COndrelPtr& other) const {
    if (other.GetTargetClass() != GetTargetClass()) return false;
    const auto* o = dynamic_cast<const CClefPtr*>(&other);
    const CSlice& a = m_location.m_slice;
    // When the cast fails, b refers to a merely to have something valid to bind to; the test of o
    // then makes the result false. Fractions are compared as stored, so 1/2 and 2/4 count as
    // different places.
    const CSlice& b = o ? o->m_location.m_slice : a;
    return o && o->m_track == m_track && o->m_location.m_measure == m_location.m_measure && a.m_num == b.m_num &&
           a.m_den == b.m_den && a.m_offset == b.m_offset;
}

COndrel* CClefPtr::LookUp() const {
    CScore* score = GetScore();
    // Gives null when the score is gone.
    return score ? FindClef(*score, m_track, m_location.m_measure, m_location.m_slice) : nullptr;
}

}  // namespace KE
