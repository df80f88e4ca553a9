/*
 * Tests the editor for text with embedded symbols, each written as a backslash and a three-digit
 * number. Inserting a symbol adds that escape after the selection and moves the caret behind it.
 * Painting the dialog picks a zoom that fits the text into its box, and the last zoom used can be
 * read back.
 */
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "app/dialogs/MixedTextDlg.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

using MixedTextDlgTest = PropertyDialogsTest;

// textCursor returns a copy, so it has to be set back on the edit. Equal ends give a plain caret
// without a selection.
void SelectMixedText(QPlainTextEdit* edit, int from, int to) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

TEST_F(MixedTextDlgTest, SymbolsGoAfterTheSelectionAndTheCaretFollows) {
    KE::CSongFontManager* fonts = Song().GetSongFontManager();
    CMixedTextDlg dialog(QStringLiteral("abc"), fonts, &Part(), fonts->GetDefaultFontDescription(&Part()));
    SelectMixedText(dialog.TextEdit(), 2, 2);
    // The escape \065 is four characters long, so the caret goes from 2 to 6.
    dialog.InsertSymbol(65);
    EXPECT_EQ(dialog.Text(), QStringLiteral("ab\\065c"));
    EXPECT_EQ(dialog.TextEdit()->textCursor().position(), 6);

    dialog.TextEdit()->setPlainText(QStringLiteral("abcd"));
    SelectMixedText(dialog.TextEdit(), 1, 3);
    dialog.InsertSymbol(7);
    EXPECT_EQ(dialog.Text(), QStringLiteral("abc\\007d")) << "the selected text stays";
    EXPECT_EQ(dialog.TextEdit()->textCursor().position(), 7);

    dialog.TextEdit()->setPlainText(QStringLiteral("Segno \\037 al Coda"));
    dialog.resize(420, 320);
    dialog.show();
    const QImage picture = dialog.grab().toImage();
    picture.save(QCoreApplication::applicationDirPath() + "/mixed-text-dialog.png");
    EXPECT_GT(dialog.LastZoom(), 0);

    CMixedTextDlg empty(QString(), fonts, &Part(), fonts->GetDefaultFontDescription(&Part()));
    empty.show();
    empty.grab();
    EXPECT_EQ(empty.LastZoom(), 64) << "an empty text has no height";
}

// The zoom is 64 times box over text, capped at 96: 60 over 30 would give 128 and becomes 96, and
// 60 over 120 gives 32. A text height of 0 yields 64, as there is nothing to divide by.
TEST(MixedTextDlg, RenderingZoomFitsTheBoxWithinItsLimit) {
    struct SCase {
        int box, text, zoom;
    };
    for (const SCase c : {SCase{60, 0, 64}, SCase{60, 30, 96}, SCase{60, 60, 64}, SCase{60, 120, 32}})
        EXPECT_EQ(CMixedTextDlg::RenderZoom(c.box, c.text), c.zoom) << c.text;
    CMixedTextDlg empty(QString(), nullptr, nullptr, KE::CFontDescription());
    EXPECT_EQ(empty.LastZoom(), 64);
    EXPECT_EQ(CMixedTextDlg::SymbolEscape(65), QStringLiteral("\\065"));
}

}  // namespace
}  // namespace CX::propdlg
