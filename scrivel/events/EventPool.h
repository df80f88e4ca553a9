#pragma once
// Memory for events. A song holds millions of small event objects, created
// and freed in bulk (import, loading, closing); one heap block each made
// import time mostly malloc and first-touch page faults.
//
// The pool keeps free slots per size (8-byte steps up to kMaxSize) and cuts
// new slots from 2 MB slabs (transparent huge pages, where the system allows,
// once the pool has grown past a few slabs); threads fill one slab
// together, each taking 64 KB of it at a time.
// Each thread allocates and frees through its own cache without locking; a
// thread that frees more than it allocates hands whole batches to a shared
// depot, so an event made on one thread may be freed on any other, and a
// cache is handed over when its thread ends. Slots are reused, never given
// back to the system.
//
// An event's lifetime is the undo library's business (an event deleted in a
// transaction lives on in its atom); the pool only sees `delete`, so the
// owner of an event at the time (stream, atom, clipboard, other stream) does
// not matter to it.
#include <cstddef>
#include <cstdint>
#include <new>

namespace KE {

class CEventPool {
public:
    // Larger objects go to the global heap.
    static constexpr std::size_t kMaxSize = 512;
    static constexpr std::size_t kSlabSize = std::size_t(2) << 20;
    // Slabs are aligned to their size; the first bytes of each say whether an
    // arena cuts from it (see EventArena.h), and the pool leaves them zero.
    static constexpr std::size_t kSlabHeader = 64;
    // Slabs taken before huge pages are asked for: a huge page is faulted in
    // and cleared whole, so the last slab of a pool that stays small would be
    // resident whole, used or not.
    static constexpr std::uint64_t kSlabsBeforeHugePages = 4;
    // Free slots a thread keeps per size before it hands a batch on.
    static constexpr std::uint32_t kBatch = 1024;

    // A slot of at least `size` bytes, aligned to 8 (events hold nothing wider).
    static void* Allocate(std::size_t size);
    // A fresh block of kSlabSize bytes from the system, aligned to its size
    // (the event arenas cut their chunks from these too).
    static char* MapSlab(bool hugePages);
    // `size` must be the size given to Allocate. Memory of an event arena
    // (CEventArena) is freed here too.
    static void Free(void* p, std::size_t size) noexcept;

    // Whether event classes take their memory from the pool; sanitizer builds
    // use the global heap so that use after free is still caught.
    static constexpr bool UsedByEvents() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

    // An object of `size` from the pool where events use it, else from the
    // global heap; FreeObject gives it back the same way.
    static void* AllocateObject(std::size_t size) {
        if constexpr (UsedByEvents()) return Allocate(size);
        return ::operator new(size);
    }
    static void FreeObject(void* p, std::size_t size) noexcept {
        if constexpr (UsedByEvents())
            Free(p, size);
        else
            ::operator delete(p);
    }

    struct SStats {
        std::uint64_t slabs = 0;         // slabs taken from the system
        std::uint64_t depotBatches = 0;  // batches waiting in the shared depot
    };
    static SStats GetStats();
};

}  // namespace KE
