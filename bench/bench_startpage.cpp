// The start page from the moment the main window is up: the view made, its
// page filled with eight recent files, laid out and painted once. It should
// stay well under 50 ms (release, one core).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QTextBrowser>

#include "app/shell/FrontPanelView.h"

namespace {

void EnsureApplication() {
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_startpage";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void BM_StartPageShown(benchmark::State& state) {
    EnsureApplication();
    QMainWindow window;
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    QStringList recent;
    for (int i = 0; i < 8; ++i) recent << QStringLiteral("/home/anna/Music/Songs of the year %1/tune %1.mid").arg(i);
    for (auto _ : state) {
        auto* view = new CX::CFrontPanelView(nullptr);
        view->SetRecentFileSource([&] { return recent; });
        view->LoadPage();
        window.setCentralWidget(view);
        // Painted once, as the first frame shows it.
        QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        window.setCentralWidget(nullptr);
        delete view;
    }
}
BENCHMARK(BM_StartPageShown)->Unit(benchmark::kMillisecond);

}  // namespace
