#pragma once
// CRehearsalMark: a short boxed text above the staff that names a place in
// the song; the view jumps to marks by name, and a mark that starts or ends
// the practice loop is filled in colour.
#include <vector>

#include "scrivel/layout/Cell.h"
#include "scrivel/score/OndrelPtr.h"
#include "scrivel/symbols/CellKinds.h"
#include "scrivel/symbols/MIText.h"

namespace KE {

class CEngraveTextLink;
class CScore;

class CRehearsalMark : public CCell, public CMIText {
    DECLARE_DYNAMIC(CRehearsalMark)

public:
    // Without an engraved mark the track finds or makes the one at the location (undoable).
    CRehearsalMark(CUndoManager* undo, CScore* score, CTrack* track, LONG measure, const CSlice& slice,
                   CEngraveTextLink* engraved);

    static CRehearsalMark* AddRehearsalMark(CScore& score, CTrack* track, const CLocation& location);
    static CRehearsalMark* FindRehearsalMark(CScore& score, CTrack* track, LONG measure, const CSlice& slice);
    // The first mark in page order whose text is the name, byte for byte.
    static CRehearsalMark* FindRehearsalMarkByName(CScore& score, const std::string& name);
    static void CollectRehearsalMarks(CScore& score, std::vector<CRehearsalMark*>& marks);
    // The box around the text, relative to the cell.
    CRect GetBox(COndrelDC* dc) const;

    // ---- CMIText ----
    COndrel* GetOwner() const override { return const_cast<CRehearsalMark*>(this); }
    std::string GetTextPtr() const override;
    void SetText(const std::string& text) override;
    void SetFontIndex(LONG index) override;
    LONG GetFontIndex() const override;
    int GetFontPurpose() const override { return 6; }
    LONG GetAlignment() const override { return kTextLeft; }
    LONG GetExtraWidth() const override { return 36; }
    bool IsMultiLine() const override { return false; }

    // ---- COndrel ----
    LONG GetKind() const override { return kRehearsalKind; }
    std::string GetTypeName() const override { return "Rehearsal Mark"; }
    COndrelPtr* CreatePtr() override;
    bool HasText() const override { return true; }
    CMIText* GetText() override { return this; }
    void SetEngrave(CEngraveLink* engrave) override;
    bool WantsMusicXmlPass(LONG) const override { return true; }
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    CEngraveTextLink* m_engraved = nullptr;
};

// Handles to rehearsal marks and accompaniment style marks: track, measure, slice.
class CMarkCellPtr : public COndrelPtr {
public:
    CMarkCellPtr(CCell* cell);
    CMarkCellPtr(const CMarkCellPtr& other) = default;

    COndrelPtr* Clone() const override { return new CMarkCellPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override { return m_target; }
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;
    LONG m_kind = 0;

protected:
    COndrel* LookUp() const override;

private:
    const CRuntimeClass* m_target;
};

// The handle to a rehearsal mark.
class CRehearsalMarkPtr : public CMarkCellPtr {
public:
    using CMarkCellPtr::CMarkCellPtr;
    COndrelPtr* Clone() const override { return new CRehearsalMarkPtr(*this); }
};

}  // namespace KE
