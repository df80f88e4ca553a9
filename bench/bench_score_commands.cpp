// The score view's staff and measure commands in the assembled program, on a
// generated song of about thirty pages: split hands, merge staves and insert
// four measures, each from the command to its layout finished and the page
// drawn. Their dialogs are answered as soon as they show; an undo after each
// run, outside the timing, keeps the song the same size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "ProgramWorld.h"
#include "app/dialogs/MergeTrackDlg.h"
#include "app/dialogs/MeterDlg.h"
#include "app/program/Program.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandId.h"
#include "app/view/CantrixView.h"
#include "app/view/SelectTrackDlg.h"
#include "platform/midi/LoopbackMidiPortSystem.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"

namespace {

// Answers the next modal dialog once it shows: a zero timer looks for it on
// every turn of the event loop, the dialog's own loop included.
class CModalAnswer : public QObject {
public:
    explicit CModalAnswer(std::function<void(QDialog&)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            m_timer.stop();
            answered = true;
            m_answer(*dialog);
        });
        m_timer.start();
    }
    bool answered = false;

private:
    std::function<void(QDialog&)> m_answer;
    QTimer m_timer;
};

constexpr int kEvents = 13000;

struct World : bench::CProgramWorld {
    static char* Name() {
        static char name[] = "bench_score_commands";
        return name;
    }

    // Two staves of dense notes: about thirty window-view pages.
    World() : CProgramWorld(Name(), 2, kEvents) {
        // What the import asks (corrections it recommends) is declined.
        CModalAnswer decline([](QDialog& dialog) { dialog.reject(); });
        program->Start({song});
        if (QWidget* window = program->App().GetMainWindow()) window->resize(1280, 960);
        QElapsedTimer clock;
        clock.start();
        while (!View() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
    }

    CX::CCantrixView* View() const {
        return program->Frame() ? dynamic_cast<CX::CCantrixView*>(program->Frame()->GetActiveScoreView()) : nullptr;
    }

    long Pages() const { return View() && View()->GetScore() ? long(View()->GetScore()->GetPageCount()) : 0; }

    // Every measure engraved and laid out anew, as when the song is opened.
    void LayOutAfresh() {
        CX::CCantrixView* view = View();
        if (!view || !view->GetSong()) return;
        QApplication::processEvents();
        view->GetSong()->MarkAllMeasuresDirty(true);
        view->EngraveAndLayout(KE::kAllMeasures, true);
        Settle();
    }

    // The layout finished and the page drawn.
    void Settle() {
        QApplication::processEvents();
        if (CX::CCantrixView* view = View()) {
            view->WaitForLayoutAndRefresh();
            view->repaint();
        }
        QApplication::processEvents();
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// Runs the command with its dialog answered, timed until the page is drawn
// again; then, untimed, undoes it and lays the song out afresh, so that every
// run starts from the same pages. The pages the command (and its undo) left
// are counted beside the pages a fresh layout of the same song gives: they
// differ when the command's own layout missed a change.
void RunCommand(benchmark::State& state, int command, const std::function<void(QDialog&)>& answer) {
    World& world = TheWorld();
    CX::CCantrixView* view = world.View();
    if (!view || !view->GetScore()) {
        state.SkipWithError("the program did not open its song");
        return;
    }
    world.LayOutAfresh();
    const long pages = world.Pages();
    long shown = 0, fresh = 0, undone = 0;
    for (auto _ : state) {
        CModalAnswer reply(answer);
        const auto start = std::chrono::steady_clock::now();
        world.program->Frame()->OnCmdMsg(command);
        world.Settle();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!reply.answered) {
            state.SkipWithError("the command showed no dialog");
            break;
        }
        shown = world.Pages();
        world.LayOutAfresh();
        fresh = world.Pages();
        world.program->Frame()->OnCmdMsg(CX::CommandId::ToolbarUndo);
        world.Settle();
        undone = world.Pages();
        world.LayOutAfresh();
        if (world.Pages() != pages) {
            state.SkipWithError("undo did not bring the song back to its size");
            break;
        }
    }
    state.counters["pages"] = double(pages);
    state.counters["pagesShownAfter"] = double(shown);
    state.counters["pagesFreshAfter"] = double(fresh);
    state.counters["pagesShownAfterUndo"] = double(undone);
}

void BM_SplitHands(benchmark::State& state) {
    RunCommand(state, CX::CommandId::StaffSplitHands, [](QDialog& dialog) {
        auto* select = dynamic_cast<CX::CSelectTrackDlg*>(&dialog);
        if (!select || select->List()->count() == 0) return dialog.reject();
        select->List()->setCurrentRow(0);
        select->List()->item(0)->setSelected(true);
        dialog.accept();
    });
}
BENCHMARK(BM_SplitHands)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MergeStaves(benchmark::State& state) {
    RunCommand(state, CX::CommandId::StaffMerge, [](QDialog& dialog) {
        auto* merge = dynamic_cast<CX::CMergeTrackDlg*>(&dialog);
        if (!merge || merge->List()->count() < 2) return dialog.reject();
        merge->List()->clearSelection();
        merge->List()->item(0)->setSelected(true);
        merge->List()->item(1)->setSelected(true);
        merge->NameEdit()->setText(QStringLiteral("Merged"));
        dialog.accept();
    });
}
BENCHMARK(BM_MergeStaves)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InsertFourMeasures(benchmark::State& state) {
    RunCommand(state, CX::CommandId::MeasuresInsert, [](QDialog& dialog) {
        auto* insert = dynamic_cast<CX::CInsertMeasureDlg*>(&dialog);
        if (!insert) return dialog.reject();
        insert->InsertRadio()->setChecked(true);
        insert->NumberEdit()->setText(QStringLiteral("3"));
        insert->CountEdit()->setText(QStringLiteral("4"));
        dialog.accept();
    });
}
BENCHMARK(BM_InsertFourMeasures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
