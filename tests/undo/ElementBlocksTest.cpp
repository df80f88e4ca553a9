// Element blocks read and change as a plain vector would, with runs of one
// value kept as a word per block and made again when written into.
#include "undo/ElementBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace KE {
namespace {

// Turns a number into a pointer that is only stored and compared. No object lies behind it, so it
// must never be followed.
CObject* value(std::uintptr_t n) { return reinterpret_cast<CObject*>(n); }

// A failed ASSERT returns from this helper alone, so the caller has to ask HasFatalFailure before
// going on. The sizes are compared first, which keeps the loop inside both containers.
void expectSame(const std::vector<CObject*>& plain, const CElementBlocks& blocks, int step) {
    ASSERT_EQ(int(plain.size()), blocks.Size()) << "step " << step;
    for (int i = 0; i < blocks.Size(); ++i) ASSERT_EQ(plain[size_t(i)], blocks.Get(i)) << "step " << step << " at " << i;
}

TEST(ElementBlocksTest, ChangesAsAPlainVectorWithSharedRuns) {
    // The fixed seed repeats the same steps on every run, so a step number in a message can be
    // reached again.
    std::mt19937 random(7);
    std::vector<CObject*> plain;
    CElementBlocks blocks;
    // Few values, many of them tagged as an array's own (odd): long runs of one.
    const auto any = [&] {
        const std::uintptr_t n = random() % 4;
        return value(n == 0 ? 0 : n == 1 ? 0x1001 : n == 2 ? 0x2001 : 0x3000);
    };
    // With 10 elements at(0) gives 0 to 9, an element that exists, and at(1) gives 0 to 10, which
    // allows inserting at the end. On an empty list at(0) would divide by zero, hence the empty
    // checks below.
    const auto at = [&](int extra) { return int(random() % unsigned(plain.size() + size_t(extra))); };
    for (int step = 0; step < 6000; ++step) {
        switch (random() % 9) {
        case 0:
        case 1: {
            const int n = 1 + int(random() % 70);
            CObject* v = any();
            for (int k = 0; k < n; ++k) {
                plain.push_back(v);
                blocks.PushBack(v);
            }
            break;
        }
        case 2: {
            const int size = int(random() % 300);
            CObject* fill = any();
            // The fill is used only when the list grows; when it shrinks the tail is dropped.
            plain.resize(size_t(size), fill);
            blocks.Resize(size, fill);
            break;
        }
        case 3: {
            const int index = at(1), count = int(random() % 40);
            CObject* v = any();
            plain.insert(plain.begin() + index, size_t(count), v);
            blocks.Insert(index, count, v);
            break;
        }
        case 4: {
            const int index = at(1);
            // Unlike the case before, the inserted values differ among themselves, which breaks up
            // runs.
            std::vector<CObject*> some(random() % 40);
            for (CObject*& v : some) v = any();
            plain.insert(plain.begin() + index, some.begin(), some.end());
            blocks.Insert(index, some);
            break;
        }
        case 5:
            if (!plain.empty()) {
                // The count runs from 0 up to what is left: with 10 elements and index 7 it is 0
                // to 3, so the range never passes the end.
                const int index = at(0), count = int(random() % unsigned(int(plain.size()) - index + 1));
                EXPECT_EQ(std::vector<CObject*>(plain.begin() + index, plain.begin() + index + count),
                          blocks.Copy(index, count));
                plain.erase(plain.begin() + index, plain.begin() + index + count);
                blocks.Erase(index, count);
            }
            break;
        case 6:
            if (!plain.empty()) {
                const int index = at(0);
                CObject* v = any();
                plain[size_t(index)] = v;
                // The slot may lie in a shared block, which must get storage of its own before the
                // write, with its other values unchanged.
                blocks.Slot(index) = v;
            }
            break;
        case 7:
        case 8:
            if (!plain.empty()) {
                const int first = at(0);
                // Sharing must not change a value, so the plain vector is left alone. The range
                // may run past the last element.
                blocks.Share(first, first + int(random() % 200));
            }
            break;
        }
        expectSame(plain, blocks, step);
        if (HasFatalFailure()) return;
    }
    blocks.Clear();
    EXPECT_EQ(0, blocks.Size());
}

TEST(ElementBlocksTest, SharesWholeBlocksOfOneValueOnly) {
    constexpr int kBlock = CElementBlocks::kBlock;
    CElementBlocks blocks;
    // Makes three full blocks and a fourth of five elements. After the writes below, block 0 holds
    // one value throughout, block 1 has a stray one, block 2 is uniform but with a value that
    // cannot be shared, and block 3 is not full. Only block 0 may be shared.
    for (int i = 0; i < 3 * kBlock + 5; ++i) blocks.PushBack(value(0x1001));
    blocks.Slot(kBlock + 3) = value(0x2000);
    // A value with the shared mark's bit stays in its block.
    for (int i = 2 * kBlock; i < 3 * kBlock; ++i) blocks.Slot(i) = value(0x1002);
    // Addresses are taken before sharing to compare afterwards. Block 0 is left out, as its
    // storage is given up.
    CObject** second = &blocks.Slot(kBlock);
    CObject** third = &blocks.Slot(2 * kBlock);
    CObject** partial = &blocks.Slot(3 * kBlock);
    blocks.Share(0, 1000);
    EXPECT_EQ(1, blocks.SharedBlocks());
    // Storage stays where nothing was shared; the shared block is made anew.
    EXPECT_EQ(second, &blocks.Slot(kBlock));
    EXPECT_EQ(third, &blocks.Slot(2 * kBlock));
    EXPECT_EQ(partial, &blocks.Slot(3 * kBlock));
    EXPECT_EQ(value(0x1001), blocks.Get(0));
    // Get above read the shared block as it was; asking for a slot makes the block again, filled
    // with its one value. Writing to slot 5 must then leave its neighbours alone, and no shared
    // block remains.
    CObject*& again = blocks.Slot(5);
    EXPECT_EQ(value(0x1001), again);
    again = value(0x3000);
    EXPECT_EQ(value(0x3000), blocks.Get(5));
    EXPECT_EQ(value(0x1001), blocks.Get(4));
    EXPECT_EQ(value(0x1001), blocks.Get(kBlock - 1));
    EXPECT_EQ(0, blocks.SharedBlocks());
}

TEST(ElementBlocksTest, ThreadsMakingOneSharedBlockGetTheSameStorage) {
    constexpr int kBlock = CElementBlocks::kBlock;
    // Whether the threads really meet depends on timing, so the race is run many times.
    for (int round = 0; round < 50; ++round) {
        CElementBlocks blocks;
        for (int i = 0; i < 4 * kBlock; ++i) blocks.PushBack(value(0x1001));
        blocks.Share(0, 4 * kBlock - 1);
        ASSERT_EQ(4, blocks.SharedBlocks());
        std::vector<CObject**> seen(8);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] {
                EXPECT_EQ(value(0x1001), blocks.Get(kBlock + int(t)));
                // Taking t off the address of slot t gives the start of the block, so every thread
                // must arrive at the same pointer. Each thread writes its own element of seen,
                // which needs no lock.
                seen[t] = &blocks.Slot(kBlock + int(t)) - t;
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(1u, std::set<CObject**>(seen.begin(), seen.end()).size());
        EXPECT_EQ(value(0x1001), blocks.Get(2 * kBlock - 1));
        // Only block 1 was written into; the other three stay shared, and reading with Get does
        // not change that.
        EXPECT_EQ(3, blocks.SharedBlocks());
    }
}

}  // namespace
}  // namespace KE
