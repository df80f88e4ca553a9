#pragma once
// CBeam: the drawn beam of a staff measure that joins the stems of
// consecutive chords of one voice. It holds one node per chord in time order
// (each chord names its node). The line is fitted to the chords' stems once
// the layout has placed them (LayOutBeams) and gives every chord its final
// stem end. Rebuilt with the measure by every engraving pass; the measure's
// beam list holds it, and selections keep it across passes through CBeamPtr.
#include <string>
#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/score/Ondrel.h"
#include "scrivel/score/OndrelPtr.h"

namespace KE {

class CBeamNode;
class CChord;
class CMeasure;

class CBeam : public COndrel {
    DECLARE_DYNAMIC(CBeam)

public:
    // Registered in the measure's beam list; direction undecided, no nodes.
    explicit CBeam(CMeasure* measure);
    // Deletes the nodes (their chords forget them).
    ~CBeam() override;
    CBeam(const CBeam&) = delete;
    CBeam& operator=(const CBeam&) = delete;

    CMeasure* GetMeasure() const { return m_measure; }
    // 0 not decided, 1 stems up (the beam above the notes), 2 stems down.
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction; }

    // ---- nodes ----
    CBeamNode* GetFirstNode() const { return m_first; }
    CBeamNode* GetLastNode() const { return m_last; }
    // Appends a node for the chord with `left` lines on its left and `right`
    // on its right (the first node has none on its left); the lines shared
    // with the node before are the fewer of the two sides' counts.
    CBeamNode* AddChord(CChord* chord, LONG left, LONG right);
    // Puts a node for the chord in front, with as many lines on its right as
    // the chord has flags.
    CBeamNode* PrependChord(CChord* chord);
    // Appends a node of no beam; counts unchanged.
    void AppendNode(CBeamNode* node);
    // Takes the node out of the list (the neighbours' counts stay); the
    // caller owns it afterwards.
    void RemoveNode(CBeamNode* node);
    // Moves the other beam's nodes behind this beam's, shares the fewer lines
    // across the join, and deletes the emptied other beam.
    void Join(CBeam* other);
    LONG GetNodeCount() const;
    // The most lines on any side of any node (0 without nodes).
    LONG GetLineCount() const;
    // At least two of the chords are not rests.
    bool HasTwoNotedChords() const;
    // Every chord's stem takes the beam's direction.
    void ApplyDirectionToChords();
    // The chords of the nodes, in time order.
    std::vector<CChord*> GetChords() const;
    // Four or more chords, an even number, each with the pitches of the one two before.
    bool IsRepeatedFigure() const;

    // Fits the line to the chords' own stem ends at their stems' x (a slope
    // of at most 15/100, flat below 6/100 and for repeated figures) so that
    // every stem reaches it, and writes the nodes' stem ends.
    void ComputeStemEnds(COndrelDC* dc);
    // Every beam of the measure.
    static void LayOutBeams(CMeasure& measure, COndrelDC* dc);

    // ---- COndrel ----
    COndrelPtr* CreatePtr() override;
    std::string GetTypeName() const override { return "Beam"; }
    COndrel* GetParent() const override;
    void GetOffset(CPoint& offset) const override { offset = CPoint(0, 0); }
    void GetBounds(CRect& bounds, COndrelDC* dc, LONG partIndex, bool forHitTest) const override;
    bool ForEachChild(CListDescendentInfo& walk) override { return true; }
    // With detach the beam leaves its measure's list first.
    void DeleteHierarchy(bool detach, bool deleteChildren, LONG a, LONG b) override;
    void DrawSelf(COndrelDC* dc) override;
    void AccumulateSides(CAccumulateSide& info) override {}

private:
    // Links the node behind the last one (an internal error on a broken list).
    void LinkAtEnd(CBeamNode* node);

    CMeasure* m_measure;
    int m_direction = 0;
    CBeamNode* m_first = nullptr;
    CBeamNode* m_last = nullptr;
};

// A handle to a beam: the track, location and voice of its first chord.
class CBeamPtr : public COndrelPtr {
public:
    explicit CBeamPtr(CBeam* beam);
    CBeamPtr(CScore* score, CTrack* track, const CLocation& location, int voice);
    CBeamPtr(const CBeamPtr& other) = default;

    COndrelPtr* Clone() const override { return new CBeamPtr(*this); }
    const CRuntimeClass* GetTargetClass() const override;
    bool IsEqual(const COndrelPtr& other) const override;

    CTrack* m_track = nullptr;
    CLocation m_location;
    int m_voice = 0;

protected:
    COndrel* LookUp() const override;
};

}  // namespace KE
