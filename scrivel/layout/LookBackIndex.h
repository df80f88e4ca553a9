#pragma once
// CLookBackIndex: the nearest earlier measure that holds something (a
// spanning mark of a kind on a track, an ending or repeat on the conductor),
// remembered while a layout run lays pages out on this thread. The run asks
// for it at every system in measure order; with the answer for an earlier
// measure kept, each look-back walks only the measures since, and the whole
// run walks each measure once instead of once per system. Outside a run every
// look-back walks back in full, as the song may have changed since.
#include <functional>

#include "platform/core/Types.h"

namespace KE {

class CLookBackIndex {
public:
    // A layout run on this thread; runs may nest. What a run remembers is
    // forgotten when its outermost scope ends.
    class CRunScope {
    public:
        CRunScope();
        ~CRunScope();
        CRunScope(const CRunScope&) = delete;
        CRunScope& operator=(const CRunScope&) = delete;
    };

    // The nearest measure before `measure` for which `holds` is true, or -1.
    // `owner` and `kind` name what is looked for (the track or conductor and
    // the kind of mark); within a run the same owner and kind must always
    // mean the same `holds`.
    static LONG NearestBefore(const void* owner, int kind, LONG measure, const std::function<bool(LONG)>& holds);
};

}  // namespace KE
