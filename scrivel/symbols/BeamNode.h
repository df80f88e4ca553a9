#pragma once
// CBeamNode: a chord's place in a beam, one link of the beam's list in time
// order: the counts of beam lines shared with the neighbour on each side
// (inner) and reaching each side of the stem (outer; more than inner makes a
// stub), and where the stem meets the beam line. The beam owns its nodes;
// the chord names its node and forgets it when the node goes.
#include <limits>

#include "platform/core/Types.h"

namespace KE {

class CBeam;
class CChord;
class COndrelDC;

class CBeamNode {
public:
    // A node of no beam yet for the chord (which then names it); all counts -1.
    explicit CBeamNode(CChord* chord);
    ~CBeamNode();
    CBeamNode(const CBeamNode&) = delete;
    CBeamNode& operator=(const CBeamNode&) = delete;

    CBeam* GetBeam() const { return m_beam; }
    CChord* GetChord() const { return m_chord; }
    CBeamNode* GetNext() const { return m_next; }
    // The node before this one in its beam; an internal error when the node
    // is not in its beam's list.
    CBeamNode* GetPrevious() const;

    void SetCounts(LONG leftInner, LONG leftOuter, LONG rightInner, LONG rightOuter);
    void GetCounts(LONG& leftInner, LONG& leftOuter, LONG& rightInner, LONG& rightOuter) const;
    LONG GetLeftInner() const { return m_leftInner; }
    LONG GetLeftOuter() const { return m_leftOuter; }
    LONG GetRightInner() const { return m_rightInner; }
    LONG GetRightOuter() const { return m_rightOuter; }
    // The lines reaching each side, shared or not.
    LONG GetLeftCount() const { return m_leftInner > m_leftOuter ? m_leftInner : m_leftOuter; }
    LONG GetRightCount() const { return m_rightInner > m_rightOuter ? m_rightInner : m_rightOuter; }

    // Logical y (from the staff's top line) of the stem's end at the beam;
    // the chord's own stem end until the beam line is fitted.
    LONG GetStemEnd() const;
    void SetStemEnd(LONG stemEnd) { m_stemEnd = stemEnd; }
    bool HasStemEnd() const { return m_stemEnd != kNoStemEnd; }

    // Device lengths of the partial beams: at most the maximum, at most half
    // the way to the neighbouring stem.
    LONG GetLeftStubLength(COndrelDC* dc, LONG maximum) const;
    LONG GetRightStubLength(COndrelDC* dc, LONG maximum) const;

    static constexpr LONG kNoStemEnd = std::numeric_limits<LONG>::min();

private:
    friend class CBeam;
    friend class CChord;

    CBeam* m_beam = nullptr;
    CChord* m_chord = nullptr;
    CBeamNode* m_next = nullptr;
    LONG m_leftInner = -1;
    LONG m_leftOuter = -1;
    LONG m_rightInner = -1;
    LONG m_rightOuter = -1;
    LONG m_stemEnd = kNoStemEnd;
};

}  // namespace KE
