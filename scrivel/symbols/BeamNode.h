#pragma once
// CBeamNode: a chord's place in a beam, which the beaming step of the
// engraving pass fills: the drawn beam, the counts of beams reaching left
// and right of the chord (two values each side) and where the chord's stem
// meets the beam. The chord owns its node.
#include <array>

#include "platform/core/Types.h"

namespace KE {

class CChord;
class COndrel;

class CBeamNode {
public:
    COndrel* m_beam = nullptr;
    CChord* m_chord = nullptr;
    std::array<LONG, 2> m_left{};
    std::array<LONG, 2> m_right{};
    // Logical y (from the staff's top line) of the stem's end at the beam.
    LONG m_stemEnd = 0;

    LONG GetLeftCount() const { return m_left[0] > m_left[1] ? m_left[0] : m_left[1]; }
    LONG GetRightCount() const { return m_right[0] > m_right[1] ? m_right[0] : m_right[1]; }
};

}  // namespace KE
