/*
 * Turns the standard steady clock into a 32-bit millisecond count, served by one shared object
 * that timeGetTime reads too.
 */
#include "platform/core/Clock.h"

#include <chrono>

namespace {
class CSystemClock final : public CClock {
public:
    DWORD Now() const override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // The cast keeps the low 32 bits.
        return DWORD(ms.count());
    }
};
}  // namespace

const CClock& CClock::System() {
    static const CSystemClock clock;
    return clock;
}

DWORD timeGetTime() { return CClock::System().Now(); }
