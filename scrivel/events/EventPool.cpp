#include "scrivel/events/EventPool.h"

#include "scrivel/events/EventArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KE_POOL_ASAN 1
#endif
#endif
#ifdef KE_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace KE {

namespace {

// A free slot: one word, so that the smallest objects (a note's work times)
// take eight bytes. Batches in the depot are described by nodes of their own.
struct SFree {
    SFree* next;
};

struct SBatch {
    SFree* head;
    std::uint64_t count;
    SBatch* next;
};

constexpr std::size_t kStep = 8;
constexpr std::size_t kClasses = CEventPool::kMaxSize / kStep;

std::size_t classOf(std::size_t size) { return (std::max(size, sizeof(SFree)) + kStep - 1) / kStep - 1; }
std::size_t slotSize(std::size_t c) { return (c + 1) * kStep; }

// Free slots keep their links readable for the pool; the rest is poisoned in
// sanitizer builds so that the pool's own tests catch use after free.
void poisonFreed(void* p, std::size_t size) {
#ifdef KE_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + sizeof(SFree), size - sizeof(SFree));
#else
    (void)p;
    (void)size;
#endif
}

void unpoison(void* p, std::size_t size) {
#ifdef KE_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

// Batches of free slots that no thread holds, and the count of slabs taken.
struct SDepot {
    std::mutex lock;
    SBatch* batches[kClasses] = {};
    SBatch* spareNodes = nullptr;  // nodes of batches taken out, for reuse
    std::uint64_t batchCount = 0;
    // The slab that threads take their runs from; threads that have ended
    // (and static destructors after them) cut slots from it directly.
    char* bump = nullptr;
    char* bumpEnd = nullptr;
};
constinit SDepot g_depot;
std::atomic<std::uint64_t> g_slabs{0};

// A thread's cache. Plain data, so that it needs no constructor and stays
// usable until the thread's storage goes away.
struct SThreadCache {
    SFree* list[kClasses];
    std::uint32_t count[kClasses];
    SFree* spare[kClasses];  // one full batch
    char* bump;
    char* bumpEnd;
    bool registered;
    bool ended;
};
constinit thread_local SThreadCache t_cache{};

}  // namespace

char* CEventPool::MapSlab(bool hugePages) {
    // Twice the size, so that a slab-aligned range lies inside; huge pages need the alignment.
    const std::size_t span = kSlabSize * 2;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kSlabSize - 1) & ~std::uintptr_t(kSlabSize - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + kSlabSize;
    if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
    char* slab = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    if (hugePages) ::madvise(slab, kSlabSize, MADV_HUGEPAGE);
#else
    (void)hugePages;
#endif
    return slab;
}

namespace {

char* newSlab() {
    char* slab = CEventPool::MapSlab(g_slabs.load(std::memory_order_relaxed) >= CEventPool::kSlabsBeforeHugePages);
#ifdef KE_POOL_ASAN
    // The header stays readable: freeing reads it to tell pool from arena slabs.
    ASAN_POISON_MEMORY_REGION(slab + CEventPool::kSlabHeader, CEventPool::kSlabSize - CEventPool::kSlabHeader);
#endif
    g_slabs.fetch_add(1, std::memory_order_relaxed);
    return slab;
}

// Under the depot's lock: `size` bytes of the shared slab, a new one when
// the rest is too short.
char* take(std::size_t size) {
    if (std::size_t(g_depot.bumpEnd - g_depot.bump) < size) {
        char* slab = newSlab();
        // The header's bytes stay zero: no arena's mark.
        g_depot.bump = slab + CEventPool::kSlabHeader;
        g_depot.bumpEnd = slab + CEventPool::kSlabSize;
    }
    char* p = g_depot.bump;
    g_depot.bump += size;
    return p;
}

// A thread cuts its slots from a run of the shared slab, so that threads fill
// slabs together: a slab of its own per thread was mostly left unused (and,
// as huge pages, resident all the same).
constexpr std::size_t kRun = 64 * 1024;
static_assert(kRun >= CEventPool::kMaxSize && kRun <= CEventPool::kSlabSize - CEventPool::kSlabHeader);

void* cut(SThreadCache& t, std::size_t size) {
    if (std::size_t(t.bumpEnd - t.bump) < size) {
        std::lock_guard<std::mutex> hold(g_depot.lock);
        // The slab's rest when a slot fits there, else a run of a new one.
        const std::size_t rest = std::size_t(g_depot.bumpEnd - g_depot.bump);
        const std::size_t run = rest >= size ? std::min(rest, kRun) : kRun;
        t.bump = take(run);
        t.bumpEnd = t.bump + run;
    }
    void* p = t.bump;
    t.bump += size;
    unpoison(p, size);
    return p;
}

// Under the depot's lock. Without memory for a node the slots stay unused,
// which only costs their memory.
void pushBatch(std::size_t c, SFree* head, std::uint64_t count) {
    SBatch* node = g_depot.spareNodes;
    if (node)
        g_depot.spareNodes = node->next;
    else if (!(node = new (std::nothrow) SBatch))
        return;
    node->head = head;
    node->count = count;
    node->next = g_depot.batches[c];
    g_depot.batches[c] = node;
    ++g_depot.batchCount;
}

SFree* popBatch(std::size_t c, std::uint64_t& count) {
    SBatch* node = g_depot.batches[c];
    if (!node) return nullptr;
    g_depot.batches[c] = node->next;
    SFree* head = node->head;
    count = node->count;
    node->next = g_depot.spareNodes;
    g_depot.spareNodes = node;
    --g_depot.batchCount;
    return head;
}

void handOver(SThreadCache& t) {
    std::lock_guard<std::mutex> hold(g_depot.lock);
    for (std::size_t c = 0; c < kClasses; ++c) {
        if (t.list[c]) pushBatch(c, t.list[c], t.count[c]);
        if (t.spare[c]) pushBatch(c, t.spare[c], CEventPool::kBatch);
        t.list[c] = t.spare[c] = nullptr;
        t.count[c] = 0;
    }
    // The rest of the thread's run is lost.
    t.bump = t.bumpEnd = nullptr;
}

struct SThreadExit {
    SThreadExit() { t_cache.registered = true; }
    void Touch() {}
    ~SThreadExit() {
        handOver(t_cache);
        t_cache.ended = true;
    }
};
thread_local SThreadExit t_exit;

// After the thread's cache is gone: slot by slot through the depot.
void* allocateShared(std::size_t c) {
    std::lock_guard<std::mutex> hold(g_depot.lock);
    std::uint64_t count = 0;
    if (SFree* head = popBatch(c, count)) {
        if (head->next) pushBatch(c, head->next, count - 1);
        unpoison(head, slotSize(c));
        return head;
    }
    void* p = take(slotSize(c));
    unpoison(p, slotSize(c));
    return p;
}

void freeShared(void* p, std::size_t c) {
    auto* f = static_cast<SFree*>(p);
    f->next = nullptr;
    poisonFreed(p, slotSize(c));
    std::lock_guard<std::mutex> hold(g_depot.lock);
    pushBatch(c, f, 1);
}

void* allocateSlow(SThreadCache& t, std::size_t c) {
    // The first use makes sure the cache is handed over when the thread ends.
    if (!t.registered) t_exit.Touch();
    if (t.spare[c]) {
        t.list[c] = t.spare[c];
        t.count[c] = CEventPool::kBatch;
        t.spare[c] = nullptr;
    } else {
        std::uint64_t count = 0;
        SFree* batch;
        {
            std::lock_guard<std::mutex> hold(g_depot.lock);
            batch = popBatch(c, count);
        }
        if (!batch) return cut(t, slotSize(c));
        t.list[c] = batch;
        t.count[c] = std::uint32_t(count);
    }
    SFree* f = t.list[c];
    t.list[c] = f->next;
    --t.count[c];
    unpoison(f, slotSize(c));
    return f;
}

// A full list becomes the spare batch; an older spare goes to the depot.
void spillFull(SThreadCache& t, std::size_t c) {
    if (t.spare[c]) {
        std::lock_guard<std::mutex> hold(g_depot.lock);
        pushBatch(c, t.spare[c], CEventPool::kBatch);
    }
    t.spare[c] = t.list[c];
    t.list[c] = nullptr;
    t.count[c] = 0;
}

}  // namespace

void* CEventPool::Allocate(std::size_t size) {
    if (size > kMaxSize) return ::operator new(size);
    const std::size_t c = classOf(size);
    SThreadCache& t = t_cache;
    if (t.ended) return allocateShared(c);
    if (SFree* f = t.list[c]) {
        t.list[c] = f->next;
        // Freed slots lie all over the heap: the next one's link is asked for
        // now, while the caller builds its object in this one.
        __builtin_prefetch(f->next);
        --t.count[c];
        unpoison(f, slotSize(c));
        return f;
    }
    return allocateSlow(t, c);
}

void CEventPool::Free(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size > kMaxSize) {
        ::operator delete(p);
        return;
    }
    if (CEventArena::Holds(p)) {
        CEventArena::Free(p, size);
        return;
    }
    const std::size_t c = classOf(size);
    SThreadCache& t = t_cache;
    if (t.ended) {
        freeShared(p, c);
        return;
    }
    auto* f = static_cast<SFree*>(p);
    f->next = t.list[c];
    // A thread that only frees must hand its cache over too.
    if (!f->next && !t.registered) t_exit.Touch();
    t.list[c] = f;
    poisonFreed(p, slotSize(c));
    if (++t.count[c] == kBatch) spillFull(t, c);
}

CEventPool::SStats CEventPool::GetStats() {
    SStats s;
    s.slabs = g_slabs.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(g_depot.lock);
    s.depotBatches = g_depot.batchCount;
    return s;
}

}  // namespace KE
