#pragma once
// The generated song in the product's frame with the program's edit tools
// attached (the program's, or those of the factory given), shown and laid
// out: what the tool benchmarks time against.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchViewSteps.h"
#include "GeneratedViewSong.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/QVApp.h"
#include "app/shell/StandInSongDocument.h"
#include "app/tools/ToolFactory.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/chords/ChordLayer.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/score/Score.h"
#include "scrivel/symbols/SymbolsLayer.h"

namespace benchview {

struct CToolBenchWorld {
    // The application and the layers come before the frame's widgets.
    bool prepared = [] {
        EnsureApplication();
        KE::RegisterEngraveDrawLayer();
        KE::RegisterSymbolsLayer();
        KE::RegisterChordLayer();
        return true;
    }();
    std::unique_ptr<KE::CSong> song;
    CX::CQVApp app;
    CX::CCantrixMainFrame frame;
    CX::CCantrixView* view = nullptr;
    std::unique_ptr<CX::CToolMgr> tools;

    explicit CToolBenchWorld(const char* benchName, const CX::CToolMgr::CToolFactory& factory = &CX::MakeProgramTool) {
        const KE::CEngineResult read = CX::CStandInSongDocument::ReadMidiSong(MidiFile(), song);
        if (!read.ok || !song) std::fprintf(stderr, "%s: %s\n", benchName, read.Text().c_str());
        view = new CX::CCantrixView(nullptr, song.get());
        view->SetLayoutNotifyWindow(nullptr);
        frame.resize(1000, 800);
        frame.AddChild(view)->showMaximized();
        view->OnInitialUpdate();
        view->GetScore()->WaitForLayout();
        view->JoinEditCycle();
        tools = std::make_unique<CX::CToolMgr>(frame, factory);
        tools->AttachView(view);
        frame.show();
        WaitUntilExposed(frame);
    }
    void Settle() { benchview::Settle(*view); }
    void Undo() { benchview::Undo(*view); }
    std::vector<std::uint8_t> SongBytes() const { return benchview::SongBytes(*song); }
};

}  // namespace benchview
