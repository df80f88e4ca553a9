// Opening each menu of the menu bar in the assembled program, with a song
// open: from the menu's popup to its items laid out and shown, then closed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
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
BENCHMARK(BM_OpenMenu)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
