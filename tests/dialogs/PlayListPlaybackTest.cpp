// List playback through real score views over a loopback port: the views
// report their runs to the player, the count-down between songs is the
// view's own, and a hand-driven clock times the engine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

#include "app/dialogs/PlayListBar.h"
#include "app/dialogs/PlayListFile.h"
#include "platform/core/ManualClock.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/sequencer/OneSynthSetup.h"
#include "tests/view/ScoreViewFixture.h"

namespace CX {
namespace playlistplaybacktest {

// The loopback output, the port setup and the log read in PitchesPlayed all go by this name, so
// they must agree.
constexpr char kPort[] = "Synth Port";

// Gives the player real score views. A View handle is the CQVView pointer that ShowPrepared
// returned, cast back in the other methods. The host owns the loaded views but not the port
// manager, which has to outlive them.
class ViewHost : public CPlayListHost {
public:
    explicit ViewHost(KE::CMidiPortManager& ports) : m_ports(ports) {}

    // Time stands still for the player here; the gap between songs is counted by the view's timer,
    // not by this value.
    std::int64_t Now() override { return 0; }
    // Just remembers the path. Loading happens in ShowPrepared, so a song that cannot be opened
    // shows up there as a null view, not as false here.
    bool Prepare(const QString& path) override {
        m_prepared = path;
        return true;
    }
    void DropPrepared() override { m_prepared.clear(); }
    View ShowPrepared() override {
        auto loaded = test::OpenView(m_prepared, QSize(600, 300), false);
        if (!loaded) return nullptr;
        loaded->WaitForLayout();
        // All views share one port manager, and with it one engine, so playback in any of them
        // shows in IsEnginePlaying.
        loaded->view->SetPortManager(&m_ports);
        // Taken before loaded is moved into the list. The move passes on ownership without moving
        // the view, so the pointer stays good as map key and as active view.
        CQVView* view = loaded->view.get();
        m_paths[view] = m_prepared;
        m_views.push_back(std::move(loaded));
        m_active = view;
        return view;
    }
    View FindViewOfPath(const QString& path) override {
        // An empty path matches no view, and case is ignored. The const_cast just undoes the const
        // of the map's key type; the views themselves are held as non-const.
        for (const auto& [view, shown] : m_paths)
            if (!path.isEmpty() && shown.compare(path, Qt::CaseInsensitive) == 0) return const_cast<CQVView*>(view);
        return nullptr;
    }
    bool ActivateView(View view) override {
        m_active = static_cast<CQVView*>(view);
        return true;
    }
    View ActiveView() override { return m_active; }
    bool IsEnginePlaying() override { return m_ports.GetEngine().IsPlaying(); }
    void StopPlayback(View view) override { static_cast<CQVView*>(view)->StopPlayback(false, false); }
    // Plays from tick 0 to the end of the song, whatever the player passes as second argument.
    void StartPlayback(View view, bool) override {
        static_cast<CQVView*>(view)->StartPlayback(0, CQVView::kSongEndTick, true);
    }
    void StartCountDown(View view, int milliseconds) override {
        static_cast<CQVView*>(view)->StartCountInTimer(milliseconds);
    }
    void CancelCountDown(View view) override { static_cast<CQVView*>(view)->CancelCountDown(); }
    void FocusView(View) override {}

    QString PathOf(const CQVView& view) const {
        auto it = m_paths.find(&view);
        return it == m_paths.end() ? QString() : it->second;
    }
    CQVView* Active() const { return m_active; }
    size_t ViewCount() const { return m_views.size(); }
    // Views still playing are stopped first, and pending events are handled while the views exist.
    // The path map goes with them, as its keys point to the destroyed views.
    void CloseAll() {
        for (auto& loaded : m_views)
            if (loaded->view->IsPlaying()) loaded->view->StopPlayback(true, false);
        QCoreApplication::processEvents();
        m_views.clear();
        m_paths.clear();
    }

private:
    KE::CMidiPortManager& m_ports;
    QString m_prepared;
    CQVView* m_active = nullptr;
    std::vector<std::unique_ptr<test::CLoadedView>> m_views;
    std::map<const CQVView*, QString> m_paths;
};

// Joins the real bar, player, views and engine in a loop: the player drives the views through
// ViewHost, and the views report back through the observer set in SetUp. Nothing sounds by itself;
// a test moves time on with PlayToEnd and fires the count-down timer by hand.
class PlayListPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_loopback.AddOutput(kPort, KE::EMidiPortKind::softwareSynth);
        m_clock.Set(50000);
        m_ports = std::make_unique<KE::CMidiPortManager>(KE::test::OneSynthSetup(kPort, true), &m_loopback, m_clock);
        // A wait in the port manager moves the manual clock on instead of blocking, so it takes no
        // real time.
        m_ports->SetSleep([this](DWORD ms) { m_clock.Advance(ms); });
        m_ports->OpenPorts();
        // Without the thread the engine ticks just when PlayToEnd calls TimerTick, which keeps the
        // order of events the same in each run.
        m_ports->GetEngine().SetTimerThread(false);
        m_host = std::make_unique<ViewHost>(*m_ports);
        const QString folder = m_dir.path();
        const int pitches[] = {60, 64, 67};
        // Three short songs: a measure of quarter notes on one pitch each.
        for (int i = 0; i < 3; ++i)
            test::WriteQuarterNotes(folder + QString("/Song%1.mid").arg(i + 1), std::vector<int>(4, pitches[i]));
        // Songs are stored without an ending; resolving them finds the .mid files written above.
        ASSERT_TRUE(CPlayListFile::Write(folder + "/Evening.ply", folder, {"Song1", "Song2", "Song3"}));
        CPlayListBar::SEnvironment env;
        // Settings go to a file in the temporary folder, so the tests neither read nor change the
        // user's own.
        env.store = CSettingsStore::AtFile((folder + "/settings.ini").toStdString());
        env.songsFolder = [folder] { return folder; };
        env.openSong = [this](const QString& path) {
            m_host->Prepare(path);
            return m_host->ShowPrepared() != nullptr;
        };
        m_bar = std::make_unique<CPlayListBar>(*m_host, env);
        // The observer is reached through the class, not through a view, so it also serves views
        // opened later and outlives the test unless TearDown empties it.
        CQVView::CPlayListObserver& observer = CQVView::PlayListObserver();
        observer.started = [this](CQVView& view, bool playList) {
            m_bar->Player().OnPlaybackStarted(m_host->PathOf(view), playList);
        };
        // A restart must not count as the user's stop, which would end the list, so the two are
        // reported to the player separately.
        observer.stopped = [this](CQVView&, bool restart) {
            if (restart)
                m_bar->Player().OnPlaybackRestarting();
            else
                m_bar->Player().OnPlaybackStoppedByUser();
        };
        observer.ended = [this](CQVView&) { m_bar->Player().OnPlaybackEnded(); };
    }

