#pragma once
// CBeam: the drawn beam of a staff measure that joins the stems of
// consecutive chords of one voice. Its chords name it through their beam
// nodes (which the chords own), so a chord that goes takes its place in the
// beam with it. The line is fitted to the chords' stems once the layout has
// placed them (LayOutBeams) and gives every chord its final stem end. Rebuilt
// with the measure by every engraving pass; the measure's beam list owns it.
#include <string>
#include <vector>

#include "scrivel/score/Ondrel.h"

namespace KE {

class CChord;
class CMeasure;

class CBeam : public COndrel {
    DECLARE_DYNAMIC(CBeam)

public:
    // Registered in the measure's beam list; direction undecided, no chords.
    explicit CBeam(CMeasure* measure);

    CMeasure* GetMeasure() const { return m_measure; }
    // 0 not decided, 1 stems up (the beam above the notes), 2 stems down.
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction; }

    // Gives the chord a node of this beam with its beam lines shared to the
    // left and right (inner) and reaching each side (outer), and the stem end
    // decided so far.
    void AddChord(CChord* chord, LONG leftInner, LONG leftOuter, LONG rightInner, LONG rightOuter, LONG stemEnd);
    // The chords whose nodes name this beam, in time order.
    std::vector<CChord*> GetChords() const;
    LONG GetLineCount() const;
    // Four or more chords, an even number, each with the pitches of the one two before.
    bool IsRepeatedFigure() const;

    // Fits the line to the chords' own stem ends at their stems' x (a slope
    // of at most 15/100, flat below 6/100 and for repeated figures) so that
    // every stem reaches it, and writes the nodes' stem ends.
    void ComputeStemEnds(COndrelDC* dc);
    // Every beam of the measure.
    static void LayOutBeams(CMeasure& measure, COndrelDC* dc);

    // ---- COndrel ----
    std::string GetTypeName() const override { return "Beam"; }
    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ForEachChild(CListDescendentInfo& walk) override { return true; }
    // With detach the beam leaves its measure's list and its chords' nodes.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    CMeasure* m_measure;
    int m_direction = 0;
};

}  // namespace KE
