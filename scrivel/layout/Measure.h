#pragma once
// CMeasure: one measure of one staff in a system, the container of what the
// staff shows in that measure: its vertical objects in eighteen kind lists
// (the staff row, kind 11, holds chord cells, clefs, keys and meters; the
// others hold the cells stacked above and below the staff), its beams, ties,
// tuplets and free texts. It answers the clef, key and pitch questions that
// note entry asks of a staff position.
#include <array>
#include <vector>

#include "scrivel/foundation/KeySigDef.h"
#include "scrivel/foundation/Slice.h"
#include "scrivel/layout/Cell.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CStaff;
class CTrackMeasure;
class CVerticalMeasure;
class CVerticalSlice;

class CMeasure : public COndrel {
    DECLARE_DYNAMIC(CMeasure)

public:
    CMeasure(LONG measureIndex, CStaff* staff, CTrackMeasure* trackMeasure);
    ~CMeasure() override;

    LONG GetMeasureIndex() const { return m_index; }
    CStaff* GetStaff() const { return m_staff; }
    // Re-pointing when a system adopts the measure.
    void Rebind(CStaff* staff, CTrackMeasure* trackMeasure);
    CTrackMeasure* GetTrackMeasureCached() const;
    CVerticalMeasure* GetVerticalMeasure() const;
    bool IsFirstOfStaff() const;

    // ---- kind lists, each in slice order ----
    // Before the first cell whose slice is not less than the cell's.
    void InsertCell(CCell* cell);
    // An internal error when the cell is not in its list.
    void RemoveCell(CCell* cell);
    const std::vector<CCell*>& GetCellsOfKind(LONG kind) const;
    CCell* GetLastInLayer(LONG kind) const;
    CCell* GetPreviousInLayer(const CCell* cell) const;
    CCell* GetNextInKind(const CCell* cell) const;
    // The cell of that kind at exactly the position (kind 1: kinds 1 to 17).
    CCell* FindVerticalObject(LONG firstKind, const CSlice& position, const CRuntimeClass* cls) const;
    // The staff-row cell at a position.
    CCell* FindCellAtPosition(LONG numerator, LONG denominator) const;

    // ---- other contents, owned ----
    void AddBeam(COndrel* beam) { m_beams.push_back(beam); }
    void AddTie(COndrel* tie) { m_ties.push_back(tie); }
    void AddTuplet(COndrel* tuplet) { m_tuplets.push_back(tuplet); }
    void AddFreeText(COndrel* text) { m_freeTexts.push_back(text); }
    void RemoveBeam(COndrel* beam);
    void RemoveTie(COndrel* tie);
    void RemoveTuplet(COndrel* tuplet);
    void RemoveFreeText(COndrel* text);
    const std::vector<COndrel*>& GetBeams() const { return m_beams; }
    const std::vector<COndrel*>& GetTies() const { return m_ties; }
    const std::vector<COndrel*>& GetTuplets() const { return m_tuplets; }
    const std::vector<COndrel*>& GetFreeTexts() const { return m_freeTexts; }
    // Forgets the beams, ties, tuplets and free texts collected at engraving.
    void ClearCollectedObjects() {
        m_beams.clear();
        m_ties.clear();
        m_tuplets.clear();
        m_freeTexts.clear();
    }

    // ---- clef, key and pitch ----
    LONG GetClef() const;
    LONG GetClefAt(const CSlice& position) const;
    LONG GetEndClef() const;
    // The written key, or the sounding key when the score shows concert pitch.
    CKeySigDef GetKeySignature(bool concertPitch) const;
    // Whether the measure must show a clef or key signature at its start.
    bool NeedsClef(bool firstInScore, bool firstInSystem, const CMeasure* previous) const;
    bool NeedsKeySignature(bool firstInScore, bool firstInSystem, const CMeasure* previous) const;
    // Pitch of a staff position (0 the top line, counting down) under a clef
    // and key; `accidental` gets the key's accidental kind there, else 16.
    static LONG PitchOfStaffPosition(LONG clef, LONG keyCount, LONG keyKind, LONG position, LONG& accidental);
    // The pitch at a staff position and a position in the measure: the clef in
    // force there, the key and the track's transposition when concert pitch is shown.
    LONG GetPitchAtPosition(const CSlice& position, LONG staffPosition, bool concertPitch) const;

    // ---- geometry ----
    LONG GetLeftX() const;
    LONG GetRightX() const;
    LONG GetWidth() const;
    // The nearest slice to x (measure coordinates) among the one at or after it and the one before.
    CVerticalSlice* FindSliceNearX(LONG x, bool realOnly) const;
    bool HasNotes() const;
    bool IsEmpty() const { return !HasNotes(); }

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Measure"; }
    COndrel* GetParent() const override;
    CTrack* GetTrack() const override;
    bool GetLocation(CLocation& location) const override;
    void GetOffset(CPoint& offset) const override;
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ContainsDescendents() const override { return false; }
    bool ForEachChild(CListDescendentInfo& walk) override;
    // Deletes its cells (out of their time columns too), beams, ties, tuplets and free texts.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    LONG m_index;
    CStaff* m_staff;
    mutable CTrackMeasure* m_trackMeasure;
    std::array<std::vector<CCell*>, kCellKindCount> m_kinds;
    std::vector<COndrel*> m_beams;
    std::vector<COndrel*> m_ties;
    std::vector<COndrel*> m_tuplets;
    std::vector<COndrel*> m_freeTexts;
};

// A handle to a staff measure: its track and measure index.
class CMeasurePtr : public COndrelPtr {
public:
    explicit CMeasurePtr(CMeasure* measure);
    CMeasurePtr(CScore* score, CTrack* track, LONG measure);
    CMeasurePtr(const CMeasurePtr& other) = default;

    COndrelPtr* Clone() const override { return new CMeasurePtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    LONG m_measure = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
