#pragma once
// A stretch of a written measure: written with one voice or as an upper and a
// lower voice (split), plain or as tuplets of one kind. The zones of a
// measure tile it from its start to its end.
#include <cstdint>

namespace KE {

struct CWrittenZone {
    std::int32_t start = 0;
    std::int32_t end = 0;
    bool split = false;
    // 0 plain, 3 triplets, 5 quintuplets: the upper and lower voice of a
    // split tuplet zone have the same kind.
    int tuplet = 0;
};

}  // namespace KE
