// List playback on the 32-page generated song of bench_view, read in the
// background while the song before it played: the end of that song until
// the next one is shown counting the gap down, and the end of the gap until
// its first note-on leaves the (loopback) port. Run it on a core of its own:
// taskset -c 0 build/.../bench_playlist
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "GeneratedViewSong.h"
#include "app/dialogs/PlayListBar.h"
#include "app/dialogs/PlayListFile.h"
#include "app/view/CantrixView.h"
#include "app/view/SongLoader.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/score/Score.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Song.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/sequencer/OneSynthSetup.h"

namespace {

// The loopback output, the device set-up and NoteSent() all use this one name: the port that is
// opened has to be the port whose messages are searched.
const char kBenchPort[] = "Synth Port";

// Shows prepared songs in plain views that play to the loopback port.
class CBenchHost : public CX::CPlayListHost {
public:
    explicit CBenchHost(KE::CMidiPortManager& ports) : m_ports(ports) {}
    // The clock stands still, so no time passes for the player between calls, however long an
    // iteration takes.
    std::int64_t Now() override { return 0; }
    // Starts the read and returns true at once, without waiting for it; FinishLoad() does the
    // waiting. A second call replaces the loader held from the first.
    bool Prepare(const QString& path) override {
        m_loader = CX::CSongLoader::Start(path, 1000, 800);
        m_path = path;
        return true;
    }
    void DropPrepared() override { m_loader.reset(); }
    // Turns the finished read into a visible view, or returns null if nothing was prepared. The
    // loader's score is discarded and the view's own layout is waited for, so when this runs in a
    // timed stretch that layout is part of the figure.
    View ShowPrepared() override {
        if (!m_loader) return nullptr;
        m_loader->TakeScore().reset();
        // The host owns the song, since the view gets only a raw pointer. Growth of the vector
        // moves the owning pointers, not the songs, so earlier views stay valid.
        songs.push_back(m_loader->TakeSong());
        m_loader.reset();
        auto view = std::make_unique<CX::CCantrixView>(nullptr, songs.back().get());
        view->SetLayoutNotifyWindow(nullptr);
        view->SetPortManager(&m_ports);
        view->resize(1000, 800);
        view->show();
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        views.push_back(std::move(view));
        shown = views.back().get();
        return shown;
    }
    View FindViewOfPath(const QString&) override { return nullptr; }
    bool ActivateView(View) override { return true; }
    View ActiveView() override { return shown; }
    bool IsEnginePlaying() override { return m_ports.GetEngine().IsPlaying(); }
    // The cast relies on the player handing back only views it got from this host, which are all
    // CCantrixView objects.
    void StopPlayback(View view) override { static_cast<CX::CQVView*>(view)->StopPlayback(true, false); }
    void StartPlayback(View view, bool) override {
        static_cast<CX::CQVView*>(view)->StartPlayback(0, CX::CQVView::kSongEndTick, true);
    }
    void StartCountDown(View view, int milliseconds) override {
        static_cast<CX::CQVView*>(view)->StartCountInTimer(milliseconds);
    }
    void CancelCountDown(View view) override { static_cast<CX::CQVView*>(view)->CancelCountDown(); }
    void FocusView(View) override {}

    // Waits for the background read, as the song before would have.
    void FinishLoad() {
        if (m_loader) m_loader->Finish(false);
    }
    // Ends playback, then delivers pending events while the views still exist, then deletes the
    // views before the songs they point to. Clearing `shown` lets a benchmark tell a newly shown
    // view from an old one.
    void Close() {
        for (auto& view : views)
            if (view->IsPlaying()) view->StopPlayback(true, false);
        QCoreApplication::processEvents();
        views.clear();
        songs.clear();
        shown = nullptr;
    }

    // Borrowed from `views`; null until a song is shown and again after Close().
    CX::CQVView* shown = nullptr;
    std::vector<std::unique_ptr<KE::CSong>> songs;
    std::vector<std::unique_ptr<CX::CCantrixView>> views;

private:
    KE::CMidiPortManager& m_ports;
    std::unique_ptr<CX::CSongLoader> m_loader;
    QString m_path;
};

// Members are built on the ones above them: the manager uses the loopback system, the host the
// manager, the bar the host. Reverse destruction depends on this declaration order.
struct CBenchList {
    QTemporaryDir dir;
    KE::CLoopbackMidiPortSystem loopback;
    std::unique_ptr<KE::CMidiPortManager> ports;
    std::unique_ptr<CBenchHost> host;
    std::unique_ptr<CX::CPlayListBar> bar;

