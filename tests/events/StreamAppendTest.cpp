// Insert's shortcut for events that land after the tail must order them
// exactly as the walk of InsertFrom does, with and without undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MidiTestSupport.h"
#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventTempo.h"
#include "undo/UndoManager.h"

using namespace KE;
using namespace KE::test;

namespace stream_append_test {

// n note-on, f note-off, c controller, t tempo.
struct SStep {
    char kind;
    std::int32_t tick;
    bool fromTail = true;
};

struct SCase {
    const char* name;
    std::vector<SStep> steps;
    const char* expected;  // nullptr: only compared with the walk
};

// Each event is told apart by its pitch, value or tempo: its step's index.
CMidiEvent* MakeEvent(CUndoManager* undo, const SStep& s, int index) {
    switch (s.kind) {
    case 'n':
        return new CEventNoteOn(undo, nullptr, nullptr, nullptr, 20 + index, s.tick, 100, s.fromTail);
    case 'f':
        return new CEventNoteOff(undo, nullptr, nullptr, s.tick, s.fromTail, 64);
    case 't':
        return new CEventTempo(undo, nullptr, s.tick, 100000 + index, s.fromTail);
    default:
        return new CEventControlChange(undo, nullptr, s.tick, 7, index, s.fromTail);
    }
}

// Insert as InsertNear did it before the shortcut: always through the walk.
void InsertByWalk(CUndoManager* undo, CEventStream& stream, CMidiEvent* e, bool fromTail) {
    if (stream.IsEmpty()) {
        stream.Insert(undo, e, fromTail);
        return;
    }
    CMidiEvent* hint = fromTail ? stream.GetTail() : stream.GetHead();
    stream.InsertFrom(undo, e, hint, hint->GetTick() < e->GetTick());
}

// The step indices of a stream's events, head to tail.
std::vector<int> Order(const CEventStream& stream, const std::vector<CMidiEvent*>& made) {
    std::vector<int> order;
    for (const CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
        int index = -1;
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == p) index = int(i);
        order.push_back(index);
    }
    return order;
}

struct SBuilt {
    std::vector<CMidiEvent*> made;
    std::vector<int> order;
    std::string text;
};

SBuilt Build(CUndoManager* undo, CEventStream& stream, const std::vector<SStep>& steps, bool byWalk) {
    SBuilt built;
    if (undo) undo->BeginTransaction("insert");
    for (size_t i = 0; i < steps.size(); ++i) {
        CMidiEvent* e = MakeEvent(undo, steps[i], int(i));
        built.made.push_back(e);
        if (byWalk)
            InsertByWalk(undo, stream, e, steps[i].fromTail);
        else
            stream.Insert(undo, e, steps[i].fromTail);
    }
    if (undo) undo->EndTransaction();
    built.order = Order(stream, built.made);
    built.text = Describe(stream);
    return built;
}

// A fixed mixed sequence over few ticks, so that equal ticks, notes after
// non-notes and the reverse, and inserts from both ends all occur.
std::vector<SStep> Shuffled(int count) {
    std::vector<SStep> steps;
    std::uint32_t seed = 12345;
    const char kinds[] = {'n', 'f', 'c', 't', 'c', 'n'};
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t r = seed >> 8;
        const std::int32_t base = (i / 4) * 10;
        // Mostly ascending like a read file, sometimes behind the tail.
        const std::int32_t tick = (r % 7 == 0) ? std::int32_t((r >> 3) % (base + 1)) : base + std::int32_t(r % 3) * 5;
        steps.push_back({kinds[(r >> 5) % 6], tick, (r >> 11) % 5 != 0});
    }
    return steps;
}

const std::vector<SCase>& Cases() {
    static const std::vector<SCase> cases = {
        {"Ascending",
         {{'c', 0}, {'n', 0}, {'f', 480}, {'c', 480}, {'n', 480}, {'t', 960}},
         "0:cc7=0 0:on21 480:cc7=3 480:on24 480:off 960:tempo100005"},
        // From the tail any event goes after the non-notes of its tick and
        // ahead of its notes, so notes of one tick end up in reverse.
        {"EqualTicksFromTail",
         {{'c', 0}, {'c', 0}, {'n', 0}, {'n', 0}, {'c', 0}, {'f', 0}, {'t', 0}},
         "0:cc7=0 0:cc7=1 0:cc7=4 0:tempo100006 0:off 0:on23 0:on22"},
        {"OutOfOrder",
         {{'n', 480}, {'c', 0}, {'n', 240}, {'c', 480}, {'n', 0}, {'c', 480}, {'f', 240}},
         "0:cc7=1 0:on24 240:off 240:on22 480:cc7=3 480:cc7=5 480:on20"},
        // From the head a non-note goes ahead of its whole tick and a note
        // behind it, unless the head is of the tick: then the walk goes back
        // from it. An earlier tick than the whole stream takes the head.
        {"FromHead",
         {{'n', 100},
          {'n', 100},
          {'c', 100, false},
          {'n', 100, false},
          {'c', 50, false},
          {'c', 200, false},
          {'c', 200, false},
          {'c', 200},
          {'n', 200, false}},
         "50:cc7=4 100:cc7=2 100:on23 100:on21 100:on20 200:cc7=6 200:cc7=5 200:cc7=7 200:on28"},
        {"Descending",
         {{'c', 300}, {'n', 200}, {'c', 200}, {'f', 100}, {'t', 0}},
         "0:tempo100004 100:off 200:cc7=2 200:on21 300:cc7=0"},
        {"Shuffled", Shuffled(400), nullptr},
    };
    return cases;
}

class StreamAppendTest : public ::testing::TestWithParam<bool> {};

TEST_P(StreamAppendTest, InsertOrdersAsTheWalk) {
    const bool withUndo = GetParam();
    for (const SCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CUndoManager undoFast, undoWalk;
        CEventStream fast(nullptr, nullptr), walk(nullptr, nullptr);
        const SBuilt a = Build(withUndo ? &undoFast : nullptr, fast, c.steps, false);
        const SBuilt b = Build(withUndo ? &undoWalk : nullptr, walk, c.steps, true);
        EXPECT_EQ(a.order, b.order);
        EXPECT_EQ(a.text, b.text);
        if (c.expected) {
            EXPECT_EQ(a.text, c.expected);
        }
        EXPECT_EQ(fast.CountEvents(), int(c.steps.size()));
        ExpectConsistent(fast);
        if (!withUndo) continue;
        ASSERT_TRUE(undoFast.Undo());
        EXPECT_TRUE(fast.IsEmpty());
        EXPECT_EQ(fast.GetTail(), nullptr);
        ASSERT_TRUE(undoFast.Redo());
        EXPECT_EQ(Order(fast, a.made), a.order);
        EXPECT_EQ(Describe(fast), a.text);
        ExpectConsistent(fast);
    }
}

INSTANTIATE_TEST_SUITE_P(Undo, StreamAppendTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithUndo" : "WithoutUndo"; });

}  // namespace stream_append_test
