// The rebar tool on a real score view: marks placed by clicks at the notes'
// performed attacks, "Finalize", and a recording run in which Insert taps
// marks at the playback position (a scripted playback and clock).
#include <gtest/gtest.h>

#include "app/tools/AdjustmentBarlineTool.h"
#include "scrivel/song/EngraveAdjustmentBarline.h"
#include "scrivel/symbols/AdjustmentBarline.h"
#include "tests/edittools/BarToolFixture.h"

namespace CX {
namespace {

using bartest::Bytes;

// Eight 4/4 measures of quarters, each played `late` ticks after its beat.
QString WriteLateSong(int late) {
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/rebar-late-%1.mid").arg(late);
    QByteArray track;
    track.append("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    test::AppendVarLen(track, unsigned(late));
    for (int i = 0; i < 32; ++i) {
        const char pitch = char(60 + i % 12);
        if (i > 0) test::AppendVarLen(track, unsigned(late));
        track.append('\x90').append(pitch).append('\x50');
        test::AppendVarLen(track, unsigned(460));
        track.append('\x80').append(pitch).append('\x40');
        test::AppendVarLen(track, unsigned(20 - late));
        track.append("\xFF\x01\x00", 3);  // an empty text event keeps the grid
    }
    track.append("\x00\xFF\x2F\x00", 4);
    return test::WriteFormat0File(path, track);
}

class AdjustmentBarlineToolTest : public bartest::BarToolFixture {
protected:
    // Every adjustment mark of the song as (measure, ticks).
    std::vector<std::pair<long, long>> Marks() {
        std::vector<std::pair<long, long>> out;
        for (int i = 0; i < MeasureCount(); ++i)
            for (KE::CEngraveAdjustmentBarline* r = Conductor().GetMeasureAt(i)->GetFirstAdjustmentBarline(); r;
                 r = r->GetNext())
                out.emplace_back(i, r->GetPosition().ToTicks());
        return out;
    }
};

TEST_F(AdjustmentBarlineToolTest, AClickTakesThePlayedAttackAndSnapsToTheMeasureStart) {
    Reopen(WriteLateSong(10));
    Choose<CAdjustmentBarlineTool>(CToolMgr::kAdjustmentBarline, true);
    const Bytes before = SongBytes();
    ClickAt(1, 0);
    EXPECT_EQ(UndoName(), "Add Adjustment Barline");
    ASSERT_EQ(Marks().size(), 1u);
    EXPECT_EQ(Marks().front(), std::make_pair(1L, 0L)) << "10 ticks late is still the measure's start";
    ExpectUndoRedoExact(before);

    // On the second beat the late attack is kept.
    ClickAt(2, 480);
    EXPECT_EQ(Marks().back(), std::make_pair(2L, 490L));

    // A second click at the same place adds nothing and no step.
    const int steps = Steps();
    ClickAt(2, 480);
    EXPECT_EQ(Marks().size(), 2u);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(AdjustmentBarlineToolTest, ASelectedMarkMovesByTicksAndToTheNextNote) {
    CAdjustmentBarlineTool& tool = Choose<CAdjustmentBarlineTool>(CToolMgr::kAdjustmentBarline, true);
    ClickAt(1, 0);
    ASSERT_EQ(Marks().size(), 1u);
    m_tools->MouseModes().OnSelectMode();
    auto select = [&](long ticks) {
        Settle();
        KE::CAdjustmentBarlinePtr ptr(&Score(), KE::CLocation(1, KE::CSlice::FromTicks(ticks)));
        KE::COndrel* mark = ptr.Resolve(false);
        ASSERT_NE(mark, nullptr) << ticks;
        Score().ClearSelection(false);
        Score().SelectObject(mark, 1);
    };
    select(0);
    const Bytes before = SongBytes();
    ASSERT_TRUE(tool.MoveBy(15));
    EXPECT_EQ(UndoName(), "Move Adjustment Barline to Next Note or Rest");
    EXPECT_EQ(Marks().front(), std::make_pair(1L, 15L)) << "a nudge does not snap";
    ExpectUndoRedoExact(before);
    select(15);
    ASSERT_TRUE(tool.MoveToNote(true));
    EXPECT_EQ(Marks().front(), std::make_pair(1L, 480L));
    select(480);
    ASSERT_TRUE(tool.MoveToNote(false));
    EXPECT_EQ(Marks().front(), std::make_pair(1L, 0L));
}

TEST_F(AdjustmentBarlineToolTest, FinalizeLeavesNoMarks) {
    CAdjustmentBarlineTool& tool = Choose<CAdjustmentBarlineTool>(CToolMgr::kAdjustmentBarline, false);
    ASSERT_TRUE(tool.MakeEditable());
    EXPECT_EQ(UndoName(), "Set Adjustment Barlines to Current");
    EXPECT_EQ(int(Marks().size()), MeasureCount());
    const int steps = Steps();
    ASSERT_TRUE(tool.Finalize());
    EXPECT_TRUE(Marks().empty());
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(UndoName(), "Delete All Rebar Objects");
}

TEST_F(AdjustmentBarlineToolTest, InsertDuringPlaybackRecordsMarksAppliedAtStop) {
    CAdjustmentBarlineTool& tool = Choose<CAdjustmentBarlineTool>(CToolMgr::kAdjustmentBarline, true);
    ClickAt(3, 0);  // a clicked mark: a recording replaces it
    bool playing = false;
    long now = 0;
    long startedAt = -1;
    tool.playback.start = [&](long from, long) {
        startedAt = from;
        return playing = true;
    };
    tool.playback.stop = [&] { playing = false; };
    tool.playback.playing = [&] { return playing; };
    tool.playback.tick = [&] { return now; };

    // Insert does nothing before a run.
    EXPECT_FALSE(tool.TapAtPlaybackPosition());
    const Bytes before = SongBytes();
    const int steps = Steps();
    ASSERT_TRUE(tool.StartRecording());
    EXPECT_EQ(startedAt, 0);
    // The performance runs slower than written: barlines every 2400 ticks.
    for (long tick : {0L, 2400L, 4800L, 7200L}) {
        now = tick;
        m_frame.RouteKeyDown(m_view, Qt::Key_Insert, false, false);
    }
    EXPECT_EQ(tool.TapMarks().size(), 4u);
    tool.StopRecording();
    Settle();
    EXPECT_FALSE(tool.IsRecording());
    EXPECT_FALSE(playing);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(UndoName(), "Record Barlines");
    // The measures now start at the taps: the first three hold 2400 ticks of music each.
    EXPECT_EQ(Conductor().GetMeasureStartTick(1), 1920);
    for (const auto& [measure, ticks] : Marks()) EXPECT_EQ(ticks, 0) << measure;
    UndoOnce();
    EXPECT_EQ(SongBytes(), before);
}

}  // namespace
}  // namespace CX