    CBenchList() {
        benchview::EnsureApplication();
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        loopback.AddOutput(kBenchPort, KE::EMidiPortKind::softwareSynth);
        ports = std::make_unique<KE::CMidiPortManager>(KE::test::OneSynthSetup(kBenchPort), &loopback);
        ports->OpenPorts();
        host = std::make_unique<CBenchHost>(*ports);
        const QString folder = dir.path();
        QFile::copy(QString::fromStdString(benchview::MidiFile()), folder + "/Long.mid");
        QFile::copy(QString::fromStdString(benchview::MidiFile()), folder + "/Before.mid");
        CX::CPlayListFile::Write(folder + "/Bench.ply", folder, {"Before", "Long"});
        CX::CPlayListBar::SEnvironment env;
        // The settings go to a file in the temporary folder, so values stored elsewhere do not
        // enter the run.
        env.store = CSettingsStore::AtFile((folder + "/settings.ini").toStdString());
        env.songsFolder = [folder] { return folder; };
        bar = std::make_unique<CX::CPlayListBar>(*host, env);
        static_cast<QCheckBox*>(bar->Control(CX::CPlayListBar::kLoop))->setChecked(false);
    }
    ~CBenchList() {
        host->Close();
        bar.reset();
    }
    // "Before" has played and ended; "Long" was read meanwhile.
    void EndOfTheSongBefore() {
        // Nothing is really played: the player is only told that song 0 started and is given one
        // timer call, and FinishLoad() then completes whatever read has begun.
        CX::CPlayListPlayer& player = bar->Player();
        bar->SelectSong(0);
        player.OnPlaybackStarted(bar->ResolveSongPath("Before", false), true);
        player.OnTimer();
        host->FinishLoad();
    }
    // A note-on with velocity 0 means note-off in MIDI, so it does not count: 0x93 60 80 does,
    // 0x93 60 0 does not.
    bool NoteSent() const {
        for (const auto& m : loopback.GetSent(kBenchPort))
            if (m.size() >= 3 && (m[0] & 0xf0) == 0x90 && m[2] != 0) return true;
        return false;
    }
};

CBenchList& List() {
    // Allocated once and never deleted, so no widgets are torn down during static destruction at
    // exit.
    static CBenchList* list = new CBenchList;
    return *list;
}

void BM_SongEndToNextSongCountingDown(benchmark::State& state) {
    CBenchList& list = List();
    for (auto _ : state) {
        state.PauseTiming();
        list.host->Close();
        list.EndOfTheSongBefore();
        state.ResumeTiming();
        // The only call timed: the views were closed before it, so a non-null `shown` afterwards
        // proves that this call showed the next song.
        list.bar->Player().OnPlaybackEnded();
        if (!list.host->shown || !list.host->shown->IsTimerActive(104)) state.SkipWithError("no count-down");
    }
}
BENCHMARK(BM_SongEndToNextSongCountingDown)->Unit(benchmark::kMillisecond);

void BM_GapEndToFirstNote(benchmark::State& state) {
    CBenchList& list = List();
    for (auto _ : state) {
        state.PauseTiming();
        list.host->Close();
        list.EndOfTheSongBefore();
        list.bar->Player().OnPlaybackEnded();
        CX::CQVView* view = list.host->shown;
        if (!view) {
            state.SkipWithError("no view");
            break;
        }
        while (view->CountInTime() > 1000) view->OnTimer(104);
        // Messages left from an earlier iteration would satisfy NoteSent() at once and end the
        // measurement too early.
        list.loopback.ClearSent();
        state.ResumeTiming();
        // The count-down was stepped by hand, untimed, to 1000 ms or less, so that this tick can
        // end it. The engine is then pumped on this thread without sleeping, which keeps any
        // polling interval out of the time.
        view->OnTimer(104);
        while (!list.NoteSent()) list.ports->GetEngine().Pump();
    }
}
BENCHMARK(BM_GapEndToFirstNote)->Unit(benchmark::kMillisecond);

}  // namespace
