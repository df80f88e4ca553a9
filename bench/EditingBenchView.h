#pragma once
// The generated song read as the program reads it, in a shown window view
// that edits through the edit cycle: what the edit benchmarks time against.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchViewSteps.h"
#include "GeneratedViewSong.h"
#include "app/shell/StandInSongDocument.h"
#include "app/view/CantrixView.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace benchview {

inline std::unique_ptr<CX::CCantrixView> OpenEditingView(const char* benchName, std::unique_ptr<KE::CSong>& song) {
    EnsureApplication();
    KE::RegisterEngraveDrawLayer();
    KE::RegisterSymbolsLayer();
    KE::RegisterChordLayer();
    const KE::CEngineResult read = CX::CStandInSongDocument::ReadMidiSong(MidiFile(), song);
    if (!read.ok || !song) std::fprintf(stderr, "%s: %s\n", benchName, read.Text().c_str());
    auto view = std::make_unique<CX::CCantrixView>(nullptr, song.get());
    view->SetLayoutNotifyWindow(nullptr);
    view->resize(1000, 800);
    view->show();
    WaitUntilExposed(*view);
    view->OnInitialUpdate();
    view->GetScore()->WaitForLayout();
    view->JoinEditCycle();
    return view;
}

// The song and its editing view, with the steps the benchmarks take on it.
struct CEditingBench {
    std::unique_ptr<KE::CSong> song;
    std::unique_ptr<CX::CCantrixView> view;

    explicit CEditingBench(const char* benchName) : view(OpenEditingView(benchName, song)) {}
    void Settle() { benchview::Settle(*view); }
    void Undo() { benchview::Undo(*view); }
    std::vector<std::uint8_t> SongBytes() const { return benchview::SongBytes(*song); }
};

}  // namespace benchview
