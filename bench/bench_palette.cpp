// The tool palette as a user meets it: choosing a page (tab) with its option
// bar rebuilt, choosing a tool or an option, and drawing a page with its
// pictures, the first time and again. Every figure runs up to the palette
// being painted. Targets: a switch under 16 ms, a page drawn under 5 ms.
//
// BM_PalettePageFirstDraw measures the pictures' first drawing, which happens
// once per process: it runs first and refuses to run after another palette
// benchmark of the same process (run it alone or unfiltered).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <algorithm>
#include <string>

#include "app/shell/CantrixMainFrame.h"
#include "app/shell/PaletteMgr.h"
#include "app/shell/ShellView.h"
#include "app/shell/ThreeLevelPalette.h"

namespace {

bool g_palettePainted = false;  // some palette of this process has been painted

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

// The main frame with its palette manager and palette, assembled and docked
// as the program does. Unpainted, the window is laid out and shown with the
// palette's updates off, so that no palette is drawn before the caller asks.
struct Window {
    explicit Window(bool painted = true) : mgr(&frame), palette(new CX::CThreeLevelPalette(&frame)) {
        frame.AddChild(new ScoreView);
        mgr.SetPalette(palette);
        mgr.Install();
        palette->SetPaletteMgr(&mgr);
        palette->CreatePalette();
        palette->DockPalette(Qt::TopToolBarArea);
        frame.resize(1280, 800);
        if (!painted) palette->setUpdatesEnabled(false);
        frame.show();
        palette->ShowPaletteGroup(true);
        QCoreApplication::processEvents();
        g_palettePainted = g_palettePainted || painted;
    }
    void ChoosePage(int tab) {
        palette->Tabs()->setCurrentIndex(tab);
        QCoreApplication::processEvents();  // the bars' layout and the repaint
    }
    CX::CCantrixMainFrame frame;
    CX::CPaletteMgr mgr;
    CX::CThreeLevelPalette* palette;
};

// The options shown now, as their actions.
QList<QAction*> OptionActions(const CX::CThreeLevelPalette& palette) {
    QList<QAction*> options;
    for (QAction* a : palette.Strip()->actions())
        if (!a->isSeparator() && a->data().isValid()) options.push_back(a);
    return options;
}

// One page per iteration, each drawn for the first time: the tab's buttons
// and the options of its chosen tool, every picture drawn from nothing (the
// first page also loads the music font). Layout is done beforehand; the
// time is the page's paint alone.
void BM_PalettePageFirstDraw(benchmark::State& state) {
    EnsureApplication();
    if (g_palettePainted) {
        state.SkipWithError("the pictures are already drawn: run this benchmark first");
        return;
    }
    Window w(false);
    int page = 0;
    double worst = 0;
    for (auto _ : state) {
        w.palette->Tabs()->setCurrentIndex(page);
        QCoreApplication::processEvents();  // the new bar's layout, nothing painted
        QElapsedTimer timer;
        timer.start();
        w.palette->setUpdatesEnabled(true);
        w.palette->repaint();
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        state.counters["page" + std::to_string(page) + "_ms"] = seconds * 1e3;
        w.palette->setUpdatesEnabled(false);
        QCoreApplication::processEvents();
        page = (page + 1) % CX::CThreeLevelPalette::kTabCount;
    }
    g_palettePainted = true;
    state.counters["worst_page_ms"] = worst * 1e3;
}
BENCHMARK(BM_PalettePageFirstDraw)
    ->Iterations(CX::CThreeLevelPalette::kTabCount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same page drawn again, its pictures drawn before; one run per page.
void BM_PalettePageDraw(benchmark::State& state) {
    EnsureApplication();
    Window w;
    w.ChoosePage(int(state.range(0)));
    w.palette->repaint();
    for (auto _ : state) w.palette->repaint();
}
BENCHMARK(BM_PalettePageDraw)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// A click on the next tab: the page shows its buttons, the option bar is
// rebuilt for its remembered tool, that tool becomes current, and the
// palette is painted. Round all ten pages.
void BM_PalettePageSwitch(benchmark::State& state) {
    EnsureApplication();
    Window w;
    for (int tab = 0; tab < CX::CThreeLevelPalette::kTabCount; ++tab) w.ChoosePage(tab);
    int tab = 0;
    for (auto _ : state) {
        tab = (tab + 1) % CX::CThreeLevelPalette::kTabCount;
        w.ChoosePage(tab);
    }
}
BENCHMARK(BM_PalettePageSwitch)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A click on each tool button of one page in turn: the option bar is rebuilt
// for the tool, the tool switched and the palette painted. Pages: Notes and
// Rests (ten tools), Expressions, Layout.
void BM_PaletteToolClick(benchmark::State& state) {
    EnsureApplication();
    Window w;
    const int tab = int(state.range(0));
    w.ChoosePage(tab);
    QList<QAction*> buttons;
    for (int b = 0; QAction* a = w.palette->SecondLevelAction(tab, b); ++b) buttons.push_back(a);
    for (QAction* a : buttons) {  // every option bar drawn once
        a->trigger();
        QCoreApplication::processEvents();
    }
    int i = 0;
    for (auto _ : state) {
        buttons[i++ % buttons.size()]->trigger();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PaletteToolClick)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A click on each option of the current tool in turn (the note tool's note
// values, voices and the rest; the dynamics), pressed and released on its
// button: the button is drawn down and up, and the command goes through the
// frame's routing.
void BM_PaletteOptionClick(benchmark::State& state) {
    EnsureApplication();
    Window w;
    w.ChoosePage(int(state.range(0)));
    QList<QWidget*> buttons;
    for (QAction* a : OptionActions(*w.palette))
        if (QWidget* b = w.palette->Strip()->widgetForAction(a); b && b->isVisible()) buttons.push_back(b);
    if (buttons.isEmpty()) {
        state.SkipWithError("no options");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        QWidget* button = buttons[i++ % buttons.size()];
        const QPointF at = QRectF(button->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QCoreApplication::processEvents();
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(button, &release);
        QCoreApplication::processEvents();
    }
    state.counters["buttons"] = double(buttons.size());
}
BENCHMARK(BM_PaletteOptionClick)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A switch from the palette manager (a menu or another part): each lands on
// another tab with another option list: notes (33 options), hairpins, page
// layout, lyrics (the longest list), graph tempo.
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
