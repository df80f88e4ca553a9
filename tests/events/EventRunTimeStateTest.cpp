// Run-time state of events that is kept outside the stored fields: the time
// last played, the selection mark and the note-on's work record, beside the
// small fields that share their word.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "scrivel/events/EventControlChange.h"
#include "scrivel/events/EventNoteOff.h"
#include "scrivel/events/EventNoteOn.h"
#include "scrivel/events/EventStream.h"

using namespace KE;

TEST(EventRunTimeState, LastPlayedIsPerEventAndGoesWithTheEvent) {
    CEventStream stream{nullptr, nullptr};
    auto* a = new CEventControlChange(nullptr, &stream, 0, 7, 100, true);
    auto* b = new CEventControlChange(nullptr, &stream, 10, 7, 90, true);
    EXPECT_EQ(a->GetLastPlayed(), 0);
    a->SetLastPlayed(-5);
    a->SetLastPlayed(1234);
    b->SetLastPlayed(0);
    EXPECT_EQ(a->GetLastPlayed(), 1234);
    EXPECT_EQ(b->GetLastPlayed(), 0);

    // The pool hands a freed slot out again: the next event of the size may
    // sit where `a` was, and must not see its time.
    a->Delete(nullptr);
    std::vector<CMidiEvent*> fresh;
    for (int i = 0; i < 8; ++i) fresh.push_back(new CEventControlChange(nullptr, &stream, 20 + i, 7, 1, true));
    for (CMidiEvent* e : fresh) EXPECT_EQ(e->GetLastPlayed(), 0);
    EXPECT_EQ(b->GetLastPlayed(), 0);
}

TEST(EventRunTimeState, LastPlayedSetOnAnotherThreadIsSeen) {
    CEventStream stream{nullptr, nullptr};
    std::vector<CMidiEvent*> events;
    for (int i = 0; i < 64; ++i) events.push_back(new CEventControlChange(nullptr, &stream, i, 7, 1, true));
    std::thread player([&] {
        for (size_t i = 0; i < events.size(); i += 2) events[i]->SetLastPlayed(int(i) + 1);
    });
    player.join();
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]->GetLastPlayed(), i % 2 ? 0 : int(i) + 1) << i;
}

TEST(EventRunTimeState, SelectionMarkIsZeroOrOneAndLeavesTheSmallFieldsAlone) {
    CEventStream stream{nullptr, nullptr};
    auto* on = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 127, 0, 1, true);
    auto* off = new CEventNoteOff(nullptr, on, &stream, 480, true, 0);
    for (std::int32_t flag : {1, 0, 2, -1, 0}) {
        on->SetSelected(flag);
        off->SetSelected(flag);
        on->SetLastPlayed(flag);
        EXPECT_EQ(on->GetSelected(), flag ? 1 : 0);
        EXPECT_EQ(off->GetSelected(), flag ? 1 : 0);
        EXPECT_EQ(on->GetLastPlayed(), flag);
    }
    EXPECT_EQ(on->GetPitch(), 127);
    EXPECT_EQ(on->GetVelocity(), 1);
    EXPECT_EQ(off->GetReleaseVelocity(), 0);
    EXPECT_EQ(on->GetOffVelocity(), 0);
    EXPECT_EQ(CEventNoteOff().GetReleaseVelocity(), 64);
}

TEST(EventRunTimeState, WorkNoteIsZeroUntilSetAndAfterClearing) {
    CEventStream stream{nullptr, nullptr};
    auto* on = new CEventNoteOn(nullptr, &stream, nullptr, nullptr, 60, 0, 100, true);
    EXPECT_EQ(on->GetWorkStart(), 0);
    EXPECT_EQ(on->GetWorkEnd(), 0);
    on->SetWorkStart(5);
    on->SetWorkEnd(9);
    EXPECT_EQ(on->GetWorkNote()->workEnd, 9);
    on->ClearWorkNote();
    EXPECT_EQ(on->GetWorkStart(), 0);
    EXPECT_EQ(on->GetWorkEnd(), 0);

    auto* given = new CWorkNote;
    given->workStart = 3;
    given->workEnd = 4;
    on->SetWorkNote(given);
    EXPECT_EQ(on->GetWorkStart(), 3);
    EXPECT_EQ(on->GetWorkEnd(), 4);
    on->SetWorkNote(nullptr);
    EXPECT_EQ(on->GetWorkEnd(), 0);
    // Pitch and velocity share the word with the record's neighbours.
    EXPECT_EQ(on->GetPitch(), 60);
    EXPECT_EQ(on->GetVelocity(), 100);
}
