#pragma once
// CSelectionRegion: one track over a continuous span of song positions (start
// inclusive, end exclusive), with the voices it was made from.
#include "platform/core/Types.h"
#include "scrivel/foundation/Location.h"

namespace KE {

class CTrack;

class CSelectionRegion {
public:
    CSelectionRegion() {
        m_start.Clear();
        m_end.Clear();
    }

    // A voice flag other than the given voice's is set (voices 0 single,
    // 1 upper, 2 lower; any other value answers false).
    bool HoldsVoiceOtherThan(LONG voice) const;
    bool HasSameVoices(const CSelectionRegion& other) const;
    void SetVoice(LONG voice);

    CTrack* m_track = nullptr;  // a track or the conductor
    CLocation m_start;
    CLocation m_end;
    LONG m_raggedStart = 0;
    LONG m_single = 0;
    LONG m_upper = 0;
    LONG m_lower = 0;
};

}  // namespace KE
