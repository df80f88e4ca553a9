// OK in the property dialogs on the 32-page generated song of bench_view,
// until the view has repainted: a font change of three parts, and hiding
// the resting staves. Run it on a core of its own:
// taskset -c 0 build/.../bench_propertydialogs
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <memory>

#include "EditingBenchView.h"
#include "app/dialogs/FontsDlg.h"
#include "app/dialogs/HideEmptyStavesDlg.h"
#include "app/shell/PointSizeComboBox.h"
#include "app/view/CantrixView.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"

namespace {

struct CDialogsBenchView : benchview::CEditingBench {
    CDialogsBenchView() : CEditingBench("bench_propertydialogs") {
        // A part per staff besides the score, so that three parts can be chosen.
        song->GetPartList()->CreatePartPerTrack(nullptr, song.get(), song->GetCurrentStaffArrangement(), false);
    }
};

CDialogsBenchView& DialogsView() {
    static CDialogsBenchView* v = new CDialogsBenchView;
    return *v;
}

void BM_FontChangeOfThreePartsToRepaint(benchmark::State& state) {
    CDialogsBenchView& v = DialogsView();
    int size = 110;
    for (auto _ : state) {
        state.PauseTiming();
        CX::CFontsDlg dialog(*v.view, 0, nullptr);
        dialog.PartsList()->clearSelection();
        for (int i = 0; i < 3 && i < dialog.PartsList()->count(); ++i) dialog.PartsList()->item(i)->setSelected(true);
        dialog.SizeBox()->setEditText(QString::number(size / 10));
        size = size == 110 ? 100 : 110;
        state.ResumeTiming();
        dialog.accept();
        v.Settle();
    }
}
BENCHMARK(BM_FontChangeOfThreePartsToRepaint)->Unit(benchmark::kMillisecond);

void BM_HideRestingStavesToRepaint(benchmark::State& state) {
    CDialogsBenchView& v = DialogsView();
    for (auto _ : state) {
        // Every staff's hide flag flips: the song is laid out again each time.
        QTimer::singleShot(0, [] {
            auto* dialog = dynamic_cast<CX::CHideEmptyStavesDlg*>(QApplication::activeModalWidget());
            if (!dialog) return;
            for (int i = 0; i < dialog->StaffList()->count(); ++i)
                dialog->StaffList()->item(i)->setSelected(!dialog->StaffList()->item(i)->isSelected());
            dialog->accept();
        });
        CX::CHideEmptyStavesDlg::Run(*v.view, nullptr);
        v.Settle();
    }
}
BENCHMARK(BM_HideRestingStavesToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
