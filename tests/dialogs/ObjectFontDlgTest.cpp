// The object font dialog: sizes typed with a comma, refused sizes that keep
// the old one, bold as weight 600, the music font's face locked, the
// kind's font taken as a whole and the use-default boxes unchecked by edits.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/dialogs/ObjectFontDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/shell/PointSizeComboBox.h"
#include "app/tools/TextToolDialogs.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

// Builds on the shared property dialog fixture, whose song, part and recorded prompts are used
// below. The dialogs are given a font description by reference, and the tests read the accepted
// result from that same variable.
class ObjectFontDlgTest : public PropertyDialogsTest {
protected:
    KE::CSongFontManager& Fonts() { return *Song().GetSongFontManager(); }
    // A free-text font of its own: Times, 11 points, not bold.
    KE::CFontDescription Own() {
        KE::CFontDescription d;
        d.SetFaceName("Times New Roman");
        // Sizes are held in tenths of a point, so 110 is 11 points.
        d.SetSize(110);
        d.SetWeight(400);
        return d;
    }
    // Selecting the old text first makes the keys replace it. Real key presses raise the line
    // edit's textEdited signal, which setText does not.
    void TypeSize(CObjectFontDlg& dialog, const QString& text) {
        dialog.SizeBox()->lineEdit()->selectAll();
        QTest::keyClicks(dialog.SizeBox()->lineEdit(), text);
    }
};

TEST_F(ObjectFontDlgTest, ACommaSizeIsReadInTenths) {
    KE::CFontDescription font = Own();
    CObjectFontDlg dialog(Fonts(), &Part(), font, 13, QStringLiteral("Select Font for Free Text"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Font for Free Text"));
    TypeSize(dialog, QStringLiteral("12,5"));
    // Typing alone clears the use-default box, before the dialog is accepted.
    EXPECT_FALSE(dialog.DefaultSizeBox()->isChecked());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // "12,5" is read as 12.5 points and stored as 125 tenths.
    EXPECT_EQ(font.m_size, 125);
    EXPECT_FALSE(font.m_inheritSize);
}

TEST_F(ObjectFontDlgTest, SizesOutOfRangeShowTheMessageAndKeepTheSize) {
    // One size below 2.0 and one above 64.0. The font and dialog are made anew in each pass, so
    // the second refusal does not lean on the first.
    for (const QString& typed : {QStringLiteral("1"), QStringLiteral("100")}) {
        KE::CFontDescription font = Own();
        CObjectFontDlg dialog(Fonts(), &Part(), font, 13, QStringLiteral("Select Font for Free Text"));
        // Prompts add up over the loop, so each pass compares with the count taken just before its
        // own typing.
        const size_t shown = m_prompt.Prompts().size();
        TypeSize(dialog, typed);
        dialog.accept();
        ASSERT_EQ(m_prompt.Prompts().size(), shown + 1) << typed.toStdString();
        EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Expecting number between 2.0 and 64.0"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(font.m_size, 110);
        // The refused text is replaced in the box by the old size, 110 tenths shown as 11.
        EXPECT_EQ(dialog.SizeBox()->currentText(), QStringLiteral("11"));
    }
}

TEST_F(ObjectFontDlgTest, BoldWritesWeight600AndUnchecksItsDefault) {
    KE::CFontDescription font = Own();
    // Starts from an inherited weight, so that the click has a checked default box to clear.
    font.m_inheritWeight = 1;
    CObjectFontDlg dialog(Fonts(), &Part(), font, 13, QStringLiteral("Select Font for Free Text"));
    ASSERT_TRUE(dialog.DefaultBoldBox()->isChecked());
    dialog.BoldBox()->click();
    EXPECT_FALSE(dialog.DefaultBoldBox()->isChecked());
    dialog.accept();
    // Own() starts at 400. Bold is written as 600, and the inherit flag has to go with it, or the
    // font would still count as taking its weight from the default.
    EXPECT_EQ(font.m_weight, 600);
    EXPECT_FALSE(font.m_inheritWeight);
}

TEST_F(ObjectFontDlgTest, ChangingTheFaceUnchecksItsDefault) {
    KE::CFontDescription font = Own();
    font.m_inheritFace = 1;
    CObjectFontDlg dialog(Fonts(), &Part(), font, 13, QStringLiteral("Select Font for Free Text"));
    ASSERT_TRUE(dialog.DefaultFaceBox()->isChecked());
    // Index 1 or 2 is picked below, so at least three faces must be listed.
    ASSERT_GT(dialog.FaceBox()->count(), 2);
    // Picks whichever of the two is not current, because setting a combo box to the index it
    // already has raises no change signal.
    dialog.FaceBox()->setCurrentIndex(dialog.FaceBox()->currentIndex() == 1 ? 2 : 1);
    EXPECT_FALSE(dialog.DefaultFaceBox()->isChecked());
}

TEST_F(ObjectFontDlgTest, TheMusicFontsFaceCannotBeChanged) {
    KE::CFontDescription font = Own();
    // The face alone decides this: the rest of the description is the same as in the tests where
    // the box can be used.
    font.SetFaceName("Sonoret");
    CObjectFontDlg dialog(Fonts(), &Part(), font, 13, QStringLiteral("Select Font for Free Text"));
    EXPECT_FALSE(dialog.FaceBox()->isEnabled());
    EXPECT_FALSE(dialog.DefaultFaceBox()->isEnabled());
}

TEST_F(ObjectFontDlgTest, TheKindsFontIsTakenAsAWhole) {
    KE::CFontDescription font = Own();
    // Purpose 12 goes to the dialog here and to the font manager below, and the two must agree for
    // the comparison to mean anything.
    CObjectFontDlg dialog(Fonts(), &Part(), font, 12, QStringLiteral("Select Font for Page Text"));
    EXPECT_FALSE(dialog.UsePurposeBox()->isChecked());
    dialog.UsePurposeBox()->click();
    ASSERT_TRUE(dialog.UsePurposeBox()->isChecked());
    dialog.accept();
    EXPECT_TRUE(dialog.UsePurposeFont());
    // The whole description is compared, so size and weight must have been replaced along with the
    // face.
    EXPECT_TRUE(font.Equal(Fonts().GetPurposeFontDescription(&Part(), 12)));
}

TEST_F(ObjectFontDlgTest, TheProgramsSlotRunsTheDialog) {
    CTextToolDialogs dialogs;
    FillTextToolDialogs(dialogs);
    // The filler must set all four slots, though just the font one is run here.
    ASSERT_TRUE(dialogs.objectFont && dialogs.mixedText && dialogs.defaultFonts && dialogs.soundChange);
    SObjectFont request;
    request.song = &Song();
    request.purpose = 6;
    request.caption = QStringLiteral("Select Font for Rehearsal Mark");
    request.font = Own();
    // Queued before the call, because the slot does not return until its modal dialog closes. The
    // timer fires once that dialog's event loop is running.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CObjectFontDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Font for Rehearsal Mark"));
        dialog->ItalicBox()->click();
        dialog->accept();
    });
    // The request carries both input and result: the chosen font comes back in it, together with
    // whether the purpose's own font was asked for.
    ASSERT_TRUE(dialogs.objectFont(request));
    EXPECT_EQ(request.font.m_italic, 1);
    EXPECT_FALSE(request.usePurposeFont);
}

}  // namespace
}  // namespace CX::propdlg
