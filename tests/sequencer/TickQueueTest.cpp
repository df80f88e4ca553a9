// The tick queue: order of ticks and of equal ticks, negative ticks, seeking,
// saving the cursor and emptying.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "scrivel/sequencer/TickQueue.h"

using namespace KE;

namespace {

// The id tells items of equal tick apart, which the tick alone cannot.
struct Item : CTickObject {
    Item(std::int32_t tick, int id) : CTickObject(tick), id(id) {}
    int id;
};

// "tick/id" of every item in queue order.
std::string Walk(CTickQueue& queue) {
    std::string out;
    // Moves the queue's own cursor and leaves it past the last item. The cast below holds because
    // the tests add nothing but Items.
    for (CTickObject* p = queue.First(); p; p = queue.Next()) {
        if (!out.empty()) out += " ";
        out += std::to_string(p->tick) + "/" + std::to_string(static_cast<Item*>(p)->id);
    }
    return out;
}

// Ids count up from 0 in the order of adding, so they show where each item stood in the list.
void AddTicks(CTickQueue& queue, std::initializer_list<int> ticks, bool fifo = true) {
    int id = 0;
    for (int tick : ticks) queue.Add(new Item(tick, id++), fifo);
}

}  // namespace

TEST(TickQueue, ItemsComeOutInTickOrder) {
    CTickQueue queue;
    EXPECT_EQ(queue.First(), nullptr);
    AddTicks(queue, {5, 1, 3});
    EXPECT_EQ(Walk(queue), "1/1 3/2 5/0");
    EXPECT_EQ(queue.GetCount(), 3);
    EXPECT_EQ(queue.Next(), nullptr);  // stays at the end
}

TEST(TickQueue, FourTicksOfOneLeafSlotKeepTickOrderWhateverTheOrderOfAdding) {
    // These ticks differ only in their lowest two bits. The id equals the tick here, so a swapped
    // item would show in both numbers.
    for (auto order : {std::vector<int>{4, 5, 6, 7}, {7, 6, 5, 4}, {6, 4, 7, 5}, {5, 7, 4, 6}}) {
        CTickQueue queue;
        for (int tick : order) queue.Add(new Item(tick, tick), true);
        EXPECT_EQ(Walk(queue), "4/4 5/5 6/6 7/7");
    }
}

TEST(TickQueue, EqualTicksFollowTheFifoFlag) {
    CTickQueue fifo;
    AddTicks(fifo, {8, 8, 8});
    EXPECT_EQ(Walk(fifo), "8/0 8/1 8/2");
    CTickQueue lifo;
    AddTicks(lifo, {8, 8, 8}, false);
    EXPECT_EQ(Walk(lifo), "8/2 8/1 8/0");
    // Mixed: a fifo-clear item goes ahead of the equal ones already there.
    CTickQueue mixed;
    mixed.Add(new Item(9, 0), true);
    mixed.Add(new Item(8, 1), true);
    mixed.Add(new Item(9, 2), true);
    // Goes ahead of both nines already there, but not ahead of the 8: the flag decides between
    // equal ticks only.
    mixed.Add(new Item(9, 3), false);
    EXPECT_EQ(Walk(mixed), "8/1 9/3 9/0 9/2");
}

TEST(TickQueue, NegativeTickComesFirstWithEitherFlag) {
    for (bool fifo : {true, false}) {
        CTickQueue queue;
        AddTicks(queue, {0, 1, 2, 3});
        // If ticks were compared as unsigned numbers, -10 would come out last.
        queue.Add(new Item(-10, 9), fifo);
        EXPECT_EQ(Walk(queue), "-10/9 0/0 1/1 2/2 3/3") << fifo;
    }
}

TEST(TickQueue, DistantTicksAcrossLevels) {
    CTickQueue queue;
    // Mixes close neighbours such as 7680 and 7681 with gaps of many thousands, added out of order
    // and with a negative tick among them.
    AddTicks(queue, {1 << 20, 0, 100000, 7680, -2000, 7681, 31});
    EXPECT_EQ(Walk(queue), "-2000/4 0/1 31/6 7680/3 7681/5 100000/2 1048576/0");
}

TEST(TickQueue, SeekFindsTheNearestItemAtOrBefore) {
    CTickQueue queue;
    EXPECT_EQ(queue.Seek(1000), nullptr);
    AddTicks(queue, {200, 2000});
    // Seek also moves the cursor: it stands on 200 afterwards, so Next goes to 2000.
    CTickObject* found = queue.Seek(1000);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tick, 200);
    ASSERT_NE(queue.Next(), nullptr);
    EXPECT_EQ(queue.SaveCursor().current->tick, 2000);
    EXPECT_EQ(queue.Seek(2000)->tick, 2000);
    EXPECT_EQ(queue.Seek(100), nullptr);  // nothing at or before
}

TEST(TickQueue, SeekIntoAChainContinuesWithinIt) {
    CTickQueue queue;
    AddTicks(queue, {480, 480, 481, 960});
    // Lands on the first of the two 480s although there is an item at 481. The walk below then
    // gives the other 480 before 481, so a caller has to step on to reach the exact tick.
    EXPECT_EQ(queue.Seek(481)->tick, 480);
    std::string rest;
    for (CTickObject* p = queue.Next(); p; p = queue.Next()) rest += std::to_string(p->tick) + " ";
    EXPECT_EQ(rest, "480 481 960 ");
}

TEST(TickQueue, RestoredCursorWalksOnFromWhereItWasSaved) {
    CTickQueue queue;
    AddTicks(queue, {10, 20, 30});
    queue.First();
    const CTickQueue::SCursor saved = queue.SaveCursor();
    queue.Next();
    queue.Next();
    // The cursor had gone on to 30; restored to 10, its next item is 20 again.
    queue.RestoreCursor(saved);
    EXPECT_EQ(queue.Next()->tick, 20);
}

TEST(TickQueue, RemoveAllEmptiesTheQueue) {
    CTickQueue queue;
    // Covers equal ticks, a distant one and a negative one, so that emptying has to reach all of
    // them.
    AddTicks(queue, {5, 5, 1, 70000, -3});
    queue.RemoveAll();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.First(), nullptr);
    // An emptied queue can be used again, and nothing of the old items turns up in the walk.
    AddTicks(queue, {2});
    EXPECT_EQ(Walk(queue), "2/0");
}
