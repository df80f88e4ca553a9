// The chord-style chooser and dialog over an INI file of their own, the
// chord-name text dialog, and the option grids.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/dialogs/ChordNameTextDlg.h"
#include "app/dialogs/ChordOptionGrids.h"
#include "app/dialogs/ChordStyleDlg.h"
#include "platform/core/PrivateProfile.h"
#include "tests/appsupport/ScriptedPrompt.h"

namespace CX {
namespace {

// Each test gets a new temporary folder, so its INI file does not exist until a dialog writes it
// and no style or recent choice carries over from another test. Prompts raised during a test are
// collected in m_prompt.
class ChordStyleDlgTest : public ::testing::Test {
protected:
    std::string Ini() const { return (m_dir.path() + "/Brenlo.ini").toStdString(); }
    // Reads the names from the combo itself, so the list is what the user would see. The cast lets
    // a const dialog reach its chooser; the loop only reads.
    QStringList Items(const CChordStyleDlg& dialog) {
        QStringList items;
        QComboBox* combo = const_cast<CChordStyleDlg&>(dialog).Chooser().Combo();
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
    // Reads the file, not the dialog. The fallback of -1 keeps a missing section or key apart from
    // a stored 0 or 1.
    int StoredFlag(const std::string& style, const char* key) {
        return ::GetPrivateProfileInt("ChordStyleV2_" + style, key, -1, Ini());
    }

    QTemporaryDir m_dir;
    CScriptedPrompt m_prompt;
};

TEST_F(ChordStyleDlgTest, OpensOnTheBuiltInStylesAndTheMostRecentOne) {
    CChordStyleDlg dialog(nullptr, nullptr, nullptr, Ini());
    EXPECT_EQ(Items(dialog), QStringList({"Default", "Classical", "Country", "Easy", "Jazz", "Latino", "Rock"}));
    EXPECT_EQ(dialog.Chooser().GetName(), "Default");

    // Choosing "Jazz" shows its flags and records it as the most recent style.
    QComboBox* combo = dialog.Chooser().Combo();
    // Qt sends activated only for a choice made by the user, so setting the index in code is not
    // enough and the signal is emitted by hand. Counting from Default at 0, index 4 is Jazz.
    combo->setCurrentIndex(4);
    emit combo->activated(4);
    EXPECT_TRUE(dialog.Chooser().Box(0)->isChecked());
    EXPECT_FALSE(dialog.Chooser().Box(2)->isChecked());
    EXPECT_EQ(::GetPrivateProfileString("HarmonyAnalysisOptions", "MostRecentChordStyle", "", Ini(), 64), "Jazz");
    // No style name is passed here, so the second dialog can learn of Jazz only from the INI file.
    CChordStyleDlg again(nullptr, nullptr, nullptr, Ini());
    EXPECT_EQ(again.Chooser().GetName(), "Jazz");
}

TEST_F(ChordStyleDlgTest, AddAsksOnlyForAnEmptyOrExistingName) {
    CChordStyleDlg dialog(nullptr, nullptr, nullptr, Ini());
    int asked = 0;
    QString answer;
    // Stands in for the name question. It captures by reference, so changing answer before an
    // OnAdd changes the next reply, and asked counts over the whole test. Returning true means the
    // question was answered, not cancelled.
    dialog.Chooser().SetNameAsker([&](QString& name) {
        ++asked;
        name = answer;
        return true;
    });
    // A new typed name is stored without asking, with the boxes' flags.
    dialog.Chooser().Combo()->setEditText(QStringLiteral("Bebop"));
    // Box 4 belongs to the "Aug" key. It is cleared so that the 0 read back below proves the flag
    // was written; an unwritten key would read as -1.
    dialog.Chooser().Box(4)->setChecked(false);
    dialog.OnAdd();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(Items(dialog).contains("Bebop"));
    EXPECT_EQ(dialog.Chooser().GetName(), "Bebop");
    EXPECT_EQ(StoredFlag("Bebop", "Aug"), 0);

    // "Ja" begins "Jazz": it counts as existing, so a name is asked for.
    dialog.Chooser().Combo()->setEditText(QStringLiteral("ja"));
    // "Swing" matches no style in the list, so this answer is added as a new one.
    answer = QStringLiteral("Swing");
    dialog.OnAdd();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Items(dialog).contains("Swing"));

