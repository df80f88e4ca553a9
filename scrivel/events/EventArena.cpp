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

// The header at the start of each chunk.
struct CEventArena::SChunk {
    // Objects alive, plus kBias while an arena still cuts from the chunk: the
    // count cannot reach zero before the arena lets go.
    std::atomic<std::int64_t> live;
    SChunk* next;      // in the list of empty chunks of its size
    std::size_t size;  // a power of two from kMinChunkSize to kMaxChunkSize
};

namespace {

constexpr std::int64_t kBias = std::int64_t(1) << 62;
constexpr std::size_t kSlabSize = CEventPool::kSlabSize;
constexpr std::size_t kMinChunk = CEventArena::kMinChunkSize;
constexpr std::size_t kMaxChunk = CEventArena::kMaxChunkSize;
constexpr std::size_t kHeader = CEventArena::kChunkHeader;
constexpr unsigned kMinShift = 8;
constexpr unsigned kClasses = 9;  // 256 bytes to 64 KB
static_assert(kMinChunk == std::size_t(1) << kMinShift && kMaxChunk == kMinChunk << (kClasses - 1));
static_assert(kSlabSize % kMaxChunk == 0, "a slab holds whole chunks");
static_assert(sizeof(CEventArena::SChunk) <= kHeader);

// The start of an arena slab. Pool slabs leave the bytes at their start
// zero, so the mark tells the two apart. Each 256 bytes of the slab record
// the size (as a shift) of the chunk that covers it, written when the chunk
// is handed to an arena.
struct SSlabHeader {
    std::uint64_t mark;
    std::uint8_t shift[kSlabSize / kMinChunk];
};
// Chunks are cut after the header, in whole units of the smallest chunk.
constexpr std::size_t kSlabHeaderBytes = (sizeof(SSlabHeader) + kMinChunk - 1) / kMinChunk * kMinChunk;
constexpr std::uint64_t kArenaMark = 0x616e657261747665;  // any value a pool slab's zeros are not

std::atomic<std::uint64_t> g_liveChunks{0};
std::atomic<std::uint64_t> g_mappedSlabs{0};

unsigned sizeClass(std::size_t size) {
    unsigned c = 0;
    while ((kMinChunk << c) < size) ++c;
    return c;
}

SSlabHeader* slabOf(const void* p) {
    return reinterpret_cast<SSlabHeader*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(kSlabSize - 1));
}

struct SEmptyChunks {
    std::mutex lock;
    CEventArena::SChunk* heads[kClasses] = {};
    std::uint64_t bytes = 0;  // in the lists and in the newest slab not yet cut
    // The newest slab is cut as chunks are wanted, so a small song touches a
    // page per chunk it uses and not the whole slab.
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
    // As the pool's: huge pages only once the arenas have outgrown a few slabs.
    char* slab = CEventPool::MapSlab(g_mappedSlabs.load(std::memory_order_relaxed) >=
                                     CEventPool::kSlabsBeforeHugePages);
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

namespace {

// Files an empty piece of memory in the list of its size; the lock is held.
void keepEmpty(char* p, std::size_t size) {
    unpoison(p, kHeader);
    auto* chunk = new (p) CEventArena::SChunk{{0}, nullptr, size};
    poison(p + kHeader, size - kHeader);
    const unsigned c = sizeClass(size);
    chunk->next = g_empty.heads[c];
    g_empty.heads[c] = chunk;
}

}  // namespace

void CEventArena::giveBack(SChunk* chunk) {
    g_liveChunks.fetch_sub(1, std::memory_order_relaxed);
    const std::size_t size = chunk->size;
    poison(reinterpret_cast<char*>(chunk) + kHeader, size - kHeader);
    std::lock_guard<std::mutex> hold(g_empty.lock);
    const unsigned c = sizeClass(size);
    chunk->next = g_empty.heads[c];
    g_empty.heads[c] = chunk;
    g_empty.bytes += size;
}

CEventArena::SChunk* CEventArena::takeChunk(std::size_t size) {
    std::lock_guard<std::mutex> hold(g_empty.lock);
    const unsigned c = sizeClass(size);
    char* p = nullptr;
    // A kept chunk of this size, else a larger one split in halves (the
    // halves not used are kept), else memory not yet cut.
    for (unsigned k = c; k < kClasses && !p; ++k) {
        SChunk* kept = g_empty.heads[k];
        if (!kept) continue;
        g_empty.heads[k] = kept->next;
        p = reinterpret_cast<char*>(kept);
        if (k > c)
            for (std::size_t half = (kMinChunk << k) / 2; half >= size; half /= 2) keepEmpty(p + half, half);
    }
    while (!p) {
        if (g_empty.fresh == g_empty.freshEnd) {
            char* slab = mapSlab();
            auto* header = new (slab) SSlabHeader{};
            header->mark = kArenaMark;
            g_empty.fresh = slab + kSlabHeaderBytes;
            g_empty.freshEnd = slab + kSlabSize;
            g_empty.bytes += kSlabSize - kSlabHeaderBytes;
        }
        // Chunks are aligned to their size; the pieces skipped are kept.
        const auto offset = [] { return std::size_t(g_empty.fresh - reinterpret_cast<char*>(slabOf(g_empty.fresh))); };
        while (offset() % size != 0) {
            const std::size_t at = offset();
            const std::size_t piece = at & (~at + 1);
            keepEmpty(g_empty.fresh, piece);
            g_empty.fresh += piece;
        }
        if (g_empty.fresh == g_empty.freshEnd) continue;
        p = g_empty.fresh;
        g_empty.fresh += size;
    }
    g_empty.bytes -= size;
    SSlabHeader* slab = slabOf(p);
    const std::size_t firstPage = std::size_t(p - reinterpret_cast<char*>(slab)) / kMinChunk;
    for (std::size_t i = 0; i < size / kMinChunk; ++i) slab->shift[firstPage + i] = std::uint8_t(kMinShift + c);
    unpoison(p, kHeader);
    auto* chunk = new (p) SChunk{{0}, nullptr, size};
    poison(p + kHeader, size - kHeader);
    return chunk;
}

void* CEventArena::allocateSlow(std::size_t size) {
    if (size > CEventPool::kMaxSize) return ::operator new(size);
    size = slotSize(size);
    if (std::size_t(m_end - m_bump) < size) {
        seal();
        const std::size_t chunkSize = m_nextSize;
        m_nextSize = std::min(m_nextSize * 2, kMaxChunkSize);
        SChunk* chunk = takeChunk(chunkSize);
        chunk->live.store(kBias, std::memory_order_relaxed);
        g_liveChunks.fetch_add(1, std::memory_order_relaxed);
        m_chunk = chunk;
        m_bump = reinterpret_cast<char*>(chunk) + kHeader;
        m_end = reinterpret_cast<char*>(chunk) + chunkSize;
    }
    void* p = m_bump;
    m_bump += size;
    ++m_cut;
    unpoison(p, size);
    return p;
}

const void* CEventArena::ChunkOf(const void* p) {
    const SSlabHeader* slab = slabOf(p);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const unsigned shift = slab->shift[(at - reinterpret_cast<std::uintptr_t>(slab)) / kMinChunk];
    return reinterpret_cast<const void*>(at & ~((std::uintptr_t(1) << shift) - 1));
}

bool CEventArena::Holds(const void* p) { return slabOf(p)->mark == kArenaMark; }

void CEventArena::Free(void* p, std::size_t size) noexcept {
    auto* chunk = static_cast<SChunk*>(const_cast<void*>(ChunkOf(p)));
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
    s.emptyBytes = g_empty.bytes;
    return s;
}

}  // namespace KE
