// Walks that start near the work rather than at a stream's ends: a note placed
// from a hint lands where the walk from the tail would put it, and range
// walks that start from the tail find the first event of the range's tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"

using namespace KE;

namespace stream_hint_test {

// "n<pitch>@tick" for notes, "c<value>@tick" for controllers, in stream order.
std::string Order(const CEventStream& stream) {
    std::string text;
    for (const CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) {
        if (!text.empty()) text += ' ';
        if (p->IsNoteOn())
            text += "n" + std::to_string(static_cast<const CEventNoteOn*>(p)->GetPitch());
        else if (p->IsNoteOff())
            text += "f" + std::to_string(static_cast<const CEventNoteOff*>(p)->GetNoteOn()->GetPitch());
        else
            text += "c" + std::to_string(static_cast<const CEventControlChange*>(p)->GetValue());
        text += "@" + std::to_string(p->GetTick());
    }
    return text;
}

std::vector<CMidiEvent*> Events(const CEventStream& stream) {
    std::vector<CMidiEvent*> all;
    for (CMidiEvent* p = stream.GetHead(); p; p = p->GetNext()) all.push_back(p);
    return all;
}

}  // namespace stream_hint_test

using namespace stream_hint_test;

TEST(StreamHint, ACopyPlacedFromAnyHintLandsWhereTheTailWalkPutsIt) {
    // Ticks repeat often, notes and controllers mixed, so that both steps of
    // the walk (past later ticks, then back over the tick's notes) matter.
    CEventStream tail(nullptr, nullptr), near(nullptr, nullptr);
    CEventStream source(nullptr, nullptr);
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < 120; ++i) {
        const auto tick = std::int32_t(next(12) * 240);
        if (next(3) == 0) {
            new CEventControlChange(nullptr, &source, tick, 7, i, true);
        } else {
            auto* on = new CEventNoteOn(nullptr, &source, nullptr, nullptr, i, tick, 100, true);
            new CEventNoteOff(nullptr, on, &source, tick + std::int32_t(next(3) * 240), true, 64);
        }
    }
    // Every source event is cloned into both streams: from the tail into one,
    // and from an event chosen anywhere in the other.
    std::map<CMidiEvent*, std::pair<CMidiEvent*, CMidiEvent*>> copies;
    for (CMidiEvent* p = source.GetHead(); p; p = p->GetNext()) {
        const std::vector<CMidiEvent*> events = Events(near);
        CMidiEvent* hint = events.empty() ? nullptr : events[next(std::uint32_t(events.size()))];
        CMidiEvent* a = p->Clone(nullptr, &tail, 0);
        // A controller's copy would replace one at its tick: only notes go by the hint.
        CMidiEvent* b = p->IsNote() ? p->CopyInto(nullptr, &near, 0, hint, nullptr) : p->Clone(nullptr, &near, 0);
        copies[p] = {a, b};
    }
    // Paired, so that the order text can name the note-offs.
    for (auto& [p, copy] : copies) {
        if (!p->IsNoteOn()) continue;
        const auto& off = copies.at(static_cast<CEventNoteOn*>(p)->GetNoteOff());
        static_cast<CEventNoteOn*>(copy.first)->Pair(static_cast<CEventNoteOff*>(off.first));
        static_cast<CEventNoteOn*>(copy.second)->Pair(static_cast<CEventNoteOff*>(off.second));
    }
    ASSERT_EQ(tail.CountEvents(), source.CountEvents());
    EXPECT_EQ(Order(near), Order(tail));
}

TEST(StreamHint, RangeWalksFromTheTailStartAtTheFirstEventOfTheTick) {
    // The range starts in the stream's later half: the walk comes from the
    // tail, and must not begin partway through the events at the start tick.
    for (bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "copy");
        CEventStream stream(nullptr, nullptr);
        for (int i = 0; i < 10; ++i) new CEventControlChange(nullptr, &stream, i * 480, 10, i, true);
        auto* on = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 60, 3840, 100, true);
        new CEventNoteOff(nullptr, on, &stream, 4320, true, 64);
        if (deleting) {
            stream.DeleteRange(nullptr, 3840, 4320, false, false);
            EXPECT_EQ(Order(stream), "c0@0 c1@480 c2@960 c3@1440 c4@1920 c5@2400 c6@2880 c7@3360 c9@4320");
        } else {
            CEventStream copy(nullptr, nullptr);
            copy.CopyRange(nullptr, nullptr, &stream, false, 3840, 4320, 0, nullptr);
            EXPECT_EQ(Order(copy), "c8@0 n60@0 f60@480");
        }
    }
}