    void TearDown() override {
        // The order matters. The handlers capture this fixture and use the bar, so they go first
        // and stops made by CloseAll do not reach the player. The views go before the port manager
        // they point to.
        CQVView::PlayListObserver() = {};
        m_host->CloseAll();
        m_bar.reset();
        m_ports.reset();
    }

    // Runs the engine until it stops (or the time is up), as the idle loop and the timer thread do.
    void PlayToEnd(int maxMs = 20000) {
        KE::CRecPlayEngine& engine = m_ports->GetEngine();
        // One round is one millisecond on the manual clock, so maxMs limits song time, not real
        // time.
        for (int t = 0; t < maxMs && engine.IsPlaying(); ++t) {
            engine.Pump();
            m_clock.Advance(1);
            engine.TimerTick();
            if (t % 5 == 0) QCoreApplication::processEvents();
        }
        // Handling an event can post another, so several rounds are run to let the next song open
        // before the test looks.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // The pitches that sounded, in order, once each run.
    std::vector<int> PitchesPlayed() const {
        // Takes note-ons of channel 1; velocity 0 means note-off in MIDI and is left out. Repeats
        // of the last pitch are merged, so four notes on 60 and four on 64 give 60, 64.
        std::vector<int> pitches;
        for (const auto& m : m_loopback.GetSent(kPort))
            if (m.size() >= 3 && m[0] == 0x90 && m[2] != 0 && (pitches.empty() || pitches.back() != m[1]))
                pitches.push_back(m[1]);
        return pitches;
    }

    QTemporaryDir m_dir;
    CScriptedPrompt m_prompt;
    KE::CLoopbackMidiPortSystem m_loopback;
    CManualClock m_clock;
    std::unique_ptr<KE::CMidiPortManager> m_ports;
    std::unique_ptr<ViewHost> m_host;
    std::unique_ptr<CPlayListBar> m_bar;
};

TEST_F(PlayListPlaybackTest, ThreeSongsPlayInOrderWithCountedGaps) {
    // With looping off the list ends after the third song instead of starting again.
    static_cast<QCheckBox*>(m_bar->Control(CPlayListBar::kLoop))->setChecked(false);
    CPlayListPlayer& player = m_bar->Player();
    player.OnPlayOrStop();
    ASSERT_EQ(m_host->ViewCount(), 1u);
    ASSERT_TRUE(m_host->Active()->IsPlaying());
    EXPECT_EQ(m_bar->PlayButton()->text(), "Stop");
    for (int song = 2; song <= 3; ++song) {
        PlayToEnd();
        // The next song shows and counts the gap down in its view.
        ASSERT_EQ(m_host->ViewCount(), size_t(song)) << song;
        CQVView* next = m_host->Active();
        EXPECT_TRUE(next->IsTimerActive(104));
        // The count-down shows its first second as already gone when it starts, so the time is the
        // gap less 1000 ms.
        EXPECT_EQ(next->CountInTime(), CPlayListPlayer::kGapMs - 1000);
        EXPECT_FALSE(next->IsPlaying());
        // The list counts as playing during the gap although no view plays; that is what lets the
        // button stop it there.
        EXPECT_TRUE(player.IsListPlaying());
        while (next->IsTimerActive(104)) next->OnTimer(104);
        ASSERT_TRUE(next->IsPlaying()) << song;
    }
    PlayToEnd();
    EXPECT_FALSE(player.IsListPlaying());
    EXPECT_EQ(m_bar->PlayButton()->text(), "Play");
    // Each song was opened in a view of its own, and the earlier views stay open.
    EXPECT_EQ(m_host->ViewCount(), 3u);
    EXPECT_EQ(PitchesPlayed(), (std::vector<int>{60, 64, 67}));
    EXPECT_TRUE(m_prompt.Prompts().empty());
}

TEST_F(PlayListPlaybackTest, StopInTheGapCancelsTheCountDown) {
    CPlayListPlayer& player = m_bar->Player();
    player.OnPlayOrStop();
    // Returns with the first song over and the second one's view counting down.
    PlayToEnd();
    CQVView* next = m_host->Active();
    ASSERT_TRUE(next->IsTimerActive(104));
    // The same call that started the list stops it, here with no song sounding.
    player.OnPlayOrStop();
    EXPECT_FALSE(next->IsTimerActive(104));
    EXPECT_FALSE(player.IsListPlaying());
    EXPECT_FALSE(next->IsPlaying());
    // The second song was shown but never started, so its pitch 64 is missing from the log.
    EXPECT_EQ(PitchesPlayed(), std::vector<int>{60});
}

}  // namespace playlistplaybacktest
}  // namespace CX
