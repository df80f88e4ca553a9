/*
 * Builds a two-measure song with three parts and checks how the list box turns them into rows and
 * hands the selected rows back as part pointers. One list is filled three times, so each fill must
 * also replace the rows of the one before.
 */
#include <gtest/gtest.h>

#include "app/dialogs/PartListBox.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "tests/dialogs/RegionDialogsSong.h"

namespace CX::regiondialogstest {
namespace {

// The song's first part and two more, the last one made by the accompaniment exchange.
std::vector<KE::CStaffArrangement*> ThreeParts(KE::CSong& song) {
    KE::CStaffArrangement* first = song.GetCurrentStaffArrangement();
    first->SetName(nullptr, "Score", false);
    std::vector<KE::CStaffArrangement*> parts{first};
    for (const char* name : {"Violin", "Bridge"}) {
        // Appending in creation order lets the tests use the same index for a part and its row: 0
        // Score, 1 Violin, 2 Bridge.
        auto* part = new KE::CStaffArrangement(nullptr, song.GetPartList(), KE::Placement::After);
        part->SetName(nullptr, name, false);
        parts.push_back(part);
    }
    return parts;
}

TEST(PartListBox, FillsInPartOrderAndHandsTheChoiceBack) {
    auto song = MakeSong(KE::CMeterDef(4, 4), 2);
    const auto parts = ThreeParts(*song);
    CStaffArrangementListBox list;
    list.FillWithParts(song.get(), false);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1)->text(), "Violin");
    // The null entry must be gone afterwards, which shows that old contents are replaced and not
    // added to.
    std::vector<KE::CStaffArrangement*> chosen{nullptr};
    list.GetSelectedParts(chosen);
    EXPECT_EQ(chosen, parts);
    list.SelectNoParts();
    list.GetSelectedParts(chosen);
    EXPECT_TRUE(chosen.empty());
    list.SelectAllParts();
    list.item(0)->setSelected(false);
    list.GetSelectedParts(chosen);
    EXPECT_EQ(chosen, (std::vector<KE::CStaffArrangement*>{parts[1], parts[2]}));

    // Filled this way the list starts with nothing selected, where the first fill selected all
    // three rows.
    list.FillWithParts(song.get(), true);
    list.GetSelectedParts(chosen);
    EXPECT_TRUE(chosen.empty());
    list.setCurrentRow(2);
    list.GetSelectedParts(chosen);
    EXPECT_EQ(chosen, (std::vector<KE::CStaffArrangement*>{parts[2]}));

    // The third argument limits the rows to accompaniment parts, and none is marked yet.
    list.FillWithParts(song.get(), false, true);
    EXPECT_EQ(list.count(), 0);
    parts[2]->SetAccompanimentPart(nullptr, true);
    list.FillWithParts(song.get(), false, true);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.PartAt(0), parts[2]);
}

}  // namespace
}  // namespace CX::regiondialogstest
