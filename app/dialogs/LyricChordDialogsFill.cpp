/*
 * Supplies the lyric and chord tools with their dialogs as callbacks. The chord builder callbacks
 * share one guarded pointer to a modeless window that deletes itself on closing, while the
 * alignment dialog is made and run within a single call.
 */
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/dialogs/ChordBuilderDlg.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/LyricAlignmentDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/shell/AppSettings.h"
#include "app/tools/LyricChordToolDialogs.h"
#include "app/view/CantrixView.h"

namespace CX {

namespace {

// The one modeless chord builder of the program.
QPointer<CChordBuilderDlg>& OpenBuilder() {
    static QPointer<CChordBuilderDlg> builder;
    return builder;
}

}  // namespace

void FillLyricChordToolDialogs(CLyricChordToolDialogs& dialogs) {
    dialogs.openChordBuilder = [](CCantrixView* view, std::function<bool(bool previous)> move,
                                  std::function<void()> closed) {
        if (OpenBuilder()) OpenBuilder()->close();
        QWidget* focus = QApplication::focusWidget();
        CChordBuilderDlg::SToolLink link;
        // The builder passes true for the next chord, but the tool's move takes true for the
        // previous one, so the flag is inverted.
        link.moveToAdjacent = [move](bool next) {
            if (move) move(!next);
        };
        link.closed = std::move(closed);
        auto* builder = new CChordBuilderDlg(view, ProgramSettings(), link, view);
        builder->setAttribute(Qt::WA_DeleteOnClose);
        OpenBuilder() = builder;
        // Centred over the main window; the focus stays where it was.
        if (QWidget* frame = view ? view->window() : nullptr) {
            const QRect area = frame->geometry();
            // The size must be settled before it is halved: a centre at 600, 400 and a 300 by 200
            // window give 450, 300.
            builder->adjustSize();
            builder->move(area.center() - QPoint(builder->width() / 2, builder->height() / 2));
        }
        builder->show();
        if (focus) focus->setFocus();
    };
    dialogs.closeChordBuilder = [] {
        if (OpenBuilder()) OpenBuilder()->close();
    };
    // A closed builder may still exist until Qt deletes it, hence the visibility test.
    dialogs.isChordBuilderOpen = [] { return !OpenBuilder().isNull() && OpenBuilder()->isVisible(); };
    dialogs.setBuilderChord = [](const QString& name, const KE::CLocation* location, bool play) {
        if (OpenBuilder()) OpenBuilder()->SetChord(name, location, play);
    };
    dialogs.lyricAlignment = [](int& left, int& right) {
        CLyricAlignmentDlg dialog(left, right);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The caller's limits are written only after OK; on cancel they keep their values.
        left = dialog.Left();
        right = dialog.Right();
        return true;
    };
}

}  // namespace CX
