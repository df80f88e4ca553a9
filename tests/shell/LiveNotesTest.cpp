// Live MIDI notes: the engine posts them to the last listener registered,
// which passes them on to the others; the recording window drains the
// input ring.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>
#include <vector>

#include "app/shell/HostMidiProcedures.h"
#include "app/shell/LiveNoteReceiver.h"
#include "app/shell/MidiInputNotificationWnd.h"
#include "app/shell/QVApp.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/MidiMessageBuilder.h"
#include "scrivel/sequencer/MidiInQueue.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"

namespace CX {
namespace {

struct Note {
    int direction;
    int status;
    int channel;
    int key;
    int velocity;
    bool operator==(const Note&) const = default;
};

class Listener : public CMidiNoteOnOffIndicatorWnd {
public:
    Listener() : receiver(this) {}
    void OnMidiNote(int direction, WPARAM, int status, int channel, int key, int velocity) override {
        notes.push_back({direction, status, channel, key, velocity});
    }
    HWND GetListenerWindow() const override { return receiver.GetSafeHwnd(); }

    CLiveNoteReceiver receiver;
    std::vector<Note> notes;
};

class LiveNotesTest : public ::testing::Test {
protected:
    void Feed(std::vector<unsigned char> bytes) {
        app.GetMidiProcedures()->OnMidiIn(1, bytes.data(), bytes.size());
        QCoreApplication::processEvents();
    }
    HWND NotifyWindow() const { return app.GetMidiProcedures()->GetLiveNoteWindow(); }

    CQVApp app;
};

TEST_F(LiveNotesTest, TheLastListenerHearsTheEngineAndPassesNotesOn) {
    Listener a, b;
    app.AddMidiNoteListener(&a);
    app.AddMidiNoteListener(&b);
    app.AddMidiNoteListener(&b);  // listed once
    EXPECT_EQ(app.GetMidiNoteListenerCount(), 2);
    EXPECT_EQ(NotifyWindow(), b.GetListenerWindow());

    // A note-on of channel 10 reaches B from the engine, and A through B.
    Feed({0x99, 38, 100});
    const Note drum{0, 0x90, 9, 38, 100};
    EXPECT_EQ(b.notes, std::vector<Note>{drum});
    EXPECT_EQ(a.notes, std::vector<Note>{drum});

    // Closing B hands the engine's notes to A, and A hears them once.
    app.RemoveMidiNoteListener(&b);
    EXPECT_EQ(NotifyWindow(), a.GetListenerWindow());
    a.notes.clear();
    b.notes.clear();
    Feed({0x80, 60, 0});
    EXPECT_EQ(a.notes, std::vector<Note>{Note({0, 0x80, 0, 60, 0})});
    EXPECT_TRUE(b.notes.empty());

    app.RemoveMidiNoteListener(&a);
    EXPECT_EQ(NotifyWindow(), nullptr);
    EXPECT_EQ(app.GetMidiNoteListenerCount(), 0);
}

TEST_F(LiveNotesTest, OnlyNotesReachTheNoteOperation) {
    Listener a, b;
    app.AddMidiNoteListener(&a);
    app.AddMidiNoteListener(&b);
    // A control change and a program change posted as live input.
    PostMessage(b.GetListenerWindow(), kMsgLiveNoteIn, 1, 0xB0 | 7 << 8 | 90 << 16);
    PostMessage(b.GetListenerWindow(), kMsgLiveNoteIn, 1, 0xC3 | 5 << 8);
    // A note sent out counts as output.
    PostMessage(b.GetListenerWindow(), kMsgLiveNoteOut, 7, 0x92 | 64 << 8 | 80 << 16);
    QCoreApplication::processEvents();
    const Note sent{1, 0x90, 2, 64, 80};
    EXPECT_EQ(b.notes, std::vector<Note>{sent});
    EXPECT_EQ(a.notes, std::vector<Note>{sent});
    app.RemoveMidiNoteListener(&a);
    app.RemoveMidiNoteListener(&b);
}

TEST(LiveNotesRingTest, EntriesBeforeTheCountInAreDroppedAndNewNotesDrawn) {
    KE::CTrack take(nullptr, nullptr, false);
    const DWORD early = 0x90 | 61 << 8 | 90 << 16, onTime = 0x90 | 62 << 8 | 90 << 16;
    // The ring as the engine leaves it during a count-in.
    std::deque<KE::CMidiInQueue::SEntry> ring = {
        {-961, early, 0},       {-960, onTime, 0},       {-500, 0xB0 | 64 << 8 | 127 << 16, 0},
        {0, 0x80 | 62 << 8, 0}, {10, 0x90 | 64 << 8, 0},  // a note-on of velocity 0 ends a note
    };
    auto takeEntry = [&ring](std::int32_t& tick, DWORD& message, DWORD& extra) {
        if (ring.empty()) return false;
        tick = ring.front().tick;
        message = ring.front().message;
        extra = ring.front().extra;
        ring.pop_front();
        return true;
    };
    std::vector<std::pair<int, DWORD>> drawn;
    CMidiInputNotificationWnd window(takeEntry,
                                     std::make_unique<KE::CMidiMessageBuilder>(take.GetEventStream(), 1, 1.0),
                                     [&](int tick, DWORD message) { drawn.emplace_back(tick, message); });
    EXPECT_EQ(window.objectName(), QStringLiteral("MidiNotify"));
    ASSERT_TRUE(PostMessage(window.GetSafeHwnd(), CMidiInputNotificationWnd::kMsgMidiInputData, 0, 0));
    QCoreApplication::processEvents();

    EXPECT_TRUE(ring.empty());
    // Only the kept note-on is drawn; the take holds what was played.
    EXPECT_EQ(drawn, (std::vector<std::pair<int, DWORD>>{{-960, onTime}}));
    EXPECT_FALSE(take.GetEventStream()->IsEmpty());
}

}  // namespace
}  // namespace CX
