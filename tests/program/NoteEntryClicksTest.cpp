// Notes entered by mouse into an empty measure: the user finds the places
// where the ghost shows each beat, then clicks there one after the other.
// Each note re-spaces the measure, yet every click still means the time its
// place showed before the first one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <map>
#include <vector>

#include "ProgramFixture.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoteTool.h"
#include "app/tools/ToolGeometryFile.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"

namespace CX {
namespace {

// One staff, 4/4: a measure of quarters, an empty measure, a measure of quarters.
QByteArray SongWithAnEmptyMeasure() {
    QByteArray events("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    for (char pitch : {60, 62, 64, 65}) AppendQuarter(events, pitch);
    // The next note comes a whole measure (1920 ticks) after the last one ends.
    events.append("\x8F\x00\x90\x43\x50\x83\x60\x80\x43\x40", 10);
    for (char pitch : {65, 64, 62}) AppendQuarter(events, pitch);
    return Format0File(events);
}

class NoteEntryClicksTest : public ProgramFixture {
protected:
    CCantrixView* View() const { return dynamic_cast<CCantrixView*>(ActiveView()); }
    CNoteTool* NoteTool() const { return dynamic_cast<CNoteTool*>(program->Tools()->NoteTool()); }
    void Hover(QPoint point) {
        QTest::mouseMove(View(), point);
        QMouseEvent move(QEvent::MouseMove, point, View()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(View(), &move);
        Settle(10);
    }
    std::map<long, std::vector<int>> HeadsOfMeasure(long measure, int track = 0) const {
        std::map<long, std::vector<int>> heads;
        for (const auto& h : CToolGeometryFile::NoteHeads(*View()))
            if (h.trackIndex == track && h.measure == measure) heads[h.ticks].push_back(h.pitch);
        return heads;
    }
    CToolGeometryFile::SStaffMeasure StaffMeasure(int track, long measure) const {
        for (const auto& m : CToolGeometryFile::StaffMeasures(*View()))
            if (m.trackIndex == track && m.measure == measure) return m;
        ADD_FAILURE() << "no staff measure " << track << ":" << measure;
        return {};
    }
    // Focus on the view, Enter: add mode with the note tool, quarter notes.
    void EnterAddMode() {
        program->App().GetMainWindow()->resize(1600, 1000);
        SettleLayout();
        ASSERT_NE(View(), nullptr);
        View()->setFocus();
        Settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        ASSERT_TRUE(program->Tools()->MouseModes().IsAddMode());
        ASSERT_EQ(program->Tools()->GetActiveTool(), NoteTool());
    }
};

TEST_F(NoteEntryClicksTest, FourClicksInAnEmptyMeasureGiveFourNotesWhereTheGhostShowedThem) {
    ASSERT_TRUE(StartOn(WriteFile(QStringLiteral("gap.mid"), SongWithAnEmptyMeasure())));
    ASSERT_NO_FATAL_FAILURE(EnterAddMode());
    ASSERT_TRUE(HeadsOfMeasure(1).empty());
    const CToolGeometryFile::SStaffMeasure empty = StaffMeasure(0, 1);
    const int y = (empty.topLine + empty.bottomLine) / 2;  // the middle line: B4
    // Along the empty measure, the middle of the points where the ghost shows each beat.
    std::map<long, std::vector<int>> ghostAt;
    for (int x = empty.rect.left(); x <= empty.rect.right(); ++x) {
        Hover(QPoint(x, y));
        const CNoteGhost::SPlace& ghost = NoteTool()->Ghost();
        if (ghost.measure == 1) ghostAt[ghost.slice.ToTicks()].push_back(x);
    }
    std::vector<int> clicks;
    for (long beat : {0L, 480L, 960L, 1440L}) {
        ASSERT_FALSE(ghostAt[beat].empty()) << "no point of the empty measure shows the ghost at " << beat;
        clicks.push_back(ghostAt[beat][ghostAt[beat].size() / 2]);
    }

    for (int x : clicks) {
        Hover(QPoint(x, y));
        QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        SettleLayout();
    }
    const std::map<long, std::vector<int>> expected = {{0, {71}}, {480, {71}}, {960, {71}}, {1440, {71}}};
    EXPECT_EQ(HeadsOfMeasure(1), expected) << "one B4 on each beat, none stacked on another";
}

TEST_F(NoteEntryClicksTest, InsertAfterAClickAboveAddsToTheLowerStaffUnderTheGhost) {
    ASSERT_TRUE(StartOn(SmallSong(4)));
    ASSERT_NO_FATAL_FAILURE(EnterAddMode());
    const CToolGeometryFile::SStaffMeasure upper = StaffMeasure(0, 1), lower = StaffMeasure(1, 1);
    const QPoint above(upper.rect.left() + upper.rect.width() * 5 / 8, (upper.topLine + upper.bottomLine) / 2);
    Hover(above);
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, above);
    SettleLayout();
    const auto upperHeads = HeadsOfMeasure(1, 0);
    const auto lowerHeads = HeadsOfMeasure(1, 1);

    Hover(QPoint(lower.rect.left() + lower.rect.width() * 7 / 8, (lower.topLine + lower.bottomLine) / 2));
    ASSERT_EQ(NoteTool()->Ghost().track, NoteTool()->Entry().insertion.track);
    const long at = NoteTool()->Ghost().slice.ToTicks();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    SettleLayout();
    EXPECT_EQ(HeadsOfMeasure(1, 0), upperHeads) << "nothing added to the upper staff";
    const auto now = HeadsOfMeasure(1, 1);
    ASSERT_TRUE(now.count(at));
    EXPECT_GT(now.at(at).size(), lowerHeads.count(at) ? lowerHeads.at(at).size() : 0u)
        << "a note added to the lower staff where its ghost was";
}

}  // namespace
}  // namespace CX
