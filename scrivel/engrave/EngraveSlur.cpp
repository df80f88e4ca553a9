/*
 * Keeps a slur's curve in two forms: the end and control points as they stand, and offsets and
 * heights measured from default positions. PlaceEndPoints turns the second form into the first,
 * and StoreEndPointOffsets does the reverse. Slurs from old files also carry control locations,
 * which ConvertOldControlPoints turns into x offsets once a caller can supply the distances. Those
 * locations can be switched to ticks from the start and back, so that they follow the start.
 */
#include "scrivel/engrave/EngraveSlur.h"

#include <cstdint>

#include "platform/core/Archive.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveSlur, CEngraveSpanningObject, VERSIONABLE_SCHEMA | 600)

CEngraveSlur::CEngraveSlur(CUndoManager* undo, CTrackMeasure* measure, const CSlice& start, int startY)
    : CEngraveSpanningObject(undo, measure, start, startY) {}

CEngraveSlur* CEngraveSlur::Add(CUndoManager* undo, CTrack* track, int measure, const CSlice& start, int startY) {
    CTrackMeasure* owner = track ? track->GetMeasure(measure, nullptr, CreateMissing::No) : nullptr;
    return owner ? new CEngraveSlur(undo, owner, start, startY) : nullptr;
}

void CEngraveSlur::Serialize(CArchive& ar) {
    CEngraveSpanningObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The order of this list is the file format; the reading list below must match it.
        for (int v : {m_nX1, m_nY1, m_nX2, m_nY2, m_nStartOffset, m_nEndOffset, m_nHeight1, m_nHeight2})
            ar << std::int16_t(v);
        return;
    }
    if (GetStoredFileVersion(ar) >= 483) {
        for (int* v : {&m_nX1, &m_nY1, &m_nX2, &m_nY2, &m_nStartOffset, &m_nEndOffset, &m_nHeight1, &m_nHeight2})
            *v = ar.ReadShort();
        return;
    }
    m_control1 = ReadOldStoredLocation(ar, "a slur's control location");
    m_nOldX1 = ar.ReadShort();
    m_nY1 = ar.ReadShort();
    m_control2 = ReadOldStoredLocation(ar, "a slur's control location");
    m_nOldX2 = ar.ReadShort();
    m_nY2 = ar.ReadShort();
    // Old files hold no heights, so they are derived here: a start at 100 with its control point
    // at 80 gives -20.
    m_nHeight1 = m_nY1 - GetStartY();
    m_nHeight2 = m_nY2 - GetEndY();
    m_nStartOffset = m_nEndOffset = 0;
    // The x offsets need horizontal distances that are not known while loading, so the flag leaves
    // them to ConvertOldControlPoints.
    m_bOldFormat = 1;
}

CEngraveSpanningObject* CEngraveSlur::CopyToTrack(CUndoManager* undo, CTrack* track, LONG shift) {
    auto* copy = new CEngraveSlur(undo, nullptr, CSlice(), 0);
    copy->m_bOldFormat = m_bOldFormat;
    copy->m_nOldX1 = m_nOldX1, copy->m_nOldX2 = m_nOldX2;
    copy->m_nX1 = m_nX1, copy->m_nY1 = m_nY1, copy->m_nX2 = m_nX2, copy->m_nY2 = m_nY2;
    copy->m_nStartOffset = m_nStartOffset, copy->m_nEndOffset = m_nEndOffset;
    copy->m_nHeight1 = m_nHeight1, copy->m_nHeight2 = m_nHeight2;
    CConductor* source = GetConductor();
    CConductor* target = track->GetConductor();
    auto move = [&](const CLocation& at) {
        // A location held as ticks from the start moves with the start and needs no shift. Without
        // both conductors it is copied as it is.
        if (at.m_slice.m_num == kSlurTickOffsetForm || !source || !target) return at;
        return target->GetLocationOfTick(source->GetTickOfLocation(at) + shift);
    };
    // Going through ticks lets the two conductors have different measures: tick 1000 with a shift
    // of 500 becomes the target's location of tick 1500.
    copy->m_control1 = move(m_control1);
    copy->m_control2 = move(m_control2);
    copy->CopyCommonFields(undo, *this, track, shift);
    return copy;
}

CPoint CEngraveSlur::GetControlPointOf(int which) const { return which ? CPoint(m_nX1, m_nY1) : CPoint(m_nX2, m_nY2); }

void CEngraveSlur::SetControlPointOf(CUndoManager* undo, int which, int x, int y) {
    RecordChange(undo);
    (which ? m_nX1 : m_nX2) = x;
    (which ? m_nY1 : m_nY2) = y;
}

void CEngraveSlur::ShiftControlPointY(CUndoManager* undo, int which, int delta) {
    RecordChange(undo);
    (which ? m_nY1 : m_nY2) += delta;
}

