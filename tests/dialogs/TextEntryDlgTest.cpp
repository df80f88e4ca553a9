/*
 * Accepts the song information dialog twice, first untouched to show that it still adds one undo
 * step under its own name and leaves the title alone, then with new text to show that the title,
 * arranger and multi-line other information reach the song.
 */
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/dialogs/SongInfoDlg.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

using TextEntryDlgTest = PropertyDialogsTest;

TEST_F(TextEntryDlgTest, SongInfoMakesOneStepEvenWhenUnchanged) {
    const std::string title = Song().GetTitleText();
    const int before = UndoCount();
    {
        // The block destroys this dialog before the second one is built.
        CSongInfoDlg dialog(View());
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoName(), "Song Title and Authors");
    EXPECT_EQ(Song().GetTitleText(), title) << "a stand-in title is not stored";

    CSongInfoDlg dialog(View());
    dialog.TitleEdit()->setText(QStringLiteral("Minuet in G"));
    dialog.ArrangerEdit()->setText(QStringLiteral("A. Arranger"));
    dialog.OtherEdit()->setPlainText(QStringLiteral("line one\nline two"));
    dialog.accept();
    EXPECT_EQ(Song().GetTitleText(), "Minuet in G");
    EXPECT_EQ(Song().GetArranger(), "A. Arranger");
    EXPECT_EQ(Song().GetOtherInformation(), "line one\nline two");
}

}  // namespace
}  // namespace CX::propdlg
