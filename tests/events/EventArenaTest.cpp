// Event arenas: objects are cut in order from chunks that go back only when
// both their arena and every object in them are gone, whichever thread frees
// last; events built for a stream come from its arena and outlive it while
// the undo history holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "scrivel/events/EventArena.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiMessageBuilder.h"
#include "undo/UndoManager.h"

#include "tests/events/AsanDetect.h"

using namespace KE;

namespace {

std::uint64_t liveChunks() { return CEventArena::GetStats().liveChunks; }

TEST(EventArenaTest, AChunkGoesBackOnlyWhenItsArenaAndAllItsObjectsAreGone) {
    const std::uint64_t before = liveChunks();
    auto arena = std::make_unique<CEventArena>();
    char* a = static_cast<char*>(arena->Allocate(100));
    char* b = static_cast<char*>(arena->Allocate(61));
    char* c = static_cast<char*>(arena->Allocate(8));
    // One after another, rounded to 8.
    EXPECT_EQ(b, a + 104);
    EXPECT_EQ(c, b + 64);
    EXPECT_TRUE(CEventArena::Holds(a));
    EXPECT_EQ(liveChunks(), before + 1);

    // Every object freed while the arena still cuts from the chunk: it stays.
    CEventPool::Free(a, 100);
    CEventPool::Free(b, 61);
    CEventPool::Free(c, 8);
    EXPECT_EQ(liveChunks(), before + 1);
    char* d = static_cast<char*>(arena->Allocate(16));
    EXPECT_EQ(d, c + 8);
    arena.reset();
    // One object left: the chunk waits for it.
    EXPECT_EQ(liveChunks(), before + 1);
    CEventPool::Free(d, 16);
    EXPECT_EQ(liveChunks(), before);

    // Large objects come from the heap; pool memory is not the arena's.
    CEventArena other;
    void* large = other.Allocate(CEventPool::kMaxSize + 1);
    static_cast<char*>(large)[CEventPool::kMaxSize] = 1;
    CEventPool::Free(large, CEventPool::kMaxSize + 1);
    void* pooled = CEventPool::Allocate(100);
    EXPECT_FALSE(CEventArena::Holds(pooled));
    CEventPool::Free(pooled, 100);
}

TEST(EventArenaTest, ChunksFreedOnOtherThreadsGoBackAndAreReused) {
    const std::uint64_t before = liveChunks();
    constexpr std::size_t kSize = 104;
    const std::size_t count = CEventArena::kMaxChunkSize / kSize * 5 / 2;  // several chunks
    std::vector<void*> objects;
    objects.reserve(count);
    auto arena = std::make_unique<CEventArena>();
    // Another thread frees while this one is still cutting, and frees the last.
    std::atomic<std::size_t> published{0};
    std::thread freer([&] {
        for (std::size_t i = 0; i < count; ++i) {
            while (published.load(std::memory_order_acquire) <= i) std::this_thread::yield();
            CEventPool::Free(objects[i], kSize);
        }
    });
    for (std::size_t i = 0; i < count; ++i) {
        objects.push_back(arena->Allocate(kSize));
        published.store(i + 1, std::memory_order_release);
    }
    arena.reset();
    freer.join();
    EXPECT_EQ(liveChunks(), before);

    // The chunks given back are cut from again before new memory is taken.
    const std::uint64_t mapped = CEventArena::GetStats().mappedSlabs;
    CEventArena again;
    std::vector<void*> reused;
    for (std::size_t i = 0; i < count; ++i) reused.push_back(again.Allocate(kSize));
    EXPECT_EQ(CEventArena::GetStats().mappedSlabs, mapped);
    for (void* p : reused) CEventPool::Free(p, kSize);
}

// A batch counts its frees and hands them to a chunk when it moves on to
// another chunk or ends; until then the chunk cannot go back.
TEST(EventArenaTest, ABatchHandsItsFreesOnPerChunk) {
    const std::uint64_t before = liveChunks();
    constexpr std::size_t kSize = 64;
    // The first two chunks' objects (the second chunk is twice the first).
    const std::size_t perChunk = (CEventArena::kMinChunkSize - CEventArena::kChunkHeader) / kSize;
    const std::size_t secondEnd = perChunk + (CEventArena::kMinChunkSize * 2 - CEventArena::kChunkHeader) / kSize;
    std::vector<void*> objects;
    auto arena = std::make_unique<CEventArena>();
    for (std::size_t i = 0; i < secondEnd + 10; ++i) objects.push_back(arena->Allocate(kSize));
    arena.reset();
    ASSERT_EQ(liveChunks(), before + 3);
    {
        CEventArena::CFreeBatch batch;
        for (std::size_t i = 0; i < perChunk; ++i) CEventPool::Free(objects[i], kSize);
        // The whole first chunk is freed, but its count waits in the batch.
        EXPECT_EQ(liveChunks(), before + 3);
        CEventPool::Free(objects[perChunk], kSize);
        EXPECT_EQ(liveChunks(), before + 2);
        {
            // An inner batch keeps its own count; the outer one's stays.
            CEventArena::CFreeBatch inner;
            for (std::size_t i = secondEnd; i < objects.size(); ++i) CEventPool::Free(objects[i], kSize);
            EXPECT_EQ(liveChunks(), before + 2);
        }
        EXPECT_EQ(liveChunks(), before + 1);
        for (std::size_t i = perChunk + 1; i < secondEnd; ++i) CEventPool::Free(objects[i], kSize);
        EXPECT_EQ(liveChunks(), before + 1);
    }
    EXPECT_EQ(liveChunks(), before);
}

// The chunks of one arena freed at the same time by a thread in a batch and
// by threads without one, while the arena still cuts: each chunk goes back
// once, whoever frees its last object.
TEST(EventArenaTest, BatchedAndSingleFreesOnOtherThreadsShareChunks) {
    const std::uint64_t before = liveChunks();
    constexpr std::size_t kSize = 40;
    const std::size_t count = CEventArena::kMaxChunkSize / kSize * 6;
    std::vector<void*> objects(count);
    auto arena = std::make_unique<CEventArena>();
    std::atomic<std::size_t> published{0};
    // Thread t frees objects t, t + 3, t + 6...; the first in batches of 500.
    auto freer = [&](std::size_t first) {
        constexpr std::size_t kRun = 3 * 500;
        for (std::size_t from = first; from < count; from += kRun) {
            std::optional<CEventArena::CFreeBatch> batch;
            if (first == 0) batch.emplace();
            for (std::size_t i = from; i < std::min(count, from + kRun); i += 3) {
                while (published.load(std::memory_order_acquire) <= i) std::this_thread::yield();
                CEventPool::Free(objects[i], kSize);
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 3; ++t) threads.emplace_back(freer, t);
    for (std::size_t i = 0; i < count; ++i) {
        objects[i] = arena->Allocate(kSize);
        published.store(i + 1, std::memory_order_release);
    }
    arena.reset();
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(liveChunks(), before);
}

// A stream of a few events costs a small chunk, not the largest: a song of
// thousands of one-note tracks must not take a largest chunk for each.
TEST(EventArenaTest, ChunksStartSmallAndDoubleUpToTheLargest) {
    constexpr std::size_t kSize = 64;
    CEventArena arena;
    std::vector<std::size_t> perChunk;
    std::vector<void*> objects;
    const void* chunk = nullptr;
    while (perChunk.size() < 7) {
        void* p = arena.Allocate(kSize);
        objects.push_back(p);
        if (CEventArena::ChunkOf(p) != chunk) {
            chunk = CEventArena::ChunkOf(p);
            perChunk.push_back(0);
        }
        ++perChunk.back();
    }
    perChunk.pop_back();  // the last one just begun
    std::vector<std::size_t> expected;
    for (std::size_t size = CEventArena::kMinChunkSize; expected.size() < 6;
         size = std::min(size * 2, CEventArena::kMaxChunkSize))
        expected.push_back((size - CEventArena::kChunkHeader) / kSize);
    EXPECT_EQ(perChunk, expected);
    for (void* p : objects) CEventPool::Free(p, kSize);

    // Many arenas of one object each share slabs.
    const std::uint64_t mapped = CEventArena::GetStats().mappedSlabs;
    constexpr int kArenas = 2000;
    std::vector<std::unique_ptr<CEventArena>> arenas;
    std::vector<void*> single;
    for (int i = 0; i < kArenas; ++i) {
        arenas.push_back(std::make_unique<CEventArena>());
        single.push_back(arenas.back()->Allocate(kSize));
    }
    EXPECT_LE(CEventArena::GetStats().mappedSlabs,
              mapped + kArenas * CEventArena::kMinChunkSize / CEventPool::kSlabSize + 1);
    for (void* p : single) CEventPool::Free(p, kSize);
}

TEST(EventArenaTest, FreedObjectsArePoisonedInSanitizerBuilds) {
#ifdef KE_TEST_ASAN
    CEventArena arena;
    char* p = static_cast<char*>(arena.Allocate(72));
    char* q = static_cast<char*>(arena.Allocate(72));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 71));
    // Memory the arena has not cut yet is poisoned too.
    EXPECT_TRUE(__asan_address_is_poisoned(q + 72));
    CEventPool::Free(p, 72);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(q));
    CEventPool::Free(q, 72);
#else
    GTEST_SKIP() << "not a sanitizer build";
#endif
}

