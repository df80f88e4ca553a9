#pragma once
// The generated song read as the program reads it, in a shown window view
// that edits through the edit cycle: what the edit benchmarks time against.
#include <cstdio>
#include <memory>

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

}  // namespace benchview
