/*
 * Tests key signature selection at three levels: the arithmetic that turns a signed spin position
 * into a count and kind of accidentals, the major and minor lists, and the dialog that joins them.
 * A choice in the spin or a list updates the dialog's key and the other list. Measures go in and
 * come out as zero-based indexes, though the edits show them counted from one. The final case
 * calls the tool slot, which runs the dialog and writes the choice back into the caller's
 * structure.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/dialogs/KeyNameLists.h"
#include "app/dialogs/KeySignatureDlg.h"
#include "app/dialogs/MusicPicture.h"
#include "app/tools/BarToolDialogs.h"
#include "tests/dialogs/PropertyDialogsFixture.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::keysigdlgtest {
namespace {

using KeySignatureDlgTest = propdlg::PropertyDialogsTest;

// Grabs the widget as it would be painted and looks for one dark pixel, with a lightness below 128
// of 255. Two pixels at each edge are skipped so that a frame does not count as ink; a widget four
// pixels wide or less therefore has none.
bool HasInk(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixelColor(x, y).lightness() < 128) return true;
    return false;
}

// Positions run from -7 to 7, negative for flats and positive for sharps. One step past either end
// goes to the other: 7 plus 1 gives -7, not 8.
TEST(KeySpin, StepsWrapBetweenSevenSharpsAndSevenFlats) {
    struct SCase {
        int position, delta, expected;
    };
    for (const SCase& c : {SCase{7, 1, -7}, SCase{-7, -1, 7}, SCase{0, 1, 1}, SCase{0, -1, -1}, SCase{6, 1, 7}})
        EXPECT_EQ(KeySpin::Step(c.position, c.delta), c.expected) << c.position << " " << c.delta;
    int count = 0, kind = 0;
    KeySpin::KeyOf(-7, count, kind);
    EXPECT_EQ(std::make_pair(count, kind), std::make_pair(7, int(KE::kKeyFlats)));
    KeySpin::KeyOf(0, count, kind);
    EXPECT_EQ(std::make_pair(count, kind), std::make_pair(0, int(KE::kKeyNoAccidentals)));
    EXPECT_EQ(KeySpin::PositionOf(3, KE::kKeyFlats), -3);
}

TEST_F(KeySignatureDlgTest, ListsSelectByCountAndKindAndIgnoreTheKindOfC) {
    CKeyNameComboBox major, minor;
    major.Init(true, &Song());
    minor.Init(false, &Song());
    ASSERT_EQ(major.count(), 15);
    EXPECT_EQ(major.GetKey(), KE::CKeySigDef(0, KE::kKeyNoAccidentals)) << "nothing selected";
    // With no accidentals the kind is irrelevant, so asking for 0 flats still finds C major at row
    // 4 and A minor at row 0.
    major.SelectKey(0, KE::kKeyFlats);
    minor.SelectKey(0, KE::kKeyFlats);
    EXPECT_EQ(major.currentIndex(), 4);
    EXPECT_EQ(minor.currentIndex(), 0);
    major.SelectKey(2, KE::kKeyFlats);
    EXPECT_EQ(major.currentIndex(), 3) << "B flat major";
    major.SelectKey(9, KE::kKeySharps);
    EXPECT_EQ(major.currentIndex(), 3) << "no such key: the selection stays";
    EXPECT_EQ(major.GetKey(), KE::CKeySigDef(2, KE::kKeyFlats));
    EXPECT_TRUE(major.itemText(5).startsWith(QStringLiteral("C\u266F"))) << major.itemText(5).toStdString();
    EXPECT_GT(major.ItemHeight(), 0);
}

TEST_F(KeySignatureDlgTest, ListAndSpinChoicesKeepTheOtherControlsInStep) {
    KE::CTrack* track = Tracks().front();
    CKeySigDialog dialog(7, KE::kKeySharps, &Song(), track, true, false, 0, 1);
    EXPECT_EQ(dialog.MajorList()->currentIndex(), 5);
    // The spin opens at 7 for seven sharps, so one step up wraps to -7, seven flats, and both
    // lists move with it.
    dialog.Spin()->stepBy(1);
    EXPECT_EQ(std::make_pair(dialog.Count(), dialog.Kind()), std::make_pair(7, int(KE::kKeyFlats)));
    EXPECT_EQ(dialog.MajorList()->currentIndex(), 6) << "C flat major";
    EXPECT_EQ(dialog.MinorList()->currentIndex(), 2) << "A flat minor";

    // E major in the major list: C sharp minor and four sharps; the spin stays.
    dialog.MajorList()->setCurrentIndex(10);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand to imitate a click on the row.
    emit dialog.MajorList()->activated(10);
    EXPECT_EQ(dialog.MinorList()->currentIndex(), 6);
    EXPECT_EQ(std::make_pair(dialog.Count(), dialog.Kind()), std::make_pair(4, int(KE::kKeySharps)));
    EXPECT_EQ(dialog.Spin()->value(), -7);
    // The step starts from the spin's own -7 and not from the four sharps picked in the list,
    // which is why it wraps to seven sharps.
    dialog.Spin()->stepBy(-1);
    EXPECT_EQ(std::make_pair(dialog.Count(), dialog.Kind()), std::make_pair(7, int(KE::kKeySharps)));

    dialog.MajorList()->setCurrentIndex(10);
    emit dialog.MajorList()->activated(10);
    dialog.resize(dialog.sizeHint());
    ASSERT_TRUE(dialog.grab().toImage().save(test::OutputPath("key_signature_dialog.png")));
    EXPECT_TRUE(HasInk(dialog.Preview()));
    EXPECT_TRUE(HasInk(dialog.MinorList()));
}

TEST_F(KeySignatureDlgTest, StavesChoiceFollowsTrackAndTransposition) {
    KE::CTrack* track = Tracks().front();
    {
        CKeySigDialog none(0, KE::kKeyNoAccidentals, &Song(), nullptr, true, false, 0, 0);
        EXPECT_TRUE(none.AllStavesButton()->isChecked());
        EXPECT_FALSE(none.SelectedStaffButton()->isEnabled());
        // The dialog is not shown, so isVisible would be false for its children whatever their
        // state; isVisibleTo asks whether they would appear along with it.
        EXPECT_FALSE(none.StaffName()->isVisibleTo(&none));
        EXPECT_FALSE(none.TransposedNote()->isVisibleTo(&none));
    }
    track->SetTransposition(nullptr, -2);
    {
        CKeySigDialog written(0, KE::kKeyNoAccidentals, &Song(), track, false, true, 0, 0);
        EXPECT_FALSE(written.AllStavesButton()->isEnabled());
        EXPECT_TRUE(written.SelectedStaffButton()->isChecked());
        EXPECT_TRUE(written.TransposedNote()->isVisibleTo(&written));
        EXPECT_EQ(written.StaffName()->text().toStdString(), track->GetName());
        written.accept();
        EXPECT_FALSE(written.AllStaves());
        EXPECT_TRUE(written.Naturals());
    }
    // The same transposed staff leaves the all-staves choice open here, whereas the dialog above
    // was locked to the selected staff; the transposition note appears in both.
    CKeySigDialog concert(0, KE::kKeyNoAccidentals, &Song(), track, true, false, 0, 0);
    EXPECT_TRUE(concert.AllStavesButton()->isEnabled());
    EXPECT_TRUE(concert.TransposedNote()->isVisibleTo(&concert));
}

TEST_F(KeySignatureDlgTest, MeasureRangeIsCheckedAndReturnedAsIndexes) {
    CKeySigDialog dialog(1, KE::kKeySharps, &Song(), nullptr, true, false, 1, 3);
    EXPECT_EQ(dialog.FromEdit()->text(), "2");
    EXPECT_EQ(dialog.ToEdit()->text(), "4");
    regiondialogstest::Type(dialog.FromEdit(), "5");
    regiondialogstest::Type(dialog.ToEdit(), "3");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(m_prompt.Prompts().size(), 1u);
    EXPECT_EQ(m_prompt.Prompts().back().text, CKeySigDialog::kOrderMessage);
    regiondialogstest::Type(dialog.FromEdit(), "0");
    dialog.accept();
    EXPECT_TRUE(m_prompt.Prompts().back().text.startsWith("Please enter an integer between 1 and"));
    // Equal ends are allowed: 3 to 3 is one measure, returned as index 2 for both.
    regiondialogstest::Type(dialog.FromEdit(), "3");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.First(), 2);
    EXPECT_EQ(dialog.Last(), 2);
}

TEST_F(KeySignatureDlgTest, ToolSlotReturnsTheChoice) {
    CBarToolDialogs dialogs;
    FillKeySignatureDialog(dialogs);
    ASSERT_TRUE(dialogs.keySignature);
    CBarToolDialogs::SKeySignature key;
    key.song = &Song();
    key.count = 2;
    key.kind = KE::kKeyFlats;
    key.first = 0;
    key.last = 1;
    propdlg::WhenModalOpens([](QWidget* modal) {
        auto* dialog = dynamic_cast<CKeySigDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Two flats is position -2, so a step down gives -3, read back as three flats.
        dialog->Spin()->stepBy(-1);
        dialog->accept();
    });
    ASSERT_TRUE(dialogs.keySignature(key));
    EXPECT_EQ(std::make_pair(key.count, key.kind), std::make_pair(3, int(KE::kKeyFlats)));
    EXPECT_TRUE(key.allStaves);
    EXPECT_EQ(key.last, 1);
}

}  // namespace
}  // namespace CX::keysigdlgtest
