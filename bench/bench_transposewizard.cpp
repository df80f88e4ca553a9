// The transpose wizard and the piano reduction on the 32-page generated song
// of bench_view: every staff transposed up two half-steps through the
// wizard's Finish until the view has repainted, and a piano reduction of the
// song's 4 staves; each step undone between runs. Run it on a core of its
// own: taskset -c 0 build/.../bench_transposewizard
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "EditingBenchView.h"
#include "GeneratedViewSong.h"
#include "app/dialogs/PianoReduction.h"
#include "app/dialogs/TransposeWizard.h"
#include "app/view/CantrixView.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "undo/UndoManager.h"

namespace {

struct CTransposeBench : benchview::CEditingBench {
    CTransposeBench() : CEditingBench("bench_transposewizard") {}

    // The name of the step undo would take back; empty when none.
    std::string UndoName() {
        char name[128] = {};
        return song->GetActiveUndoManager()->GetUndoName(name, sizeof name) < 0 ? std::string() : std::string(name);
    }
    std::vector<KE::CTrack*> Staves() {
        std::vector<KE::CTrack*> tracks;
        KE::CTrackList* list = song->GetTrackList();
        for (KE::POSITION pos = list->GetHeadPosition(); pos;)
            if (KE::CTrack* t = list->GetNext(pos); !t->IsConductor()) tracks.push_back(t);
        return tracks;
    }
};

CTransposeBench& Bench() {
    static CTransposeBench bench;
    return bench;
}

void BM_TransposeEveryStaffUntilRepainted(benchmark::State& state) {
    CTransposeBench& b = Bench();
    for (auto _ : state) {
        CX::CTransposeWizard wizard(*b.view, true);
        wizard.show();
        wizard.next();
        CX::CTransposeActualPitchesPage& page = *wizard.ActualPage();
        page.UpButton()->setChecked(true);
        page.HalfStepsEdit()->setText("2");
        wizard.accept();
        b.Settle();
        state.PauseTiming();
        if (b.UndoName() != CX::CTransposeActualPitchesPage::kTransposeEdit)
            std::fprintf(stderr, "bench_transposewizard: the wizard made no step\n");
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TransposeEveryStaffUntilRepainted)->Unit(benchmark::kMillisecond);

void BM_PianoReductionOfFourStaves(benchmark::State& state) {
    CTransposeBench& b = Bench();
    const std::vector<KE::CTrack*> staves = b.Staves();
    if (staves.size() != 4) std::fprintf(stderr, "bench_transposewizard: %zu staves\n", staves.size());
    for (auto _ : state) {
        if (!CX::CPianoReduction::Reduce(*b.view, staves) || b.UndoName() != CX::CPianoReduction::kEditName)
            std::fprintf(stderr, "bench_transposewizard: no reduction\n");
        b.Settle();
        state.PauseTiming();
        b.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PianoReductionOfFourStaves)->Unit(benchmark::kMillisecond);

}  // namespace
