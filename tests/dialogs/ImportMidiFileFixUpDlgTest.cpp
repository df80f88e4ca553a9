/*
 * Tests the dialog that lets a user decline corrections after a MIDI import. The dialog works on
 * the opener's own vector: accepting removes the unchecked entries from it, and rejecting leaves
 * it alone.
 */
#include <gtest/gtest.h>

#include <QListWidget>

#include "app/dialogs/ImportMidiFileFixUpDlg.h"
#include "scrivel/transcribe/ImportFixUp.h"

namespace CX {
namespace {

// Three different kinds, so that the survivors can be told apart by Kind().
std::vector<KE::CImportFixUp> threeFixUps() {
    return {KE::CImportFixUp(KE::CImportFixUp::kKeyboardToTop, nullptr),
            KE::CImportFixUp(KE::CImportFixUp::kGuitarOctave, nullptr),
            KE::CImportFixUp(KE::CImportFixUp::kSoloInstrument, nullptr)};
}

TEST(ImportMidiFileFixUpDlg, ListsEveryCorrectionChecked) {
    auto list = threeFixUps();
    CImportMidiFileFixUpDlg dialog(list);
    ASSERT_EQ(dialog.List()->count(), 3);
    // Row i stands for entry i of the vector and shows its long description.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialog.List()->item(i)->checkState(), Qt::Checked);
        EXPECT_EQ(dialog.List()->item(i)->text().toStdString(), list[size_t(i)].Describe(true));
    }
}

// Unchecked corrections leave the opener's list on OK, in order; Cancel keeps it whole.
TEST(ImportMidiFileFixUpDlg, OkDropsUncheckedAndCancelKeepsAll) {
    auto list = threeFixUps();
    {
        CImportMidiFileFixUpDlg dialog(list);
        // The middle entry is unchecked, so a wrong index or a changed order would show.
        dialog.List()->item(1)->setCheckState(Qt::Unchecked);
        dialog.reject();
    }
    EXPECT_EQ(list.size(), 3u);
    // The cancelled dialog is gone by now, and this one starts from the same three entries.
    CImportMidiFileFixUpDlg dialog(list);
    dialog.List()->item(1)->setCheckState(Qt::Unchecked);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Kind(), KE::CImportFixUp::kKeyboardToTop);
    EXPECT_EQ(list[1].Kind(), KE::CImportFixUp::kSoloInstrument);
}

TEST(ImportMidiFileFixUpDlg, AllUncheckedGivesAnEmptyList) {
    auto list = threeFixUps();
    CImportMidiFileFixUpDlg dialog(list);
    for (int i = 0; i < 3; ++i) dialog.List()->item(i)->setCheckState(Qt::Unchecked);
    dialog.accept();
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace CX
