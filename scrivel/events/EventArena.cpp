#include "scrivel/events/EventArena.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "scrivel/events/EventPool.h"

#ifdef KE_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace KE {

// The header at the start of each chunk of an arena slab. Pool slabs leave
// the bytes at their start zero, so the mark of a slab's first chunk tells
// the two apart.
struct CEventArena::SChunk {
    std::uint64_t mark;
    // Objects alive, plus kBias while an arena still cuts from the chunk: the
    // count cannot reach zero before the arena lets go.
    std::atomic<std::int64_t> live;
    SChunk* next;  // in the list of empty chunks
};

namespace {

constexpr std::uint64_t kArenaMark = 0x616e657261747665;  // any value a pool slab's zeros are not
constexpr std::int64_t kBias = std::int64_t(1) << 62;
constexpr std::size_t kSlabSize = CEventPool::kSlabSize;
constexpr std::size_t kChunkSize = CEventArena::kChunkSize;
constexpr std::size_t kHeader = CEventPool::kSlabHeader;
static_assert(kSlabSize % kChunkSize == 0, "a slab holds whole chunks");

std::atomic<std::uint64_t> g_liveChunks{0};
std::atomic<std::uint64_t> g_mappedSlabs{0};

struct SEmptyChunks {
    std::mutex lock;
    void* head = nullptr;
    std::uint64_t count = 0;  // the list's and the newest slab's chunks not yet cut
    // The newest slab's chunks are cut one by one, each when first wanted, so
    // a small song touches a page per chunk it uses and not one per chunk of
    // the slab.
    char* fresh = nullptr;
    char* freshEnd = nullptr;
};
constinit SEmptyChunks g_empty;

void poison(void* p, std::size_t size) {
#ifdef KE_ARENA_ASAN
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

void unpoison(void* p, std::size_t size) {
#ifdef KE_ARENA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}

char* mapSlab() {
    // As the pool's: huge pages only once the arenas have outgrown one slab.
    char* slab = CEventPool::MapSlab(g_mappedSlabs.load(std::memory_order_relaxed) > 0);
    g_mappedSlabs.fetch_add(1, std::memory_order_relaxed);
    return slab;
}

}  // namespace

CEventArena::~CEventArena() { seal(); }

void CEventArena::seal() {
    if (!m_chunk) return;
    SChunk* chunk = m_chunk;
    const std::int64_t drop = kBias - m_cut;
    m_chunk = nullptr;
    m_bump = m_end = nullptr;
    m_cut = 0;
    // Every object of the chunk may be gone already.
    if (chunk->live.fetch_sub(drop, std::memory_order_acq_rel) == drop) giveBack(chunk);
}

void CEventArena::giveBack(SChunk* chunk) {
    g_liveChunks.fetch_sub(1, std::memory_order_relaxed);
    poison(reinterpret_cast<char*>(chunk) + kHeader, kChunkSize - kHeader);
    std::lock_guard<std::mutex> hold(g_empty.lock);
    chunk->next = static_cast<SChunk*>(g_empty.head);
    g_empty.head = chunk;
    ++g_empty.count;
}

CEventArena::SChunk* CEventArena::takeChunk() {
    std::lock_guard<std::mutex> hold(g_empty.lock);
    if (auto* chunk = static_cast<SChunk*>(g_empty.head)) {
        g_empty.head = chunk->next;
        --g_empty.count;
        return chunk;
    }
    if (g_empty.fresh == g_empty.freshEnd) {
        g_empty.fresh = mapSlab();
        g_empty.freshEnd = g_empty.fresh + kSlabSize;
        g_empty.count += kSlabSize / kChunkSize;
    }
    // From the slab's start: its first chunk carries the mark Holds() reads
    // before any object lives in the slab.
    auto* chunk = new (g_empty.fresh) SChunk{kArenaMark, {0}, nullptr};
    poison(g_empty.fresh + kHeader, kChunkSize - kHeader);
    g_empty.fresh += kChunkSize;
    --g_empty.count;
    return chunk;
}

void* CEventArena::allocateSlow(std::size_t size) {
    if (size > CEventPool::kMaxSize) return ::operator new(size);
    size = slotSize(size);
    if (std::size_t(m_end - m_bump) < size) {
        seal();
        SChunk* chunk = takeChunk();
        chunk->live.store(kBias, std::memory_order_relaxed);
        g_liveChunks.fetch_add(1, std::memory_order_relaxed);
        m_chunk = chunk;
        m_bump = reinterpret_cast<char*>(chunk) + kHeader;
        m_end = reinterpret_cast<char*>(chunk) + kChunkSize;
    }
    void* p = m_bump;
    m_bump += size;
    ++m_cut;
    unpoison(p, size);
    return p;
}

bool CEventArena::Holds(const void* p) {
    const auto* first = reinterpret_cast<const SChunk*>(reinterpret_cast<std::uintptr_t>(p) &
                                                        ~std::uintptr_t(kSlabSize - 1));
    return first->mark == kArenaMark;
}

void CEventArena::Free(void* p, std::size_t size) noexcept {
    auto* chunk = reinterpret_cast<SChunk*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(kChunkSize - 1));
    poison(p, slotSize(size));
    if (CFreeBatch* batch = s_batch) {
        if (batch->m_chunk != chunk) {
            batch->Flush();
            batch->m_chunk = chunk;
        }
        ++batch->m_count;
        return;
    }
    release(chunk, 1);
}

void CEventArena::release(SChunk* chunk, std::int64_t count) noexcept {
    // The last objects of a chunk no arena cuts from any more.
    if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) giveBack(chunk);
}

void CEventArena::CFreeBatch::Flush() noexcept {
    if (m_chunk) release(m_chunk, m_count);
    m_chunk = nullptr;
    m_count = 0;
}

CEventArena::SStats CEventArena::GetStats() {
    SStats s;
    s.liveChunks = g_liveChunks.load(std::memory_order_relaxed);
    s.mappedSlabs = g_mappedSlabs.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(g_empty.lock);
    s.emptyChunks = g_empty.count;
    return s;
}

}  // namespace KE
