/*
 * Drives the patch grid without a dialog around it. Apart from the geometry test, which fills from
 * a null list, a test builds a device with one bank, sizes the grid, fills it from the bank's
 * programs and reads cells, names or the current patch back. Sizing comes before the first Fill,
 * because the row count is taken from the height then and kept by later fills. Patch numbers are
 * zero-based in calls and one-based in the cell text.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "app/devicewindow/PatchesCtl.h"
#include "scrivel/devices/ListDrumNote.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiProgram.h"

namespace {

using CX::CPatchesCtl;

// A grid sized so that exactly `rows` rows fit, as a dialog's control would be.
void SizeForRows(CPatchesCtl& grid, int rows) {
    // Room for the horizontal scroll bar and both frame edges is added to the rows, so that
    // neither takes height from them when the column pairs run wider than the control.
    const int height = rows * grid.verticalHeader()->defaultSectionSize() +
                       grid.horizontalScrollBar()->sizeHint().height() + 2 * grid.frameWidth();
    grid.resize(400, height);
}

// The bank comes from the device, so device must stay declared first; deleting the device is the
// only clean-up done here. Tests declare this before their grid, so the grid is destroyed while
// the programs it was filled from still exist.
struct SPatchesBank {
    KE::CMidiDevice* device = KE::CMidiDevice::Create(nullptr, "Synth", false);
    KE::CMidiBank* bank = device->AddBank(0, "GM");
    ~SPatchesBank() { delete device; }
};

TEST(PatchesCtl, GeometryPutsPatchesInColumnPairs) {
    // With 10 rows, twelve full pairs hold 120 patches and a thirteenth holds the last 8: 13 pairs
    // of a number and a name column make 26. With 128 rows one pair is enough.
    EXPECT_EQ(CPatchesCtl::ColumnsFor(10), 26);
    EXPECT_EQ(CPatchesCtl::ColumnsFor(128), 2);
    CPatchesCtl grid;
    SizeForRows(grid, 10);
    grid.Fill(false, nullptr);
    ASSERT_EQ(grid.Rows(), 10);
    EXPECT_EQ(grid.columnCount(), 26);
    // Patch 120 (zero-based) sits in the first row of the thirteenth pair.
    EXPECT_EQ(grid.item(0, 24)->text(), "121");
    // Column 24 is the number column of pair 12, so row 7 is patch 12 * 10 + 7 = 127, the last
    // one, shown as 128.
    EXPECT_EQ(grid.item(7, 24)->text(), "128");
    // The last pair's cells beyond patch 128 stay empty and cannot be chosen.
    EXPECT_TRUE(grid.item(8, 24)->text().isEmpty());
    // 12 * 10 + 8 = 128 is one past the last patch.
    EXPECT_EQ(CPatchesCtl::PatchAt(8, 24, 10), -1);
    // A refill keeps the shape it took first.
    grid.resize(400, 600);
    grid.Fill(false, nullptr);
    EXPECT_EQ(grid.Rows(), 10);
}

TEST(PatchesCtl, FillShowsNamesAndDrumMarkersOfTheBankShown) {
    SPatchesBank drums, plain;
    // The single entry put into the drum note list is what earns patch 35 its "d" marker below.
    KE::CMidiProgram::Create(drums.bank->GetPrograms(), 35, "Kit")->GetDrumNotes()->InsertBefore(nullptr);
    KE::CMidiProgram::Create(plain.bank->GetPrograms(), 0, "Piano");
    CPatchesCtl grid;
    SizeForRows(grid, 16);
    grid.Fill(false, drums.bank->GetPrograms());
    const int rows = grid.Rows();
    // Uses the row count read after the fill. With 16 rows patch 35 is row 3 of the third pair, so
    // its number stands in column 4.
    auto number = [&](int patch) {
        return grid.item(CPatchesCtl::RowOf(patch, rows), CPatchesCtl::NumberColumnOf(patch, rows))->text();
    };
    EXPECT_EQ(number(35), "36d");
    EXPECT_EQ(grid.GetPatchName(35), "Kit");
    // The second fill has to clear what the first bank left: patch 35 loses both its marker and
    // its name, as the plain bank has no program there.
    grid.Fill(false, plain.bank->GetPrograms());
    EXPECT_EQ(number(35), "36");
    EXPECT_TRUE(grid.GetPatchName(35).isEmpty());
    EXPECT_EQ(grid.GetPatchName(0), "Piano");
}

TEST(PatchesCtl, SaveDeletesClearedNamesAndAddsTypedOnes) {
    SPatchesBank s;
    KE::CMidiProgram::Create(s.bank->GetPrograms(), 4, "Old");
    // The drum note tells a program left alone from one deleted and made again under the same
    // name, which would come back without it.
    KE::CMidiProgram::Create(s.bank->GetPrograms(), 5, "Kept")->GetDrumNotes()->InsertBefore(nullptr);
    CPatchesCtl grid;
    SizeForRows(grid, 16);
    grid.Fill(false, s.bank->GetPrograms());
    // An emptied name means the program is to be removed; patch 9 has no program yet, so its name
    // means one is to be created.
    grid.SetPatchName(4, QString());
    grid.SetPatchName(9, "New");
    grid.SaveToBank(*s.bank);
    EXPECT_EQ(s.bank->FindProgram(4), nullptr);
    ASSERT_NE(s.bank->FindProgram(9), nullptr);
    EXPECT_EQ(s.bank->FindProgram(9)->GetName(), "New");
    // An unchanged name keeps its program's drum notes.
    ASSERT_NE(s.bank->FindProgram(5), nullptr);
    EXPECT_TRUE(s.bank->FindProgram(5)->HasDrumNotes());
}

TEST(PatchesCtl, KeysMoveInPatchOrderAndJumpToNames) {
    SPatchesBank s;
    for (auto [patch, name] : {std::pair{3, "Pad"}, {10, "Organ"}, {20, "pipe"}})
        KE::CMidiProgram::Create(s.bank->GetPrograms(), patch, name);
    CPatchesCtl grid;
    SizeForRows(grid, 10);
    std::vector<int> told;
    // Set before the fill, so that told holds the reports from the first current patch to the
    // last.
    grid.onCurrentPatchChanged = [&](int patch) { told.push_back(patch); };
    grid.Fill(false, s.bank->GetPrograms());
    // 200 lies beyond the last patch, 127, and leaves patch 0 current.
    grid.ScrollToPatch(200);
    EXPECT_EQ(grid.GetCurrentPatch(), 0);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.GetCurrentPatch(), 127);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.GetCurrentPatch(), 0);
    QTest::keyClick(&grid, Qt::Key_Left);  // from the first pair to the last
    EXPECT_EQ(grid.GetCurrentPatch(), 120);
    QTest::keyClick(&grid, Qt::Key_Right);  // and round again
    EXPECT_EQ(grid.GetCurrentPatch(), 0);
    grid.ScrollToPatch(9);
    // A step to the right keeps the row and adds the row count: 9 + 10 = 19.
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.GetCurrentPatch(), 19);
    // Letters find the next name starting with them, in any case, and wrap.
    grid.ScrollToPatch(0);
    // From patch 0 the letter finds "Pad" at 3, then passes "Organ" at 10 for the lower-case
    // "pipe" at 20, then starts over at 3.
    QTest::keyClick(&grid, Qt::Key_P);
    EXPECT_EQ(grid.GetCurrentPatch(), 3);
    QTest::keyClick(&grid, Qt::Key_P);
    EXPECT_EQ(grid.GetCurrentPatch(), 20);
    QTest::keyClick(&grid, Qt::Key_P);
    EXPECT_EQ(grid.GetCurrentPatch(), 3);
    // A click on a number cell makes its name current.
    grid.setCurrentCell(CPatchesCtl::RowOf(10, 10), CPatchesCtl::NumberColumnOf(10, 10));
    EXPECT_EQ(grid.currentColumn() % 2, 1);
    EXPECT_EQ(grid.GetCurrentPatch(), 10);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 10);
    EXPECT_EQ(told.front(), 0);
}

TEST(PatchesCtl, ReadOnlyGridRefusesEdits) {
    SPatchesBank s;
    KE::CMidiProgram::Create(s.bank->GetPrograms(), 0, "Piano");
    CPatchesCtl grid;
    SizeForRows(grid, 16);
    grid.Fill(true, s.bank->GetPrograms());
    // Column 1 holds the name of patch 0 and column 0 its number. A refill can switch editing on
    // again, but for names only.
    EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
    grid.Fill(false, s.bank->GetPrograms());
    EXPECT_TRUE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.item(0, 0)->flags() & Qt::ItemIsEditable);
}

}  // namespace
