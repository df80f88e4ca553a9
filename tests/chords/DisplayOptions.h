#pragma once
// A chord display style set in one line, for the chord tests' tables.
#include "scrivel/chords/ChordNameDisplayOptions.h"

namespace KE::test {

inline CChordNameDisplayOptions DisplayOptions(int minor, int dim7, int halfDim, int aug, int maj7) {
    CChordNameDisplayOptions o;
    o.m_nMinor = minor;
    o.m_nDiminishedSeventh = dim7;
    o.m_nHalfDiminished = halfDim;
    o.m_nAugmented = aug;
    o.m_nMajorSeventh = maj7;
    return o;
}

}  // namespace KE::test
