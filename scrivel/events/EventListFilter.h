/*
 * Holds one switch per event kind and one per controller number, where any nonzero value means
 * shown. The note events ask Shows in their PassesFilter, and archives go through
 * SerializeForVersion.
 */
#pragma once
// Which kinds of events the event list of a staff shows.
#include <cstdint>

#include "platform/core/Archive.h"
#include "platform/core/Object.h"

namespace KE {

class CEventListFilter : public CObject {
    DECLARE_SERIAL(CEventListFilter)
public:
    // The values index m_flags directly and fix the archive order in SerializeForVersion, so
    // renumbering one would change what saved files mean.
    enum Flag {
        kNotes = 1,
        kProgram = 2,
        kTempo = 3,
        kVolume = 4,
        kPan = 5,
        kPitchBend = 6,
        kSustain = 7,
        kChannelPressure = 8,
        kKeyPressure = 9,
        kOtherControllers = 10,
        kModulation = 11,
        kRegistered = 12,
        kNonRegistered = 13,
        kSysEx = 14,
    };

    CEventListFilter();
    CEventListFilter(const CEventListFilter& other) : CObject(other) { CopyFilter(other); }
    CEventListFilter& operator=(const CEventListFilter& other) {
        CopyFilter(other);
        return *this;
    }

    // With the version of the song file being read (fields were added in 507 and 511).
    void SerializeForVersion(CArchive& ar, int fileVersion);
    // Passing 600 selects the full layout, with the flags of 507 and 511.
    void Serialize(CArchive& ar) override { SerializeForVersion(ar, 600); }

    bool Shows(Flag flag) const { return m_flags[flag] != 0; }
    void SetFlag(Flag flag, bool on) { m_flags[flag] = on ? 1 : 0; }
    // A number outside 0 to 127 counts as not shown, and SetController ignores it.
    bool ShowsController(int controller) const {
        return controller >= 0 && controller < 128 && m_controllers[controller] != 0;
    }
    void SetController(int controller, bool on) {
        if (controller >= 0 && controller < 128) m_controllers[controller] = on ? 1 : 0;
    }

    void ClearAll();
    void CopyFilter(const CEventListFilter& other);

private:
    std::int32_t m_flags[15];  // index 1..14
    std::int32_t m_controllers[128];
};

}  // namespace KE