// Sanitizer builds give events the global heap (use after free is caught
// there); the events' behaviour is the same, the chunk counts are not kept.
TEST(EventArenaTest, EventsHeldByUndoOutliveTheirStream) {
    const std::uint64_t before = liveChunks();
    CUndoManager undo;
    auto stream = std::make_unique<CEventStream>(nullptr, nullptr);
    CEventNoteOn* kept = nullptr;
    {
        CMidiMessageBuilder builder(stream.get(), 1, 1.0);
        for (int i = 0; i < 1000; ++i) {
            CEventNoteOn* on = builder.AddNoteOn(i * 120, 40 + i % 40, 90);
            builder.AddNoteOff(i * 120 + 100, 40 + i % 40, 64);
            if (i == 500) kept = on;
        }
    }
    ASSERT_TRUE(kept);
    CEventNoteOff* keptOff = kept->GetNoteOff();
    ASSERT_TRUE(keptOff);
    if constexpr (CEventPool::UsedByEvents()) {
        EXPECT_TRUE(CEventArena::Holds(kept));
        EXPECT_GT(liveChunks(), before);
    }

    undo.BeginTransaction("delete");
    keptOff->Delete(&undo);
    kept->Delete(&undo);
    undo.EndTransaction();
    // The stream and its arena go; the atoms still own the two events.
    stream.reset();
    EXPECT_EQ(kept->GetPitch(), 40 + 500 % 40);
    EXPECT_EQ(kept->GetNoteOff(), keptOff);
    EXPECT_EQ(keptOff->GetTick(), 500 * 120 + 100);
    if constexpr (CEventPool::UsedByEvents()) {
        EXPECT_EQ(liveChunks(), before + 1);
    }

    undo.ClearAll();  // frees both, and with them the chunk
    EXPECT_EQ(liveChunks(), before);
}

}  // namespace
