// The real program under Xvfb with the loopback MIDI ports: a play list of
// three short songs in the Songs folder of a fresh home plays through from
// the play-list bar's Play button, one song after another with the gap
// between them, and wraps round to the first (looping is on by default).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <vector>

#include "app/dialogs/PlayListFile.h"
#include "app/dialogs/PlayListPlayer.h"
#include "tests/view/EndToEndSession.h"

namespace CX {
namespace playlist_e2e {

// One track at 120 quarters a minute in 4/4: a measure of quarter notes on channel 1.
QByteArray QuarterNoteSong(const std::vector<int>& pitches) {
    QByteArray events("\x00\xFF\x51\x03\x07\xA1\x20\x00\xFF\x58\x04\x04\x02\x18\x08", 15);
    for (int pitch : pitches) {
        // 480 ticks as a variable-length delta: 0x83 0x60.
        const char note[] = {0, char(0x90), char(pitch), 80, char(0x83), 0x60, char(0x80), char(pitch), 0};
        events += QByteArray(note, sizeof note);
    }
    events += QByteArray("\x00\xFF\x2F\x00", 4);
    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk", 18);
    const quint32 size = quint32(events.size());
    for (int shift = 24; shift >= 0; shift -= 8) file += char((size >> shift) & 0xFF);
    return file + events;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

struct SNoteOn {
    qint64 ms = 0;
    int pitch = 0;
};

// The note-ons of the loopback log, the metronome's channel 10 left out.
std::vector<SNoteOn> ReadNoteOns(const CEndToEndSession& session) {
    std::vector<SNoteOn> ons;
    for (const CEndToEndSession::SSentMidi& m : session.SentMidi())
        if (m.IsNoteOn() && (m.status & 0x0f) != 9) ons.push_back({m.ms, m.data1});
    return ons;
}

// A stretch of note-ons from one song.
struct SSongRun {
    int song = -1;
    std::vector<int> pitches;
    qint64 first = 0, last = 0;
};

std::vector<SSongRun> SongRuns(const std::vector<SNoteOn>& ons, const std::vector<std::vector<int>>& songs) {
    std::vector<SSongRun> runs;
    for (const SNoteOn& on : ons) {
        int song = -1;
        for (size_t s = 0; s < songs.size(); ++s)
            if (std::find(songs[s].begin(), songs[s].end(), on.pitch) != songs[s].end()) song = int(s);
        if (song < 0) continue;
        if (runs.empty() || runs.back().song != song) runs.push_back({song, {}, on.ms, on.ms});
        runs.back().pitches.push_back(on.pitch);
        runs.back().last = on.ms;
    }
    return runs;
}

// The Play button's centre from the geometry file, once the bar lists `songs` rows.
QPoint PlayButtonPoint(const QString& geometry, int songs) {
    QFile file(geometry);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QRect play;
    int rows = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QList<QByteArray> f = raw.trimmed().split(' ');
        if (f.size() < 2 || f[0] != "playlist") continue;
        if (f[1] == "play" && f.size() == 6) play = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        if (f[1] == "song") ++rows;
    }
    return rows == songs && !play.isEmpty() ? play.center() : QPoint();
}

TEST(PlayListEndToEnd, ThreeSongsPlayInOrderWithTheGapAndWrapRound) {
    const QString cantrix = CEndToEndSession::BuiltProgram("../app/cantrix");
    if (!QFileInfo(cantrix).isExecutable()) GTEST_SKIP() << "the program is not built";
    CEndToEndSession session;
    if (!session.Unavailable().isEmpty()) GTEST_SKIP() << session.Unavailable().toStdString();

    // The fresh home's Songs folder, where the bar looks for play lists first.
    const QString folder = session.TempPath("home/Documents/Cantrix/Songs");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::vector<std::vector<int>> pitches = {{60, 62, 64, 65}, {67, 69, 71, 72}, {48, 50, 52, 53}};
    const QStringList names = {"Alpha", "Beta", "Gamma"};
    std::vector<QString> stored;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WriteBytes(folder + "/" + names[i] + ".mid", QuarterNoteSong(pitches[size_t(i)])));
        stored.push_back(folder + "/" + names[i]);
    }
    ASSERT_TRUE(CPlayListFile::Write(CPlayListFile::PlayListPath(folder, "Three"), folder, stored));

    const QString geometry = session.TempPath("geometry.txt");
    session.SetVariable("CANTRIX_TEST_GEOMETRY", geometry);
    ASSERT_TRUE(session.Start(cantrix, folder + "/Alpha.mid")) << session.Error().toStdString();
    ASSERT_FALSE(session.SettledPicture().isNull());

    // "qsj" shows the bar; the score view's next repaint reports its Play button.
    ASSERT_TRUE(session.Keys({"q", "s", "j"}));
    QElapsedTimer clock;
    clock.start();
    QPoint play;
    while ((play = PlayButtonPoint(geometry, 3)).isNull() && clock.elapsed() < 10000) QThread::msleep(50);
    ASSERT_FALSE(play.isNull()) << "no play-list bar with three songs in the geometry file";
    ASSERT_FALSE(session.SettledPicture().isNull());
    play = PlayButtonPoint(geometry, 3);
    ASSERT_TRUE(session.Click(play));

    // Three songs, then the first again: four runs, the last begun.
    clock.restart();
    std::vector<SSongRun> runs;
    while (clock.elapsed() < 30000) {
        runs = SongRuns(ReadNoteOns(session), pitches);
        if (runs.size() >= 4) break;
        QThread::msleep(100);
    }
    session.Stop();
    ASSERT_GE(runs.size(), 4u) << "runs heard: " << runs.size() << "\n" << session.Output().toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[size_t(i)].song, i) << "run " << i;
        EXPECT_EQ(runs[size_t(i)].pitches, pitches[size_t(i)]) << "run " << i;
    }
    EXPECT_EQ(runs[3].song, 0) << "the list did not wrap round to its first song";
    // Between songs the next one's view counts down the gap, showing its first
    // second at once: silence of the gap less a second at least, after the last
    // note-on (Qt's coarse timers may fire 5% early), where a song's own notes
    // come half a second apart.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_GE(runs[i].first - runs[i - 1].last, (CPlayListPlayer::kGapMs - 1000) * 95 / 100) << "before run " << i;
}

}  // namespace playlist_e2e
}  // namespace CX
