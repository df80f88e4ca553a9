#include "platform/core/AllocatorPolicy.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace KE {

namespace {

// Freed memory up to this much stays in the process for the next burst.
constexpr int kTrimThreshold = 256 * 1024 * 1024;
// The heap grows in steps of at least this much.
constexpr int kTopPad = 32 * 1024 * 1024;
// Blocks below this come from the heap too: a page writer's large buffers
// are reused instead of mapped and faulted in for every page.
constexpr int kMmapThreshold = 32 * 1024 * 1024;

}  // namespace

// The numbers match the constants above.
#define KE_HEAP_SIZES \
    "glibc.malloc.trim_threshold=268435456:glibc.malloc.top_pad=33554432:glibc.malloc.mmap_threshold=33554432"

// hugetlb=0: no huge pages for the heap. The system makes every stretch of
// a huge-page heap that is touched 2 MB resident: the window's heap and the
// arena of every thread that allocates at all (2 MB each for a few hundred
// KB used) cost a one-note song 4.5 MB, a tenth of its peak, and a page
// program's heap, touched in many places (a page writer's buffers, then
// freed), 9 MB. They save a start 4 ms of page faults, a 10,000-note song
// no measurable time and a 160,000-note song 5 % of the way to its first
// page. The event pool still asks for them once it has grown past a few slabs.
const char* CAllocatorPolicy::Tunables() { return "glibc.malloc.hugetlb=0:" KE_HEAP_SIZES; }

const char* CAllocatorPolicy::PageProgramTunables() {
    return "glibc.malloc.hugetlb=0:" KE_HEAP_SIZES ":glibc.malloc.arena_max=1";
}

#undef KE_HEAP_SIZES

void CAllocatorPolicy::PrepareEnvironment() { ::setenv("GLIBC_TUNABLES", Tunables(), 0); }

void CAllocatorPolicy::Apply() {
    // Read at this process's start; the programs it starts choose their own.
    if (const char* set = std::getenv("GLIBC_TUNABLES"); set && std::strcmp(set, Tunables()) == 0)
        ::unsetenv("GLIBC_TUNABLES");
#ifdef M_TRIM_THRESHOLD
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    ::mallopt(M_TOP_PAD, kTopPad);
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
#endif
}

}  // namespace KE