// Y grows downwards, so a control point at 80 over a start at 100 curves up.
bool CEngraveSlur::IsCurvedUp() const { return m_nY1 < GetStartY(); }

void CEngraveSlur::PlaceEndPoints(int defaultStartY, int defaultEndY, bool doStart, bool doEnd) {
    if (doStart) {
        // With a default of 200, an offset of -5 and a height of -30, the start lands at 195 and
        // its control point at 165. The height is added to the shifted end, so the arch keeps its
        // shape.
        const int y = defaultStartY + m_nStartOffset;
        SetStartY(nullptr, y);
        m_nY1 = y + m_nHeight1;
    }
    if (doEnd) {
        const int y = defaultEndY + m_nEndOffset;
        SetEndY(nullptr, y);
        m_nY2 = y + m_nHeight2;
    }
}

// Nothing is recorded for undo here, so a caller that needs that must call RecordForUndo first.
void CEngraveSlur::StoreEndPointOffsets(int defaultStartY, int defaultEndY, bool doStart, bool doEnd) {
    if (doStart) {
        m_nStartOffset = GetStartY() - defaultStartY;
        m_nHeight1 = m_nY1 - GetStartY();
    }
    if (doEnd) {
        m_nEndOffset = GetEndY() - defaultEndY;
        m_nHeight2 = m_nY2 - GetEndY();
    }
}

void CEngraveSlur::ConvertOldControlPoints(LONG startToControl1, LONG control2ToEnd) {
    // The flag makes this a single conversion; a second call would subtract the end offsets again.
    if (!m_bOldFormat) return;
    m_bOldFormat = 0;
    // The result is measured from the drawn start: distance 40, old x 3 and start offset 5 give
    // 38.
    m_nX1 = int(startToControl1 + m_nOldX1 - GetStartX());
    // Control point 2 is measured from the drawn end, so the same numbers give 3 - 5 - 40 = -42,
    // to the left of it.
    m_nX2 = int(m_nOldX2 - GetEndX() - control2ToEnd);
}

void CEngraveSlur::GetOldControlLocations(CLocation& first, CLocation& second) const {
    first = m_control1, second = m_control2;
    // A location held as ticks from the start is mapped back first.
    const CConductor* conductor = GetConductor();
    // Without a conductor the locations are returned as held, possibly still as ticks.
    if (!conductor) return;
    const LONG startTick = conductor->GetTickOfLocation(GetStartLocationValue());
    for (CLocation* at : {&first, &second})
        if (at->m_slice.m_num == kSlurTickOffsetForm) *at = conductor->GetLocationOfTick(startTick + at->m_slice.m_den);
}

void CEngraveSlur::MakeControlsRelative(CUndoManager* undo, const CConductor& conductor) {
    RecordForUndo(undo);
    const CLocation start = GetStartLocationValue();
    const LONG startTick = conductor.GetTickOfLocation(start);
    for (CLocation* at : {&m_control1, &m_control2}) {
        // Skipping a converted location makes a repeated call harmless; its denominator is already
        // a tick count.
        if (at->m_slice.m_num == kSlurTickOffsetForm) continue;
        // A start at tick 960 and a control at 1200 give 240, kept in the slice's denominator.
        const LONG ticks = conductor.GetTickOfLocation(*at) - startTick;
        *at = CLocation(start.m_measure, CSlice(kSlurTickOffsetForm, ticks, 0));
    }
}

void CEngraveSlur::MakeControlsAbsolute(CUndoManager* undo, const CConductor& conductor) {
    RecordForUndo(undo);
    // The start is read afresh, so if it has moved from 960 to 1440, a control held as 240 comes
    // back at tick 1680.
    const LONG startTick = conductor.GetTickOfLocation(GetStartLocationValue());
    for (CLocation* at : {&m_control1, &m_control2})
        if (at->m_slice.m_num == kSlurTickOffsetForm) *at = conductor.GetLocationOfTick(startTick + at->m_slice.m_den);
}

void CEngraveSlur::GetGapsAndArches(LONG& startGap, LONG& endGap, LONG& startArch, LONG& endArch) const {
    startGap = m_nStartOffset;
    endGap = m_nEndOffset;
    // Heights are negative above the end point and arches positive, hence the sign change: -20
    // becomes 20.
    startArch = -m_nHeight1;
    endArch = -m_nHeight2;
}

void CEngraveSlur::SetGapsAndArches(CUndoManager* undo, LONG startGap, LONG endGap, LONG startArch, LONG endArch) {
    RecordChange(undo);
    // Only the relative values change; the points themselves move at the next PlaceEndPoints.
    m_nStartOffset = int(startGap);
    m_nEndOffset = int(endGap);
    m_nHeight1 = int(-startArch);
    m_nHeight2 = int(-endArch);
}

void CEngraveSlur::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    SaveOrRestoreFields(*this, save, static_cast<CEngraveSlurUndoSnapshot&>(*snapshot));
}

}  // namespace KE
