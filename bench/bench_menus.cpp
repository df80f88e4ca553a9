// Opening each menu of the menu bar in the assembled program, with a song
// open: from the menu's popup to its items laid out and shown, then closed.
// BM_FirstOpenMenu times each menu's first opening in this process, once the
// program has been idle after its first page: run the program a few times
// (`for i in 1 2 3 4 5; do bench_menus --benchmark_filter=First; done`) and
// read the smallest figure of each menu.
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
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"

namespace {

struct World : bench::CProgramWorld {
    World() : CProgramWorld(Name(), 2, 400) {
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

BENCHMARK(BM_OpenMenu)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
