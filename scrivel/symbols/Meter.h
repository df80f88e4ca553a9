#pragma once
// CMeter: the meter cell at a staff measure's start (slice 30001/40).
// Deleting it gives its run of equal meters the meter before it.
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CScore;

class CMeter : public CCell {
    DECLARE_DYNAMIC(CMeter)

public:
    CMeter(CMeasure* measure, const CMeterDef& meter);

    const CMeterDef& GetMeter() const { return m_meter; }

    LONG GetKind() const override { return kStaffRowKind; }
    std::string GetTypeName() const override { return "Meter"; }
    COndrelPtr* CreatePtr() override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    // Drops the pages from the meter's measure on, and with them the meter.
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    CMeterDef m_meter;
};

class CMeterPtr : public COndrelPtr {
public:
    explicit CMeterPtr(CMeter* meter);
    CMeterPtr(CScore* score, CTrack* track, LONG measure);
    CMeterPtr(const CMeterPtr& other) = default;

    COndrelPtr* Clone() const override { return new CMeterPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
