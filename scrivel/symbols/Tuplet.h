#pragma once
// CTuplet: the number, with or without a bracket, over or under the chords of
// one tuplet group inside one staff measure. The engraving pass makes one per
// group, adds its chords in any order (kept in time order) and then decides
// bracket and placement; the line is computed afresh for every draw and
// measure. The staff measure's tuplet list owns it.
#include "scrivel/foundation/Slice.h"
#include "scrivel/score/Ondrel.h"

namespace KE {

class CChord;
class CMeasure;

class CTuplet : public COndrel {
    DECLARE_DYNAMIC(CTuplet)

public:
    // Added to the measure's tuplet list.
    CTuplet(CMeasure* measure, const CSlice& start, LONG actualCount);

    CMeasure* GetMeasure() const { return m_measure; }
    CChord* GetFirstChord() const { return m_first; }
    CChord* GetLastChord() const { return m_last; }
    const CSlice& GetStartSlice() const { return m_start; }
    LONG GetActualCount() const { return m_count; }
    bool IsAbove() const { return m_above; }
    bool HasBracket() const { return m_bracket; }
    LONG GetHookLength() const { return m_hookLength; }

    void AddChord(CChord* chord);
    // Bracket and placement from the chords' beams, stems and voice.
    void UpdatePlacement(COndrelDC* dc);
    // x1 .. y2 of the line from the chords' extents.
    void ComputeGeometry(COndrelDC* dc) const;
    LONG GetStartX(COndrelDC* dc) const;
    LONG GetEndX(COndrelDC* dc) const;
    void ComputeYAbove(COndrelDC* dc, LONG x1, LONG x2, LONG& y1, LONG& y2) const;
    void ComputeYBelow(COndrelDC* dc, LONG x1, LONG x2, LONG& y1, LONG& y2) const;
    // The group's length in ticks (its tuplet zone); internal errors without one.
    LONG GetLength() const;
    void GetLine(LONG& x1, LONG& y1, LONG& x2, LONG& y2) const { x1 = m_x1, y1 = m_y1, x2 = m_x2, y2 = m_y2; }

    // Runs UpdatePlacement for every tuplet of the measure.
    static void UpdateTupletPlacements(CMeasure& measure, COndrelDC* dc);

    // ---- COndrel ----
    std::string GetTypeName() const override { return "Tuplet"; }
    COndrel* GetParent() const override;
    void ExportMusicXml(CMusicXmlExportContext& context) override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void DrawSelf(COndrelDC* dc) override;

    // The placement step may set these directly (tests, older songs).
    bool m_above = false;
    bool m_bracket = false;

private:
    CMeasure* m_measure;
    CChord* m_first = nullptr;
    CChord* m_last = nullptr;
    CSlice m_start;
    mutable LONG m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    LONG m_hookLength = 64;
    LONG m_count;
    LONG m_secondStyle = 1;
};

}  // namespace KE
