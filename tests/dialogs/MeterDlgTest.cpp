/*
 * Tests the dialogs that choose a meter, change it over a range of measures, insert measures and
 * scale a meter. Cases that enter values fill in the controls, call accept and read the result; a
 * refused entry leaves a message in the scripted prompt and the dialog without an accepted result.
 * Choosing another meter resets the beam grouping to that meter's default, so beams have to be
 * typed after the meter. Messages pile up in a prompt object over successive accepts, and the
 * counts checked are running totals.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QRadioButton>

#include "app/dialogs/MeterDlg.h"
#include "app/dialogs/MusicPicture.h"
#include "tests/appsupport/ScriptedPrompt.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::regiondialogstest {
namespace {

// Builds a meter from a numerator such as "3+2". A parse failure is reported through EXPECT_TRUE
// but does not stop the caller, which still gets the meter back. The denominator is cut to a byte.
KE::CMeterDef Additive(const char* groups, int denominator) {
    KE::CMeterDef meter;
    meter.m_den = BYTE(denominator);
    EXPECT_TRUE(meter.ParseNumerator(groups));
    return meter;
}

TEST(MeterDlg, AdditiveMeterOpensOnOther) {
    const KE::CMeterDef meter = Additive("3+2", 8);
    CMeterDlg dialog(meter, meter.GetDefaultBeatGrouping());
    EXPECT_TRUE(dialog.MeterRadio(CMeterDlg::kOtherChoice)->isChecked());
    EXPECT_EQ(dialog.NumeratorEdit()->text(), "3+2");
    EXPECT_EQ(dialog.DenominatorCombo()->currentText(), "8");
    const KE::CMeterDef common(4, 4, 1);
    CMeterDlg symbol(common, common.GetDefaultBeatGrouping());
    EXPECT_TRUE(symbol.MeterRadio(3)->isChecked());
}

struct SNumeratorCase {
    const char* text;
    bool accepted;
};

// One to four groups, each above zero and made of digits alone, are accepted. Five groups, an
// empty text, a zero group and a stray letter all lead to the same message.
TEST(MeterDlg, NumeratorNeedsOneToFourNonzeroGroups) {
    for (const SNumeratorCase c :
         {SNumeratorCase{"1+2+3+4", true}, SNumeratorCase{"7", true}, SNumeratorCase{"1+2+3+4+5", false},
          SNumeratorCase{"", false}, SNumeratorCase{"0", false}, SNumeratorCase{"3+0", false},
          SNumeratorCase{"3x", false}}) {
        SCOPED_TRACE(c.text);
        CScriptedPrompt prompt;
        const KE::CMeterDef four(4, 4);
        CMeterDlg dialog(four, four.GetDefaultBeatGrouping());
        // Typing checks "Other:" and resets the beams to the meter's default.
        Type(dialog.NumeratorEdit(), "5");
        // 5 over 4 gets the default grouping 3+2.
        EXPECT_EQ(dialog.BeamEdit()->text(), "3+2");
        Type(dialog.NumeratorEdit(), c.text);
        EXPECT_TRUE(dialog.MeterRadio(CMeterDlg::kOtherChoice)->isChecked());
        dialog.DenominatorCombo()->setCurrentText("8");
        dialog.accept();
        if (c.accepted) {
            EXPECT_TRUE(prompt.Prompts().empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(QString::fromStdString(dialog.Meter().FormatNumerator()), c.text);
        } else {
            ASSERT_FALSE(prompt.Prompts().empty());
            EXPECT_EQ(prompt.Prompts()[0].text, CMeterDlg::kNumeratorMessage);
            EXPECT_EQ(dialog.focusWidget(), dialog.NumeratorEdit());
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // A failed parse keeps the text as typed.
            EXPECT_EQ(dialog.NumeratorEdit()->text(), c.text);
        }
    }
}

TEST(MeterDlg, BeamsMustFillTheMeasureUnlessTheMeterIsAdditive) {
    CScriptedPrompt prompt;
    const KE::CMeterDef three(3, 4);
    CMeterDlg plain(three, three.GetDefaultBeatGrouping());
    // 2+2 does not fill a 3/4 measure, so the length is refused; 2++ further down does not parse
    // at all and gets a different message.
    Type(plain.BeamEdit(), "2+2");
    plain.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text, CMeterDlg::kBeamLengthMessage);
    EXPECT_NE(plain.result(), QDialog::Accepted);
    Type(plain.BeamEdit(), "2++");
    plain.accept();
    EXPECT_EQ(prompt.Prompts().back().text, CMeterDlg::kBeamMessage);
    EXPECT_EQ(plain.focusWidget(), plain.BeamEdit());

    const KE::CMeterDef additive = Additive("3+2", 8);
    CMeterDlg fallback(additive, additive.GetDefaultBeatGrouping());
    // 2+2 covers four of the five eighths. An additive meter overrides the beams without asking:
    // the grouping comes back as the numerator's own 3+2 and the prompt count stays at 2.
    Type(fallback.BeamEdit(), "2+2");
    fallback.accept();
    EXPECT_EQ(prompt.Prompts().size(), 2u);
    ASSERT_EQ(fallback.result(), QDialog::Accepted);
    EXPECT_EQ(fallback.Grouping().FormatNumerator(), "3+2");
}

TEST(MeterDlg, PicturesAndRadiosResetTheGrouping) {
    const KE::CMeterDef six(6, 8);
    CMeterDlg dialog(six, six.GetDefaultBeatGrouping());
    QTest::mouseClick(dialog.MeterPicture(3), Qt::LeftButton);
    EXPECT_TRUE(dialog.MeterRadio(3)->isChecked());
    const KE::CMeterDef four(4, 4);
    EXPECT_EQ(dialog.BeamEdit()->text(), QString::fromStdString(four.GetDefaultBeatGrouping().FormatNumerator()));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Meter().m_symbol, 1);
    EXPECT_TRUE(dialog.Meter() == four);
}

TEST(MeterDlg, RangeTemplateReadsTheMeasureAndClampsTheRange) {
    auto song = MakeSong(KE::CMeterDef(4, 4), 12);
    const KE::CMeterDef four(4, 4);
    CScriptedPrompt prompt;
    CMeterDlg dialog(2, 5, song.get(), false, four, four.GetDefaultBeatGrouping());
    EXPECT_EQ(dialog.FromEdit()->text(), "3");
    EXPECT_EQ(dialog.ToEdit()->text(), "6");
    // With the split check the beams are not checked and hidden.
    dialog.SplitCheck()->click();
    EXPECT_TRUE(dialog.BeamEdit()->isHidden());
    // 5 does not fill a 4/4 measure and would be refused if the beams were checked.
    Type(dialog.BeamEdit(), "5");
    // Measure numbers outside the song are moved to its ends: 0 becomes measure 1, index 0, and 99
    // becomes measure 12, index 11.
    Type(dialog.FromEdit(), "0");
    Type(dialog.ToEdit(), "99");
    dialog.UpbeatCheck()->setChecked(true);
    dialog.ShowRadio(2)->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(prompt.Prompts().empty());
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FromIndex(), 0);
    EXPECT_EQ(dialog.ToIndex(), 11);
    EXPECT_TRUE(dialog.Split());
    EXPECT_TRUE(dialog.Upbeat());
    EXPECT_EQ(dialog.ShowMode(), 2);

    dialog.resize(dialog.sizeHint());
    dialog.SplitCheck()->click();
    ASSERT_TRUE(dialog.grab().toImage().save(test::OutputPath("change_meter.png")));
}

TEST(MeterDlg, InsertMeasuresChecksWhereAndAsksForLargeCounts) {
    auto song = MakeSong(KE::CMeterDef(4, 4), 40);
    CScriptedPrompt prompt;
    CInsertMeasureDlg dialog(song.get());
    // A song of 40 measures allows insertion before 1 to 41, where 41 stands for the end; 42 is
    // one too many.
    dialog.SetWhere(true, 42);
    dialog.accept();
    ASSERT_EQ(prompt.Prompts().size(), 1u);
    EXPECT_EQ(prompt.Prompts()[0].text,
              "The new measure(s) must be inserted somewhere before one measure past (41) the end of the song.");
    Type(dialog.NumberEdit(), "41");
    Type(dialog.CountEdit(), "150");
    prompt.Queue(EPromptAnswer::No);
    dialog.accept();
    EXPECT_EQ(prompt.Prompts().size(), 2u);
    EXPECT_EQ(prompt.Prompts()[1].text, "Do you really wish to add or insert 150 measures?");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Yes once; the same count is not asked again.
    Type(dialog.BeamEdit(), "2+2");
    dialog.accept();
    // Running total: the range message, the question answered No, the same question again, then
    // the beam message. The second time nothing is queued and the dialog goes on as for Yes.
    ASSERT_EQ(prompt.Prompts().size(), 4u);
    EXPECT_EQ(prompt.Prompts()[3].text, CInsertMeasureDlg::kInsertBeamMessage);
    Type(dialog.BeamEdit(), "2+2+2+2");
    dialog.accept();
    EXPECT_EQ(prompt.Prompts().size(), 4u);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Insert());
    EXPECT_EQ(dialog.Position(), 40);
    EXPECT_EQ(dialog.Count(), 150);

    // Numbering from 5 makes the last measure 44 and the end 45, so 2 is below the first number.
    // Positions stay zero-based whatever the numbering: the end is still 40.
    song->SetFirstMeasureNumber(5);
    CScriptedPrompt second;
    CInsertMeasureDlg numbered(song.get());
    numbered.SetWhere(true, 2);
    numbered.accept();
    ASSERT_EQ(second.Prompts().size(), 1u);
    EXPECT_EQ(second.Prompts()[0].text,
              "The new measure(s) must be inserted somewhere between the first measure (5) "
              "of the song, and one measure past (45) the end of the song.");
    // Adding at the end needs no measure number, so the 2 set above no longer stops accept.
    QTest::mouseClick(numbered.AddAtEndRadio(), Qt::LeftButton);
    numbered.accept();
    ASSERT_EQ(numbered.result(), QDialog::Accepted);
    EXPECT_FALSE(numbered.Insert());
    EXPECT_EQ(numbered.Position(), 40);
}

TEST(MeterDlg, ScaleMeterSpinsStayInsideTheTable) {
    // The table has indexes 0 to 4. A step past either end stays put, so 4 plus 1 is 4 and 0 minus
    // 1 is 0.
    EXPECT_EQ(CScaleMeterDlg::Step(4, 1), 4);
    EXPECT_EQ(CScaleMeterDlg::Step(0, -1), 0);
    EXPECT_EQ(CScaleMeterDlg::Step(2, 1), 3);
    CScaleMeterDlg dialog;
    EXPECT_EQ(dialog.FromTicks(), 480);
    dialog.FromSpin()->stepBy(-1);
    dialog.FromSpin()->stepBy(-1);
    dialog.FromSpin()->stepBy(-1);
    dialog.ToSpin()->stepBy(1);
    EXPECT_EQ(dialog.FromTicks(), 160);
    EXPECT_EQ(dialog.ToTicks(), 720);
}

}  // namespace
}  // namespace CX::regiondialogstest
