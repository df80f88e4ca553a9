#pragma once
// CDynamicMark: the cell of a dynamic ("pp", "sfz", "crescendo" ...) at one
// time position of a track. Its placement chooses its row and whether it
// hangs above or below its point; marks placed at a note follow the note.
#include "scrivel/layout/Cell.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CEngraveDynamicLink;
class CScore;

class CDynamicMark : public CCell {
    DECLARE_DYNAMIC(CDynamicMark)

public:
    // Without an engraved dynamic the track finds or makes the one at the location (undoable).
    CDynamicMark(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                 CEngraveDynamicLink* engraved);

    // The row of a placement 0..5; a placement a song file should not hold counts as 4 (below).
    static LONG KindOfPlacement(LONG placement);
    static CDynamicMark* AddDynamicMark(CScore& score, CTrack* track, const CLocation& location);
    static CDynamicMark* FindDynamicMark(CScore& score, CTrack* track, LONG measure, const CSlice& slice);

    LONG GetType() const;
    void SetType(LONG type);
    LONG GetPlacement() const;
    // Moves the cell to the row of the placement and clears its offset.
    void SetPlacement(LONG placement);
    void GetMarkOffset(LONG& x, LONG& y) const;
    void SetMarkOffset(LONG x, LONG y);
    CPoint GetDrawPoint(COndrelDC* dc) const;

    LONG GetKind() const override { return m_kind; }
    bool StaysOutOfRowSpacing() const override;
    std::string GetTypeName() const override { return "Dynamic Mark"; }
    COndrelPtr* CreatePtr() override;
    bool GetOwnLocation(CLocation& location) const override;
    void SetEngrave(CEngraveLink* engrave) override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool WantsMusicXmlPass(LONG pass) const override { return pass == 9 || pass == 20; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    bool IsAbove() const;
    bool HasExtraSpace() const { return GetPlacement() != 0; }

    CEngraveDynamicLink* m_engraved = nullptr;
    LONG m_kind = 16;
    CMeasure* m_target = nullptr;
};

class CDynamicMarkPtr : public COndrelPtr {
public:
    explicit CDynamicMarkPtr(CDynamicMark* mark);
    CDynamicMarkPtr(CScore* score, CTrack* track, LONG measure, const CSlice& slice);
    CDynamicMarkPtr(const CDynamicMarkPtr& other) = default;

    COndrelPtr* Clone() const override { return new CDynamicMarkPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
