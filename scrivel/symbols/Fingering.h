#pragma once
// CFingering: the finger numbers of a chord's note heads drawn next to the
// chord (above or below it), from the engraved fingering of the chord's slice.
#include <array>

#include "scrivel/layout/Cell.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CChord;
class CChordCell;
class CEngraveFingeringLink;
class CScore;

class CFingering : public CCell {
    DECLARE_DYNAMIC(CFingering)

public:
    CFingering(CScore* score, CTrack* track, LONG measure, const CSlice& slice, CEngraveFingeringLink* engraved);

    bool IsAbove() const;
    // Fingers (and substitutes) of the cell's heads from the first, at most five,
    // ended by 0; the count.
    static LONG CollectFingers(std::array<LONG, 5>& fingers, std::array<LONG, 5>& substitutes, const CChordCell* cell);
    // The chord the fingers stand at, or null.
    CChord* GetFingeredChord() const;

    LONG GetKind() const override { return kStaffRowKind; }
    std::string GetTypeName() const override { return "Fingering"; }
    COndrelPtr* CreatePtr() override;
    void SetEngrave(CEngraveLink* engrave) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    bool Place(COndrelDC* dc, std::array<LONG, 5>& fingers, std::array<LONG, 5>& substitutes, LONG& y) const;

    CEngraveFingeringLink* m_engraved = nullptr;
};

class CFingeringPtr : public COndrelPtr {
public:
    explicit CFingeringPtr(CFingering* fingering);
    CFingeringPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice);
    CFingeringPtr(const CFingeringPtr& other) = default;

    COndrelPtr* Clone() const override { return new CFingeringPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
