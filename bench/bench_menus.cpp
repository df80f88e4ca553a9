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

#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/view/QVView.h"
#include "platform/midi/LoopbackMidiPortSystem.h"

namespace {

// A MIDI file of two staves and thirty-two measures.
QByteArray Song() {
    auto put32 = [](QByteArray& b, quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) b += char((v >> shift) & 0xFF);
    };
    auto track = [&](QByteArray& file, const QByteArray& events) {
        file += "MTrk";
        put32(file, quint32(events.size() + 4));
        file += events;
        file += QByteArray("\x00\xFF\x2F\x00", 4);
    };
    auto note = [](QByteArray& e, int channel, int pitch) {
        const char bytes[] = {0,          char(0x90 | channel), char(pitch), 80, char(0x83),
                              char(0x60), char(0x80 | channel), char(pitch), 0};
        e += QByteArray(bytes, sizeof bytes);
    };
    QByteArray melody, bass;
    for (int i = 0; i < 128; ++i) {
        note(melody, 0, 72 + (i * 5) % 12);
        note(bass, 1, 48 + (i * 7) % 12);
    }
    QByteArray file("MThd\x00\x00\x00\x06\x00\x01\x00\x03\x01\xE0", 14);
    track(file, QByteArray("\x00\xFF\x58\x04\x04\x02\x18\x08", 8));
    track(file, melody);
    track(file, bass);
    return file;
}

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
        if (out.open(QIODevice::WriteOnly)) out.write(Song());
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
