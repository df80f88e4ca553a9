// Per-part layout items of conductor and track measures: page and system
// breaks, keep marks, frozen marks, spacing values, and their undo.
#include <gtest/gtest.h>

#include "ConductorFixture.h"
#include "scrivel/song/ConductorMeasureLayoutItem.h"
#include "scrivel/song/Layout.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/TrackMeasureLayoutItem.h"

using namespace KE;
using namespace KE::test;

namespace layout_item_test {

// Checks the layout settings that a measure holds separately for each part, kept as items in a
// list on the measure. Setters on the measure find or create the item of the given part, getters
// fall back to defaults when there is none, and the item itself tells plain marks from frozen
// ones. Because an item may be absent, outdated or merely empty, the checks look at the list as
// well as at the values. Setters given the undo manager inside a transaction can be taken back;
// those given null are used where undo does not matter.
class LayoutItems : public ConductorFixture {
protected:
    void SetUp() override { Add(4); }
    CStaffArrangement* part() { return song.GetCurrentStaffArrangement(); }
    // Looks up without creating, so a null result means the part has no item and the check itself
    // cannot add one. Without a part it asks for the current one.
    CConductorMeasureLayoutItem* Item(int index, CStaffArrangement* p = nullptr) {
        return M(index)->FindLayoutItem(p ? p : part(), CreateMissing::No, nullptr);
    }
};

TEST_F(LayoutItems, SettersCreateItemsOnlyForNonDefaultValues) {
    CConductorMeasure* m = M(1);
    // These three values equal the defaults, so writing them must create neither an item nor the
    // list that would hold it.
    m->SetSpacingPercent(nullptr, part(), 100);
    m->SetSystemBreak(nullptr, part(), false, /*frozen=*/false);
    m->SetSystemOffset(nullptr, part(), 0);
    EXPECT_EQ(m->GetLayout(CreateMissing::No, nullptr), nullptr);
    // 120 differs from the default 100, so this write creates the list and one item in it.
    m->SetSpacingPercent(nullptr, part(), 120);
    ASSERT_NE(Item(1), nullptr);
    EXPECT_EQ(m->GetSpacingPercent(part()), 120);
    EXPECT_EQ(Item(1)->GetMeasure(), m);
    EXPECT_EQ(m->GetLayout(CreateMissing::No, nullptr)->GetCount(), 1);
    // Defaults for a part without an item.
    EXPECT_EQ(M(2)->GetSpacingPercent(part()), 100);
    EXPECT_EQ(M(2)->GetSystemExtent(part()), 0);
    EXPECT_EQ(M(2)->HasPageBreak(part()), 0);
}

TEST_F(LayoutItems, PageBreakReplacesSystemBreak) {
    CConductorMeasure* m = M(2);
    m->SetSystemBreak(nullptr, part(), true, /*frozen=*/false);
    EXPECT_EQ(m->HasSystemBreak(part()), 1);
    EXPECT_EQ(Item(2)->GetBreakKind(), kLayoutSystemBreak);
    // A measure has one kind of break per part, so setting the page break has to clear the system
    // break set before.
    m->SetPageBreak(nullptr, part(), true, /*frozen=*/false);
    EXPECT_EQ(m->HasPageBreak(part()), 1);
    EXPECT_EQ(m->HasSystemBreak(part()), 0);
    EXPECT_EQ(Item(2)->GetBreakKind(), kLayoutPageBreak);
    // The flag names the kind of break and also matches one that was set without being frozen. No
    // part is passed, because the song's current part is meant.
    EXPECT_EQ(m->HasCurrentPartFlag(kFrozenPageBreak), 1);
    EXPECT_EQ(m->HasCurrentPartFlag(kFrozenSystemBreak), 0);
}

TEST_F(LayoutItems, FrozenMarksCountAsFlagsButCanBeIgnored) {
    CConductorMeasure* m = M(1);
    // With frozen set, the mark goes into the item's frozen bits and not into the plain field,
    // which is why the item's own getter below still returns 0 while the measure's getter returns
    // 1.
    m->SetKeepMeasureWithPrevious(nullptr, part(), true, /*frozen=*/true);
    m->SetKeepSystemWithPrevious(nullptr, part(), true, /*frozen=*/true);
    CConductorMeasureLayoutItem* item = Item(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKeepMeasureWithPrevious(), 0);
    EXPECT_EQ(item->GetFrozenBreaks(), kFrozenKeepMeasure | kFrozenKeepSystem);
    EXPECT_EQ(m->HasKeepMeasureWithPrevious(part()), 1);
    EXPECT_EQ(m->HasKeepSystemWithPrevious(part()), 1);
    EXPECT_EQ(item->GetBreakKind(), kLayoutKeepMeasure);
    EXPECT_EQ(item->GetKeepSystemKind(), kLayoutKeepSystem);
    EXPECT_EQ(item->HasLayoutSettings(/*ignoreFrozen=*/false), 1);
    // Frozen marks are all this item has, so ignoring them leaves no layout settings.
    EXPECT_EQ(item->HasLayoutSettings(/*ignoreFrozen=*/true), 0);
    // Clearing the frozen bits leaves an item without settings; the item pointer stays usable.
    item->ClearFrozen(nullptr);
    EXPECT_EQ(item->HasSettings(), 0);
}

TEST_F(LayoutItems, ItemsArePerPart) {
    auto* other = new CStaffArrangement(nullptr, song.GetPartList(), Placement::After);
    M(2)->SetKeepSystemWithPrevious(nullptr, part(), true, /*frozen=*/false);
    // The same measure gets a second item for the other part. Clearing or removing one part's item
    // must not touch the other's.
    M(2)->SetKeepSystemWithPrevious(nullptr, other, true, /*frozen=*/false);
    EXPECT_EQ(M(2)->GetLayout(CreateMissing::No, nullptr)->GetCount(), 2);
    EXPECT_EQ(M(2)->GetLayout(CreateMissing::No, nullptr)->GetHead()->GetPart(), other);  // new items go to the head
    M(2)->SetKeepSystemWithPrevious(nullptr, part(), false, /*frozen=*/false);
    EXPECT_EQ(M(2)->HasKeepSystemWithPrevious(part()), 0);
    EXPECT_EQ(M(2)->HasKeepSystemWithPrevious(other), 1);
    M(2)->RemoveLayoutItem(nullptr, Item(2));
    EXPECT_EQ(M(2)->GetLayout(CreateMissing::No, nullptr)->GetCount(), 1);
    EXPECT_EQ(Item(2), nullptr);
    EXPECT_NE(Item(2, other), nullptr);
}

TEST_F(LayoutItems, SystemBreakMarksThePreviousMeasureForLayout) {
    // Resets the states so that the next setter alone accounts for what is marked.
    conductor->ClearLayoutChanged();
    M(2)->SetSystemBreak(nullptr, part(), true, /*frozen=*/false);
    // A break before measure 2 makes measure 1 the last of its system, so measure 1 needs a new
    // layout, while measure 0 is not affected.
    EXPECT_EQ(M(1)->GetLayoutState(), kLayoutChanged);
    EXPECT_EQ(M(0)->GetLayoutState(), kLayoutDone);
    conductor->ClearLayoutChanged();
    // Unlike a break, an offset marks the measure it is set on.
    M(3)->SetSystemOffset(nullptr, part(), 12);
    EXPECT_EQ(M(3)->GetLayoutState(), kLayoutChanged);
    EXPECT_EQ(M(3)->GetSystemOffset(part()), 12);
}

TEST_F(LayoutItems, UndoRemovesACreatedItemAndRestoresValues) {
    song.BeginTransaction("Add Page Break", 0);
    // The undo manager is passed here and the call lies inside a transaction, so the creation of
    // the item is recorded along with the value.
    M(1)->SetPageBreak(undo(), part(), true, /*frozen=*/false);
    song.EndTransaction(0, /*setModified=*/false);
    ASSERT_EQ(M(1)->HasPageBreak(part()), 1);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(M(1)->HasPageBreak(part()), 0);
    // Undo takes the created item out again instead of leaving one with default values.
    EXPECT_EQ(Item(1), nullptr);
    ASSERT_TRUE(undo()->Redo());
    EXPECT_EQ(M(1)->HasPageBreak(part()), 1);

    song.BeginTransaction("Spacing", 0);
    // This time the item already exists, so both changes are value changes on it, and a single
    // Undo() brings back 100 and the page break.
    M(1)->SetSpacingPercent(undo(), part(), 80);
    M(1)->SetPageBreak(undo(), part(), false, /*frozen=*/false);
    song.EndTransaction(0, /*setModified=*/false);
    ASSERT_TRUE(undo()->Undo());
    EXPECT_EQ(M(1)->GetSpacingPercent(part()), 100);
    EXPECT_EQ(M(1)->HasPageBreak(part()), 1);
}

TEST_F(LayoutItems, ResettingARangeDropsItemsWithoutSettings) {
    M(1)->SetSpacingPercent(nullptr, part(), 90);
    M(1)->SetSpacingPercent(nullptr, part(), 100);
    // Going back to the default 100 does not drop the item by itself; the item stays in the list
    // until the range is reset.
    ASSERT_NE(Item(1), nullptr);
    part()->ResetLayout(0, 3, 0xFF);
    EXPECT_EQ(Item(1), nullptr);
}

TEST_F(LayoutItems, BarsPerLine) {
    Add(6);
    // The four measures of SetUp and these six make indexes 0 to 9, which the call covers in full.
    part()->SetBarsPerLine(4, 0, 9);
    for (int i = 0; i < 10; ++i) {
        // Lines start at 0, 4 and 8. Measure 0 gets no break because nothing precedes it, and the
        // measures that do not start a line are kept with the one before, including 9 in the short
        // last line.
        EXPECT_EQ(M(i)->HasSystemBreak(part()), i == 4 || i == 8) << i;
        EXPECT_EQ(M(i)->HasKeepMeasureWithPrevious(part()), i % 4 != 0) << i;
    }
}

TEST_F(LayoutItems, TrackMeasureItemsAndTheList) {
    CLayout list(nullptr);
    auto* a = new CTrackMeasureLayoutItem(nullptr, part());
    auto* other = new CStaffArrangement(nullptr, song.GetPartList(), Placement::After);
    auto* b = new CTrackMeasureLayoutItem(nullptr, other);
    // Adding at the head gives the order b, a. Removing a therefore has to clear b's next pointer,
    // which the last check looks at.
    list.AddHead(nullptr, a);
    list.AddHead(nullptr, b);
    EXPECT_EQ(list.Find(part()), a);
    EXPECT_EQ(a->HasSettings(), 0);
    // An item starts without settings; an offset other than 0, negative ones included, counts as
    // one.
    a->SetStaffOffset(nullptr, -6);
    EXPECT_EQ(a->HasSettings(), 1);
    EXPECT_EQ(list.Remove(nullptr, a), 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Find(part()), nullptr);
    EXPECT_EQ(b->GetNext(), nullptr);
}

}  // namespace layout_item_test
