// The real program plays under a real X server with the loopback MIDI
// ports, which log what it sends: Space plays the first measure's notes in
// order and Space again stops with nothing left sounding.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <map>
#include <utility>
#include <vector>

#include "tests/view/EndToEndSession.h"
#include "tests/view/LongSongRun.h"

namespace CX {
namespace playback_e2e {

using SSentMessage = CEndToEndSession::SSentMidi;

// The note-ons of the song's two channels (the clicks have their own).
std::vector<SSentMessage> SongNoteOns(const std::vector<SSentMessage>& sent) {
    std::vector<SSentMessage> ons;
    for (const SSentMessage& m : sent)
        if (m.IsNoteOn() && (m.status & 0x0f) <= 1) ons.push_back(m);
    return ons;
}

// Notes still on at the end of the log: a note-off or the channel's
// all-notes-off or all-sound-off ends them.
int StillSounding(const std::vector<SSentMessage>& sent) {
    std::map<std::pair<int, int>, int> on;
    for (const SSentMessage& m : sent) {
        const int channel = m.status & 0x0f;
        if (m.IsNoteOn()) ++on[{channel, m.data1}];
        const bool off = (m.status & 0xf0) == 0x80 || ((m.status & 0xf0) == 0x90 && m.data2 == 0);
        if (off && on[{channel, m.data1}] > 0) --on[{channel, m.data1}];
        if ((m.status & 0xf0) == 0xb0 && (m.data1 == 123 || m.data1 == 120))
            for (auto& [key, count] : on)
                if (key.first == channel) count = 0;
    }
    int sounding = 0;
    for (const auto& entry : on) sounding += entry.second;
    return sounding;
}

TEST(PlaybackEndToEnd, SpacePlaysTheFirstMeasureInOrderAndSpaceStopsAll) {
    CLongSongRun run;
    ASSERT_NO_FATAL_FAILURE(run.Open(false));
    if (IsSkipped()) return;
    CEndToEndSession& session = *run.session;
    ASSERT_NO_FATAL_FAILURE(run.StartOnSong());

    ASSERT_TRUE(session.Keys({"space"}));
    QElapsedTimer clock;
    clock.start();
    while (SongNoteOns(session.SentMidi()).size() < 6 && clock.elapsed() < 20000) QThread::msleep(50);
    ASSERT_TRUE(session.Keys({"space"}));
    // Stopped, the log stops growing.
    std::vector<SSentMessage> sent;
    for (size_t before = 0; clock.elapsed() < 30000; before = sent.size()) {
        QThread::msleep(700);
        sent = session.SentMidi();
        if (sent.size() == before) break;
    }
    const std::vector<SSentMessage> ons = SongNoteOns(sent);
    ASSERT_GE(ons.size(), 6u) << session.Output().toStdString();
    // The first measure: the melody's quarters C E G B over the bass's halves C D.
    std::vector<int> melody, bass;
    for (const SSentMessage& m : ons) ((m.status & 0x0f) == 0 ? melody : bass).push_back(m.data1);
    melody.resize(4);
    bass.resize(2);
    EXPECT_EQ(melody, (std::vector<int>{60, 64, 67, 71}));
    EXPECT_EQ(bass, (std::vector<int>{48, 50}));
    EXPECT_EQ(StillSounding(sent), 0) << "Space stopped with notes still on";
}

}  // namespace playback_e2e
}  // namespace CX
