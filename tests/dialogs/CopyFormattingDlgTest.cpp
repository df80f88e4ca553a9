/*
 * Checks which parts the copy-formatting dialog hands back. The fixture loads a small song and
 * walks its linked list of parts into a vector, and the tests compare Parts() with that vector, so
 * order matters as well as content. Parts() is read after accept().
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/CopyFormattingDlg.h"
#include "app/dialogs/PartListBox.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "tests/dialogs/CleanUpDialogsSong.h"

namespace CX {
namespace {

struct CopyFormattingDlgTest : ::testing::Test {
    // The song has its main part and one part per staff.
    CopyFormattingDlgTest() : song(cleanupsong::MakeSong()) {
        for (KE::CStaffArrangement* part = song->GetPartList()->GetHead(); part; part = part->GetNext())
            parts.push_back(part);
    }

    // Finds a button by its visible text, so changing a caption in the dialog makes this return
    // null.
    QPushButton* Button(CCopyFormattingDlg& dialog, const QString& text) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

    std::unique_ptr<KE::CSong> song;
    std::vector<KE::CStaffArrangement*> parts;
};

TEST_F(CopyFormattingDlgTest, EveryPartStartsSelectedAndComesBackInOrder) {
    ASSERT_GE(parts.size(), 3u);
    CCopyFormattingDlg dialog(*song, parts[1]);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1581"))->text(), QString::fromStdString(parts[1]->GetName()));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Parts(), parts);
}

TEST_F(CopyFormattingDlgTest, SelectButtonsChooseAllOrNone) {
    CCopyFormattingDlg dialog(*song, parts[0]);
    QTest::mouseClick(Button(dialog, QStringLiteral("Unselect All Parts")), Qt::LeftButton);
    dialog.accept();
    EXPECT_TRUE(dialog.Parts().empty());
    // The same dialog is accepted a second time, and Parts() must then give the new selection and
    // not the empty one from before. With the first row unselected, all parts but the first
    // remain.
    QTest::mouseClick(Button(dialog, QStringLiteral("Select All Parts")), Qt::LeftButton);
    dialog.List()->item(0)->setSelected(false);
    dialog.accept();
    EXPECT_EQ(dialog.Parts(), std::vector<KE::CStaffArrangement*>(parts.begin() + 1, parts.end()));
}

}  // namespace
}  // namespace CX
