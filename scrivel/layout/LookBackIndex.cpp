#include "scrivel/layout/LookBackIndex.h"

#include <map>
#include <utility>

namespace KE {

namespace {

struct SLookBack {
    // The answer for `measure`: the nearest earlier measure holding one, or -1.
    LONG measure = 0;
    LONG nearest = -1;
};

struct SRunMemory {
    int depth = 0;
    std::map<std::pair<const void*, int>, SLookBack> answers;
};

// Each layout worker remembers only its own run.
thread_local SRunMemory t_run;

LONG walkBack(LONG from, LONG downTo, const std::function<bool(LONG)>& holds) {
    for (LONG m = from - 1; m >= downTo; --m)
        if (holds(m)) return m;
    return -1;
}

}  // namespace

CLookBackIndex::CRunScope::CRunScope() { ++t_run.depth; }

CLookBackIndex::CRunScope::~CRunScope() {
    if (--t_run.depth == 0) t_run.answers.clear();
}

LONG CLookBackIndex::NearestBefore(const void* owner, int kind, LONG measure, const std::function<bool(LONG)>& holds) {
    if (t_run.depth == 0) return walkBack(measure, 0, holds);
    auto [at, added] = t_run.answers.try_emplace({owner, kind});
    SLookBack& known = at->second;
    LONG nearest;
    if (!added && known.measure <= measure) {
        // Only the measures since the known answer can hold a nearer one.
        nearest = walkBack(measure, known.measure, holds);
        if (nearest < 0) nearest = known.nearest;
    } else {
        // A first look, or one further back than the last: walked in full.
        nearest = walkBack(measure, 0, holds);
    }
    known.measure = measure;
    known.nearest = nearest;
    return nearest;
}

}  // namespace KE
