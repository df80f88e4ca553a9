// Opening each menu of the menu bar in the assembled program, with a song
// open: from the menu's popup to its items laid out and shown, then closed.
// BM_FirstOpenMenu times each menu's first opening in this process, once the
// program has been idle after its first page: run the program at least eight
// times on one core (`for i in $(seq 8); do taskset -c 3 bench_menus
// --benchmark_filter='First.*/0/'; done`, and again with '/1/' for a
// selection of many notes) and read each menu's median and largest figure,
// the machine's load beside them. BM_MenuStates times the rows' states alone
// as a menu is about to show.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "ProgramWorld.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/score/Score.h"

namespace {

struct World : bench::CProgramWorld {
    World() : CProgramWorld(Name(), 8, 2000) {
        program->Start({song});
        QElapsedTimer clock;
        clock.start();
        while (!(program->Frame() && program->Frame()->GetActiveScoreView()) && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // A user looks at the first page for a moment: the program's idle work
        // runs. The song's lyrics offer a part for them: declined.
        QTimer decline;
        QObject::connect(&decline, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        decline.start(50);
        clock.restart();
        while (clock.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static char* Name() {
        static char name[] = "bench_menus";
        return name;
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// The menu of the bar at the benchmark's first argument, labelled; null
// (the benchmark skipped) without a song or such a menu. A second argument
// of 1 selects the song's top melody notes in select mode first, 0 selects
// nothing.
QMenu* BenchMenu(benchmark::State& state, QPoint* at = nullptr) {
    World& world = TheWorld();
    CX::CCantrixMainFrame* frame = world.program->Frame();
    QMenuBar* bar = frame ? frame->GetMenuBarMenu() : nullptr;
    auto* view = frame ? dynamic_cast<CX::CQVView*>(frame->GetActiveScoreView()) : nullptr;
    if (!bar || !view || !view->GetScore()) {
        state.SkipWithError("the program did not open its song");
        return nullptr;
    }
    const QList<QAction*> tops = bar->actions();
    const int index = int(state.range(0));
    if (index >= tops.size() || !tops[index]->menu()) {
        state.SkipWithError("no such menu");
        return nullptr;
    }
    if (state.range(1)) {
        frame->OnCmdMsg(CX::CommandId::MouseSelectMode);
        frame->OnCmdMsg(CX::CommandId::ToolNote);
        frame->OnCmdMsg(CX::CommandId::EditSelectAll);
        frame->OnCmdMsg(CX::CommandId::RegionSelectTopMelody);
    } else {
        view->ClearSelections();
    }
    QApplication::processEvents();
    state.counters["selected"] = double(view->GetScore()->GetSelectionCount());
    QMenu* menu = tops[index]->menu();
    state.SetLabel(menu->title().remove(QLatin1Char('&')).toStdString());
    if (at) *at = bar->mapToGlobal(bar->actionGeometry(tops[index]).bottomLeft());
    return menu;
}

void BM_OpenMenu(benchmark::State& state) {
    QPoint at;
    QMenu* menu = BenchMenu(state, &at);
    if (!menu) return;
    for (auto _ : state) {
        menu->popup(at);
        QApplication::processEvents();
        menu->hide();
        QApplication::processEvents();
    }
}
// The first opening of each menu: its popup, the events that follow and its
// first paint.
void BM_FirstOpenMenu(benchmark::State& state) {
    QPoint at;
    QMenu* menu = BenchMenu(state, &at);
    if (!menu) return;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        menu->popup(at);
        QApplication::processEvents();
        menu->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        menu->hide();
        QApplication::processEvents();
    }
}
// A process times either all first openings without a selection
// (--benchmark_filter='First.*/0/') or all with one ('First.*/1/').
BENCHMARK(BM_FirstOpenMenu)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OpenMenu)->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}})->Unit(benchmark::kMillisecond);

// The rows' states alone, as a menu is about to show.
void BM_MenuStates(benchmark::State& state) {
    QMenu* menu = BenchMenu(state);
    if (!menu) return;
    for (auto _ : state) emit menu->aboutToShow();
}
BENCHMARK(BM_MenuStates)->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
