#pragma once
// Memory for the events of one stream. Reading a file makes millions of
// events in a row; cut one after another from memory of their stream, they
// cost a bump of a pointer and lie in the order the stream is walked.
//
// Arenas cut from chunks carved from slabs of the pool's size. An arena's
// first chunk is small (256 bytes) and each next one twice the last, up to
// 64 KB: a stream holding a few events (a song may have thousands of such
// tracks) costs a few hundred bytes, and a long one's last, partly used
// chunk still wastes little. A chunk is aligned to its size; the slab's
// header says which size covers each 256 bytes of it, so a free finds its
// chunk. A chunk counts the objects cut from it that are still alive. An
// arena cuts from one chunk at a time; when it moves on, or goes with its
// stream, the chunk waits only for its own objects. An object outlives its
// stream as long as something holds it (an undo atom, another stream it was
// moved to): its chunk stays until the last of its objects is freed, on any
// thread. Empty chunks are kept for the next arena and never given back to
// the system, as the pool keeps its slots. Memory freed inside a chunk is
// not reused before the whole chunk is empty.
//
// Objects are cut from the arena of the innermost CScope on the calling
// thread; without one they come from the shared pool (CEventPool). One thread
// at a time cuts from an arena; any thread frees. CEventPool::Free hands
// arena memory back here, so callers free every event the same way.
#include <cstddef>
#include <cstdint>

#include "scrivel/events/EventPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define KE_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KE_ARENA_ASAN 1
#endif
#endif

namespace KE {

class CEventArena {
public:
    // The header of a chunk (EventArena.cpp).
    struct SChunk;

    CEventArena() = default;
    // Its objects stay where they are until freed.
    ~CEventArena();
    CEventArena(const CEventArena&) = delete;
    CEventArena& operator=(const CEventArena&) = delete;

    // As CEventPool::Allocate: aligned to 8, larger than CEventPool::kMaxSize
    // from the global heap. The bump is inline (a file import cuts millions of
    // events); a new chunk, a large object and the sanitizer's marks are not.
    void* Allocate(std::size_t size) {
#ifndef KE_ARENA_ASAN
        const std::size_t rounded = slotSize(size);
        if (size <= CEventPool::kMaxSize && rounded <= std::size_t(m_end - m_bump)) {
            void* p = m_bump;
            m_bump += rounded;
            ++m_cut;
            return p;
        }
#endif
        return allocateSlow(size);
    }

    // Makes `arena` (may be null: the pool) the one events are cut from on
    // this thread while the scope lives.
    class CScope {
    public:
        explicit CScope(CEventArena* arena) : m_previous(s_current) { s_current = arena; }
        ~CScope() { s_current = m_previous; }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CEventArena* m_previous;
    };
    // The arena of this thread's innermost scope, or null.
    static CEventArena* Current() { return s_current; }

    // While it lives, this thread's frees of arena memory are counted here and
    // reach their chunk's shared count once per run of frees from one chunk:
    // a stream that frees its events in the order they were cut pays one
    // atomic operation per chunk, not one per event. A chunk cannot go back
    // while frees of it wait here, so other threads may free from the same
    // chunks meanwhile.
    class CFreeBatch {
    public:
        CFreeBatch() : m_previous(s_batch) { s_batch = this; }
        ~CFreeBatch() {
            Flush();
            s_batch = m_previous;
        }
        CFreeBatch(const CFreeBatch&) = delete;
        CFreeBatch& operator=(const CFreeBatch&) = delete;
        // Hands the frees counted so far to their chunk.
        void Flush() noexcept;

    private:
        friend class CEventArena;
        CFreeBatch* m_previous;
        SChunk* m_chunk = nullptr;
        std::int64_t m_count = 0;
    };

    // Whether p (from CEventPool or an arena, at most CEventPool::kMaxSize
    // bytes) lies in arena memory.
    static bool Holds(const void* p);
    // p lies in arena memory; size as given to Allocate.
    static void Free(void* p, std::size_t size) noexcept;

    static constexpr std::size_t kMinChunkSize = std::size_t(1) << 8;
    static constexpr std::size_t kMaxChunkSize = std::size_t(64) << 10;
    // The bytes at the start of every chunk that objects are not cut from.
    static constexpr std::size_t kChunkHeader = CEventPool::kSlabHeader;

    // The start of the chunk that p (arena memory) lies in.
    static const void* ChunkOf(const void* p);

    struct SStats {
        std::uint64_t liveChunks = 0;   // chunks holding objects or cut from
        std::uint64_t emptyBytes = 0;   // kept for reuse, in chunks or not yet cut
        std::uint64_t mappedSlabs = 0;  // taken from the system so far
    };
    static SStats GetStats();

private:
    // Constant-initialised, so that reading it costs no call: every event made asks.
    static constinit inline thread_local CEventArena* s_current = nullptr;
    static constinit inline thread_local CFreeBatch* s_batch = nullptr;

    // What an object of `size` bytes takes: at least 8, aligned to 8.
    static constexpr std::size_t slotSize(std::size_t size) { return ((size < 8 ? 8 : size) + 7) & ~std::size_t(7); }
    void* allocateSlow(std::size_t size);
    // `count` objects of the chunk are gone.
    static void release(SChunk* chunk, std::int64_t count) noexcept;
    // Lets go of the chunk cut from; it goes when its objects have.
    void seal();
    static SChunk* takeChunk(std::size_t size);
    // An empty chunk, kept for the next arena.
    static void giveBack(SChunk* chunk);

    SChunk* m_chunk = nullptr;
    std::size_t m_nextSize = kMinChunkSize;  // of the next chunk taken
    char* m_bump = nullptr;
    char* m_end = nullptr;
    std::int64_t m_cut = 0;  // objects cut from m_chunk
};

}  // namespace KE