    // Answering an existing name saves the selected style instead of adding one.
    const int count = int(Items(dialog).size());
    // An empty name forces the question again, taking asked from 1 to 2.
    dialog.Chooser().Combo()->setEditText(QString());
    answer = QStringLiteral("Default");
    dialog.OnAdd();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(int(Items(dialog).size()), count);
}

TEST_F(ChordStyleDlgTest, RemoveKeepsTheSectionAndRefusesDefault) {
    // The name is given in lower case to show that the opening style is found whatever its case.
    CChordStyleDlg dialog(nullptr, nullptr, nullptr, Ini(), QStringLiteral("rock"));
    EXPECT_EQ(dialog.Chooser().GetName(), "Rock");
    dialog.OnRemove();
    EXPECT_FALSE(Items(dialog).contains("Rock"));
    EXPECT_EQ(dialog.Chooser().GetName(), "Default");
    EXPECT_EQ(StoredFlag("Rock", "6ths"), 1) << "the removed style's section stays";

    // The first removal left Default selected, so this second call meets the refusal. One prompt
    // in total also shows that removing Rock asked nothing.
    dialog.OnRemove();
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts()[0].text, "The 'Default' chord style cannot be removed.");
    EXPECT_EQ(Items(dialog).first(), "Default");
}

TEST_F(ChordStyleDlgTest, OkReturnsTheNameWithoutWritingFlags) {
    CChordStyleDlg dialog(nullptr, nullptr, nullptr, Ini(), QStringLiteral("Easy"));
    dialog.Chooser().Box(2)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.ChosenName(), "Easy");
    // The ticked box is lost on OK: the file still holds the built-in 0. It reads 0 and not -1, so
    // the section was already stored. Only OnSave, below, turns it into 1.
    EXPECT_EQ(StoredFlag("Easy", "6ths"), 0);
    CChordStyleDlg saving(nullptr, nullptr, nullptr, Ini(), QStringLiteral("Easy"));
    saving.Chooser().Box(2)->setChecked(true);
    saving.OnSave();
    EXPECT_EQ(StoredFlag("Easy", "6ths"), 1);
}

TEST(ChordNameTextDlgTest, SymbolButtonsInsertAtTheSelection) {
    CChordNameTextDlg dialog;
    dialog.Edit()->setText(QStringLiteral("Cm7"));
    // Selects the "m" of "Cm7", which the sharp then replaces, giving "C#7".
    dialog.Edit()->setSelection(1, 1);
    dialog.Insert(QStringLiteral("#"));
    // Moves the cursor to the end without selecting, so the next symbol is appended and replaces
    // nothing.
    dialog.Edit()->end(false);
    dialog.Insert(QStringLiteral("o/"));
    dialog.accept();
    EXPECT_EQ(dialog.ChordText(), "C#7o/");
    CChordNameTextDlg empty;
    empty.accept();
    EXPECT_EQ(empty.ChordText(), "");
}

TEST(ChordOptionGridsTest, WeightsAndRulesRoundTrip) {
    CChordMemberGrid members;
    KE::CChordAnalysisOptions::MemberWeights weights{};
    weights[0][1] = 0.5f;
    weights[1][2] = 1.0f / 3.0f;
    members.Fill(weights);
    // The grid is turned relative to the array: the second index is the row and the first the
    // column, so weights[0][1] shows at row 1, column 0.
    EXPECT_EQ(members.item(1, 0)->text(), "0.5");
    EXPECT_EQ(members.item(2, 1)->text(), "0.3333333");
    KE::CChordAnalysisOptions::MemberWeights read{};
    members.Read(read);
    // The cell holds only seven decimals, so the value read back is compared with float tolerance.
    EXPECT_FLOAT_EQ(read[1][2], 1.0f / 3.0f);

    CChordProgressionGrid rules;
    // Starts with one rule so that an empty result proves Read clears the vector before filling
    // it.
    std::vector<KE::ChordProgressionRule> out{{"x", "y", 1.0f}};
    rules.Read(out);
    EXPECT_TRUE(out.empty());
    rules.Fill({{"C", "F", 2.0f}, {"G", "C", 1.5f}, {"Dm", "G", 0.5f}});
    EXPECT_EQ(rules.item(0, 2)->text(), "2.00");
    rules.setCurrentCell(1, 0);
    rules.AddRow();  // inserted in place of the current row
    EXPECT_EQ(rules.currentRow(), 1);
    EXPECT_EQ(rules.rowCount(), 4);
    rules.MoveRow(0, true);  // nothing above the first row
    // The rows are now C, blank, G, Dm. Moving row 2 down swaps G with Dm and leaves C, blank, Dm,
    // G, which is what Read returns; the blank row is kept as a rule with empty names.
    rules.MoveRow(2, false);
    rules.Read(out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].from, "C");
    EXPECT_EQ(out[1].from, "");
    EXPECT_EQ(out[2].from, "Dm");
    EXPECT_EQ(out[3].from, "G");
    rules.setCurrentCell(3, 0);
    rules.RemoveRow();
    EXPECT_EQ(rules.currentRow(), 2) << "removing the last row makes the one above current";
}

}  // namespace
}  // namespace CX
