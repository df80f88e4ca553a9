#pragma once
// CKeySig: the key signature cell at a staff measure's start (slice
// 30001/30), with the key whose accidentals it cancels. Deleting it lets the
// measures that showed it fall back to the key before.
#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CKeySig : public CCell {
    DECLARE_DYNAMIC(CKeySig)

public:
    CKeySig(CMeasure* measure, const CKeySigDef& key);

    const CKeySigDef& GetKey() const { return m_key; }
    const CKeySigDef& GetCancelledKey() const { return m_cancelled; }
    void SetCancelledKey(const CKeySigDef& key) { m_cancelled = key; }
    // The cancelled key when the measure asks for cancelling accidentals, else
    // the key.
    CKeySigDef GetShownCancelKey() const;
    // The last measure from this one on whose track measure holds the same key.
    LONG GetKeyRangeEnd(bool concert) const;
    // Undoable: the key into this measure and the following ones of the system
    // that showed the same key.
    void SetKey(const CKeySigDef& key, bool cancel);

    LONG GetKind() const override { return kStaffRowKind; }
    std::string GetTypeName() const override { return "Key Signature"; }
    COndrelPtr* CreatePtr() override;
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    CKeySigDef m_key;
    CKeySigDef m_cancelled;
};

class CKeySigPtr : public COndrelPtr {
public:
    explicit CKeySigPtr(CKeySig* key);
    CKeySigPtr(CScore* score, CTrack* track, LONG measure);
    CKeySigPtr(const CKeySigPtr& other) = default;

    COndrelPtr* Clone() const override { return new CKeySigPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
