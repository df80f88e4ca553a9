/*
 * Drives the font dialog and the size-and-spacing dialog as a user would, then compares the fonts
 * and spacing they hold with what ends up in the song or the settings. Font sizes are stored in
 * tenths of a point, so typing 12 gives 120, while the widgets show whole points. The font dialog
 * edits working copies, one per purpose, and accepting writes them to the chosen parts as one undo
 * step. The last test reaches both dialogs through view commands, which needs the dialog seams
 * filled first.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/FontSizeAndSpacingDlg.h"
#include "app/dialogs/FontsDlg.h"
#include "app/dialogs/ProgramDialogs.h"
#include "app/shell/PointSizeComboBox.h"
#include "app/view/FontSpacingCommands.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "tests/dialogs/PropertyDialogsFixture.h"

namespace CX::propdlg {
namespace {

// Adds shortcuts to the property dialog fixture for reading and setting a part's fonts and for
// typing into a size box.
class FontsDlgTest : public PropertyDialogsTest {
protected:
    KE::CSongFontManager& Fonts() { return *Song().GetSongFontManager(); }
    KE::CFontDescription Font(KE::CStaffArrangement* part, int purpose) {
        return Fonts().GetPurposeFontDescription(part, purpose);
    }
    // Gives the current part its own size for a purpose (0: inherited), outside any edit.
    void SetOwnSize(int purpose, int size) {
        // Starts from the purpose's present description, so that only the size differs when it is
        // written back.
        KE::CFontDescription d = Font(&Part(), purpose);
        d.SetSize(size);
        Fonts().SetFont(nullptr, &Part(), purpose, d);
    }
    // Selecting all first makes the typed keys replace the old size instead of adding to it. Real
    // key events also make the line edit emit textEdited, which setText would not do.
    void TypeSize(CPointSizeComboBox* box, const QString& text) {
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
    }
};

// Covers four kinds of size at once: the default itself, an own size that scales, an own size set
// while the dialog is open, and an inherited size.
TEST_F(FontsDlgTest, NewDefaultSizeScalesOwnSizesButNotSetOrInheritedOnes) {
    SetOwnSize(KE::kFontSlotDefault, 100);
    SetOwnSize(KE::kFontSlotLyrics, 90);
    SetOwnSize(KE::kFontSlotChordNames, 140);
    SetOwnSize(KE::kFontSlotMeasureNumbers, 0);
    // A stored size of 0 has to be resolved before the inherit flag can be relied on, and the next
    // line checks that starting state.
    Fonts().ResolveInheritedFonts(nullptr, &Part());
    ASSERT_TRUE(Font(&Part(), KE::kFontSlotMeasureNumbers).m_inheritSize);
    CFontsDlg dialog(View(), 0, nullptr);
    // The scale box stays hidden until the default size changes. isVisibleTo gives an answer
    // although the dialog itself is never shown.
    EXPECT_FALSE(dialog.ScaleBox()->isVisibleTo(&dialog));
    // Chord names get a size of their own while the dialog is open: the default no longer scales it.
    dialog.TypeBox()->setCurrentIndex(9);
    TypeSize(dialog.SizeBox(), QStringLiteral("16"));
    dialog.TypeBox()->setCurrentIndex(0);
    // The default goes from 100 to 120, a factor of 1.2. Lyrics follow from 90 to 108. Chord names
    // keep the 160 typed a moment ago; neither 168 (from the old 140) nor 192 (from 160) may
    // appear.
    TypeSize(dialog.SizeBox(), QStringLiteral("12"));
    EXPECT_TRUE(dialog.ScaleBox()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.ScaleBox()->isChecked());
    // The scaling already shows in the working copies before anything is accepted.
    EXPECT_EQ(dialog.Working(KE::kFontSlotLyrics).m_size, 108);
    EXPECT_TRUE(dialog.Working(KE::kFontSlotMeasureNumbers).m_inheritSize);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(UndoName(), "Change Font Attributes");
    EXPECT_EQ(Font(&Part(), KE::kFontSlotDefault).m_size, 120);
    EXPECT_EQ(Font(&Part(), KE::kFontSlotLyrics).m_size, 108);
    EXPECT_EQ(Font(&Part(), KE::kFontSlotChordNames).m_size, 160);
    EXPECT_TRUE(Font(&Part(), KE::kFontSlotMeasureNumbers).m_inheritSize);
    EXPECT_EQ(Font(&Part(), KE::kFontSlotMeasureNumbers).m_size, 120) << "inherits the new default";
}

// The type list index decides which controls can be used, and the working copy of the current type
// receives the edits.
TEST_F(FontsDlgTest, TypesEnableTheirControlsAndMusicSymbolsKeepTheirFace) {
    CFontsDlg dialog(View(), KE::kFontSlotLyrics, nullptr);
    EXPECT_EQ(dialog.CurrentType(), 2) << "opens on the purpose asked for";
    struct SCase {
        int type;
        bool face, bold, defaultFace, defaultSize;
    };
    // Type 0 is the default that others inherit from, so it has no default boxes to tick. Type 1
    // keeps its face but may inherit its size. Type 2 comes last on purpose: the steps after the
    // loop work on the lyrics font and need it selected.
    for (const SCase c :
         {SCase{0, true, false, false, false}, SCase{1, false, true, false, true}, SCase{2, true, true, true, true}}) {
        dialog.TypeBox()->setCurrentIndex(c.type);
        EXPECT_EQ(dialog.FaceBox()->isEnabled(), c.face) << c.type;
        EXPECT_EQ(dialog.BoldBox()->isEnabled(), c.bold) << c.type;
        EXPECT_EQ(dialog.DefaultFaceBox()->isEnabled(), c.defaultFace) << c.type;
        EXPECT_EQ(dialog.DefaultSizeBox()->isEnabled(), c.defaultSize) << c.type;
    }
    dialog.show();
    dialog.grab().save(test::OutputPath(QStringLiteral("fonts-dialog.png")));
    // Inheriting the size, by the box or by "(default)" in the list, shows the
    // default type's size and stores 0; a size from the list is the type's own.
    dialog.SizeBox()->setCurrentIndex(dialog.SizeBox()->findData(14));
    // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the test
    // emits it by hand.
    emit dialog.SizeBox()->activated(dialog.SizeBox()->currentIndex());
    EXPECT_FALSE(dialog.DefaultSizeBox()->isChecked());
    EXPECT_EQ(dialog.Working(KE::kFontSlotLyrics).m_size, 140);
    dialog.SizeBox()->setCurrentIndex(0);
    emit dialog.SizeBox()->activated(0);
    EXPECT_TRUE(dialog.DefaultSizeBox()->isChecked());
    EXPECT_TRUE(dialog.Working(KE::kFontSlotLyrics).m_inheritSize);
    EXPECT_EQ(dialog.SizeBox()->currentText(), QString::number(dialog.Working(0).m_size / 10));
    // Unticking the box turns inheritance off and keeps the size that was on display, so the type
    // starts with an own size equal to the default's.
    dialog.DefaultSizeBox()->click();
    EXPECT_FALSE(dialog.Working(KE::kFontSlotLyrics).m_inheritSize);
    EXPECT_EQ(dialog.Working(KE::kFontSlotLyrics).m_size, dialog.Working(0).m_size);
}

// Applies one change to many parts, then repeats the job with nothing selected in the parts list.
TEST_F(FontsDlgTest, ThreePartsChangeInOneStepAndNoSelectionMeansTheCurrentPart) {
    KE::CListStaffArrangement* parts = Song().GetPartList();
    // Taken before the extra parts are created, so that the last check can prove the fallback is
    // still this same part.
    KE::CStaffArrangement* current = &Part();
    parts->CreatePartPerTrack(nullptr, &Song(), current, false);
    ASSERT_GE(parts->GetCount(), 3);
    // Counted after the parts exist, so the difference below comes from the dialog alone.
    const int before = UndoCount();
    {
        CFontsDlg dialog(View(), 0, nullptr);
        dialog.PartsList()->selectAll();
        dialog.TypeBox()->setCurrentIndex(2);
        dialog.BoldBox()->click();
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(int(dialog.ChosenParts().size()), dialog.PartsList()->count());
        EXPECT_GE(dialog.ChosenParts().size(), 3u);
        // A weight of 700 or more counts as bold.
        for (KE::CStaffArrangement* p : dialog.ChosenParts())
            EXPECT_GE(Font(p, KE::kFontSlotLyrics).m_weight, 700) << p->GetName();
    }
    // However many parts were chosen, a single undo takes the change back.
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoName(), "Change Font Attributes");
    CFontsDlg single(View(), 0, nullptr);
    single.PartsList()->clearSelection();
    single.TypeBox()->setCurrentIndex(2);
    single.ItalicBox()->click();
    single.accept();
    ASSERT_EQ(single.ChosenParts().size(), 1u);
    EXPECT_EQ(single.ChosenParts()[0], current);
}

// Sizes are read as typed: one digit after the point and within 2 to 64 points.
TEST_F(FontsDlgTest, SpacingDialogRefusesBadSizesAndGivesStoredUnits) {
    struct SCase {
        QString typed;
        QString message;
        int size;
    };
    const SCase cases[] = {
        {QStringLiteral("12."), QStringLiteral("Expecting number with optional single digit after decimal point."), 0},
        {QStringLiteral("70"), QStringLiteral("Expecting number between 2.0 and 64.0"), 0},
        {QStringLiteral("12,5"), QString(), 125},
    };
    for (const SCase& c : cases) {
        CFontSizeAndSpacingDlg dialog(Song(), 100, 100, 64, 96, 480, 960, nullptr);
        dialog.show();
        TypeSize(dialog.SizeBox(), c.typed);
        EXPECT_TRUE(dialog.ScaleBox()->isVisibleTo(&dialog));
        // The prompt log keeps growing over the cases, so each refusal is measured against the
        // count just before it.
        const size_t shown = m_prompt.Prompts().size();
        dialog.accept();
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.FontSize(), c.size);
            EXPECT_EQ(dialog.StaffGap(), 64);
            EXPECT_EQ(dialog.SystemGap(), 96);
            EXPECT_TRUE(dialog.ScaleOthers());
            continue;
        }
        ASSERT_EQ(m_prompt.Prompts().size(), shown + 1) << c.typed.toStdString();
        EXPECT_EQ(m_prompt.Prompts().back().text, c.message);
        EXPECT_TRUE(dialog.isVisible()) << "stays open";
        // The refused text is replaced by the size the dialog was opened with: 100 tenths, shown
        // as 10.
        EXPECT_EQ(dialog.SizeBox()->currentText(), QStringLiteral("10")) << "the display is reset";
    }
    CFontSizeAndSpacingDlg dialog(Song(), 100, 100, 64, 96, 480, 960, nullptr);
    dialog.show();
    // 31 is the first integer above the permitted range of 0 to 30.
    dialog.StaffGapEdit()->setText(QStringLiteral("31"));
    dialog.accept();
    EXPECT_EQ(m_prompt.Prompts().back().text, QStringLiteral("Please enter an integer between 0 and 30."));
    dialog.StaffGapEdit()->setText(QStringLiteral("5"));
    // The font setup button closes the dialog with its own result code, and the entered gap is
    // still taken over. A shown gap step is 16 stored units, so 5 becomes 80.
    dialog.FontSetupButton()->click();
    EXPECT_EQ(dialog.result(), CFontSizeAndSpacingDlg::kFontSetupResult);
    EXPECT_EQ(dialog.StaffGap(), 80);
}

// Restoring comes first, while the profile holds no saved values yet, so the fields show the
// built-in 100, 4 and 6. Saving then writes to the profile at once, without the dialog being
// accepted. The system gap of 8 is stored as 8 times 16, or 128, and the size of 11 points as 110.
TEST_F(FontsDlgTest, SpacingDefaultsAreSavedAndRestored) {
    SettingsFiles files;
    SettingsRun run(files);
    CFontSizeAndSpacingDlg dialog(Song(), 100, 100, 64, 96, 480, 960, &run.settings);
    dialog.RestoreDefaultButton()->click();
    EXPECT_EQ(dialog.StretchEdit()->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog.StaffGapEdit()->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.SystemGapEdit()->text(), QStringLiteral("6"));
    dialog.StretchEdit()->setText(QStringLiteral("150"));
    dialog.SystemGapEdit()->setText(QStringLiteral("8"));
    TypeSize(dialog.SizeBox(), QStringLiteral("11"));
    dialog.SaveDefaultButton()->click();
    EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/StretchPercentage")).toInt(), 150);
    EXPECT_EQ(files.profileValue(QStringLiteral("SetupOptions/MaxVertSpacingBetweenStaves")).toInt(), 128);
    EXPECT_EQ(run.settings.GetDefaultFont(0).m_size, 110);
}

// The view's commands open the program's dialogs through their seams.
TEST_F(FontsDlgTest, ViewCommandsOpenTheDialogsThroughTheirSeams) {
    // Puts the real dialogs behind the view's command seams; this has to happen before a command
    // is sent.
    FillPropertyDialogs(View().CommandDialogs());
    // The handler is registered before the command because OnCommand does not return until the
    // modal dialog has closed. It fills in and accepts the dialog from inside that call.
    WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CFontSizeAndSpacingDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->StretchEdit()->setText(QStringLiteral("120"));
        dialog->accept();
    });
    ASSERT_TRUE(View().OnCommand(CFontSpacingCommands::kCmdFontSizeAndSpacing));
    EXPECT_EQ(Part().GetHorizontalSpacing(), 120);
    EXPECT_EQ(UndoName(), "Set Font Size and Spacing");

    // The second command opens another dialog class, so it gets a handler of its own.
    WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CFontsDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->TypeBox()->setCurrentIndex(2);
        dialog->ItalicBox()->click();
        dialog->accept();
    });
    ASSERT_TRUE(View().OnCommand(CFontSpacingCommands::kCmdFontStyles));
    EXPECT_TRUE(Font(&Part(), KE::kFontSlotLyrics).m_italic);
    EXPECT_EQ(UndoName(), "Change Font Attributes");
}

}  // namespace
}  // namespace CX::propdlg
