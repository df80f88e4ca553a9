// The real program plays under a real X server with the loopback MIDI
// ports, which log what it sends: Space plays the first measure's notes in
// order and Space again stops with nothing left sounding.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <map>
#include <vector>

#include "tests/view/EndToEndSession.h"

namespace CX {
namespace playback_e2e {

struct SSentMessage {
    int status = 0, data1 = 0, data2 = 0;
};

// The messages of the program's loopback log, in the order sent.
std::vector<SSentMessage> ReadSent(const QString& path) {
    std::vector<SSentMessage> sent;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return sent;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3) continue;
        const QList<QByteArray> bytes = fields[2].split(' ');
        if (bytes.size() < 3) continue;
        sent.push_back({bytes[0].toInt(), bytes[1].toInt(), bytes[2].toInt()});
    }
    return sent;
}

bool IsNoteOn(const SSentMessage& m) { return (m.status & 0xf0) == 0x90 && m.data2 > 0; }

// The note-ons of the song's two channels (the clicks have their own).
std::vector<SSentMessage> SongNoteOns(const std::vector<SSentMessage>& sent) {
    std::vector<SSentMessage> ons;
    for (const SSentMessage& m : sent)
        if (IsNoteOn(m) && (m.status & 0x0f) <= 1) ons.push_back(m);
    return ons;
}

// Notes still on at the end of the log: a note-off or the channel's
// all-notes-off or all-sound-off ends them.
int StillSounding(const std::vector<SSentMessage>& sent) {
    std::map<std::pair<int, int>, int> on;
    for (const SSentMessage& m : sent) {
        const int channel = m.status & 0x0f;
        if (IsNoteOn(m)) ++on[{channel, m.data1}];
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
    const QString cantrix = CEndToEndSession::BuiltProgram("../app/cantrix");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built";
    CEndToEndSession session;
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();
    const QString midi = session.TempPath("long.mid");
    ASSERT_TRUE(CEndToEndSession::WriteLongSong(midi));
    ASSERT_TRUE(session.Start(cantrix, midi)) << session.Error().toStdString();
    ASSERT_FALSE(session.SettledPicture().isNull());

    ASSERT_TRUE(session.Keys({"space"}));
    QElapsedTimer clock;
    clock.start();
    while (SongNoteOns(ReadSent(session.MidiLogPath())).size() < 6 && clock.elapsed() < 20000) QThread::msleep(50);
    ASSERT_TRUE(session.Keys({"space"}));
    // Stopped, the log stops growing.
    std::vector<SSentMessage> sent;
    for (size_t before = 0; clock.elapsed() < 30000; before = sent.size()) {
        QThread::msleep(700);
        sent = ReadSent(session.MidiLogPath());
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
