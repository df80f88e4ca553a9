// The staff setup window on a song of 64 staves: opening it, and a volume
// typed into its grid applied to the whole song with the row refilled.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidgetItem>

#include "app/dialogs/StaffSetupGrid.h"
#include "app/dialogs/StaffSetupWnd.h"
#include "tests/dialogs/StaffSetupSong.h"

namespace {

// Makes the process's one QApplication on the first call; later calls find it and return. argc and
// argv are static because Qt keeps referring to them for as long as the application lives.
void EnsureStaffSetupApplication() {
    if (QApplication::instance()) return;
    // Qt picks its platform plugin while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_staffsetup";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void BM_OpenStaffSetupWindow(benchmark::State& state) {
    EnsureStaffSetupApplication();
    CX::staffsetuptest::SStaffSetupWorld world(int(state.range(0)), 32);
    for (auto _ : state) {
        // The window is local to the loop body, so its destruction is timed along with its
        // construction.
        CX::CMultiTrackSetupDlg window(nullptr, *world.song, world.Part(), world.tracks[0], world.config, nullptr,
                                       nullptr);
        benchmark::DoNotOptimize(window.Grid()->RowCount());
    }
}
BENCHMARK(BM_OpenStaffSetupWindow)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_GridVolumeTyped(benchmark::State& state) {
    EnsureStaffSetupApplication();
    CX::staffsetuptest::SStaffSetupWorld world(64, 32);
    CX::CMultiTrackSetupDlg window(nullptr, *world.song, world.Part(), world.tracks[0], world.config, nullptr, nullptr);
    QTableWidgetItem* cell = window.Grid()->item(31, CX::CTrackGridCtl::kColVol);
    int value = 0;
    for (auto _ : state) {
        cell->setText(QString::number(value));
        // Runs 0 to 127, then back to 0: successive texts differ, since an item given its present
        // text reports no change.
        value = (value + 1) % 128;
    }
}
BENCHMARK(BM_GridVolumeTyped)->Unit(benchmark::kMicrosecond);

}  // namespace
