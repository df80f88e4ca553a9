// Opening each menu of the menu bar in the assembled program, with a song
// open: from the menu's popup to its items laid out and shown, then closed.
// BM_FirstOpenMenu times each menu's first opening in this process, once the
// program has been idle after its first page: run the program at least eight
// times on one core (`for i in $(seq 8); do taskset -c 3 bench_menus
// --benchmark_filter=First; done`) and read each menu's median and largest
// figure, the machine's load beside them. BM_MenuStates times the rows'
// states alone as a menu is about to show, without and with a selection of
// many notes.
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

void BM_OpenMenu(benchmark::State& state) {
    World& world = TheWorld();
    QMenuBar* bar = world.program->Frame() ? world.program->Frame()->GetMenuBarMenu() : nullptr;
    if (!bar || !world.program->Frame()->GetActiveScoreView()) {
        state.SkipWithError("the program did not open its song");
        return;
    }
    const QList<QAction*> tops = bar->actions();
    const int index = int(state.range(0));
    if (index >= tops.size() || !tops[index]->menu()) {
        state.SkipWithError("no such menu");
        return;
    }
    QMenu* menu = tops[index]->menu();
    state.SetLabel(menu->title().remove(QLatin1Char('&')).toStdString());
    for (auto _ : state) {
        menu->popup(bar->mapToGlobal(bar->actionGeometry(tops[index]).bottomLeft()));
        QApplication::processEvents();
        menu->hide();
        QApplication::processEvents();
    }
}
// The first opening of each menu: its popup, the events that follow and its
// first paint.
void BM_FirstOpenMenu(benchmark::State& state) {
    World& world = TheWorld();
    QMenuBar* bar = world.program->Frame() ? world.program->Frame()->GetMenuBarMenu() : nullptr;
    if (!bar || !world.program->Frame()->GetActiveScoreView()) {
        state.SkipWithError("the program did not open its song");
        return;
    }
    const QList<QAction*> tops = bar->actions();
    const int index = int(state.range(0));
    if (index >= tops.size() || !tops[index]->menu()) {
        state.SkipWithError("no such menu");
        return;
    }
    QMenu* menu = tops[index]->menu();
    state.SetLabel(menu->title().remove(QLatin1Char('&')).toStdString());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        menu->popup(bar->mapToGlobal(bar->actionGeometry(tops[index]).bottomLeft()));
        QApplication::processEvents();
        menu->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        menu->hide();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FirstOpenMenu)->DenseRange(0, 10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OpenMenu)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// The rows' states alone, as a menu is about to show: without and with every
// note of the song selected in select mode.
void BM_MenuStates(benchmark::State& state) {
    World& world = TheWorld();
    CX::CCantrixMainFrame* frame = world.program->Frame();
    QMenuBar* bar = frame ? frame->GetMenuBarMenu() : nullptr;
    if (!bar || !frame->GetActiveScoreView()) {
        state.SkipWithError("the program did not open its song");
        return;
    }
    if (state.range(1)) {
        frame->OnCmdMsg(CX::CommandId::MouseSelectMode);
        frame->OnCmdMsg(CX::CommandId::ToolNote);
        frame->OnCmdMsg(CX::CommandId::EditSelectAll);
        frame->OnCmdMsg(CX::CommandId::RegionSelectTopMelody);
        QApplication::processEvents();
    }
    const QList<QAction*> tops = bar->actions();
    const int index = int(state.range(0));
    if (index >= tops.size() || !tops[index]->menu()) {
        state.SkipWithError("no such menu");
        return;
    }
    QMenu* menu = tops[index]->menu();
    state.SetLabel(menu->title().remove(QLatin1Char('&')).toStdString());
    for (auto _ : state) emit menu->aboutToShow();
}
BENCHMARK(BM_MenuStates)->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
