// The ornament accidental dialog offscreen: the groups its ornament has,
// the radio of the starting accidental, and the codes OK hands back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>

#include "app/tools/OrnamentAccidentalDlg.h"

namespace CX {
namespace {

// The radio index and the stored code are different numbers, so neither may stand in for the
// other: index 4 holds code 2, while code 4 sits at index 3. Index 0 holds 16, the code for no
// accidental, which is also where an unknown code such as 99 lands.
TEST(OrnamentAccidentalDlgTest, RadioIndexesMapToCodes) {
    const int codes[6] = {16, 1, 3, 4, 2, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(COrnamentAccidentalDlg::CodeOfIndex(i), codes[i]);
        EXPECT_EQ(COrnamentAccidentalDlg::IndexOfCode(codes[i]), i);
    }
    EXPECT_EQ(COrnamentAccidentalDlg::IndexOfCode(99), 0) << "unknown codes show as none";
}

TEST(OrnamentAccidentalDlgTest, AboveOnlyHasOneGroupAndHandsBackTheChoice) {
    SOrnamentAccidentals start;
    start.aboveOnly = true;
    start.above = 1;
    COrnamentAccidentalDlg dialog(QStringLiteral("Trill Accidental"), start);
    EXPECT_EQ(dialog.windowTitle(), "Trill Accidental");
    EXPECT_EQ(dialog.TemplateId(), 2039);
    ASSERT_NE(dialog.AboveGroup(), nullptr);
    EXPECT_EQ(dialog.BelowGroup(), nullptr);
    EXPECT_EQ(dialog.AboveGroup()->checkedId(), 1) << "sharp";
    EXPECT_TRUE(dialog.RegenerateBox()->isChecked());
    EXPECT_EQ(dialog.RegenerateBox()->text(), "Change pitch according to new accidental");
    dialog.show();
    // The group's button ids are radio indexes, so button 3 comes back as codes[3], which is 4.
    dialog.AboveGroup()->button(3)->click();
    QTest::mouseClick(dialog.RegenerateBox(), Qt::LeftButton);
    const SOrnamentAccidentals out = dialog.Result();
    EXPECT_EQ(out.above, 4) << "flat";
    // With no group for the lower note, its result stays at the code for none, 16.
    EXPECT_EQ(out.below, 16);
    EXPECT_FALSE(out.regenerate);
}

// With neither aboveOnly nor belowOnly set, both groups exist and the template differs. Nothing is
// clicked, so codes 2 and 5 must survive the way to radio indexes 4 and 5 and back.
TEST(OrnamentAccidentalDlgTest, ATurnHasBothGroups) {
    SOrnamentAccidentals start;
    start.above = 2;
    start.below = 5;
    COrnamentAccidentalDlg dialog(QStringLiteral("Turn Accidental"), start);
    EXPECT_EQ(dialog.TemplateId(), 2038);
    ASSERT_NE(dialog.AboveGroup(), nullptr);
    ASSERT_NE(dialog.BelowGroup(), nullptr);
    EXPECT_EQ(dialog.RegenerateBox()->text(), "Change pitches according to new accidentals");
    const SOrnamentAccidentals out = dialog.Result();
    EXPECT_EQ(out.above, 2);
    EXPECT_EQ(out.below, 5);
}

}  // namespace
}  // namespace CX
