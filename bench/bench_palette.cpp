// The tool palette: one tool switch, from the manager's decision to the
// palette repainted with the new tab, its buttons and the tool's options.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/ShellView.h"
#include "app/shell/ThreeLevelPalette.h"

namespace {

void EnsureApplication() {
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_palette";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class ScoreView : public CX::CShellView {
public:
    CX::EViewKind Kind() const override { return CX::EViewKind::Score; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

struct Window {
    Window() : mgr(&frame), palette(new CX::CThreeLevelPalette(&frame)) {
        frame.AddChild(new ScoreView);
        mgr.SetPalette(palette);
        mgr.Install();
        palette->SetPaletteMgr(&mgr);
        palette->CreatePalette();
        palette->DockPalette(Qt::TopToolBarArea);
        frame.resize(1280, 800);
        frame.show();
        palette->ShowPaletteGroup(true);
        QCoreApplication::processEvents();
    }
    CX::CCantrixMainFrame frame;
    CX::CPaletteMgr mgr;
    CX::CThreeLevelPalette* palette;
};

// Each switch lands on another tab with another option list: notes (33
// options), hairpins, page layout, lyrics (the longest list), graph tempo.
void BM_PaletteSwitchToRepaint(benchmark::State& state) {
    EnsureApplication();
    Window w;
    const int tools[] = {128, 1605, 1785, 1610, 2230};
    size_t i = 0;
    for (auto _ : state) {
        const int tool = tools[i++ % std::size(tools)];
        if (!w.mgr.SwitchCommand(tool)) state.SkipWithError("switch refused");
        QCoreApplication::processEvents();  // the bars' layout requests
        w.palette->repaint();
        w.palette->SeparateBar()->repaint();
    }
}
BENCHMARK(BM_PaletteSwitchToRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A typed key: R, R, R between rests and rehearsal marks (two tabs).
void BM_PaletteTypedKeyToRepaint(benchmark::State& state) {
    EnsureApplication();
    Window w;
    for (auto _ : state) {
        w.mgr.OnChar(QLatin1Char('R'), false);
        QCoreApplication::processEvents();
        w.palette->repaint();
    }
}
BENCHMARK(BM_PaletteTypedKeyToRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
