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

#include "LargeMidiFile.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"

namespace {

struct World {
    QTemporaryDir home;
    std::unique_ptr<QApplication> qapp;
    KE::CLoopbackMidiPortSystem ports;
    std::unique_ptr<CX::CProgram> program;

    World() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        QDir().mkpath(home.filePath("run"));
        QFile::setPermissions(home.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_menus";
        static char* argv[] = {name, nullptr};
        qapp = std::make_unique<QApplication>(argc, argv);
        const QString song = home.filePath("song.mid");
        QFile out(song);
        const bench::Bytes bytes = bench::MakeLargeMidiFile(2, 400);
        if (out.open(QIODevice::WriteOnly))
            out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        program = std::make_unique<CX::CProgram>();
        program->UsePortSystem(&ports);
        program->App().SetInstanceSocket(home.filePath("socket"));
        program->Start({song});
        QElapsedTimer clock;
        clock.start();
        while (!(program->Frame() && program->Frame()->GetActiveScoreView()) && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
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
