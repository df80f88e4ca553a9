/*
 * Holds the position, meters and next link of one mark, while the conductor measure keeps the
 * chain the marks form. Creating, moving and detaching a mark therefore go through the measure's
 * insert and remove calls. The setters call PrepareModify before they change a field, so that undo
 * has the old state to go back to.
 */
#include "scrivel/song/EngraveAdjustmentBarline.h"

#include "platform/core/Archive.h"
#include "scrivel/foundation/ArchiveHelpers.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/MeasureStorage.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE {

IMPLEMENT_SERIAL(CEngraveAdjustmentBarline, CEngrave, VERSIONABLE_SCHEMA | 600)

namespace {
constexpr WORD kActivePass = 616;
}  // namespace

CEngraveAdjustmentBarline::CEngraveAdjustmentBarline() = default;

CEngraveAdjustmentBarline::CEngraveAdjustmentBarline(CUndoManager* undo, CConductorMeasure* measure,
                                                     const CSlice& position, int active, int tapped)
    : CEngrave(undo), m_position(position), m_bActive(active), m_bTapped(tapped) {
    if (!measure) return;
    m_meter = measure->GetMeter();
    m_grouping = measure->GetBeatGrouping();
    measure->InsertAdjustmentBarline(undo, this);
    measure->MarkLayoutChanged(undo);
}

void CEngraveAdjustmentBarline::Serialize(CArchive& ar) {
    const WORD pass = GetStoragePass(ar);
    if (pass == kBaseStoragePass) {
        if (ar.IsStoring()) {
            ar.WriteObject(GetOwner());
            StoreSlice(ar, m_position);
            ar.WriteObject(m_pNext);
            StoreMeterDef(ar, m_meter);
            StoreMeterDef(ar, m_grouping);
            return;
        }
        CTrackPosition* owner = ar.ReadObjectAs<CTrackPosition>();
        SetOwnerField(owner);
        // The owner field is set first because GetMeasure reads it. A null owner passes; an owner
        // of another class is damage.
        if (owner && !GetMeasure()) RaiseDamagedSongData(&ar, "an adjustment barline outside a conductor measure");
        LoadSlice(ar, m_position);
        CheckStoredSlice(&ar, m_position, "an adjustment barline");
        // Only the mark before names the next one: never a cycle.
        m_pNext = ReadOwnedObjectAs<CEngraveAdjustmentBarline>(ar);
        LoadMeterDef(ar, m_meter);
        LoadMeterDef(ar, m_grouping);
    } else if (pass == kActivePass) {
        // A mark from a file without this pass loads as active.
        if (ar.IsStoring())
            ar << BYTE(m_bActive);
        else
            m_bActive = FileHoldsPass(ar, kActivePass) ? ar.ReadByte() : 1;
    }
}

void CEngraveAdjustmentBarline::Delete(CUndoManager* undo, int detach) {
    if (m_pDrawn && s_pfnUnlinkDrawnTwins) s_pfnUnlinkDrawnTwins(this, m_pDrawn);
    // With detach 0 the measure's chain still holds the mark, so the caller has to see to the
    // chain.
    if (detach && GetMeasure()) GetMeasure()->RemoveAdjustmentBarline(undo, this);
    DeleteUndoable(undo);
}

void CEngraveAdjustmentBarline::ScaleSlice(CUndoManager* undo, int a, int b) {
    PrepareModify(undo);
    // Scaled in place without relinking: the chain stays sorted only if the measure's other marks
    // are scaled alike.
    m_position = ScaleSlicePosition(m_position, a, b);
}

void CEngraveAdjustmentBarline::SetPosition(CUndoManager* undo, const CSlice& position) {
    CConductorMeasure* measure = GetMeasure();
    // The mark leaves the chain before its position changes, since the chain is sorted by
    // position. With marks at 1/4 and 1/2, moving the first to 3/4 in place would leave 3/4 ahead
    // of 1/2.
    if (measure) measure->RemoveAdjustmentBarline(undo, this);
    PrepareModify(undo);
    m_position = position;
    if (measure) {
        measure->InsertAdjustmentBarline(undo, this);
        measure->MarkLayoutChanged(undo);
    }
}

void CEngraveAdjustmentBarline::SetNext(CUndoManager* undo, CEngraveAdjustmentBarline* next) {
    PrepareModify(undo);
    m_pNext = next;
}

CConductorMeasure* CEngraveAdjustmentBarline::GetMeasure() const {
    return DYNAMIC_DOWNCAST(CConductorMeasure, GetOwner());
}

void CEngraveAdjustmentBarline::SetMeasure(CConductorMeasure* measure) { SetOwnerField(measure); }

CLocation CEngraveAdjustmentBarline::GetLocation() const {
    // Without a measure the index is 0, which the result alone can't tell from a mark in the
    // measure with index 0.
    return CLocation(GetMeasure() ? GetMeasure()->GetIndex() : 0, m_position);
}

void CEngraveAdjustmentBarline::SetMeters(CUndoManager* undo, const CMeterDef& meter, const CMeterDef& grouping) {
    PrepareModify(undo);
    m_meter = meter;
    m_grouping = grouping;
}

void CEngraveAdjustmentBarline::SaveOrRestoreSnapshot(bool save, CUndoSnapshot* snapshot) {
    // Saving and restoring run through the same VisitSnapshotFields, so a new undoable field needs
    // a visit line there and a member in the snapshot.
    SaveOrRestoreFields(*this, save, static_cast<CEngraveAdjustmentBarlineUndoSnapshot&>(*snapshot));
}

}  // namespace KE
