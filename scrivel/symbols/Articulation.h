#pragma once
// CArticulation: the marks written over or under one chord or rest
// (staccato, accents, tenuto, bowings, harmonics, fermatas), drawn from the
// engraved articulation record of the chord's position, which holds at most
// two marks. The chord owns it.
#include "scrivel/foundation/Location.h"
#include "scrivel/score/OndrelLinkedToEngrave.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CChord;
class CEngraveArticulationLink;

// Mark kinds.
enum : LONG { kArtStaccato = 0, kArtTenuto = 2, kArtFermata = 9, kArtSquareFermata = 10, kArtNone = 99 };

class CArticulation : public COndrelLinkedToEngrave {
    DECLARE_DYNAMIC(CArticulation)

public:
    // Linked to the record and made the chord's articulation.
    CArticulation(CChord* chord, CEngraveArticulationLink* record);
    ~CArticulation() override;

    // The engraving pass's maker: on a rest only fermatas stay (the record of
    // any other mark deletes itself and null is returned; a second mark is
    // cleared). A kind outside 0..10 leaves the record alone and makes nothing.
    static CArticulation* CreateFromRecord(CChord* chord, CEngraveArticulationLink* record);
    // The description of a kind ("stacatto (dot . )" ...); empty for unknown
    // kinds.
    static const char* GetKindDescription(LONG kind);

    CChord* GetChord() const { return m_chord; }
    void SetChord(CChord* chord) { m_chord = chord; }
    CEngraveArticulationLink* GetRecord() const { return m_record; }
    LONG GetFirstKind() const;
    LONG GetSecondKind() const;
    bool GetFlip() const;
    void GetMarkOffset(LONG& x, LONG& y) const;
    void SetFirstKind(LONG kind);
    void SetSecondKind(LONG kind);
    void SetFlip(bool flip);
    void SetMarkOffset(LONG x, LONG y);

    bool IsAbove() const;
    // Where the marks are drawn, relative to the chord.
    CPoint GetPosition(COndrelDC* dc) const;

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Articulation"; }
    COndrel* GetParent() const override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    bool GetOwnLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void SetEngrave(CEngraveLink* engrave) override;
    CEngraveLink* GetEngrave() const override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override;

private:
    CChord* m_chord;
    CEngraveArticulationLink* m_record = nullptr;
};

// A handle to a chord's articulation: the chord's track, measure, slice and
// voice.
class CArticulationPtr : public COndrelPtr {
public:
    explicit CArticulationPtr(CArticulation* articulation);
    CArticulationPtr(CScore* score, CTrack* track, const CLocation& location, int voice);
    CArticulationPtr(const CArticulationPtr& other) = default;

    COndrelPtr* Clone() const override { return new CArticulationPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;
    CSlice m_slice;
    int m_voice = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
