#pragma once
// CChordNameDisplayOptions: how chord symbols spell their qualities, one
// value per kind; the song stores them as five 16-bit words in this order.
#include "scrivel/song/Song.h"

namespace KE {

class CChordNameDisplayOptions {
public:
    CChordNameDisplayOptions() = default;
    explicit CChordNameDisplayOptions(const SChordNameDisplayOptions& stored)
        : m_nMinor(stored.values[0]),
          m_nDiminishedSeventh(stored.values[1]),
          m_nHalfDiminished(stored.values[2]),
          m_nAugmented(stored.values[3]),
          m_nMajorSeventh(stored.values[4]) {}

    SChordNameDisplayOptions ToStored() const {
        SChordNameDisplayOptions s;
        s.values[0] = std::int16_t(m_nMinor);
        s.values[1] = std::int16_t(m_nDiminishedSeventh);
        s.values[2] = std::int16_t(m_nHalfDiminished);
        s.values[3] = std::int16_t(m_nAugmented);
        s.values[4] = std::int16_t(m_nMajorSeventh);
        return s;
    }

    // 0 "min", 1 "m", 2 "-".
    int m_nMinor = 0;
    // 0 "dim7", 2 "o" (1 reads as 0).
    int m_nDiminishedSeventh = 0;
    // 0 "m7b5", 1 "o/".
    int m_nHalfDiminished = 0;
    // 0 "aug", 1 "+".
    int m_nAugmented = 0;
    // 0 "maj7", 1 "ma7".
    int m_nMajorSeventh = 0;
};

}  // namespace KE
