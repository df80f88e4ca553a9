#pragma once
// CClef: the clef cell of a staff measure: at the measure's start (slice
// 30001/20) or a change inside it (at the slice of the note it precedes,
// tick offset -10001, before every other object there). Deleting one lets the
// measure fall back to the clef in force before it.
#include "scrivel/foundation/Location.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/song/TrackMidMeasureClef.h"

namespace KE {

class CClef : public CCell {
    DECLARE_DYNAMIC(CClef)

public:
    // Slice 0 of the location stands for the measure's start.
    CClef(const CLocation& location, CMeasure* measure, LONG clefCode);

    LONG GetClefCode() const { return m_code; }
    bool IsStartOfMeasure() const { return GetSlice().IsBeforeStart(); }
    // Small (a change) except a start-of-measure clef in the first measure of a
    // system.
    bool IsChange() const;

    // Undoable: a start clef also changes the following measures that showed
    // the same clef; a change sets the clef stored at its slice.
    void SetClef(LONG clefCode);

    LONG GetKind() const override { return kStaffRowKind; }
    std::string GetTypeName() const override { return "Clef"; }
    COndrelPtr* CreatePtr() override;
    bool WantsMusicXmlPass(LONG pass) const override { return pass == 20; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void OnRemoved() override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    LONG m_code;
};

class CClefPtr : public COndrelPtr {
public:
    explicit CClefPtr(CClef* clef);
    CClefPtr(CScore* score, CTrack* track, const CLocation& location);
    CClefPtr(const CClefPtr& other) = default;

    COndrelPtr* Clone() const override { return new CClefPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    CLocation m_location;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
