// The event pool: slots are reused per size, memory freed on another thread
// comes back, threads share slabs, freed slots are poisoned in sanitizer
// builds, and an event deleted in a transaction keeps its memory while the
// history holds it.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <thread>
#include <vector>

#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventPool.h"
#include "scrivel/events/EventStream.h"
#include "undo/UndoManager.h"

#include "tests/events/AsanDetect.h"

using namespace KE;

namespace {

TEST(EventPoolTest, SlotsAreReusedPerSizeAndLargeObjectsGoToTheHeap) {
    void* a = CEventPool::Allocate(120);
    void* b = CEventPool::Allocate(96);
    EXPECT_NE(a, b);
    CEventPool::Free(a, 120);
    // 117..120 bytes share one slot size; 96 does not.
    void* c = CEventPool::Allocate(96);
    EXPECT_NE(c, a);
    void* again = CEventPool::Allocate(117);
    EXPECT_EQ(again, a);
    CEventPool::Free(again, 117);
    CEventPool::Free(b, 96);
    CEventPool::Free(c, 96);

    void* large = CEventPool::Allocate(CEventPool::kMaxSize + 8);
    static_cast<char*>(large)[CEventPool::kMaxSize + 7] = 1;
    CEventPool::Free(large, CEventPool::kMaxSize + 8);
    CEventPool::Free(nullptr, 64);
}

TEST(EventPoolTest, SlotsFreedOnAnotherThreadAreReused) {
    // Three batches and a half: a thread keeps one list and one spare batch,
    // the rest goes to the shared depot, and its cache follows when it ends.
    const size_t count = CEventPool::kBatch * 7 / 2;
    constexpr size_t kSize = 200;
    std::vector<void*> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(CEventPool::Allocate(kSize));
    std::thread([&] {
        for (void* p : slots) CEventPool::Free(p, kSize);
    }).join();
    EXPECT_GE(CEventPool::GetStats().depotBatches, 3u);

    const std::uint64_t slabs = CEventPool::GetStats().slabs;
    std::set<void*> before(slots.begin(), slots.end());
    std::vector<void*> again;
    for (size_t i = 0; i < count; ++i) again.push_back(CEventPool::Allocate(kSize));
    EXPECT_EQ(CEventPool::GetStats().slabs, slabs);
    for (void* p : again) EXPECT_TRUE(before.count(p));
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), count);
    for (void* p : again) CEventPool::Free(p, kSize);
}

TEST(EventPoolTest, ThreadsCutTheirSlotsFromOneSlab) {
    // A size no other test uses, so that no thread finds freed slots of it.
    constexpr size_t kSize = 488;
    constexpr int kThreads = 6;
    const std::uint64_t slabs = CEventPool::GetStats().slabs;
    std::vector<std::vector<void*>> kept(kThreads);
    for (int t = 0; t < kThreads; ++t)
        std::thread([&, t] {
            for (int i = 0; i < 20; ++i) kept[size_t(t)].push_back(CEventPool::Allocate(kSize));
        }).join();
    // Each thread takes a small run of the shared slab: at most one new slab
    // for all of them, and no two slots overlap.
    EXPECT_LE(CEventPool::GetStats().slabs, slabs + 1);
    std::set<char*> starts;
    for (const auto& slots : kept)
        for (void* p : slots) starts.insert(static_cast<char*>(p));
    ASSERT_EQ(starts.size(), size_t(kThreads) * 20);
    for (auto it = starts.begin(); std::next(it) != starts.end(); ++it) EXPECT_GE(*std::next(it) - *it, std::ptrdiff_t(kSize));
    for (const auto& slots : kept)
        for (void* p : slots) CEventPool::Free(p, kSize);
}

TEST(EventPoolTest, FreedSlotsArePoisonedInSanitizerBuilds) {
#ifdef KE_TEST_ASAN
    char* p = static_cast<char*>(CEventPool::Allocate(128));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 100));
    CEventPool::Free(p, 128);
    EXPECT_TRUE(__asan_address_is_poisoned(p + 100));
    char* q = static_cast<char*>(CEventPool::Allocate(128));
    EXPECT_FALSE(__asan_address_is_poisoned(q + 127));
    CEventPool::Free(q, 128);
#else
    GTEST_SKIP() << "not a sanitizer build";
#endif
}

TEST(EventPoolTest, AnEventDeletedInATransactionLivesUntilTheHistoryDropsIt) {
    CUndoManager undo;
    CEventStream stream(nullptr, nullptr);
    auto* on = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 64, 0, 90, true);
    auto* off = new CEventNoteOff(nullptr, on, &stream, 480, true, 64);

    undo.BeginTransaction("delete");
    off->Delete(&undo);
    on->Delete(&undo);
    undo.EndTransaction();
    EXPECT_TRUE(stream.IsEmpty());
    // The atoms still own both events: new events get other memory.
    std::vector<CMidiEvent*> made;
    for (int i = 0; i < 8; ++i) {
        made.push_back(new CEventNoteOn(nullptr, nullptr, nullptr, nullptr, 60, 0, 90, true));
        made.push_back(new CEventNoteOff(nullptr, nullptr, nullptr, 0, true, 64));
    }
    for (CMidiEvent* e : made) {
        EXPECT_NE(e, on);
        EXPECT_NE(e, off);
    }
    for (CMidiEvent* e : made) delete e;

    ASSERT_TRUE(undo.Undo());
    ASSERT_EQ(stream.GetHead(), on);
    EXPECT_EQ(on->GetPitch(), 64);
    EXPECT_EQ(on->GetNoteOff(), off);
    EXPECT_EQ(off->GetTick(), 480);

    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(stream.IsEmpty());
    undo.ClearAll();  // frees both events
}

}  // namespace
