#pragma once
// CBracket: the drawn form of a staff group in one system: a square bracket
// with hooks or a brace, spanning the shown staves from the group's first to
// its last track, with its group name left of it. The user resizes a group by
// dragging its ends.
#include <string>

#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CBracketItem;
class CLayoutDC;
class CStaff;
class CSystem;

class CBracket : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(CBracket)

public:
    // Links to the engraved bracket; a link that did not take is an internal error.
    CBracket(CSystem* system, CBracketItem* item);
    ~CBracket() override;

    CSystem* GetSystem() const { return m_system; }
    CBracketItem* GetItem() const;
    LONG GetXOffset() const { return m_x; }
    void SetXOffset(LONG x) { m_x = x; }

    LONG GetType() const;
    CTrack* GetFirstTrack() const;
    CTrack* GetLastTrack() const;
    std::string GetLongGroupName() const;
    std::string GetShortGroupName() const;
    // Setters record the engraved bracket for undo.
    void SetType(LONG type);
    void SetFirstTrack(CTrack* track);
    void SetLastTrack(CTrack* track);
    void SetGroupNames(const std::string& longName, const std::string& shortName);
    void SetTopAdjustment(LONG value);
    void SetBottomAdjustment(LONG value);

    // The first and last shown staff of the group in this system (in the
    // page piece being drawn, while one is).
    bool FindStaves(CStaff*& top, CStaff*& bottom) const;
    // The object's track lies between the group's first and last track.
    bool ContainsTrack(const COndrel* object) const;
    // The two ends in system coordinates (without the bracket's overhang).
    bool GetEnds(CLayoutDC* dc, LONG& top, LONG& bottom) const;

    // The shapes, at the current origin.
    static void DrawBracket(CLayoutDC* dc, LONG top, LONG bottom, DWORD state);
    static CRect GetBracketBounds(CLayoutDC* dc, LONG top, LONG bottom);
    static void DrawBrace(CLayoutDC* dc, LONG top, LONG bottom, DWORD state);
    static CRect GetBraceBounds(CLayoutDC* dc, LONG top, LONG bottom);

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Bracket"; }
    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;
    LONG GetHandleCount() const override { return 2; }
    bool IsMovable() const override { return true; }
    bool GetHandlePos(COndrelDC* dc, LONG index, CPoint& pos, DWORD& word) override;
    void BeginDrag(COndrelDragRecord& drag, COndrelDC* dc) override;
    bool DragHandle(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3, LONG& outWord,
                    DWORD w4, DWORD w5) override;
    bool FinishDrag(COndrelDC* dc, COndrelDragRecord& drag, LONG x, LONG y, DWORD w1, DWORD w2, DWORD w3, LONG& outWord,
                    DWORD w4, DWORD w5) override;

    // Moves an end of the group to the staff nearest the dropped y (absolute).
    void CommitDrag(LONG handle, LONG droppedY, CLayoutDC* dc);

private:
    CSystem* m_system;
    CEngraveLink* m_engrave = nullptr;
    LONG m_x = 0;
};

// A handle to a bracket: the first measure of its system and the engraved
// bracket it shows.
class CBracketPtr : public COndrelPtr {
public:
    explicit CBracketPtr(CBracket* bracket);
    CBracketPtr(CScore* score, LONG firstMeasure, CEngraveLink* engraved);
    CBracketPtr(const CBracketPtr& other) = default;

    COndrelPtr* Clone() const override { return new CBracketPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    LONG m_firstMeasure = 0;
    CEngraveLink* m_engraved = nullptr;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
